// The result lines and the test window, through their models.

#include <gtest/gtest.h>

#include <string>

#include "forms/control/control_form.h"
#include "testing/recording_shell.h"
#include "testing/scripted_host.h"

namespace talvoren::forms {
namespace {

using testing::RecordingShell;
using testing::ScriptedHost;

// A new form starts unloaded and builds its lines on first use; asking for a line is enough to
// trigger that.
TEST(ResultFormTest, LoadsOnFirstWriteWithEmptyWideLines) {
    WindowGeometry control;
    control.left = 30;
    control.top = 45;
    control.outer_height = 600;
    ResultForm form(control);
    EXPECT_FALSE(form.loaded());
    EXPECT_EQ(form.line(4).text(), "");  // reading a line loads the form
    EXPECT_TRUE(form.loaded());
    EXPECT_EQ(form.line(4).width(), 7700);
    // Placed below the control window until start-up moves it.
    EXPECT_EQ(form.geometry().left, 30);
    // The top is the control window's top plus its outer height, 45 + 600 = 645.
    EXPECT_EQ(form.geometry().top, 645);
    EXPECT_EQ(form.geometry().outer_width, 6900);
}

struct ScrollRow {
    // Becomes the test's name through the generator below, so it may hold only letters and digits
    // and must be unique.
    const char* fault;
    int records;
    std::vector<std::pair<int, std::string>> expected;  // line, text
};

class ResultScrollTest : public ::testing::TestWithParam<ScrollRow> {};

TEST_P(ResultScrollTest, NewestAtTheBottom) {
    WindowGeometry control;
    ResultForm form(control);
    // Gives the untouched lines a known text, a single blank, which the first row expects to find
    // above the records.
    for (int i = 0; i < kResultLines; ++i) form.setLine(i, " ");
    for (int r = 1; r <= GetParam().records; ++r) form.addRecord("record " + std::to_string(r));
    for (const auto& [line, text] : GetParam().expected) EXPECT_EQ(form.lineText(line), text) << "line " << line;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ResultScrollTest,
    ::testing::Values(ScrollRow{"ThreeBlocksFillTheLastThreeLines",
                                3,
                                {{6, " "}, {7, "record 1"}, {8, "record 2"}, {9, "record 3"}, {0, " "}}},
                      ScrollRow{"EleventhDropsTheOldest", 11, {{0, "record 2"}, {5, "record 7"}, {9, "record 11"}}}),
    [](const auto& info) { return std::string(info.param.fault); });

// Member order matters: the control form is built from the state, host and shell, so they come
// first and outlive it, and the reference to the test form is taken from the finished control
// form.
class TestFormTest : public ::testing::Test {
protected:
    void SetUp() override { form.load(); }

    RunState state;
    ScriptedHost host;
    RecordingShell shell;
    ControlForm form{state, host, shell};
    TestForm& test = form.test();
};

// The second click finds the window open, perhaps covered or minimised: the
// shell must still hear of it to bring the window to the front.
TEST_F(TestFormTest, TestButtonAgainReachesTheShell) {
    form[ControlId::TestButton].click();
    form[ControlId::TestButton].click();
    EXPECT_EQ(shell.timesShown(FormId::Test), 2);
    EXPECT_TRUE(test.visible());
    // Closed by the user, the next click shows it again.
    form.windowClosed(FormId::Test);
    EXPECT_FALSE(test.visible());
    form[ControlId::TestButton].click();
    EXPECT_EQ(shell.timesShown(FormId::Test), 3);
    EXPECT_TRUE(test.visible());
}

// No operation is selected here, so the click must neither write a result nor raise the change
// count.
TEST_F(TestFormTest, CalcWithoutEntryChangesNothing) {
    test[TestControlId::Input0].setText("12345678");
    // Read after the input is set, so that the test's own edit is not counted as a change by the
    // button.
    const std::uint64_t before = test.changes();
    test[TestControlId::CalcButton].click();
    EXPECT_EQ(test.changes(), before);
    EXPECT_EQ(test[TestControlId::Result].text(), "00000000");
}

// Operation 0 turns the word right by Count bits. Four bits are one hex digit, so the final 8 of
// 12345678 comes round to the front: 81234567.
TEST_F(TestFormTest, CalcWritesResultAndBitStrings) {
    test.select(0);
    test[TestControlId::Input0].setText("12345678");
    test[TestControlId::Count].setText("4");
    // This operation reads one word, so the bit line of the second input must keep what it held.
    test[TestControlId::InputBits1].setText("kept");
    test[TestControlId::CalcButton].click();
    EXPECT_EQ(test[TestControlId::Result].text(), "81234567");
    EXPECT_EQ(test[TestControlId::InputBits0].text(), "00010010001101000101011001111000");
    EXPECT_EQ(test[TestControlId::ResultBits].text(), "10000001001000110100010101100111");
    EXPECT_EQ(test[TestControlId::InputBits1].text(), "kept");
}

// The sum ffffffff + 00000001 is 2^32, which wraps to 0 in a 32-bit word. For addition the lines
// that otherwise hold bits show decimal numbers.
TEST_F(TestFormTest, AddShowsDecimalTexts) {
    test.select(4);
    test[TestControlId::Input0].setText("ffffffff");
    test[TestControlId::Input1].setText("00000001");
    test[TestControlId::CalcButton].click();
    EXPECT_EQ(test[TestControlId::Result].text(), "00000000");
    EXPECT_EQ(test[TestControlId::InputBits0].text(), "4294967295");
    EXPECT_EQ(test[TestControlId::InputBits1].text(), "1");
    // The third input was not filled in and shows as 0.
    EXPECT_EQ(test[TestControlId::InputBits2].text(), "0");
    EXPECT_EQ(test[TestControlId::ResultBits].text(), "0");
}

// Words of unequal length have no XOR, so the result is emptied and the reason goes to the message
// line. The next good click must clear that reason.
TEST_F(TestFormTest, NoResultWordIsExplainedInTheWindow) {
    test.select(2);
    test[TestControlId::Input0].setText("123456789");
    test[TestControlId::Input1].setText("12345678");
    test[TestControlId::CalcButton].click();
    EXPECT_EQ(test[TestControlId::Result].text(), "");
    EXPECT_EQ(test[TestControlId::Message].text(), "No result: XOR needs words of one length (9 and 8 digits)");
    test[TestControlId::Input0].setText("12345678");
    test[TestControlId::CalcButton].click();
    // A word XORed with itself is zero. The field was empty before this click, so the zeros are a
    // computed result and not the text it starts with.
    EXPECT_EQ(test[TestControlId::Result].text(), "00000000");
    EXPECT_EQ(test[TestControlId::Message].text(), "");
}

// Indexes past either end become -1, the value for no selection, instead of being held to the
// nearest operation.
TEST_F(TestFormTest, OutOfRangeSelectionMeansNone) {
    test.select(9);
    EXPECT_EQ(test.selected(), -1);
    test.select(-5);
    EXPECT_EQ(test.selected(), -1);
}

}  // namespace
}  // namespace talvoren::forms
