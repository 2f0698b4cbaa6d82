// The control form's handlers and their cascades, driven through the model.

#include <gtest/gtest.h>

#include <functional>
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
// The two literals join with no separator, and the case 5 rows compare the Message field with the
// result character for character.
const std::string kHeader277316 =
    "020000000000000000000002a7bbd25a417c0374cc55261021e8a9ca74442b01284f0569"
    "c91c008c26e50763e9f548bb8b2fc323735f73577effbc55502c51eb4cc7cf2e52be093a1903a30c";

// Each test gets its own state, host, shell and loaded form. The tests write to fields as a user
// would and then read both the fields and RunState, because a handler may change one without the
// other.
class ControlFormTest : public ::testing::Test {
protected:
    void SetUp() override { form.load(); }

    std::string text(ControlId id) { return form[id].text(); }
    // Goes through setText, so the field's change handler and whatever it sets off have finished
    // by the time this returns. Several tests rely on that when they type first and call dirty()
    // afterwards.
    void type(ControlId id, const std::string& value) { form[id].setText(value); }

    // Puts counters and result lines into a state that a reset visibly undoes.
    void dirty() {
        // These writes go straight to the state and run no handler, so the Nonce field keeps its
        // text while state.nonce becomes 41. A test that needs field and state to agree must type
        // into the field instead.
        state.block_number = 3;
        state.minimum = 77u;
        state.hashes = 9;
        state.nonce = Nonce::ofWhole(41);
        form.result().addRecord("a record");
    }
    // Checks the counters, the minimum and the result lines, but not the nonce: typing a nonce
    // also resets the counters, yet leaves a nonce set. Tests that expect the nonce to go check it
    // themselves. An emptied result line holds one blank, not an empty string.
    void expectReset() {
        EXPECT_EQ(state.block_number, 0);
        EXPECT_FALSE(state.minimum);
        EXPECT_EQ(state.hashes, 0);
        for (int i = 0; i < kResultLines; ++i) EXPECT_EQ(form.result().lineText(i), " ") << "line " << i;
    }

    // The form is built from the three members above it, so it must stay declared last: members
    // are constructed in declaration order and destroyed in reverse.
    RunState state;
    ScriptedHost host;
    RecordingShell shell;
    ControlForm form{state, host, shell};
};

TEST_F(ControlFormTest, StartUpFieldsSwitchesAndLimit) {
    EXPECT_EQ(text(ControlId::Message), "I am Orvantis");
    EXPECT_EQ(text(ControlId::Nonce), "");
    EXPECT_EQ(text(ControlId::PaddedMessage), "");  // TMsg kept its text, so no preview
    EXPECT_EQ(text(ControlId::Digest), "");
    EXPECT_EQ(text(ControlId::TestCase), "1");
    EXPECT_EQ(text(ControlId::LimitHex), "00000000");
    // Numbers the form writes itself carry a leading blank, while typed text stays as typed.
    // Comparisons here are exact, so the blank is part of the expected value.
    EXPECT_EQ(text(ControlId::Limit), " 0");
    EXPECT_EQ(text(ControlId::LowLimit), " 0.000000000");
    EXPECT_EQ(form[ControlId::LimitHex].background(), kWhite);
    for (ControlId toggle : {ControlId::AutoSwitch, ControlId::IoSwitch, ControlId::ContinueSwitch})
        EXPECT_EQ(text(toggle), "No") << form[toggle].layout().name;
    EXPECT_EQ(text(ControlId::EndButton), "End");
    EXPECT_TRUE(state.nonce.alone());
    EXPECT_EQ(state.nonce_text, "");
    EXPECT_EQ(state.limit, 0);
    EXPECT_FALSE(state.auto_on);
    EXPECT_FALSE(state.continue_on);
    for (int i = 0; i < kResultLines; ++i) EXPECT_EQ(form.result().lineText(i), " ") << "line " << i;
}

TEST_F(ControlFormTest, StartUpPlacesResultWindowAtRightEdgeOfControlWindow) {
    const WindowGeometry& c = form.geometry();
    EXPECT_EQ(c.left, 1);
    EXPECT_EQ(c.top, 1);
    EXPECT_EQ(c.outer_width, 5220);
    EXPECT_EQ(c.outer_height, 5310);
    const WindowGeometry& r = form.result().geometry();
    // The control window's left edge plus its width: 1 + 5220 = 5221.
    EXPECT_EQ(r.left, 5221);
    EXPECT_EQ(r.top, 1);
    EXPECT_EQ(r.outer_width, 6900);
    EXPECT_TRUE(form.result().visible());
    EXPECT_EQ(shell.timesShown(FormId::Result), 1);
    EXPECT_EQ(shell.timesShown(FormId::Test), 0);
    // The lines are wider than the window that holds them, 7700 against an outer width of 6900.
    for (int i = 0; i < kResultLines; ++i) EXPECT_EQ(form.result().line(i).width(), 7700);
}

// One sequence of test case entries and the state after the last of them. A nonce of -1 stands for
// hashing the message alone and goes with an empty nonce field.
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
    // Each entry runs its handlers before the next is typed, so the earlier entries set up the
    // message and nonce that the last one has to replace.
    for (const std::string& t : row.typed) type(ControlId::TestCase, t);
    EXPECT_EQ(text(ControlId::Message), row.message);
    EXPECT_EQ(text(ControlId::Nonce), row.nonce_field);
    EXPECT_EQ(state.nonce, Nonce::fromNumber(row.nonce));
    EXPECT_EQ(state.nonce_text, row.nonce_field);  // the digits the next hash appends
    // The preview appears only when some case changed the message.
    const bool changed = row.typed.size() > 1 || row.message != "I am Orvantis";
    EXPECT_EQ(text(ControlId::PaddedMessage), changed ? PaddedHex(row.message) : "");
}

// The first member of each row becomes part of the test's name, so it must be unique here and hold
// only letters, digits and underscores. The entry is compared as a number without rounding: "3.0"
// and " 3" select case 3, "3.5" selects no case.
INSTANTIATE_TEST_SUITE_P(
    Rows, TestCasesTest,
    ::testing::Values(
        CaseRow{"Case2LoadsTheTimesMessage", {"2"}, kCase2, "", -1},
        CaseRow{"Case1BringsBackTheFirstMessage", {"2", "1"}, "I am Orvantis", "", -1},
        CaseRow{"Case3AfterCase2KeepsItsNonce", {"2", "3"}, kCase2, " 2083236893", 2083236893},
        // The message's change resets the nonce; each case still starts with its own.
        CaseRow{"Case3ChangingTheMessageKeepsItsNonce", {"3"}, kCase2, " 2083236893", 2083236893},
        CaseRow{"Case4AfterCase2KeepsItsNonce", {"2", "4"}, kCase2, " 1388185038", 1388185038},
        CaseRow{"Case4AfterCase3TakesItsOwnNonce", {"3", "4"}, kCase2, " 1388185038", 1388185038},
        // Its nonce shows with the leading blank of cases 3 and 4, not bare.
        CaseRow{"Case5LoadsHeaderWithItsNonceAsCases3And4Show", {"5"}, kHeader277316, " 924591752", 924591752},
        CaseRow{"Case5AfterOtherMessageKeepsItsNonce", {"5", "1", "5"}, kHeader277316, " 924591752", 924591752},
        CaseRow{"Case5AfterCase5KeepsTheHeaderNonce", {"5", "55", "5"}, kHeader277316, " 924591752", 924591752},
        CaseRow{"Case1AfterCase3DropsTheNonce", {"3", "1"}, "I am Orvantis", "", -1},
        CaseRow{"Case2AfterCase4DropsTheNonce", {"2", "4", "2"}, kCase2, "", -1},
        CaseRow{"NumberIsComparedNumerically", {"2", "3.0"}, kCase2, " 2083236893", 2083236893},
        CaseRow{"LeadingBlankStillSelects", {"2", " 3"}, kCase2, " 2083236893", 2083236893},
        CaseRow{"FractionSelectsNothing", {"3.5"}, "I am Orvantis", "", -1},
        CaseRow{"EmptySelectsNothing", {""}, "I am Orvantis", "", -1}),
    [](const auto& info) { return std::string(info.param.fault); });

// A number without a case must not even reset. The nonce 41 that dirty() put into the state
// survives although the Nonce field is empty, which shows that the field was not read again
// either.
TEST_F(ControlFormTest, TestCase7ChangesNothing) {
    dirty();
    const std::string before_line9 = form.result().lineText(9);
    type(ControlId::TestCase, "7");
    EXPECT_EQ(text(ControlId::Message), "I am Orvantis");
    EXPECT_EQ(text(ControlId::Nonce), "");
    EXPECT_EQ(text(ControlId::PaddedMessage), "");
    EXPECT_EQ(state.nonce, Nonce::ofWhole(41));
    EXPECT_EQ(state.hashes, 9);
    EXPECT_EQ(form.result().lineText(9), before_line9);
}

TEST_F(ControlFormTest, TestCase2BlanksLinesAndPreviewsMessage) {
    dirty();
    type(ControlId::TestCase, "2");
    expectReset();
    EXPECT_EQ(text(ControlId::PaddedMessage), PaddedHex(kCase2));
}

// What is typed into the hexadecimal limit and the four things the handler derives from it: the
// cleaned text, the background colour, the decimal limit and the limit as a fraction of the
// largest 32-bit word.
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
    // Every row must also reset, even those whose value is 0 like the limit at start-up, so the
    // counters are made non-zero first.
    dirty();
    type(ControlId::LimitHex, row.typed);
    EXPECT_EQ(text(ControlId::LimitHex), row.field);
    EXPECT_EQ(form[ControlId::LimitHex].background(), row.colour);
    EXPECT_EQ(text(ControlId::Limit), row.decimal);
    EXPECT_EQ(text(ControlId::LowLimit), row.fraction);
    expectReset();
}

// Colour follows the digit count: eight is white, seven or nine yellow, none or two red. A non-hex
// character turns into 0 in place, so "00z10000" keeps its eight digits and stays white. The
// fractions match limit / 4294967295 cut after nine decimals, not rounded: 65536 gives
// 0.0000152587..., written " 0.000015258". Blanks and the zero before the point count too, as in "
// .000244140".
INSTANTIATE_TEST_SUITE_P(
    Rows, HexLimitTest,
    ::testing::Values(LimitRow{"SevenDigitsYellow", "0010000", "0010000", kYellow, " 65536", " 0.000015258"},
                      LimitRow{"EightDigitsWhite", "00100000", "00100000", kWhite, " 1048576", "  .000244140"},
                      LimitRow{"NineDigitsYellow", "001000000", "001000000", kYellow, " 16777216", "  .003906250"},
                      LimitRow{"NonHexBecomesZero", "00z10000", "00010000", kWhite, " 65536", " 0.000015258"},
                      LimitRow{"EmptyIsRed", "", "", kRed, " 0", " 0.000000000"},
                      LimitRow{"ShortIsRed", "12", "12", kRed, " 18", " 0.000000004"},
                      LimitRow{"FullWordIsOne", "ffffffff", "ffffffff", kWhite, " 4294967295", " 1.000000000"}),
    [](const auto& info) { return std::string(info.param.fault); });

// 400 digits make a value near 2^1600, while a double ends near 2^1024. Only the colour is fixed;
// for the two number fields the test asks for some text and leaves open which.
TEST_F(ControlFormTest, HugeHexLimitStaysDefined) {
    // Far beyond a double's range: the field must still get a text, without UB.
    type(ControlId::LimitHex, std::string(400, 'f'));
    EXPECT_EQ(form[ControlId::LimitHex].background(), kRed);
    EXPECT_FALSE(text(ControlId::Limit).empty());
    EXPECT_FALSE(text(ControlId::LowLimit).empty());
}

// Reading stops at the first letter, so "12ab" is 12, and 12 / 4294967295 = 0.00000000279... is
// cut to 0.000000002. The hexadecimal field keeps its zeros: the decimal limit does not write back
// to it.
TEST_F(ControlFormTest, DecimalLimitReadsLeadingNumberOnly) {
    dirty();
    type(ControlId::Limit, "12ab");
    EXPECT_EQ(text(ControlId::LowLimit), " 0.000000002");
    EXPECT_EQ(text(ControlId::LimitHex), "00000000");
    expectReset();
}

TEST_F(ControlFormTest, MessageChangePreviewsPaddingAndResets) {
    type(ControlId::Message, "abc");
    // The digest and the nonce text are filled by hand so that there is something for the message
    // change to empty. This has to follow the first message, whose own change would clear them
    // again.
    form[ControlId::Digest].setText("digest");
    dirty();
    state.nonce_text = " 5";
    type(ControlId::Message, "abcd");
    const std::string preview = text(ControlId::PaddedMessage);
    // Two hex digits a byte, so 128 digits are one 64-byte block. The check has to stop the test
    // on failure, since substr(112) throws on a shorter text.
    ASSERT_EQ(preview.size(), 128u);
    // The four bytes of "abcd" are 61626364, followed by the padding byte 80. The last 16 digits
    // hold the length in bits: 4 * 8 = 32, which is 20 in hex.
    EXPECT_EQ(preview.substr(0, 10), "6162636480");
    EXPECT_EQ(preview.substr(112), "0000000000000020");
    EXPECT_EQ(text(ControlId::Digest), "");
    EXPECT_EQ(state.nonce_text, "");
    EXPECT_TRUE(state.nonce.alone());
    expectReset();
}

TEST_F(ControlFormTest, LongMessagePreviewHasNoBlockLimit) {
    // 5000 message bytes, one padding byte and eight length bytes make 5009, which fills 79 blocks
    // of 64, or 10112 hex digits.
    const std::string message(5000, 'x');  // 79 blocks
    type(ControlId::Message, message);
    EXPECT_EQ(text(ControlId::PaddedMessage), PaddedHex(message));
    EXPECT_EQ(text(ControlId::PaddedMessage).size() % 128, 0u);
    EXPECT_GT(text(ControlId::PaddedMessage).size(), message.size() * 2);
}

// After a reset the next hash takes the message alone; the nonce field must
// not go on showing a nonce that the run will not use.
struct ResetRow {
    const char* fault;
    // Takes the form as an argument because the rows exist before any fixture does; the test
    // passes in its own form when it runs.
    std::function<void(ControlForm&)> reset;
};

class ResetEmptiesNonceField : public ControlFormTest, public ::testing::WithParamInterface<ResetRow> {};

TEST_P(ResetEmptiesNonceField, NextHashAndFieldAgree) {
    type(ControlId::Nonce, "5");
    // Without a nonce in place first, the checks after the reset would pass even if the reset did
    // nothing.
    ASSERT_EQ(state.nonce, Nonce::ofWhole(5));
    GetParam().reset(form);
    EXPECT_TRUE(state.nonce.alone());
    EXPECT_EQ(text(ControlId::Nonce), "");
    EXPECT_EQ(state.nonce_text, "");
}

// Each row reaches the reset by a different handler. TestCase2 gets there indirectly, by changing
// the message.
INSTANTIATE_TEST_SUITE_P(
    Rows, ResetEmptiesNonceField,
    ::testing::Values(ResetRow{"AutoClick", [](ControlForm& f) { f[ControlId::AutoSwitch].click(); }},
                      ResetRow{"DecimalLimitTyped", [](ControlForm& f) { f[ControlId::Limit].setText("7"); }},
                      ResetRow{"HexLimitTyped", [](ControlForm& f) { f[ControlId::LimitHex].setText("00000100"); }},
                      ResetRow{"MessageTyped", [](ControlForm& f) { f[ControlId::Message].setText("abc"); }},
                      ResetRow{"TestCase2", [](ControlForm& f) { f[ControlId::TestCase].setText("2"); }}),
    [](const auto& info) { return std::string(info.param.fault); });

TEST_F(ControlFormTest, ResetDuringRunEmptiesNonceFieldToo) {
    type(ControlId::Nonce, "5");
    // Emptying the field cannot bring the state along here, so the reset has to clear both the
    // nonce and its text field itself.
    state.searching = true;  // the field's own handler is suspended
    form[ControlId::AutoSwitch].click();
    EXPECT_TRUE(state.nonce.alone());
    EXPECT_EQ(text(ControlId::Nonce), "");
}

// The number and the typed text are kept apart: "1.50" reads as 1.5 while nonce_text keeps its
// trailing zero. Only -1 and an empty field mean no nonce; "abc" means nonce 0.
TEST_F(ControlFormTest, TypedNonceIsTheNextNonce) {
    dirty();
    type(ControlId::Nonce, "5");
    EXPECT_EQ(state.nonce, Nonce::ofWhole(5));
    EXPECT_EQ(state.nonce_text, "5");
    EXPECT_EQ(state.hashes, 0);
    type(ControlId::Nonce, "abc");  // letters read as 0, not as no nonce
    EXPECT_EQ(state.nonce, Nonce::ofWhole(0));
    // Numbers that are no whole nonce are kept as read, their text as typed.
    type(ControlId::Nonce, "-5");
    EXPECT_EQ(state.nonce, Nonce::fromNumber(-5));
    EXPECT_EQ(state.nonce_text, "-5");
    type(ControlId::Nonce, "1.50");
    EXPECT_EQ(state.nonce, Nonce::fromNumber(1.5));
    EXPECT_EQ(state.nonce_text, "1.50");
    type(ControlId::Nonce, "-1");  // the designed "message alone"
    EXPECT_TRUE(state.nonce.alone());
    type(ControlId::Nonce, "");
    EXPECT_TRUE(state.nonce.alone());
}

TEST_F(ControlFormTest, NonceClickTakesFieldWithoutReset) {
    type(ControlId::Nonce, " 17");
    // Comes after typing because typing resets the counters. It also puts 41 in the state, so the
    // click must read 17 from the field again, and the hash count of 9 shows that it did so
    // without a reset.
    dirty();
    form[ControlId::Nonce].click();
    EXPECT_EQ(state.nonce, Nonce::ofWhole(17));
    EXPECT_EQ(state.nonce_text, " 17");
    EXPECT_EQ(state.hashes, 9);
}

// While a search runs, typing into these three fields changes their text and nothing else: no
// preview, no cleaning, no new colour, and the nonce and counters of the run stay as they are.
TEST_F(ControlFormTest, BusySuppressesMessageNonceAndHexLimitHandlers) {
    dirty();
    state.searching = true;
    type(ControlId::Message, "new message");
    type(ControlId::Nonce, "99");
    type(ControlId::LimitHex, "00z");
    EXPECT_EQ(text(ControlId::Message), "new message");
    EXPECT_EQ(text(ControlId::LimitHex), "00z");  // not cleaned
    EXPECT_EQ(text(ControlId::PaddedMessage), "");
    EXPECT_EQ(text(ControlId::Limit), " 0");
    EXPECT_EQ(form[ControlId::LimitHex].background(), kWhite);
    EXPECT_EQ(state.nonce, Nonce::ofWhole(41));
    EXPECT_EQ(state.hashes, 9);
    EXPECT_EQ(form.result().lineText(9), "a record");
    // The decimal limit and the test case act during a run too.
    type(ControlId::Limit, "5");
    EXPECT_EQ(state.hashes, 0);
}

// A switch's text before and after a click, the flag it sets, and whether the click also resets
// the counters.
struct ToggleRow {
    const char* fault;
    ControlId field;
    std::string before;
    std::string after;
    double flag;
    bool resets;
};

class ToggleTest : public ControlFormTest, public ::testing::WithParamInterface<ToggleRow> {};

TEST_P(ToggleTest, ClickFlipsTextAndFlag) {
    const ToggleRow& row = GetParam();
    type(row.field, row.before);
    // Follows the typing, so the hash count of 9 can only be changed by the click itself.
    dirty();
    form[row.field].click();
    EXPECT_EQ(text(row.field), row.after);
    const double flag = row.field == ControlId::AutoSwitch ? state.auto_on
                        : row.field == ControlId::IoSwitch ? state.io_on
                                                           : state.continue_on;
    EXPECT_EQ(flag, row.flag);
    // Checks both directions: a row that resets must bring the count to 0, and one that does not
    // must leave it at 9.
    EXPECT_EQ(state.hashes == 0, row.resets);
}

// Only the exact text "Yes" counts as on. Anything else, such as "yes" or an empty field, turns on
// at the click and is rewritten as "Yes". Of the three switches, only AutoSwitch resets.
INSTANTIATE_TEST_SUITE_P(
    Rows, ToggleTest,
    ::testing::Values(ToggleRow{"AutoOnResets", ControlId::AutoSwitch, "No", "Yes", 1, true},
                      ToggleRow{"AutoOffResets", ControlId::AutoSwitch, "Yes", "No", 0, true},
                      ToggleRow{"AutoSmallYesCountsAsOff", ControlId::AutoSwitch, "yes", "Yes", 1, true},
                      ToggleRow{"IoOnKeepsCounters", ControlId::IoSwitch, "No", "Yes", 1, false},
                      ToggleRow{"IoEmptyTurnsOn", ControlId::IoSwitch, "", "Yes", 1, false},
                      ToggleRow{"IoOff", ControlId::IoSwitch, "Yes", "No", 0, false},
                      ToggleRow{"ContinueOn", ControlId::ContinueSwitch, "No", "Yes", 1, false},
                      ToggleRow{"ContinueSmallYes", ControlId::ContinueSwitch, "yes", "Yes", 1, false}),
    [](const auto& info) { return std::string(info.param.fault); });

TEST_F(ControlFormTest, OutputFieldsHaveNoHandlers) {
    for (ControlId name :
         {ControlId::PaddedMessage, ControlId::Digest, ControlId::FirstWordNumber, ControlId::Hashes,
          ControlId::MinimumNumber, ControlId::MinimumWord, ControlId::LowLimit, ControlId::BlockNonce}) {
        // Renewed for each field, so that a handler on one cannot hide behind a count another has
        // already changed.
        dirty();
        type(name, "typed");
        form[name].click();
        EXPECT_EQ(state.hashes, 9) << form[name].layout().name;
    }
}

struct NextRow {
    const char* fault;
    std::string in;
    std::string out;
};

class NextMesgTest : public ::testing::TestWithParam<NextRow> {};

// NextMessage changes its argument in place, so the test works on a copy of the row's text.
TEST_P(NextMesgTest, Odometer) {
    std::string m = GetParam().in;
    NextMessage(m);
    EXPECT_EQ(m, GetParam().out);
}

// The last byte steps by one; 'z' and byte 255 wrap to 'A' and carry to the left, so "abz" becomes
// "acA". Other bytes simply step, '9' to ':' and 'Z' to '[', and end the carry: "1zz" gives "2AA".
// A carry past the front is dropped, so "zz" stays two long. Longer texts are first cut to ten
// characters, which leaves "The Times " with its final blank stepping to '!'.
INSTANTIATE_TEST_SUITE_P(
    Rows, NextMesgTest,
    ::testing::Values(NextRow{"LastLetterSteps", "abc", "abd"}, NextRow{"ZWrapsAndCarries", "abz", "acA"},
                      NextRow{"AllWrapToCapitalA", "zz", "AA"}, NextRow{"DigitStepsWithoutCarry", "19", "1:"},
                      NextRow{"EmptyStaysEmpty", "", ""}, NextRow{"CapitalZStepsToBracket", "abcdefghiZ", "abcdefghi["},
                      NextRow{"KeepsTenCharacters", "The Times 03/Jan", "The Times!"},
                      NextRow{"HighByteWraps", "a\xff", "bA"}, NextRow{"CarryStopsAtNonLetter", "1zz", "2AA"}),
    [](const auto& info) { return std::string(info.param.fault); });

}  // namespace
}  // namespace talvoren::forms
