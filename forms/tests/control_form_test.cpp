// The control form's handlers and their cascades, driven through the model.

#include <gtest/gtest.h>

#include <string>

#include "engine/message.h"
#include "forms/control/control_form.h"
#include "testing/recording_shell.h"
#include "testing/scripted_host.h"

namespace talvoren::forms {
namespace {

using testing::RecordingShell;
using testing::ScriptedHost;

const std::string kCase2 = "The Times 03/Jan/2009 Chancellor on the brink of second bailout for banks";
const std::string kHeader277316 =
    "020000000000000000000002a7bbd25a417c0374cc55261021e8a9ca74442b01284f0569"
    "c91c008c26e50763e9f548bb8b2fc323735f73577effbc55502c51eb4cc7cf2e52be093a1903a30c";

class ControlFormTest : public ::testing::Test {
protected:
    void SetUp() override { form.Form_Load(); }

    std::string text(const char* name) { return form[name].text(); }
    void type(const char* name, const std::string& value) { form[name].setText(value); }

    // Puts counters and result lines into a state that a reset visibly undoes.
    void dirty() {
        state.MinCount = 3;
        state.MinNumber = 77;
        state.CycleCount = 9;
        state.Nonce = 41;
        form.result().addRecord("a record");
    }
    void expectReset() {
        EXPECT_EQ(state.MinCount, 0);
        EXPECT_EQ(state.MinNumber, 0);
        EXPECT_EQ(state.CycleCount, 0);
        for (int i = 0; i < kResultLines; ++i) EXPECT_EQ(form.result().lineText(i), " ") << "line " << i;
    }

    RunState state;
    ScriptedHost host;
    RecordingShell shell;
    ControlForm form{state, host, shell};
};

TEST_F(ControlFormTest, StartUpLeavesTheDocumentedState) {
    EXPECT_EQ(text("TMsg"), "I am Orvantis");
    EXPECT_EQ(text("TNonce"), "");
    EXPECT_EQ(text("TMsg1"), "");  // TMsg kept its text, so no preview
    EXPECT_EQ(text("THash"), "");
    EXPECT_EQ(text("TTest"), "1");
    EXPECT_EQ(text("THLimit"), "00000000");
    EXPECT_EQ(text("Tlimit"), " 0");
    EXPECT_EQ(text("TLowLimit"), " 0.000000000");
    EXPECT_EQ(form["THLimit"].background(), kWhite);
    for (const char* toggle : {"Tauto", "Tio", "TContinue"}) EXPECT_EQ(text(toggle), "No") << toggle;
    EXPECT_EQ(text("CommandEnd"), "End");
    EXPECT_EQ(state.Nonce, -1);
    EXPECT_EQ(state.NonceText, "");
    EXPECT_EQ(state.Limit, 0);
    EXPECT_EQ(state.AutoFlag, 0);
    EXPECT_EQ(state.ContinueFlag, 0);
    EXPECT_EQ(state.MaxWord, 4294967295.0);
    for (int i = 0; i < kResultLines; ++i) EXPECT_EQ(form.result().lineText(i), " ") << "line " << i;
}

TEST_F(ControlFormTest, StartUpPlacesResultWindowAtRightEdgeOfControlWindow) {
    const WindowGeometry& c = form.geometry();
    EXPECT_EQ(c.left, 1);
    EXPECT_EQ(c.top, 1);
    EXPECT_EQ(c.outer_width, 5220);
    EXPECT_EQ(c.outer_height, 5310);
    const WindowGeometry& r = form.result().geometry();
    EXPECT_EQ(r.left, 5221);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.outer_width, 6900);
    EXPECT_TRUE(form.result().visible());
    EXPECT_EQ(shell.timesShown(FormId::Result), 1);
    EXPECT_EQ(shell.timesShown(FormId::Test), 0);
    for (int i = 0; i < kResultLines; ++i) EXPECT_EQ(form.result().line(i).width(), 7700);
}

struct CaseRow {
    const char* fault;
    std::vector<std::string> typed;  // TTest texts, in order
    std::string message;
    std::string nonce_field;
    double nonce;
};

class TestCasesTest : public ControlFormTest, public ::testing::WithParamInterface<CaseRow> {};

TEST_P(TestCasesTest, LoadsMessageAndNonce) {
    const CaseRow& row = GetParam();
    for (const std::string& t : row.typed) type("TTest", t);
    EXPECT_EQ(text("TMsg"), row.message);
    EXPECT_EQ(text("TNonce"), row.nonce_field);
    EXPECT_EQ(state.Nonce, row.nonce);
    // The preview appears only when some case changed the message.
    const bool changed = row.typed.size() > 1 || row.message != "I am Orvantis";
    EXPECT_EQ(text("TMsg1"), changed ? PaddedHex(row.message) : "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TestCasesTest,
    ::testing::Values(
        CaseRow{"Case2LoadsTheTimesMessage", {"2"}, kCase2, "", -1},
        CaseRow{"Case1BringsBackTheFirstMessage", {"2", "1"}, "I am Orvantis", "", -1},
        CaseRow{"Case3AfterCase2KeepsItsNonce", {"2", "3"}, kCase2, " 2083236893", 2083236893},
        CaseRow{"Case3ChangingTheMessageResetsNonce", {"3"}, kCase2, " 2083236893", -1},
        CaseRow{"Case4AfterCase2KeepsItsNonce", {"2", "4"}, kCase2, " 1388185038", 1388185038},
        CaseRow{"Case5LoadsHeaderAndEndsWithEmptyNonce", {"5"}, kHeader277316, "", -1},
        CaseRow{"Case5AfterOtherMessageResetsNonce", {"5", "1", "5"}, kHeader277316, "", -1},
        CaseRow{"Case5AfterCase5KeepsTheHeaderNonce", {"5", "55", "5"}, kHeader277316, "924591752", 924591752},
        CaseRow{"NumberIsComparedNumerically", {"2", "3.0"}, kCase2, " 2083236893", 2083236893},
        CaseRow{"LeadingBlankStillSelects", {"2", " 3"}, kCase2, " 2083236893", 2083236893},
        CaseRow{"FractionSelectsNothing", {"3.5"}, "I am Orvantis", "", -1},
        CaseRow{"EmptySelectsNothing", {""}, "I am Orvantis", "", -1}),
    [](const auto& info) { return std::string(info.param.fault); });

TEST_F(ControlFormTest, TestCase7ChangesNothing) {
    dirty();
    const std::string before_line9 = form.result().lineText(9);
    type("TTest", "7");
    EXPECT_EQ(text("TMsg"), "I am Orvantis");
    EXPECT_EQ(text("TNonce"), "");
    EXPECT_EQ(text("TMsg1"), "");
    EXPECT_EQ(state.Nonce, 41);
    EXPECT_EQ(state.CycleCount, 9);
    EXPECT_EQ(form.result().lineText(9), before_line9);
}

TEST_F(ControlFormTest, TestCase2BlanksLinesAndPreviewsMessage) {
    dirty();
    type("TTest", "2");
    expectReset();
    EXPECT_EQ(text("TMsg1"), PaddedHex(kCase2));
}

struct LimitRow {
    const char* fault;
    std::string typed;
    std::string field;  // THLimit after cleaning
    Rgb colour;
    std::string decimal;   // Tlimit
    std::string fraction;  // TLowLimit
};

class HexLimitTest : public ControlFormTest, public ::testing::WithParamInterface<LimitRow> {};

TEST_P(HexLimitTest, CleansColoursAndWritesDecimalAndFraction) {
    const LimitRow& row = GetParam();
    dirty();
    type("THLimit", row.typed);
    EXPECT_EQ(text("THLimit"), row.field);
    EXPECT_EQ(form["THLimit"].background(), row.colour);
    EXPECT_EQ(text("Tlimit"), row.decimal);
    EXPECT_EQ(text("TLowLimit"), row.fraction);
    expectReset();
}

INSTANTIATE_TEST_SUITE_P(
    Rows, HexLimitTest,
    ::testing::Values(
        LimitRow{"SevenDigitsYellow", "0010000", "0010000", kYellow, " 65536", " 0.000015258"},
        LimitRow{"EightDigitsWhite", "00100000", "00100000", kWhite, " 1048576", "  .000244140"},
        LimitRow{"NineDigitsYellow", "001000000", "001000000", kYellow, " 16777216", "  .003906250"},
        LimitRow{"NonHexBecomesZero", "00z10000", "00010000", kWhite, " 65536", " 0.000015258"},
        LimitRow{"EmptyIsRed", "", "", kRed, " 0", " 0.000000000"},
        LimitRow{"ShortIsRed", "12", "12", kRed, " 18", " 0.000000004"},
        LimitRow{"FullWordIsOne", "ffffffff", "ffffffff", kWhite, " 4294967295", " 1.000000000"}),
    [](const auto& info) { return std::string(info.param.fault); });

TEST_F(ControlFormTest, HugeHexLimitStaysDefined) {
    // Far beyond a double's range: the field must still get a text, without UB.
    type("THLimit", std::string(400, 'f'));
    EXPECT_EQ(form["THLimit"].background(), kRed);
    EXPECT_FALSE(text("Tlimit").empty());
    EXPECT_FALSE(text("TLowLimit").empty());
}

TEST_F(ControlFormTest, DecimalLimitReadsLeadingNumberOnly) {
    dirty();
    type("Tlimit", "12ab");
    EXPECT_EQ(text("TLowLimit"), " 0.000000002");
    EXPECT_EQ(text("THLimit"), "00000000");
    expectReset();
}

TEST_F(ControlFormTest, MessageChangePreviewsPaddingAndResets) {
    type("TMsg", "abc");
    form["THash"].setText("digest");
    dirty();
    state.NonceText = " 5";
    type("TMsg", "abcd");
    const std::string preview = text("TMsg1");
    ASSERT_EQ(preview.size(), 128u);
    EXPECT_EQ(preview.substr(0, 10), "6162636480");
    EXPECT_EQ(preview.substr(112), "0000000000000020");
    EXPECT_EQ(text("THash"), "");
    EXPECT_EQ(state.NonceText, "");
    EXPECT_EQ(state.Nonce, -1);
    expectReset();
}

TEST_F(ControlFormTest, LongMessagePreviewHasNoBlockLimit) {
    const std::string message(5000, 'x');  // past the old 16-bit block count
    type("TMsg", message);
    EXPECT_EQ(text("TMsg1"), PaddedHex(message));
    EXPECT_EQ(text("TMsg1").size() % 128, 0u);
    EXPECT_GT(text("TMsg1").size(), message.size() * 2);
}

TEST_F(ControlFormTest, TypedNonceIsTheNextNonce) {
    dirty();
    type("TNonce", "5");
    EXPECT_EQ(state.Nonce, 5);
    EXPECT_EQ(state.NonceText, "5");
    EXPECT_EQ(state.CycleCount, 0);
    type("TNonce", "abc");  // letters read as 0, not as no nonce
    EXPECT_EQ(state.Nonce, 0);
    type("TNonce", "");
    EXPECT_EQ(state.Nonce, -1);
}

TEST_F(ControlFormTest, NonceClickTakesFieldWithoutReset) {
    type("TNonce", " 17");
    dirty();
    form["TNonce"].click();
    EXPECT_EQ(state.Nonce, 17);
    EXPECT_EQ(state.NonceText, " 17");
    EXPECT_EQ(state.CycleCount, 9);
}

TEST_F(ControlFormTest, BusySuppressesMessageNonceAndHexLimitHandlers) {
    dirty();
    state.Busy = 1;
    type("TMsg", "new message");
    type("TNonce", "99");
    type("THLimit", "00z");
    EXPECT_EQ(text("TMsg"), "new message");
    EXPECT_EQ(text("THLimit"), "00z");  // not cleaned
    EXPECT_EQ(text("TMsg1"), "");
    EXPECT_EQ(text("Tlimit"), " 0");
    EXPECT_EQ(form["THLimit"].background(), kWhite);
    EXPECT_EQ(state.Nonce, 41);
    EXPECT_EQ(state.CycleCount, 9);
    EXPECT_EQ(form.result().lineText(9), "a record");
    // The decimal limit and the test case act during a run too.
    type("Tlimit", "5");
    EXPECT_EQ(state.CycleCount, 0);
}

struct ToggleRow {
    const char* fault;
    const char* field;
    std::string before;
    std::string after;
    double flag;
    bool resets;
};

class ToggleTest : public ControlFormTest, public ::testing::WithParamInterface<ToggleRow> {};

TEST_P(ToggleTest, ClickFlipsTextAndFlag) {
    const ToggleRow& row = GetParam();
    type(row.field, row.before);
    dirty();
    form[row.field].click();
    EXPECT_EQ(text(row.field), row.after);
    const double flag = std::string(row.field) == "Tauto" ? state.AutoFlag
                      : std::string(row.field) == "Tio"   ? state.IoFlag
                                                          : state.ContinueFlag;
    EXPECT_EQ(flag, row.flag);
    EXPECT_EQ(state.CycleCount == 0, row.resets);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ToggleTest,
    ::testing::Values(ToggleRow{"AutoOnResets", "Tauto", "No", "Yes", 1, true},
                      ToggleRow{"AutoOffResets", "Tauto", "Yes", "No", 0, true},
                      ToggleRow{"AutoSmallYesCountsAsOff", "Tauto", "yes", "Yes", 1, true},
                      ToggleRow{"IoOnKeepsCounters", "Tio", "No", "Yes", 1, false},
                      ToggleRow{"IoEmptyTurnsOn", "Tio", "", "Yes", 1, false},
                      ToggleRow{"IoOff", "Tio", "Yes", "No", 0, false},
                      ToggleRow{"ContinueOn", "TContinue", "No", "Yes", 1, false},
                      ToggleRow{"ContinueSmallYes", "TContinue", "yes", "Yes", 1, false}),
    [](const auto& info) { return std::string(info.param.fault); });

TEST_F(ControlFormTest, OutputFieldsHaveNoHandlers) {
    for (const char* name : {"TMsg1", "THash", "TNumber", "Tcycle", "TMin", "TMin1", "TLowLimit", "TNonce1"}) {
        dirty();
        type(name, "typed");
        form[name].click();
        EXPECT_EQ(state.CycleCount, 9) << name;
    }
}

struct NextRow {
    const char* fault;
    std::string in;
    std::string out;
};

class NextMesgTest : public ::testing::TestWithParam<NextRow> {};

TEST_P(NextMesgTest, Odometer) {
    std::string m = GetParam().in;
    NextMesg(m);
    EXPECT_EQ(m, GetParam().out);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, NextMesgTest,
    ::testing::Values(NextRow{"LastLetterSteps", "abc", "abd"},
                      NextRow{"ZWrapsAndCarries", "abz", "acA"},
                      NextRow{"AllWrapToCapitalA", "zz", "AA"},
                      NextRow{"DigitStepsWithoutCarry", "19", "1:"},
                      NextRow{"EmptyStaysEmpty", "", ""},
                      NextRow{"CapitalZStepsToBracket", "abcdefghiZ", "abcdefghi["},
                      NextRow{"KeepsTenCharacters", "The Times 03/Jan", "The Times!"},
                      NextRow{"HighByteWraps", "a\xff", "bA"},
                      NextRow{"CarryStopsAtNonLetter", "1zz", "2AA"}),
    [](const auto& info) { return std::string(info.param.fault); });

}  // namespace
}  // namespace talvoren::forms
