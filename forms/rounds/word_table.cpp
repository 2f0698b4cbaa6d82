/*
 * Builds and sizes the text fields, word tables and scroll areas that the pages fill in. A table
 * from WordTable comes with an item in each cell, fixed section sizes and its own Copy action; the
 * caller then sets texts and column widths, and calls FitRows or FitColumns last, because these
 * freeze the size found at that moment.
 */
#include "forms/rounds/word_table.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollArea>
#include <QTableWidget>

namespace talvoren::forms {
namespace {

// Selected cells as text: a tab between columns, a line per row.
void CopyCells(QTableWidget* table) {
    const auto ranges = table->selectedRanges();
    // With nothing selected the clipboard keeps what it had. Several separate ranges are written
    // one after the other, and a cell without an item gives an empty text, so the columns stay
    // aligned.
    if (ranges.isEmpty()) return;
    QString text;
    for (const QTableWidgetSelectionRange& range : ranges) {
        for (int r = range.topRow(); r <= range.bottomRow(); ++r) {
            QStringList cells;
            for (int c = range.leftColumn(); c <= range.rightColumn(); ++c)
                cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
            text += cells.join('\t') + '\n';
        }
    }
    QApplication::clipboard()->setText(text);
}

}  // namespace

QString Text(const HexWord& w) { return QString::fromLatin1(w.text().data(), static_cast<int>(w.text().size())); }
// The length is passed along, so a zero byte inside the string does not end the text.
QString Latin1(const std::string& s) { return QString::fromLatin1(s.data(), static_cast<int>(s.size())); }

// The 16 pixels leave room for margins: with digits 8 pixels wide, 9 characters give 88.
int FieldWidth(const QFont& font, int chars) { return QFontMetrics(font).horizontalAdvance(QString(chars, '0')) + 16; }

QLineEdit* ReadOnlyField(const QFont& font, const QString& name, const QString& accessible, const QString& tip) {
    auto* e = new QLineEdit;
    e->setReadOnly(true);
    e->setFont(font);
    e->setObjectName(name);
    e->setAccessibleName(accessible);
    e->setToolTip(tip);
    e->setAccessibleDescription(tip);
    return e;
}

QTableWidget* WordTable(const QFont& font, const QString& name, int rows, int columns, int header_chars) {
    auto* t = new QTableWidget(rows, columns);
    t->setObjectName(name);
    t->setFont(font);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::ExtendedSelection);
    t->setWordWrap(false);
    // Arrows move inside the table; Tab leaves it for the next control.
    t->setTabKeyNavigation(false);
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setDefaultSectionSize(QFontMetrics(font).height() + 6);
    t->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->horizontalHeader()->setDefaultSectionSize(FieldWidth(font, 9));
    t->verticalHeader()->setFixedWidth(FieldWidth(font, header_chars));
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c) {
            auto* item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignCenter);
            t->setItem(r, c, item);
        }
    auto* copy = new QAction(QObject::tr("Copy"), t);
    copy->setShortcut(QKeySequence::Copy);
    // The shortcut works only while this table has the focus, so several tables in one window do
    // not compete for the same keys.
    copy->setShortcutContext(Qt::WidgetShortcut);
    QObject::connect(copy, &QAction::triggered, t, [t] { CopyCells(t); });
    t->addAction(copy);
    t->setContextMenuPolicy(Qt::ActionsContextMenu);
    return t;
}

// Row heights are summed once, so call it again after rows are added or the font changes.
void FitRows(QTableWidget* t) {
    int h = t->horizontalHeader()->sizeHint().height() + 2 * t->frameWidth();
    for (int r = 0; r < t->rowCount(); ++r) h += t->rowHeight(r);
    t->setFixedHeight(h);
    t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// A hidden row header or column adds nothing to the width; hiding or showing one later needs
// another call.
void FitColumns(QTableWidget* t) {
    int w = (t->verticalHeader()->isHidden() ? 0 : t->verticalHeader()->width()) + 2 * t->frameWidth();
    for (int c = 0; c < t->columnCount(); ++c)
        if (!t->isColumnHidden(c)) w += t->columnWidth(c);
    t->setFixedWidth(w);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

QScrollArea* Scrolled(QWidget* page) {
    auto* area = new QScrollArea;
    // The area takes ownership of the page.
    area->setWidget(page);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // The area takes focus to scroll: a screen reader names it after its page.
    area->setAccessibleName(page->accessibleName());
    return area;
}

void SetWord(QTableWidgetItem* item, const QString& text, bool bold, const QColor& colour, const QString& tip) {
    item->setText(text);
    // The table's own font (fixed width, zoomed with the window), bold or not.
    QFont f = item->tableWidget() ? item->tableWidget()->font() : item->font();
    f.setBold(bold);
    item->setFont(f);
    // An invalid colour removes the stored one, so an item that was coloured before goes back to
    // the table's normal text colour.
    if (colour.isValid())
        item->setForeground(colour);
    else
        item->setData(Qt::ForegroundRole, QVariant());
    item->setToolTip(tip);
}

}  // namespace talvoren::forms
