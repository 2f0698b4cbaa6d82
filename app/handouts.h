#pragma once
// Handouts: the Rounds window's explanation of the current step, or of the
// whole hash one round a page, printed or written as PDF.

#include <QString>

#include "engine/hash_recording.h"

class QWidget;

namespace talvoren::forms {

class Program;

// The current step's explanation with a heading naming the hash.
QString StepHandoutHtml(const HashRecording& hash, std::size_t block, int step);
// Every recorded block: each round on a page of its own, then the final addition.
QString WholeHashHandoutHtml(const HashRecording& hash);

// Lays the rich text out on A4 pages into a PDF file; false when the file
// could not be written.
bool WritePdf(const QString& html, const QString& path, const QString& title);
// The print dialog, then the pages to the chosen printer.
void PrintHtml(const QString& html, QWidget* parent);

// "Print explanation…" (Ctrl+P), "Export explanation as PDF…" and "Export
// whole hash as PDF…" in the Rounds window's explanation menu; "Print…" for
// the exercise sheet.
void AddHandoutActions(Program& program);

}  // namespace talvoren::forms
