#include "forms/word_ops/test_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>

#include <algorithm>

#include "calculator/calculator.h"

namespace talvoren::forms {

TestWindow::TestWindow(TestForm& form, QWidget* parent) : FormView(form, parent) {
    auto* combo = static_cast<QComboBox*>(widget("Combo1"));
    combo->setEditable(false);
    // The size hint follows the entries, for the width below.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const char* entry : kOperationEntries) combo->addItem(QString::fromLatin1(entry));
    combo->setCurrentIndex(-1);
    connect(combo, &QComboBox::currentIndexChanged, this, [&form](int index) { form.select(index); });
    // The field takes the room up to the word columns; the open list is as
    // wide as its longest entry even where the field is narrower.
    refit();
    QAbstractItemView* list = combo->view();
    int longest = 0;
    for (int i = 0; i < combo->count(); ++i)
        longest = std::max(longest, list->fontMetrics().horizontalAdvance(combo->itemText(i)));
    list->setMinimumWidth(longest + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width() + 16);
}

}  // namespace talvoren::forms
