/*
 * Builds the test form from a constant table of controls and runs one word operation on what its
 * fields hold. The table supplies the layouts for the base class, and the constructor connects the
 * two buttons. The view reports the chosen entry through select(), which calc() later turns into
 * an operation. calc() copies the fields into a TestFields, lets CalcOperation work on that copy
 * and writes the outcome back, so the arithmetic itself never touches a control.
 */
#include "forms/word_ops/test_form.h"

#include <array>
#include <string>

#include "calculator/calculator.h"

namespace talvoren::forms {
namespace {

constexpr const char* kZeros32 = "00000000000000000000000000000000";
constexpr const char* kInTip = "Input word: eight hex digits";
constexpr const char* kBinTip = "The input word as 32 bits (decimal value for ADD)";
// Control ids by word index: entry i here and entry i of kTinbin belong to the same input word,
// which calc() relies on.
constexpr std::array<TestControlId, 3> kTin{TestControlId::Input0, TestControlId::Input1, TestControlId::Input2};
constexpr std::array<TestControlId, 3> kTinbin{TestControlId::InputBits0, TestControlId::InputBits1,
                                               TestControlId::InputBits2};

// The names, such as Tin(0) or Combo1, are also how TestWindow finds its widgets, so a name
// changed here must be changed there.
constexpr std::array<ControlEntry<TestControlId>, kTestControlCount> kControls{{
    {TestControlId::CalcButton,
     {"CommandCalc", ControlKind::Button, "Calc", 240, 360, 1215, 375, 7, "Apply the selected operation"}},
    {TestControlId::EndButton, {"CommandEnd", ControlKind::Button, "End", 240, 960, 1215, 375, 8, "End the program"}},
    {TestControlId::Operation,
     {"Combo1", ControlKind::DropDown, "", 360, 1680, 1095, 315, 0, "The operation that Calc applies"}},
    {TestControlId::CountLabel, {"Ln", ControlKind::Label, "n", 240, 2520, 495, 375, -1, ""}},
    {TestControlId::Count,
     {"Tn", ControlKind::TextField, "0", 600, 2520, 495, 375, 9, "n: the count for RightRotate and RightShift"}},
    {TestControlId::Input0, {"Tin(0)", ControlKind::TextField, "00000000", 1920, 360, 1215, 375, 1, kInTip, true}},
    {TestControlId::Input1, {"Tin(1)", ControlKind::TextField, "00000000", 1920, 840, 1215, 375, 2, kInTip, true}},
    {TestControlId::Input2,
     {"Tin(2)", ControlKind::TextField, "00000000", 1920, 1320, 1215, 375, 12,
      "Third input word: XOR, AND and ADD combine all three; ffffffff to AND two words, 00000000 to XOR or ADD them",
      true}},
    {TestControlId::InputBits0,
     {"Tinbin(0)", ControlKind::TextField, kZeros32, 3360, 360, 3135, 375, 4, kBinTip, true}},
    {TestControlId::InputBits1,
     {"Tinbin(1)", ControlKind::TextField, kZeros32, 3360, 840, 3135, 375, 11, kBinTip, true}},
    {TestControlId::InputBits2,
     {"Tinbin(2)", ControlKind::TextField, kZeros32, 3360, 1320, 3135, 375, 3, kBinTip, true}},
    {TestControlId::Result,
     {"Tout", ControlKind::TextField, "00000000", 1920, 2280, 1215, 375, 5, "Result word", true}},
    {TestControlId::ResultBits,
     {"ToutBin", ControlKind::TextField, kZeros32, 3360, 2280, 3135, 375, 6,
      "The result as 32 bits (decimal value for ADD)", true}},
    {TestControlId::Message,
     {"LMessage", ControlKind::Label, "", 1920, 2760, 4575, 255, -1, "Why the last Calc gave no result word"}},
}};
// Checked at compile time; a control added or moved must be added or moved in the enum as well.
static_assert(InIdOrder(kControls), "the control table must follow the order of TestControlId");
constexpr auto kLayouts = LayoutsOf(kControls);

}  // namespace

// The handlers capture this, so they go on calling this very object; a copied or moved form would
// need its own.
TestForm::TestForm() : FormOf("Test Form", 7035, 3090, kLayouts) {
    (*this)[TestControlId::CalcButton].on_click = [this] { onCalcClicked(); };
    (*this)[TestControlId::EndButton].on_click = [this] { onEndClicked(); };
}

void TestForm::select(int position) {
    // The entries are numbered 0 to 8, so 9 or any negative position is stored as -1, no
    // selection. The size is cast to int because a negative position compared as unsigned would
    // become a huge number.
    selected_ = (position >= 0 && position < static_cast<int>(kOperationEntries.size())) ? position : -1;
}

// Reads every field at the moment of the click, so edits since the last Calc count without any
// change handler.
void TestForm::calc() {
    TestFields f;
    for (std::size_t i = 0; i < 3; ++i) {
        f.inputs[i] = (*this)[kTin[i]].text();
        f.input_bits[i] = (*this)[kTinbin[i]].text();
    }
    // The old result and bit strings go in too: whatever CalcOperation leaves alone is written
    // back unchanged.
    f.result = (*this)[TestControlId::Result].text();
    f.result_bits = (*this)[TestControlId::ResultBits].text();
    f.count = (*this)[TestControlId::Count].text();
    f.operation = OperationAtEntry(selected_);
    // Works in place on f. The message was not read from the form, so a reason shown by an earlier
    // Calc does not carry over.
    CalcOperation(f);
    (*this)[TestControlId::Result].setText(f.result);
    // Only the bit fields of the inputs are written back; the typed words and the count stay as
    // the user left them.
    for (std::size_t i = 0; i < 3; ++i) (*this)[kTinbin[i]].setText(f.input_bits[i]);
    (*this)[TestControlId::ResultBits].setText(f.result_bits);
    (*this)[TestControlId::Message].setText(f.message);
}

}  // namespace talvoren::forms
