#pragma once
// Lessons on the program's windows: what the windows show taken into a
// Lesson, a Lesson put onto them, the files read and written, and the menu
// entries and keys that do it.

#include <QString>
#include <QStringList>

#include "forms/lessons/lesson.h"

class QWidget;

namespace talvoren::forms {

class Program;

// The view as a lesson: the Rounds window's and the Control Form's fields,
// the windows open. Title and text are the caller's.
Lesson CaptureLesson(Program& program);
// Puts the lesson onto the windows as a user would type and click it.
void ApplyLesson(Program& program, const Lesson& lesson);

// Reads, checks and applies the file; on any problem nothing changes and the
// returned text is the one line to show ("Cannot open X: ..."), else empty.
QString OpenLessonFile(Program& program, const QString& path);
// Writes the lesson; the returned text is the problem, or empty.
QString SaveLessonFile(const Lesson& lesson, const QString& path);

// "Save lesson…" (Ctrl+S) and "Open lesson…" (Ctrl+O) in the Rounds window
// and the Control Form's context menu, with their file dialogs.
void AddLessonActions(Program& program);

// Where the installed lessons are (share/talvoren/lessons beside the program,
// or the source tree's for a build that is not installed).
QStringList LessonFolders();

}  // namespace talvoren::forms
