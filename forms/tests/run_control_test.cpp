// "Calc", "Stop" and "End" with the real search, and what other handlers do
// when they run nested inside its yields.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "analysis/data_file_reader.h"
#include "display/display.h"
#include "engine/message.h"
#include "forms/control/control_form.h"
#include "hexword/hexword.h"
#include "testing/recording_shell.h"
#include "testing/scripted_host.h"

namespace talvoren::forms {
namespace {

using testing::RecordingShell;
using testing::ScriptedHost;

// Drives a ControlForm against a scripted host and a recording shell, and checks its fields, the
// shared RunState and the host's counters during and after runs. A click on Calc returns only when
// the run is over, so whatever a user does meanwhile is played by host.on_yield, which gets the
// number n of the yield. Yield n follows hash n until a Stop or the end of a run adds yields of
// its own. The nonce starts at -1, meaning none, so n plain hashes leave it at n - 1. The callback
// must be set before the Calc click, and an automatic run needs one that ends it.
class RunControlTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test, so every test starts from a freshly loaded
    // form, with test case 1 chosen and the nonce at -1.
    void SetUp() override { form.load(); }

    std::string text(ControlId id) { return form[id].text(); }
    void click(ControlId id) { form[id].click(); }

    RunState state;
    ScriptedHost host;
    RecordingShell shell;
    // Declared last because its constructor takes the three members above: they must exist before
    // it and be destroyed after it.
    ControlForm form{state, host, shell};
};

TEST_F(RunControlTest, CalcWithAutoOffHashesOnce) {
    // Caption and flag have to be copied inside the yield, since both are back to their idle
    // values when click() returns. The -1 below shows up if the callback was not reached.
    std::string caption_during_hash;
    int busy_during_hash = -1;
    host.on_yield = [&](int n) {
        if (n == 1) {
            caption_during_hash = text(ControlId::EndButton);
            busy_during_hash = state.searching;
        }
    };
    click(ControlId::CalcButton);
    EXPECT_EQ(caption_during_hash, "Stop");
    EXPECT_EQ(busy_during_hash, 1);
    EXPECT_EQ(text(ControlId::EndButton), "End");
    EXPECT_FALSE(state.searching);
    EXPECT_EQ(state.hashes, 1);
    // One hash moves the nonce from -1 to 0. The 0 has not been hashed yet; it waits for the next
    // press.
    EXPECT_EQ(state.nonce, Nonce::ofWhole(0));
    EXPECT_EQ(text(ControlId::Digest).size(), 64u);
    EXPECT_EQ(text(ControlId::BlockNumber), " 1");  // the first hash of a sequence is a block
    EXPECT_EQ(text(ControlId::Nonce), "");          // no nonce: the field keeps its text
    EXPECT_NE(form.result().lineText(9), " ");
    EXPECT_EQ(form.result().lineText(8), " ");

    click(ControlId::CalcButton);  // the next press appends the advanced nonce
    EXPECT_EQ(text(ControlId::Nonce), " 0");
    EXPECT_EQ(state.nonce, Nonce::ofWhole(1));
    EXPECT_EQ(state.hashes, 2);
}

TEST_F(RunControlTest, StopEndsAutoRunAndResetsCycleCount) {
    click(ControlId::AutoSwitch);
    // Starts at -1 so that the 0 expected below can only come from the callback at yield 5.
    double cycles_right_after_stop = -1;
    host.on_yield = [&](int n) {
        if (n == 5) {
            click(ControlId::EndButton);
            // Read at once after the nested click: the Stop handler itself zeroes the count,
            // before the interrupted run gets control back.
            cycles_right_after_stop = state.hashes;
            EXPECT_EQ(text(ControlId::EndButton), "End");
        }
        // ASSERT_ macros return from the enclosing function without a value, so a callback that
        // uses them must return void.
        ASSERT_LT(n, 100) << "the run did not stop";
    };
    click(ControlId::CalcButton);
    EXPECT_EQ(cycles_right_after_stop, 0);
    EXPECT_EQ(state.nonce, Nonce::ofWhole(4));  // five hashes: nonces -1 to 3
    EXPECT_EQ(text(ControlId::EndButton), "End");
    // The request outlives the run: nothing clears it on the way out, so a set flag does not mean
    // that a run is still going.
    EXPECT_TRUE(state.stop_requested);
}

TEST_F(RunControlTest, AutoSwitchedOffDuringRunEndsIt) {
    click(ControlId::AutoSwitch);
    host.on_yield = [&](int n) {
        // The second click turns Auto off again. The run notices when this yield returns, so hash
        // 3 is the last one.
        if (n == 3) click(ControlId::AutoSwitch);
        ASSERT_LT(n, 100) << "the run did not end";
    };
    click(ControlId::CalcButton);
    EXPECT_EQ(text(ControlId::AutoSwitch), "No");
    EXPECT_EQ(text(ControlId::EndButton), "End");
    EXPECT_EQ(host.yields, 4);  // three hashes, then the yield after the call
}

TEST_F(RunControlTest, ContinueModeRunsNextMessageInAutoMode) {
    click(ControlId::ContinueSwitch);
    std::string message_in_second_run, auto_text, caption;
    double auto_flag = -1;
    host.on_yield = [&](int n) {
        // Auto is off here, so the first message gets a single hash. By yield 5 the form has moved
        // on to the next message and is running that one automatically.
        if (n == 5) {
            message_in_second_run = text(ControlId::Message);
            auto_text = text(ControlId::AutoSwitch);
            auto_flag = state.auto_on;
            caption = text(ControlId::EndButton);
            click(ControlId::EndButton);
        }
        ASSERT_LT(n, 100) << "continue mode did not stop";
    };
    click(ControlId::CalcButton);
    EXPECT_EQ(message_in_second_run, "I am Orvao");
    // The switch text and the flag differ on purpose in this check: continue mode sets auto_on for
    // the run, while the switch goes on showing the user's own choice.
    EXPECT_EQ(auto_text, "No");
    EXPECT_EQ(auto_flag, 1);
    EXPECT_EQ(caption, "Stop");
    // After the stop no further message is taken.
    EXPECT_EQ(text(ControlId::Message), "I am Orvao");
    EXPECT_EQ(text(ControlId::PaddedMessage).substr(0, 20), PaddedHex("I am Orvao").substr(0, 20));
}

TEST_F(RunControlTest, MessageTypedDuringRunIsHashedFromNextHashWithoutReset) {
    click(ControlId::AutoSwitch);
    std::string preview_after_edit;
    host.on_yield = [&](int n) {
        // The text is changed while the first hash's yield is open. Hash 2 picks it up together
        // with nonce 0, which gives "other0".
        if (n == 1) form[ControlId::Message].setText("other");
        if (n == 2) {
            preview_after_edit = text(ControlId::PaddedMessage);
            click(ControlId::EndButton);
        }
    };
    click(ControlId::CalcButton);
    EXPECT_EQ(preview_after_edit, PaddedHex("other0"));
    // Two hashes take the nonce from -1 to 1. Had the edit put it back to -1, hash 2 would have
    // been of "other" alone and the nonce would end at 0.
    EXPECT_EQ(state.nonce, Nonce::ofWhole(1));  // the edit did not reset the nonce
}

TEST_F(RunControlTest, NestedCalcRunsInsideAndOneStopEndsBoth) {
    click(ControlId::AutoSwitch);
    int deepest = 0;
    host.on_yield = [&](int n) {
        // Sampled at every yield, since the depth is back to 0 once the outer click returns.
        deepest = std::max(deepest, form.runDepth());
        // This click starts a second run inside the outer run's yield. Both runs share the host's
        // yield counter, so yield 6 falls inside the inner one, and its single Stop has to reach
        // the outer run too.
        if (n == 2) click(ControlId::CalcButton);
        if (n == 6) click(ControlId::EndButton);
        ASSERT_LT(n, 100) << "the runs did not stop";
    };
    click(ControlId::CalcButton);
    EXPECT_EQ(deepest, 2);
    EXPECT_EQ(form.runDepth(), 0);
    EXPECT_FALSE(state.searching);
    EXPECT_EQ(text(ControlId::EndButton), "End");
}

TEST_F(RunControlTest, TestFormCalcDuringRunLeavesTheRunAlone) {
    click(ControlId::AutoSwitch);
    TestForm& t = form.test();
    host.on_yield = [&](int n) {
        if (n == 2) {
            t.select(0);
            // Rotating right by 4 bits moves one hex digit: the 8 at the end of 12345678 comes to
            // the front, giving 81234567.
            t[TestControlId::Input0].setText("12345678");
            t[TestControlId::Count].setText("4");
            t[TestControlId::CalcButton].click();
        }
        if (n == 4) click(ControlId::EndButton);
    };
    click(ControlId::CalcButton);
    EXPECT_EQ(t[TestControlId::Result].text(), "81234567");
    // Four hashes lead from -1 to 3, so the test form's calculation used up no nonce of the run.
    EXPECT_EQ(state.nonce, Nonce::ofWhole(3));
    EXPECT_NE(form.result().lineText(9), " ");
}

TEST_F(RunControlTest, EndDuringRunUnwindsWithoutContinuing) {
    click(ControlId::AutoSwitch);
    click(ControlId::ContinueSwitch);
    host.on_yield = [&](int n) {
        if (n == 3) {
            // One button serves both purposes, by its state. The first click yields as well, so
            // this callback is entered again with n = 4 before the second click is made.
            click(ControlId::EndButton);  // Stop
            click(ControlId::EndButton);  // End, while the run is still stopping
        }
        ASSERT_LT(n, 100) << "the run did not end";
    };
    click(ControlId::CalcButton);
    EXPECT_EQ(shell.quits, 1);
    // ending() stays set after the run has unwound, and it is what the last click on Calc below
    // runs into.
    EXPECT_TRUE(form.ending());
    EXPECT_EQ(host.yields, 4);  // the Stop's own yield, none after End: queued events would run handlers
    EXPECT_EQ(text(ControlId::Message), "I am Orvantis");  // no next message

    // Yields are compared, not captions, because a run that started and ended at once would leave
    // the captions unchanged.
    const int yields = host.yields;
    click(ControlId::CalcButton);  // an ended program starts no run
    EXPECT_EQ(host.yields, yields);
}

TEST_F(RunControlTest, EndFromNestedRunUnwindsBoth) {
    click(ControlId::AutoSwitch);
    host.on_yield = [&](int n) {
        if (n == 2) click(ControlId::CalcButton);
        // Yield 4 lies in the nested run, so the End has to unwind two levels of runs. It comes
        // from the other form's button, yet it must quit exactly once, like the control form's
        // own.
        if (n == 4) form.test()[TestControlId::EndButton].click();  // the test form's End
        ASSERT_LT(n, 100) << "the runs did not end";
    };
    click(ControlId::CalcButton);
    EXPECT_EQ(shell.quits, 1);
    EXPECT_EQ(form.runDepth(), 0);
}

// What the search hands over, in the form's own fields: the first block of
// "abc", then "abc0" a second block 1.5 s later, then "abc1", no block.
TEST_F(RunControlTest, HashesShowTheirFiguresInTheFields) {
    form[ControlId::Message].setText("abc");
    click(ControlId::AutoSwitch);
    // A copy of the fields as they stood after hash 1; the later hashes overwrite them.
    std::map<ControlId, std::string> after_first;
    const std::vector<ControlId> figures{
        ControlId::FirstWordNumber, ControlId::Hashes,        ControlId::MinimumNumber,  ControlId::MinimumWord,
        ControlId::DeltaTime,       ControlId::BlockNumber,   ControlId::SecondsPerHash, ControlId::SecondsPerBlock,
        ControlId::Volume,          ControlId::AverageVolume, ControlId::BlockNonce,     ControlId::Nonce,
        ControlId::Digest};
    host.on_yield = [&](int n) {
        if (n == 1) {
            for (ControlId id : figures) after_first[id] = text(id);
            // The scripted clock moves only when told to, so the time between the first two hashes
            // is exactly 1.5 s and the time figures can be compared as text.
            host.clock += 1.5;
        }
        if (n == 3) click(ControlId::EndButton);
        ASSERT_LT(n, 10) << "the run did not stop";
    };
    click(ControlId::CalcButton);

    // With one hash made, the minimum, the volume and the average volume all equal the first word
    // of the digest: ba7816bf is 3128432319.
    const std::map<ControlId, std::string> first{{ControlId::FirstWordNumber, " 3128432319"},
                                                 {ControlId::Hashes, " 1"},
                                                 {ControlId::MinimumNumber, " 3128432319"},
                                                 {ControlId::MinimumWord, "ba7816bf"},
                                                 {ControlId::DeltaTime, "     0.00"},
                                                 {ControlId::BlockNumber, " 1"},
                                                 {ControlId::SecondsPerHash, "  0.0000"},
                                                 {ControlId::SecondsPerBlock, "  0.0000"},
                                                 {ControlId::Volume, "3128432319"},
                                                 {ControlId::AverageVolume, "3128432319"},
                                                 {ControlId::BlockNonce, " "},  // written from the second block on
                                                 {ControlId::Nonce, ""},        // no nonce: the field keeps its text
                                                 {ControlId::Digest, DigestText(HashMessage("abc"))}};
    EXPECT_EQ(after_first, first);

    const std::string abc1 = DigestText(HashMessage("abc1"));
    // Hash 3 is no block, so only FirstWordNumber, Nonce and Digest move on; the other fields keep
    // what block 2 wrote. Its times are 1.5 s / 2 = .7500. Its volume is the minimum times the
    // block number, 1454111703 * 2 = 2908223406, and the average with the first volume,
    // 3128432319, is 3018327862.5, shown without its fraction.
    const std::map<ControlId, std::string> third{{ControlId::FirstWordNumber, NumberText(HexToDec(abc1.substr(0, 8)))},
                                                 {ControlId::Hashes, " 2"},
                                                 {ControlId::MinimumNumber, " 1454111703"},
                                                 {ControlId::MinimumWord, "56abfbd7"},
                                                 {ControlId::DeltaTime, "     1.50"},
                                                 {ControlId::BlockNumber, " 2"},
                                                 {ControlId::SecondsPerHash, "   .7500"},
                                                 {ControlId::SecondsPerBlock, "   .7500"},
                                                 {ControlId::Volume, "2908223406"},
                                                 {ControlId::AverageVolume, "3018327862"},
                                                 {ControlId::BlockNonce, " 0"},
                                                 {ControlId::Nonce, " 1"},
                                                 {ControlId::Digest, abc1}};
    std::map<ControlId, std::string> shown;
    for (ControlId id : figures) shown[id] = text(id);
    EXPECT_EQ(shown, third);
    EXPECT_EQ(text(ControlId::PaddedMessage), PaddedHex("abc1"));
    // The latest hash keeps message and nonce apart: "abc" here, although "abc1" was hashed.
    EXPECT_EQ(form.latestHash().message, "abc");
    EXPECT_EQ(form.latestHash().nonce_text, " 1");
}

// Fields that change with every hash are written when looked at: whatever
// looks during a run sees the hash just made, and a write made meanwhile is
// never overwritten by an older hash's text.
TEST_F(RunControlTest, PerHashFieldsAreCurrentWheneverRead) {
    form[ControlId::Message].setText("abc");
    click(ControlId::AutoSwitch);
    std::vector<std::string> digests, expected;
    host.on_yield = [&](int n) {
        ASSERT_LT(n, 10) << "the run did not stop";
        if (n > 6) return;  // the run has ended; the form yields once more
        if (n == 6) {
            // Auto off, before anything looked at hash 6: the reset empties
            // the nonce field and the run ends.
            click(ControlId::AutoSwitch);
            // Leaves before anything is recorded, so both vectors hold hashes 1 to 5 and hash 6
            // stays unread until the run is over.
            return;
        }
        // Hash n was of "abc" and nonce n - 2 (the first, of "abc" alone).
        const std::string hashed = n == 1 ? "abc" : "abc" + std::to_string(n - 2);
        expected.push_back(DigestText(HashMessage(hashed)));
        // Reading the field is what brings it up to date, so this read is itself part of the test
        // and must stay inside the yield.
        digests.push_back(text(ControlId::Digest));
        if (n > 1) {
            EXPECT_EQ(text(ControlId::Nonce), " " + std::to_string(n - 2));
        }
    };
    click(ControlId::CalcButton);
    EXPECT_EQ(digests, expected);
    // If the pending text of hash 6 were written on this late read, the field would show " 4".
    EXPECT_EQ(text(ControlId::Nonce), "");  // the reset's write stands
    // The reset does not write to this field, so a first look after the run still has to produce
    // hash 6, of "abc" and nonce 4.
    EXPECT_EQ(text(ControlId::Digest), DigestText(HashMessage("abc4")));
}

struct LimitRow {
    // Becomes the test's name suffix, so it must be unique in the table and made of letters,
    // digits and underscores only.
    const char* name;
    const char* limit_field;
    const char* low_field;
    std::int64_t limit;
    std::int16_t low;
    // Expected number of clamping reports: 0, 1 or 2, one for each field out of range. Rounding
    // alone is not reported.
    std::size_t reports;
};
// googletest finds this by argument-dependent lookup, so it must stay in the row's namespace.
// Without it a failure would print the row's raw bytes.
void PrintTo(const LimitRow& row, std::ostream* os) { *os << row.name; }

class LimitFields : public RunControlTest, public ::testing::WithParamInterface<LimitRow> {};

TEST_P(LimitFields, RoundedHalfToEvenAndClampedWithOneReportPerField) {
    const LimitRow& row = GetParam();
    form[ControlId::Limit].setText(row.limit_field);
    form[ControlId::LowLimit].setText(row.low_field);
    // Called directly, with no run, so that host.reports holds nothing but what this one reading
    // said.
    const ControlForm::Limits limits = form.readLimits(host);
    EXPECT_EQ(limits.limit, row.limit);
    EXPECT_EQ(limits.low_limit, row.low);
    ASSERT_EQ(host.reports.size(), row.reports);
    for (const auto& r : host.reports) EXPECT_NE(r.find("this run uses"), std::string::npos) << r;
}

// Rounding comes first, with ties going to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The
// limit is then kept within -2147483648 to 4294967295, the signed and unsigned 32-bit ranges
// together, and the low limit within the 16-bit range. Text too large for a double, such as 1e999,
// ends at the upper bound like any other large value.
INSTANTIATE_TEST_SUITE_P(
    Fields, LimitFields,
    ::testing::Values(LimitRow{"HalvesGoToEven", "2.5", "3.5", 2, 4, 0},
                      LimitRow{"LowLimitFraction", "1048576", "2.44140625056843E-04", 1048576, 0, 0},
                      LimitRow{"LimitOfTheWholeHexRangeIsKept", "4294967295", "0", 4294967295, 0, 0},
                      LimitRow{"LimitAboveHexWordRange", "5000000000", "0", 4294967295, 0, 1},
                      LimitRow{"LimitHugeNegative", "-1e300", "0", -2147483647 - 1, 0, 1},
                      LimitRow{"LimitBeyondDoubleRange", "1e999", "0", 4294967295, 0, 1},
                      LimitRow{"LowLimitAboveInt16", "0", "40000", 0, 32767, 1},
                      LimitRow{"BothOutOfRange", "4294967295.5", "-32768.6", 4294967295, -32768, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// A run reads the limit as it starts and says once what it clamped.
TEST_F(RunControlTest, LimitReportNamesTheValueAndTheOneUsed) {
    form[ControlId::Limit].setText("5000000000");
    click(ControlId::CalcButton);
    EXPECT_EQ(state.limit, 4294967295);
    // An ASSERT because the next lines index reports[0], which must not happen on an empty list.
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_NE(host.reports[0].find("5000000000"), std::string::npos);
    EXPECT_NE(host.reports[0].find("4294967295"), std::string::npos);
}

const std::string kCase2 = "The Times 03/Jan/2009 Chancellor on the brink of second bailout for banks";
// The expected text for case 5 is this string with the nonce's decimal digits joined on, just as
// for a plain message.
const std::string kHeader277316 =
    "020000000000000000000002a7bbd25a417c0374cc55261021e8a9ca74442b01284f0569"
    "c91c008c26e50763e9f548bb8b2fc323735f73577effbc55502c51eb4cc7cf2e52be093a1903a30c";

struct FirstHashRow {
    const char* fault;
    // The form loads with case 1, so a row that types only "3" already tests a change from case 1
    // to case 3.
    std::vector<std::string> typed;  // TTest texts, in order
    std::string hashed;              // message and nonce digits of the first hash
    // Empty for cases without a nonce of their own: the message is hashed alone, and no nonce of
    // an earlier case may be left in the field.
    std::string nonce_field;         // after that hash
};

class FirstHashOfTestCase : public RunControlTest, public ::testing::WithParamInterface<FirstHashRow> {};

// A test case exists to hash its message with its own nonce, whatever case
// (and so whatever message) came before it.
TEST_P(FirstHashOfTestCase, UsesTheCasesOwnNonce) {
    const FirstHashRow& row = GetParam();
    // Each setText plays one choice by the user. Only the last may decide the hash; the earlier
    // ones are there to leave something behind.
    for (const std::string& t : row.typed) form[ControlId::TestCase].setText(t);
    click(ControlId::CalcButton);
    EXPECT_EQ(text(ControlId::PaddedMessage), PaddedHex(row.hashed));
    EXPECT_EQ(text(ControlId::Digest), DigestText(HashMessage(row.hashed)));
    EXPECT_EQ(text(ControlId::Nonce), row.nonce_field);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FirstHashOfTestCase,
    ::testing::Values(
        FirstHashRow{"Case3AfterCase1", {"3"}, kCase2 + "2083236893", " 2083236893"},
        FirstHashRow{"Case4AfterCase3", {"3", "4"}, kCase2 + "1388185038", " 1388185038"},
        FirstHashRow{"Case5HashesTheHeaderWithItsNonce", {"5"}, kHeader277316 + "924591752", " 924591752"},
        FirstHashRow{"Case5AfterCase1AfterCase5", {"5", "1", "5"}, kHeader277316 + "924591752", " 924591752"},
        FirstHashRow{"Case1AfterCase3HashesTheMessageAlone", {"3", "1"}, "I am Orvantis", ""},
        FirstHashRow{"Case2AfterCase4HashesTheMessageAlone", {"2", "4", "2"}, kCase2, ""}),
    [](const auto& info) { return std::string(info.param.fault); });

TEST_F(RunControlTest, TestCaseChosenDuringRunHashesItsNonceNext) {
    click(ControlId::AutoSwitch);
    std::string hashed_after_choice;
    host.on_yield = [&](int n) {
        // Unlike a typed message, which keeps the running nonce, a chosen case brings its own.
        // Hash 3 must use it at once: 1388185038, not the 1 that the run had reached.
        if (n == 2) form[ControlId::TestCase].setText("4");
        if (n == 3) {
            hashed_after_choice = text(ControlId::PaddedMessage);
            click(ControlId::EndButton);
        }
        ASSERT_LT(n, 100) << "the run did not stop";
    };
    click(ControlId::CalcButton);
    EXPECT_EQ(hashed_after_choice, PaddedHex(kCase2 + "1388185038"));
}

TEST_F(RunControlTest, DataFileGoesWhereTheProgramWasTold) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's directory.
    // One left over under the same id is removed before use.
    const fs::path dir = fs::temp_directory_path() / ("talvoren-data-dir-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directory(dir);
    form.setDataFile((dir / "Talvoren.Data.txt").string());
    // Without IO on, the run would not write the file. The path has to be set before the run
    // starts.
    click(ControlId::IoSwitch);
    click(ControlId::CalcButton);
    std::ifstream file(dir / "Talvoren.Data.txt", std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The newest result line must be readable as soon as the click returns, so the run may not
    // leave it in a buffer.
    EXPECT_NE(written.find(form.result().lineText(9)), std::string::npos);
    fs::remove_all(dir);
}

// What a user does during an automatic run with "IO" on, at its fifth hash
// (and its eighth); the data file must still read back without a finding:
// every stretch under its own header, message and limit, its nonces rising.
struct DuringRunRow {
    const char* fault;
    std::function<void(ControlForm&)> act;
    // Optional second act. A row that leaves it out holds an empty function, which would throw if
    // called; the test therefore checks it first.
    std::function<void(ControlForm&)> later = {};
};
void PrintTo(const DuringRunRow& row, std::ostream* os) { *os << row.fault; }

class DataFileDuringRun : public RunControlTest, public ::testing::WithParamInterface<DuringRunRow> {};

TEST_P(DataFileDuringRun, ReadsBackWithoutAFinding) {
    namespace fs = std::filesystem;
    const fs::path path = fs::temp_directory_path() / ("talvoren-during-run-" + std::to_string(::getpid()) + ".txt");
    // Starts without a file, so that records of an earlier process with the same id cannot be read
    // back as this run's.
    fs::remove(path);
    form.setDataFile(path.string());
    form[ControlId::LimitHex].setText("80000000");
    click(ControlId::IoSwitch);
    click(ControlId::AutoSwitch);
    host.on_yield = [&](int n) {
        if (n == 5) GetParam().act(form);
        if (n == 8 && GetParam().later) GetParam().later(form);
        // One Stop is enough for all rows, including the one whose later act leaves a nested run
        // on top.
        if (n == 60) click(ControlId::EndButton);
        ASSERT_LT(n, 200) << "the run did not stop";
    };
    click(ControlId::CalcButton);
    std::ifstream file(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    fs::remove(path);
    std::vector<std::string> findings;
    // Only the first callback, for findings, is filled in; the line number is kept so that a
    // failure can be located in the text printed with it.
    analysis::DataFileVerifier verifier(
        {[&](const analysis::Finding& f) { findings.push_back(std::to_string(f.line) + ": " + f.text); }, {}, {}});
    verifier.feed(written);
    verifier.finish();
    // An empty or nearly empty file would have no findings either, so enough records are required
    // before the next check means anything.
    EXPECT_GT(verifier.totals().records, 10u);
    // googletest evaluates the streamed message only on failure, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(findings.empty()) << findings.front() << "\n" << written;
}

// Each act changes something that the file's current stretch depends on: the nonce order, the
// message, or the limit. Appending on without a new header would then break the rules that the
// verifier checks.
INSTANTIATE_TEST_SUITE_P(
    Rows, DataFileDuringRun,
    ::testing::Values(
        // The nonce shown, already hashed, is hashed again.
        DuringRunRow{"NonceClickedHashesANonceAgain", [](ControlForm& f) { f[ControlId::Nonce].click(); }},
        // Message and nonce change under the running count.
        DuringRunRow{"TestCaseChosenChangesMessageAndNonce",
                     [](ControlForm& f) { f[ControlId::TestCase].setText("4"); }},
        // The limit typed starts a count under the run's limit; a nested
        // Calc then takes the new one up within that count.
        DuringRunRow{"NestedCalcUnderAChangedLimit", [](ControlForm& f) { f[ControlId::Limit].setText(" 100000000"); },
                     [](ControlForm& f) { f.onCalcClicked(); }}),
    [](const auto& info) { return std::string(info.param.fault); });

TEST_F(RunControlTest, EndWhileIdleQuits) {
    click(ControlId::EndButton);
    EXPECT_EQ(shell.quits, 1);
    // The shell only records the quit, so the form is still there for a second click, which must
    // not ask to quit again.
    click(ControlId::EndButton);
    EXPECT_EQ(shell.quits, 1);
}

}  // namespace
}  // namespace talvoren::forms
