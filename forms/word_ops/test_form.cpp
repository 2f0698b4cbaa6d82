#include "forms/word_ops/test_form.h"

#include <array>
#include <string>

#include "verify/calculator.h"

namespace talvoren::forms {
namespace {

constexpr const char* kZeros32 = "00000000000000000000000000000000";
constexpr const char* kInTip = "Input word: eight hex digits";
constexpr const char* kBinTip = "The input word as 32 bits (decimal value for ADD)";
constexpr std::array<const char*, 3> kTin{"Tin(0)", "Tin(1)", "Tin(2)"};
constexpr std::array<const char*, 3> kTinbin{"Tinbin(0)", "Tinbin(1)", "Tinbin(2)"};

constexpr ControlLayout kLayouts[] = {
    {"CommandCalc", ControlKind::Button, "Calc", 240, 360, 1215, 375, 7, "Apply the selected operation"},
    {"CommandEnd", ControlKind::Button, "End", 240, 960, 1215, 375, 8, "End the program"},
    {"Combo1", ControlKind::DropDown, "", 360, 1680, 1095, 315, 0, "The operation that Calc applies"},
    {"Ln", ControlKind::Label, "n", 240, 2520, 495, 375, -1, ""},
    {"Tn", ControlKind::TextField, "0", 600, 2520, 495, 375, 9, "n: the count for RightRotate and RightShift"},
    {"Tin(0)", ControlKind::TextField, "00000000", 1920, 360, 1215, 375, 1, kInTip, true},
    {"Tin(1)", ControlKind::TextField, "00000000", 1920, 840, 1215, 375, 2, kInTip, true},
    {"Tin(2)", ControlKind::TextField, "00000000", 1920, 1320, 1215, 375, 12, kInTip, true},
    {"Tinbin(0)", ControlKind::TextField, kZeros32, 3360, 360, 3135, 375, 4, kBinTip, true},
    {"Tinbin(1)", ControlKind::TextField, kZeros32, 3360, 840, 3135, 375, 11, kBinTip, true},
    {"Tinbin(2)", ControlKind::TextField, kZeros32, 3360, 1320, 3135, 375, 3, kBinTip, true},
    {"Tout", ControlKind::TextField, "00000000", 1920, 2280, 1215, 375, 5, "Result word", true},
    {"ToutBin", ControlKind::TextField, kZeros32, 3360, 2280, 3135, 375, 6,
     "The result as 32 bits (decimal value for ADD)", true},
    {"LMessage", ControlKind::Label, "", 1920, 2760, 4575, 255, -1, "Why the last Calc gave no result word"},
};

}  // namespace

TestForm::TestForm() : Form("Test Form", 7035, 3090, kLayouts) {
    (*this)["CommandCalc"].on_click = [this] { CommandCalc_Click(); };
    (*this)["CommandEnd"].on_click = [this] { CommandEnd_Click(); };
}

void TestForm::select(int position) {
    selected_ = (position >= 0 && position < static_cast<int>(kOperationEntries.size())) ? position : -1;
}

void TestForm::Calc() {
    TestFields f;
    for (std::size_t i = 0; i < 3; ++i) {
        f.Tin[i] = (*this)[kTin[i]].text();
        f.Tinbin[i] = (*this)[kTinbin[i]].text();
    }
    f.Tout = (*this)["Tout"].text();
    f.ToutBin = (*this)["ToutBin"].text();
    f.Tn = (*this)["Tn"].text();
    f.op = selected_;
    CalcOperation(f);
    (*this)["Tout"].setText(f.Tout);
    for (std::size_t i = 0; i < 3; ++i) (*this)[kTinbin[i]].setText(f.Tinbin[i]);
    (*this)["ToutBin"].setText(f.ToutBin);
    (*this)["LMessage"].setText(f.message);
}

}  // namespace talvoren::forms
