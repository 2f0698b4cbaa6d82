#include "forms/word_ops/test_window.h"

#include <QComboBox>

#include "verify/calculator.h"

namespace talvoren::forms {

TestWindow::TestWindow(TestForm& form, QWidget* parent) : FormView(form, parent) {
    auto* combo = static_cast<QComboBox*>(widget("Combo1"));
    combo->setEditable(false);
    for (const char* entry : kOperationEntries) combo->addItem(QString::fromLatin1(entry));
    combo->setCurrentIndex(-1);
    connect(combo, &QComboBox::currentIndexChanged, this, [&form](int index) { form.select(index); });
}

}  // namespace talvoren::forms
