#include "forms/word_ops/test_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>

#include <algorithm>
#include <iterator>

#include "calculator/calculator.h"

namespace talvoren::forms {
namespace {

// XOR, AND and ADD combine all three input words; the third word is what
// makes a two-word operation.
constexpr const char* kXorTip = "x ⊕ y ⊕ z: leave the third word 00000000 to xor two words";
constexpr const char* kAndTip = "x ∧ y ∧ z: type ffffffff as the third word to and two words";
constexpr const char* kAddTip = "x + y + z mod 2^32: leave the third word 00000000 to add two words";

constexpr AccessibleText kAccessible[] = {
    {nullptr, "Test Form", "One word operation on typed words, shown as hex words and as 32 bits"},
    {"CommandCalc", "", "Applies the selected operation"},
    {"CommandEnd", "", "Ends the program"},
    {"Combo1", "Operation", "The operation Calc applies"},
    {"Tn", "n: count", "The count of RightRotate and RightShift"},
    {"Tin(0)", "First input word", "8 hexadecimal digits; the only word RightRotate and RightShift read"},
    {"Tin(1)", "Second input word", "8 hexadecimal digits; the second operand of XOR, AND and ADD"},
    {"Tin(2)", "Third input word",
     "8 hexadecimal digits; XOR, AND and ADD combine it with the first two: ffffffff for an AND of two words, "
     "00000000 for XOR and ADD"},
    {"Tinbin(0)", "First input as bits", "The first input word as 32 bits, or its decimal value for ADD"},
    {"Tinbin(1)", "Second input as bits", "The second input word as 32 bits, or its decimal value for ADD"},
    {"Tinbin(2)", "Third input as bits", "The third input word as 32 bits, or its decimal value for ADD"},
    {"Tout", "Result word", "The result of Calc, 8 hexadecimal digits"},
    {"ToutBin", "Result as bits", "The result word as 32 bits, or its decimal value for ADD"},
    {"LMessage", "Why there is no result", ""},
};

}  // namespace

TestWindow::TestWindow(TestForm& form, QWidget* parent) : FormView(form, parent) {
    describe(kAccessible);
    // Words and their 32 bits whole; for ADD the bit fields hold decimal numbers, which are shorter.
    for (const char* name : {"Tin(0)", "Tin(1)", "Tin(2)", "Tout"})
        setLongestText(widget(name), QStringLiteral("ffffffff"));
    for (const char* name : {"Tinbin(0)", "Tinbin(1)", "Tinbin(2)", "ToutBin"})
        setLongestText(widget(name), QString(32, QLatin1Char('0')));
    setLongestText(widget("Tn"), QStringLiteral("-32"));
    auto* combo = static_cast<QComboBox*>(widget("Combo1"));
    combo->setEditable(false);
    // The size hint follows the entries, for the width below.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    for (const char* entry : kOperationEntries) combo->addItem(QString::fromLatin1(entry));
    // The entries keep their own texts; the tooltips give the names the
    // standard and the rounds window use.
    static const char* const kStandardNames[] = {"x ⋙ n, rotation right by n",
                                                 "x ≫ n, shift right by n",
                                                 kXorTip,
                                                 kAndTip,
                                                 kAddTip,
                                                 "Σ0(x) = (x ⋙ 2) ⊕ (x ⋙ 13) ⊕ (x ⋙ 22)",
                                                 "Σ1(x) = (x ⋙ 6) ⊕ (x ⋙ 11) ⊕ (x ⋙ 25)",
                                                 "σ0(x) = (x ⋙ 7) ⊕ (x ⋙ 18) ⊕ (x ≫ 3)",
                                                 "σ1(x) = (x ⋙ 17) ⊕ (x ⋙ 19) ⊕ (x ≫ 10)"};
    static_assert(std::size(kStandardNames) == kOperationEntries.size());
    for (int i = 0; i < combo->count(); ++i)
        combo->setItemData(i, QString::fromUtf8(kStandardNames[i]), Qt::ToolTipRole);
    combo->setToolTip(
        tr("sum0/sum1 are Σ0/Σ1 of the rounds, sigma0/sigma1 are σ0/σ1 of the message schedule; Ch and Maj "
           "are explained in the Rounds window"));
    combo->setCurrentIndex(-1);
    connect(combo, &QComboBox::currentIndexChanged, this, [&form](int index) { form.select(index); });
    // The field takes the room up to the word columns; the open list is as
    // wide as its longest entry even where the field is narrower.
    refit();
    QAbstractItemView* list = combo->view();
    list->setAccessibleName(tr("Operations"));
    int longest = 0;
    for (int i = 0; i < combo->count(); ++i)
        longest = std::max(longest, list->fontMetrics().horizontalAdvance(combo->itemText(i)));
    list->setMinimumWidth(longest + 2 * list->frameWidth() + list->verticalScrollBar()->sizeHint().width() + 16);
}

}  // namespace talvoren::forms
