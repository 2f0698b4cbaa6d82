#pragma once
// Small Qt helpers the rounds window's pages share: fixed-width word fields,
// word tables that copy their cells, sizes for a table shown whole.

#include <QColor>
#include <QFont>
#include <QString>

#include <string>

#include "hexword/hexword.h"

class QLineEdit;
class QScrollArea;
class QTableWidget;
class QTableWidgetItem;
class QWidget;

namespace talvoren::forms {

QString Text(const HexWord& w);
QString Latin1(const std::string& s);
// Width for a field that shows `chars` fixed-width digits whole.
int FieldWidth(const QFont& font, int chars);
// A read-only field with its object name, accessible name and tooltip.
QLineEdit* ReadOnlyField(const QFont& font, const QString& name, const QString& accessible, const QString& tip);
// header_chars: the widest row name, so the table's width is known before it shows.
QTableWidget* WordTable(const QFont& font, const QString& name, int rows, int columns, int header_chars);
// The table's height for all of its rows, with no scrolling.
void FitRows(QTableWidget* t);
void FitColumns(QTableWidget* t);
// A page that scrolls on a screen too small for it.
QScrollArea* Scrolled(QWidget* page);
void SetWord(QTableWidgetItem* item, const QString& text, bool bold, const QColor& colour, const QString& tip = {});

}  // namespace talvoren::forms
