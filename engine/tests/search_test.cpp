#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "display/display.h"
#include "engine/message.h"
#include "engine/record.h"
#include "engine/search.h"
#include "engine/search_input.h"
#include "engine/search_session.h"
#include "testing/fake_control.h"
#include "testing/scripted_host.h"
#include "testing/sha256_reference.h"
#include "testing/temp_dir.h"

namespace talvoren {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

using testing::FakeControl;

struct FakeResults : ResultPort {
    std::vector<std::string> records;
    void addRecord(std::string_view record) override { records.emplace_back(record); }
};

// A fixed clock and date that the script moves during yields.
struct ScriptedHost : testing::ScriptedHost {
    ScriptedHost() {
        clock = 3600.25;
        day = 2024y / January / 31;
        on_yield = [](int) {};
    }
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Records of the message "abc" from a fresh start with limit 0: the hashes of
// "abc" and "abc0" are the first two blocks, "abc1" is none, "abc2" the third.
const std::string kRecord1 =
    " 1       3128432319  ba7816bf       0       0   0.0000     0.0000      3128432319  3128432319"
    "             1  .72839491";
const std::string kRecord2 =
    " 2  0    1454111703  56abfbd7    3601       1    .7500      .7500      2908223406  3018327862"
    "             2  .33856176";
const std::string kRecord3 =
    " 3  2    1272777663  4bdd0bbf    3610      10  10.0000     3.3333      1272777663  2436477796"
    "             4  .29634164";

// Every search test runs in its own empty directory, where the data file goes.
class Search : public ::testing::Test {
protected:
    void SetUp() override {
        temp_.emplace("talvoren-search");
        temp_->enter();
        dir_ = temp_->path();
        control.typed_message = "abc";
    }
    void TearDown() override { temp_.reset(); }
    // Stop as the button does: the flag, and the hash counter back to 0.
    void pressStopAtYield(
        int n, std::function<void(int)> before = [](int) {}) {
        host.on_yield = [this, n, before](int y) {
            before(y);
            if (y == n) {
                state.stop_requested = true;
                state.hashes = 0;
            }
        };
    }
    void Run() { session.run(control); }
    fs::path dataFilePath() const { return dir_ / kDataFileName; }

    RunState state;
    FakeControl control;
    FakeResults results;
    ScriptedHost host;
    // The data file is relative: in the test's directory.
    SearchSession session{state, host, results, kDataFileName};
    std::optional<testing::TempDir> temp_;
    fs::path dir_;
};

TEST_F(Search, FirstCalcWithAutoOffHashesOnceAndIsTheFirstBlock) {
    Run();
    EXPECT_EQ(host.yields, 1);
    EXPECT_EQ(state.nonce, Nonce::ofWhole(0));
    ASSERT_EQ(control.shown.size(), 1u);
    const FakeControl::Shown& shown = control.last();
    EXPECT_TRUE(shown.state.nonce.alone());
    EXPECT_EQ(shown.state.nonce_text, "");
    EXPECT_EQ(shown.padded, PaddedHex("abc"));
    EXPECT_EQ(shown.digest, ReferenceSha256Hex("abc"));
    EXPECT_TRUE(shown.outcome.block);
    EXPECT_TRUE(shown.outcome.first_block);
    EXPECT_EQ(shown.outcome.figures.first_word.text(), "ba7816bf");
    EXPECT_EQ(shown.state.first_word, 3128432319);
    EXPECT_EQ(shown.state.minimum, 3128432319u);
    EXPECT_EQ(shown.state.hashes, 1);
    EXPECT_EQ(shown.state.block_number, 1);
    EXPECT_EQ(shown.outcome.figures.delta_seconds, 0);
    EXPECT_EQ(shown.outcome.figures.seconds_per_hash, 0);
    EXPECT_EQ(shown.outcome.figures.seconds_per_block, 0);
    EXPECT_EQ(shown.state.volume, 3128432319);
    EXPECT_EQ(shown.state.average_volume, 3128432319);
    EXPECT_EQ(results.records, std::vector<std::string>{kRecord1});
    EXPECT_EQ(state.start_seconds, 3600.25);
    EXPECT_EQ(state.start_day, host.day);
    EXPECT_FALSE(fs::exists(dataFilePath()));  // IO off
    EXPECT_TRUE(host.reports.empty());
}

TEST_F(Search, SuccessiveCalcsHashSuccessiveNonces) {
    Run();
    Run();
    EXPECT_EQ(host.yields, 2);
    EXPECT_EQ(control.last().state.nonce_text, " 0");
    EXPECT_EQ(control.last().digest, ReferenceSha256Hex("abc0"));
    EXPECT_EQ(state.nonce, Nonce::ofWhole(1));
}

struct NonceRow {
    const char* name;
    double nonce;
    const char* nonce_field;
    const char* hashed;
};
void PrintTo(const NonceRow& row, std::ostream* os) { *os << row.name; }

class NonceTexts : public Search, public ::testing::WithParamInterface<NonceRow> {};

TEST_P(NonceTexts, MessageEndsWithTheNonceDigits) {
    state.nonce = Nonce::fromNumber(GetParam().nonce);
    Run();
    EXPECT_EQ(control.last().state.nonce_text, GetParam().nonce_field);
    EXPECT_EQ(control.last().digest, ReferenceSha256Hex(GetParam().hashed));
    EXPECT_EQ(control.last().padded, PaddedHex(GetParam().hashed));
}

INSTANTIATE_TEST_SUITE_P(
    Nonce, NonceTexts,
    ::testing::Values(NonceRow{"Zero", 0, " 0", "abc0"}, NonceRow{"NegativeKeepsItsSign", -5, "-5", "abc-5"},
                      NonceRow{"TypedFraction", 1.5, " 1.5", "abc1.5"},
                      NonceRow{"BeyondInt32", 4294967296.0, " 4294967296", "abc4294967296"},
                      NonceRow{"LastBelowExponentForm", 999999999999999.0, " 999999999999999", "abc999999999999999"},
                      NonceRow{"TenToTheFifteenNotInExponentForm", 1e15, " 1000000000000000", "abc1000000000000000"},
                      NonceRow{"LastExactNonce", 9007199254740992.0, " 9007199254740992", "abc9007199254740992"}),
    [](const auto& info) { return std::string(info.param.name); });

// A typed negative nonce counts up through the message alone (the designed
// -1) to 0; a typed fraction keeps its fraction.
TEST_F(Search, TypedNoncesCountOnAsTyped) {
    for (const auto& [typed, expected] :
         {std::pair{-3.0, std::vector<std::string>{"abc-3", "abc-2", "abc", "abc0"}},
          std::pair{1.5, std::vector<std::string>{"abc1.5", "abc2.5", "abc3.5", "abc4.5"}}}) {
        state.auto_on = true;
        state.stop_requested = false;
        state.nonce = Nonce::fromNumber(typed);
        control.shown.clear();
        host.on_yield = [&](int) {
            if (control.shown.size() == 4) state.stop_requested = true;
        };
        Run();
        std::vector<std::string> hashed;
        for (const FakeControl::Shown& shown : control.shown) {
            std::string text = shown.message;
            AppendNonceDigits(text, shown.state.nonce_text);
            EXPECT_EQ(shown.digest, ReferenceSha256Hex(text)) << text;
            hashed.push_back(text);
        }
        EXPECT_EQ(hashed, expected) << typed;
    }
}

// Where 15 significant digits no longer tell nonces apart, every hash still
// takes a message of its own, and the record shows the same digits.
TEST_F(Search, LargeNoncesNeverRepeatAMessage) {
    state.auto_on = true;
    state.nonce = Nonce::ofWhole(999999999999997);
    std::vector<std::string> hashed;
    host.on_yield = [&](int y) {
        hashed.push_back(control.last().digest);
        if (y == 6) state.stop_requested = true;
    };
    Run();
    const std::vector<std::string> expected{
        ReferenceSha256Hex("abc999999999999997"),  ReferenceSha256Hex("abc999999999999998"),
        ReferenceSha256Hex("abc999999999999999"),  ReferenceSha256Hex("abc1000000000000000"),
        ReferenceSha256Hex("abc1000000000000001"), ReferenceSha256Hex("abc1000000000000002")};
    EXPECT_EQ(hashed, expected);
    EXPECT_EQ(control.last().state.nonce_text, " 1000000000000002");
    ASSERT_FALSE(results.records.empty());
    EXPECT_NE(results.records[0].find(" 999999999999997 "), std::string::npos) << results.records[0];
}

// Past 2^53 adding one no longer changes a double: the run hashes the last
// exact nonce, then stops and says why, instead of hashing it forever.
TEST_F(Search, RunStopsAfterTheLastExactNonce) {
    state.auto_on = true;
    state.nonce = Nonce::ofWhole(kLastExactNonce - 1);
    host.on_yield = [&](int y) {
        if (y > 5) state.stop_requested = true;  // a safety net, never reached
    };
    Run();
    EXPECT_EQ(host.yields, 1);  // 2^53 - 1, then 2^53 without a yield after it
    EXPECT_EQ(control.last().digest, ReferenceSha256Hex("abc9007199254740992"));
    EXPECT_TRUE(state.stop_requested);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_NE(host.reports[0].find("9007199254740992"), std::string::npos) << host.reports[0];
}

TEST_F(Search, TypedNonceBeyondTheExactRangeHashesNothing) {
    state.nonce = Nonce::fromNumber(1e20);
    Run();
    EXPECT_EQ(host.yields, 0);
    EXPECT_TRUE(control.shown.empty());
    EXPECT_TRUE(state.stop_requested);
    ASSERT_EQ(host.reports.size(), 1u);
    EXPECT_NE(host.reports[0].find("100000000000000000000"), std::string::npos) << host.reports[0];
}

TEST_F(Search, StopAtThirdYieldEndsAfterTheHashInProgressAndFileGetsHeaderOnce) {
    state.auto_on = true;
    state.io_on = true;
    pressStopAtYield(3, [this](int y) {
        if (y == 1) host.clock = 3601.75;
    });
    Run();
    EXPECT_EQ(host.yields, 3);
    EXPECT_EQ(state.nonce, Nonce::ofWhole(2));  // abc, abc0, abc1 hashed
    EXPECT_EQ(state.hashes, 0);                 // reset by the stop
    EXPECT_EQ(control.last().digest, ReferenceSha256Hex("abc1"));
    EXPECT_FALSE(control.last().outcome.block);
    EXPECT_EQ(control.lastBlock().state.nonce_text, " 0");
    EXPECT_EQ(control.lastBlock().outcome.figures.delta_seconds, 1.5);
    EXPECT_EQ(results.records, (std::vector<std::string>{kRecord1, kRecord2}));
    const std::string header1 = "Nonce  Limit 0 Msg abc\r\n";
    EXPECT_EQ(ReadFile(dataFilePath()), header1 + kRecord1 + "\r\n" + kRecord2 + "\r\n");

    // "Calc" again after the stop: the first hash after a stop writes a header.
    state.stop_requested = false;
    state.auto_on = false;
    host.clock = 3610.25;
    Run();
    EXPECT_EQ(control.last().state.hashes, 1);
    EXPECT_EQ(results.records.back(), kRecord3);
    EXPECT_EQ(ReadFile(dataFilePath()),
              header1 + kRecord1 + "\r\n" + kRecord2 + "\r\n" + "Nonce  2 Limit 0 Msg abc\r\n" + kRecord3 + "\r\n");
}

// After Stop the count starts anew; the run's first hash is no block here,
// and the first record written later still begins a stretch with a header.
TEST_F(Search, FirstRecordAfterStopGetsAHeaderWhenTheFirstHashIsNoBlock) {
    state.auto_on = true;
    state.io_on = true;
    pressStopAtYield(4);
    Run();
    ASSERT_EQ(results.records.size(), 3u);  // abc, abc0, abc2

    state.stop_requested = false;
    std::size_t records_after_first_hash = 0;
    host.on_yield = [&](int y) {
        if (y == 5) records_after_first_hash = results.records.size();
        if (results.records.size() == 4) state.stop_requested = true;
        if (y > 2000) state.stop_requested = true;
    };
    Run();
    ASSERT_EQ(records_after_first_hash, 3u) << "abc3 should be no block";
    ASSERT_EQ(results.records.size(), 4u);
    const std::string file = ReadFile(dataFilePath());
    const std::string second_header =
        "Nonce  " + std::to_string(*state.nonce.whole() - 1) + " Limit 0 Msg abc\r\n" + results.records[3] + "\r\n";
    EXPECT_NE(file.find(second_header), std::string::npos) << file;
}

TEST_F(Search, LimitReachedMakesEveryHashBelowItABlockAndHoldsTheMinimum) {
    // Of "abc1321".."abc1642" only 1322 and 1642 fall below 2^20.
    control.typed_limit = 1048576;
    state.nonce = Nonce::ofWhole(1321);
    state.auto_on = true;
    pressStopAtYield(1642 - 1321 + 1);
    Run();
    EXPECT_EQ(state.limit, 1048576);
    EXPECT_EQ(state.minimum, 1048576u);
    ASSERT_EQ(results.records.size(), 3u);
    EXPECT_NE(results.records[1].find("00021395"), std::string::npos);  // leading zeros kept
    const FakeControl::Shown& block = control.lastBlock();
    EXPECT_EQ(block.outcome.figures.first_word.text(), "00043581");
    EXPECT_EQ(block.state.first_word, 275841);
    EXPECT_EQ(block.state.nonce_text, " 1642");
    EXPECT_EQ(block.state.block_number, 3);
    EXPECT_EQ(results.records[2].substr(0, 8), " 3  1642");
}

TEST_F(Search, MinimumBackToZeroStartsANewSequence) {
    state.auto_on = true;
    pressStopAtYield(2, [this](int y) {
        if (y == 1) {
            state.minimum.reset();  // what a message change's reset does
            host.clock = 5000;
        }
    });
    Run();
    ASSERT_EQ(results.records.size(), 2u);
    EXPECT_EQ(state.blocks_in_sequence, 1);
    EXPECT_EQ(state.start_seconds, 5000);
    EXPECT_EQ(state.minimum, 1454111703u);
    const FakeControl::Shown& block = control.lastBlock();
    EXPECT_TRUE(block.outcome.first_block);
    EXPECT_EQ(block.outcome.figures.delta_seconds, 0);
    EXPECT_EQ(block.state.volume, 1454111703);  // the hash alone, not times the hash count
}

// A first word of 00000000 leaves no minimum to beat unless the limit
// raises it: with a limit of 0 or below the next hash starts a new sequence.
struct ZeroWordRow {
    const char* name;
    std::int64_t limit;
    std::optional<std::uint32_t> minimum_after;
    bool next_starts_a_sequence;
};
void PrintTo(const ZeroWordRow& row, std::ostream* os) { *os << row.name; }

class ZeroFirstWord : public ::testing::TestWithParam<ZeroWordRow> {};

TEST_P(ZeroFirstWord, DecidesWhetherTheNextHashStartsASequence) {
    const ZeroWordRow& row = GetParam();
    RunState state;
    state.limit = row.limit;
    ScriptedHost host;
    Digest digest = HashMessage("abc");
    const double started = host.clock;
    JudgeHash(state, digest, host);  // the sequence's first block
    digest[0] = HexWord::fromValue(0);
    host.clock += 2;
    const HashOutcome zero = JudgeHash(state, digest, host);
    EXPECT_TRUE(zero.block);
    EXPECT_FALSE(zero.first_block);
    EXPECT_EQ(state.minimum, row.minimum_after);
    EXPECT_EQ(state.blocks_in_sequence, 2u);

    host.clock += 2;
    const HashOutcome next = JudgeHash(state, HashMessage("abc0"), host);
    EXPECT_EQ(next.first_block, row.next_starts_a_sequence);
    EXPECT_EQ(next.block, row.next_starts_a_sequence);
    EXPECT_EQ(state.blocks_in_sequence, row.next_starts_a_sequence ? 1u : 2u);
    EXPECT_EQ(state.start_seconds, row.next_starts_a_sequence ? host.clock : started);
}

INSTANTIATE_TEST_SUITE_P(Search, ZeroFirstWord,
                         ::testing::Values(ZeroWordRow{"LimitZeroLeavesNoMinimum", 0, std::nullopt, true},
                                           ZeroWordRow{"NegativeLimitLeavesNoMinimum", -5, std::nullopt, true},
                                           ZeroWordRow{"PositiveLimitHoldsTheMinimum", 16, 16u, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The nonce after a nonce: what a run hashes next, from every kind a field
// or a test case can set.
TEST(NonceNext, FollowsTheDesignedCount) {
    EXPECT_EQ(Nonce().next(), Nonce::ofWhole(0));  // the message alone, then 0
    EXPECT_EQ(Nonce::ofWhole(41).next(), Nonce::ofWhole(42));
    EXPECT_EQ(Nonce::fromNumber(-2).next(), Nonce());  // a typed -2 reaches the message alone
    EXPECT_EQ(Nonce::fromNumber(-2).text(), "-2");
    EXPECT_EQ(Nonce::fromNumber(1.5).next(), Nonce::fromNumber(2.5));
    EXPECT_EQ(Nonce::fromNumber(1.5).next().text(), " 2.5");
    EXPECT_EQ(Nonce::fromNumber(-0.5).next(), Nonce::fromNumber(0.5));
    EXPECT_EQ(Nonce::fromNumber(-1), Nonce());
    EXPECT_EQ(Nonce::fromNumber(7), Nonce::ofWhole(7));  // a whole typed number counts exactly
    EXPECT_TRUE(Nonce::ofWhole(kLastExactNonce).lastExact());
    EXPECT_FALSE(Nonce::ofWhole(kLastExactNonce).beyondExact());
    EXPECT_TRUE(Nonce::ofWhole(kLastExactNonce + 1).beyondExact());
    EXPECT_TRUE(Nonce::fromNumber(1e20).beyondExact());
    EXPECT_FALSE(Nonce::fromNumber(-1e20).beyondExact());
}

struct ElapsedRow {
    const char* name;
    double start;
    sys_days start_day;
    double later;
    sys_days later_day;
    double delta_seconds;
};
void PrintTo(const ElapsedRow& row, std::ostream* os) { *os << row.name; }

class Elapsed : public Search, public ::testing::WithParamInterface<ElapsedRow> {};

TEST_P(Elapsed, SecondBlockShowsTrueElapsedSeconds) {
    const ElapsedRow& row = GetParam();
    host.clock = row.start;
    host.day = row.start_day;
    state.auto_on = true;
    pressStopAtYield(2, [&](int y) {
        if (y == 1) {
            host.clock = row.later;
            host.day = row.later_day;
        }
    });
    Run();
    ASSERT_EQ(results.records.size(), 2u);
    EXPECT_NEAR(control.lastBlock().outcome.figures.delta_seconds, row.delta_seconds, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Clock, Elapsed,
    ::testing::Values(ElapsedRow{"SameDay", 3600.25, 2024y / 1 / 31, 3601.75, 2024y / 1 / 31, 1.5},
                      ElapsedRow{"PastMidnight", 86000, 2024y / 1 / 30, 400, 2024y / 1 / 31, 800},
                      ElapsedRow{"PastLeapMonthEnd", 86399.5, 2024y / 2 / 29, 0.5, 2024y / 3 / 1, 1},
                      ElapsedRow{"TenthOfASecondBeforeMidnight", 86399.9, 2024y / 12 / 31, 0.2, 2025y / 1 / 1, 0.3},
                      ElapsedRow{"PastThirtyDayMonthEnd", 86000, 2023y / 4 / 30, 1000, 2023y / 5 / 1, 1400},
                      ElapsedRow{"PastYearEnd", 86000, 2023y / 12 / 31, 1000, 2024y / 1 / 1, 1400},
                      ElapsedRow{"TwoDaysLater", 0, 2024y / 1 / 31, 0, 2024y / 2 / 2, 172800}),
    [](const auto& info) { return std::string(info.param.name); });

// The limit is taken once, as a run starts.
TEST_F(Search, LimitIsReadOncePerRun) {
    struct CountingControl : FakeControl {
        int reads = 0;
        std::int64_t limit(Host&) override {
            ++reads;
            return 1048576;
        }
    } counting;
    counting.typed_message = "abc";
    state.auto_on = true;
    pressStopAtYield(3);
    session.run(counting);
    EXPECT_EQ(counting.reads, 1);
    EXPECT_EQ(state.limit, 1048576);
}

TEST_F(Search, UnwritableDataFileIsReportedOncePerEpisodeAndRunGoesOn) {
    // A directory in the data file's place cannot be opened, whoever runs this.
    fs::create_directory(dataFilePath());
    state.auto_on = true;
    state.io_on = true;
    std::string written_between;
    // Blocks: abc, abc0 (fail), abc2 (works), abc15 (fails again).
    pressStopAtYield(17, [&](int y) {
        if (y == 2) fs::remove(dataFilePath());
        if (y == 4) {
            written_between = ReadFile(dataFilePath());
            fs::remove(dataFilePath());
            fs::create_directory(dataFilePath());
        }
    });
    Run();
    EXPECT_EQ(results.records.size(), 4u);  // every block still reaches the result lines
    ASSERT_EQ(host.reports.size(), 2u);
    EXPECT_NE(host.reports[0].find("Talvoren.Data.txt"), std::string::npos);
    EXPECT_NE(host.reports[0].find("Is a directory"), std::string::npos);
    // The record after the failure starts the file, with its header.
    EXPECT_EQ(written_between, "Nonce  2 Limit 0 Msg abc\r\n" + results.records[2] + "\r\n");
}

TEST_F(Search, ReadOnlyDirectoryIsReported) {
    using fs::perms;
    fs::permissions(dir_, perms::owner_read | perms::owner_exec | perms::group_read | perms::group_exec |
                              perms::others_read | perms::others_exec);
    state.io_on = true;
    const auto reported = [this] {
        Run();
        return results.records.size() == 1 && host.reports.size() == 1 &&
               host.reports[0].find("Permission denied") != std::string::npos;
    };
    if (::access(dir_.c_str(), W_OK) != 0) {
        EXPECT_TRUE(reported()) << (host.reports.empty() ? "no report" : host.reports[0]);
        return;
    }
    if (::geteuid() != 0) GTEST_SKIP() << "this user can write a read-only directory";
    // Root writes anywhere: the run goes on in a child as an unprivileged user.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        const bool dropped = ::setgid(65534) == 0 && ::setuid(65534) == 0;
        ::_exit(dropped && reported() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Everything a run shows, in order: every hash shown, every record, every
// report, the data file and the statistics at the end.
struct RunLog {
    std::vector<std::string> shown;
    std::vector<std::string> records;
    std::vector<std::string> reports;
    std::string data_file;
    std::string statistics;
    friend bool operator==(const RunLog&, const RunLog&) = default;
};

// A shown hash in full, figures to the last bit.
std::string Describe(const FakeControl::Shown& shown) {
    std::ostringstream out;
    out.precision(17);
    const RunState& s = shown.state;
    const HashOutcome& o = shown.outcome;
    out << s.nonce << '|' << s.nonce_text << '|' << shown.padded << '|' << shown.digest << '|' << o.block
        << o.first_block << o.last_nonce << '|' << o.figures.first_word.text() << ' ' << o.figures.delta_seconds << ' '
        << o.figures.seconds_per_hash << ' ' << o.figures.seconds_per_block << ' ' << o.figures.ratio << '|' << s.hashes
        << ' ' << s.first_word << ' ' << s.minimum.value_or(0) << ' ' << s.block_number << ' ' << s.volume << ' '
        << s.average_volume;
    return out.str();
}

// What the user does at a yield: the same handlers' effects on the run state
// and fields as the control form has.
using YieldScript = std::function<void(int yield, RunState&, FakeControl&)>;

struct BatchRow {
    const char* name;
    std::string message;
    double nonce;
    std::int64_t limit;
    int yields;  // the run stops at this yield
    YieldScript script;
};
void PrintTo(const BatchRow& row, std::ostream* os) { *os << row.name; }

// A reset as a message, nonce or limit edit makes it.
void Reset(RunState& s) {
    s.block_number = 0;
    s.minimum.reset();
    s.hashes = 0;
    s.nonce = Nonce();
}

class ThreadedSearch : public Search, public ::testing::WithParamInterface<BatchRow> {
protected:
    // The row's run on threads hashing threads, in chunks of a few nonces so
    // that the ring turns over often. At every yield the workers are first
    // let run as far ahead as the ring allows, and only then does the script
    // change what the next hash takes: whatever they made for the old input
    // must be dropped.
    RunLog runOnce(unsigned threads) {
        const BatchRow& row = GetParam();
        RunLog log;
        RunState s;
        s.auto_on = true;
        s.io_on = true;
        s.nonce = Nonce::fromNumber(row.nonce);
        FakeControl c;
        c.typed_message = row.message;
        c.typed_limit = row.limit;
        FakeResults r;
        ScriptedHost h;
        const std::string file = (dir_ / ("threads" + std::to_string(threads) + ".txt")).string();
        SearchSession session(s, h, r, file);
        session.setThreads(threads);
        session.setChunk(40);
        h.on_yield = [&](int y) {
            h.clock += 0.25;
            session.waitForWorkersAhead();
            if (row.script) row.script(y, s, c);
            if (y == row.yields) s.stop_requested = true;
        };
        session.run(c);
        // A second run after the stop, as "Calc" again would start it.
        s.stop_requested = false;
        h.on_yield = [&](int y) {
            session.waitForWorkersAhead();
            if (y == row.yields + 20) s.stop_requested = true;
        };
        session.run(c);
        for (const FakeControl::Shown& shown : c.shown) {
            // Every digest shown is that of the message as typed when it
            // was shown, with the nonce shown beside it.
            std::string hashed = shown.message;
            AppendNonceDigits(hashed, shown.state.nonce_text);
            EXPECT_EQ(shown.digest, ReferenceSha256Hex(hashed)) << threads << " threads, " << hashed;
            log.shown.push_back(Describe(shown));
        }
        log.records = r.records;
        log.reports = h.reports;
        log.data_file = ReadFile(file);
        log.statistics = NumberText(s.nonce.number()) + NumberText(static_cast<double>(s.hashes)) +
                         NumberText(s.minimum.value_or(0)) + NumberText(static_cast<double>(s.block_number)) +
                         NumberText(s.volume) + NumberText(s.average_volume) + s.nonce_text;
        return log;
    }
};

TEST_P(ThreadedSearch, AnyThreadCountShowsRecordsAndWritesWhatOneThreadDoes) {
    const RunLog one = runOnce(1);
    EXPECT_GT(one.records.size(), 1u);
    for (unsigned threads : {2u, 3u, 7u}) {
        const RunLog many = runOnce(threads);
        EXPECT_EQ(many.shown, one.shown) << threads << " threads";
        EXPECT_EQ(many.records, one.records) << threads << " threads";
        EXPECT_EQ(many.reports, one.reports) << threads << " threads";
        EXPECT_EQ(many.data_file, one.data_file) << threads << " threads";
        EXPECT_EQ(many.statistics, one.statistics) << threads << " threads";
    }
}

INSTANTIATE_TEST_SUITE_P(Search, ThreadedSearch,
                         ::testing::Values(BatchRow{"PlainRunWithALimit", "abc", -1, 300000000, 150, nullptr},
                                           // During a run a typed message takes effect without a reset.
                                           BatchRow{"MessageTypedWhileHashedAhead", "abc", -1, 0, 60,
                                                    [](int y, RunState&, FakeControl& c) {
                                                        if (y == 13) c.typed_message = "xyz";
                                                    }},
                                           BatchRow{"MessageChangedWithAReset", "abc", -1, 0, 60,
                                                    [](int y, RunState& s, FakeControl& c) {
                                                        if (y == 13) {
                                                            c.typed_message = "xyz";
                                                            Reset(s);
                                                        }
                                                    }},
                                           BatchRow{"NonceClickedBackIntoWhatWasHashed", "abc", 0, 0, 40,
                                                    [](int y, RunState& s, FakeControl&) {
                                                        if (y == 21) s.nonce = Nonce::ofWhole(*s.nonce.whole() - 3);
                                                    }},
                                           BatchRow{"NonceTypedAheadOfTheWorkers", "abc", 5, 0, 60,
                                                    [](int y, RunState& s, FakeControl&) {
                                                        if (y == 21) {
                                                            Reset(s);
                                                            s.nonce = Nonce::ofWhole(1000);
                                                        }
                                                    }},
                                           BatchRow{"NonceTypedNotWholeHashedOneByOne", "abc", 5, 0, 30,
                                                    [](int y, RunState& s, FakeControl&) {
                                                        if (y == 7) s.nonce = Nonce::fromNumber(2.5);
                                                        if (y == 15) s.nonce = Nonce::ofWhole(40);
                                                    }},
                                           BatchRow{"LimitEditResetsWhileHashedAhead", "abc", 0, 200000000, 60,
                                                    [](int y, RunState& s, FakeControl& c) {
                                                        if (y == 35) {
                                                            c.typed_limit = 900000000;
                                                            Reset(s);
                                                        }
                                                    }},
                                           BatchRow{"AutoOffEndsTheRunAtItsYield", "abc", 0, 0, 60,
                                                    [](int y, RunState& s, FakeControl&) {
                                                        if (y == 17) s.auto_on = false;
                                                    }},
                                           BatchRow{"StopThenCalcAgain", "abc", 0, 0, 11, nullptr},
                                           // 53 characters and a nonce going from two digits to three: the lanes
                                           // of one batch need one and two blocks.
                                           BatchRow{"BlockCountChangesWithinAChunk", std::string(53, 'q'), 95, 0, 12,
                                                    nullptr},
                                           BatchRow{"RunEndsAtTheLastExactNonce", "abc",
                                                    static_cast<double>(kLastExactNonce - 5), 0, 30, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

// A host whose events are due only after every fifth hash, as the windows'
// host lets them run only every few milliseconds.
struct SparseEventsHost : ScriptedHost {
    explicit SparseEventsHost(const RunState& s) : state(s) {}
    bool eventsDue() override { return state.hashes_since_start % 5 == 0; }
    void yield() override {
        if (eventsDue()) ScriptedHost::yield();
    }
    const RunState& state;
};

// Between two yields nothing can look at the run, so a run whose events come
// seldom shows every block and the last hash before each yield, and records,
// writes and ends exactly as one that yields after every hash. Each hash has
// its events at the same point of both runs: after every fifth hash.
TEST_F(Search, SeldomEventsShowTheLastHashBeforeEachAndChangeNothingElse) {
    const auto run = [&](bool seldom, unsigned threads) {
        RunLog log;
        RunState s;
        s.auto_on = true;
        s.io_on = true;
        FakeControl c;
        c.typed_message = "abc";
        c.typed_limit = 200000000;
        FakeResults r;
        SparseEventsHost sparse(s);
        ScriptedHost every;
        ScriptedHost& h = seldom ? static_cast<ScriptedHost&>(sparse) : every;
        const std::string file = (dir_ / ((seldom ? "seldom" : "every") + std::to_string(threads) + ".txt")).string();
        SearchSession session(s, h, r, file);
        session.setThreads(threads);
        session.setChunk(40);
        std::vector<std::uint64_t> shown_at_yield;
        h.on_yield = [&](int) {
            // The clock moves only where both runs have events.
            if (s.hashes_since_start % 5 == 0) h.clock += 0.25;
            shown_at_yield.push_back(c.last().state.hashes_since_start);
            EXPECT_EQ(shown_at_yield.back(), s.hashes_since_start) << "the fields lag behind the run";
            if (s.hashes_since_start == 35) c.typed_message = "xyz";
            if (s.hashes_since_start == 90) {
                c.typed_limit = 900000000;
                Reset(s);
            }
            if (s.hashes_since_start == 200) s.stop_requested = true;
        };
        session.run(c);
        for (const FakeControl::Shown& shown : c.shown) {
            if (shown.outcome.block || shown.state.hashes_since_start % 5 == 0)
                log.shown.push_back(Describe(shown));
            else
                EXPECT_FALSE(seldom) << "hash " << shown.state.hashes_since_start << " shown where nothing sees it";
        }
        log.records = r.records;
        log.reports = h.reports;
        log.data_file = ReadFile(file);
        log.statistics = NumberText(s.nonce.number()) + NumberText(static_cast<double>(s.hashes)) +
                         NumberText(s.minimum.value_or(0)) + NumberText(static_cast<double>(s.block_number)) +
                         s.nonce_text;
        EXPECT_EQ(shown_at_yield.size(), seldom ? 40u : 200u);
        return log;
    };
    const RunLog every = run(false, 1);
    EXPECT_GT(every.records.size(), 3u);
    for (unsigned threads : {1u, 2u, 3u}) {
        const RunLog seldom = run(true, threads);
        EXPECT_EQ(seldom.shown, every.shown) << threads << " threads";
        EXPECT_EQ(seldom.records, every.records) << threads << " threads";
        EXPECT_EQ(seldom.reports, every.reports) << threads << " threads";
        EXPECT_EQ(seldom.data_file, every.data_file) << threads << " threads";
        EXPECT_EQ(seldom.statistics, every.statistics) << threads << " threads";
    }
}

TEST_F(Search, LongMessageNeedsMoreThanThreeBlocks) {
    const std::string message(300, 'x');
    control.typed_message = message;
    state.io_on = true;
    Run();
    EXPECT_EQ(control.last().digest, ReferenceSha256Hex(message));
    EXPECT_EQ(control.last().padded.size(), 5u * 128);  // five blocks
    EXPECT_EQ(ReadFile(dataFilePath()).substr(0, 24), "Nonce  Limit 0 Msg xxxxx");
}

struct RecordRow {
    const char* name;
    std::int64_t block;
    double nonce;
    double volume;
    const char* record;
};
void PrintTo(const RecordRow& row, std::ostream* os) { *os << row.name; }

class RecordColumns : public ::testing::TestWithParam<RecordRow> {};

// First block of "abc" with the nonce and volumes of the row: a line already
// past a tab column keeps its text and gets one blank before the next column.
TEST_P(RecordColumns, NothingWrittenIsLost) {
    const RecordRow& row = GetParam();
    RunState state;
    state.block_number = row.block;
    state.nonce = Nonce::fromNumber(row.nonce);
    state.nonce_text = NonceText(row.nonce);
    state.first_word = 3128432319;
    state.volume = state.average_volume = row.volume;
    BlockFigures figures;
    figures.first_word = HashMessage("abc")[0];
    figures.ratio = state.first_word / kMaxWord;
    EXPECT_EQ(BlockRecord(state, figures), row.record);
}

INSTANTIATE_TEST_SUITE_P(
    Record, RecordColumns,
    ::testing::Values(RecordRow{"LineOfExactlyTheValueStartIsNotPadded", 1, 1234, 3128432319,
                                " 1  1234  3128432319 ba7816bf       0       0   0.0000     0.0000      3128432319"
                                "  3128432319          1236  .72839491"},
                      RecordRow{"NonceTooLongForTheHashColumnKeepsBlockNumberAndNonce", 1, 924591752, 3128432319,
                                " 1  924591752  3128432319 ba7816bf      0       0   0.0000     0.0000  3128432319"
                                "  3128432319      924591754  .72839491"},
                      RecordRow{"OverlongNonceTextStaysApartFromTheHashWord", 1, 12345, 3128432319,
                                " 1  12345  3128432319 ba7816bf      0       0   0.0000     0.0000      3128432319"
                                "  3128432319         12347  .72839491"},
                      RecordRow{"WideVolumesKeepTheFrontOfTheRecordAndStayApart", 1, 5, 1e16,
                                " 1  5    3128432319  ba7816bf       0       0   0.0000     0.0000    10000000000000000"
                                " 10000000000000000        7  .72839491"},
                      RecordRow{
                          "SixteenDigitNonceKeepsEveryDigit", 1, 1234567890123456, 3128432319,
                          " 1  1234567890123456  3128432319 ba7816bf      0       0   0.0000     0.0000   3128432319"
                          "  3128432319 1234567890123458  .72839491"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvoren
