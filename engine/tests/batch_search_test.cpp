#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/batch_search.h"
#include "engine/search.h"
#include "engine/search_session.h"
#include "testing/fake_control.h"
#include "testing/scripted_host.h"
#include "testing/sha256_reference.h"
#include "testing/temp_dir.h"

namespace talvoren {
namespace {

namespace fs = std::filesystem;

struct Records : ResultPort {
    std::vector<std::string> lines;
    std::function<void()> after;  // runs after each record, on the judging thread
    void addRecord(std::string_view record) override {
        lines.emplace_back(record);
        if (after) after();
    }
};

// Every clock reading is a little later than the one before, so the time
// columns show whether the blocks were judged in the same order.
struct SteppingHost : testing::ScriptedHost {
    LocalTime now() override {
        clock += 0.75;
        return {day, clock};
    }
};

using testing::FakeControl;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each test runs in its own empty directory, where the data files go.
class BatchSearch : public ::testing::Test {
protected:
    void SetUp() override {
        temp_.emplace("talvoren-batch");
        temp_->enter();
        dir_ = temp_->path();
    }
    void TearDown() override { temp_.reset(); }

    // The windows' automatic run over the same hashes: Auto on,
    // stopped at the yield after hash `count`.
    std::vector<std::string> windowsRecords(const BatchOptions& o, std::uint64_t count,
                                            const std::string& data_file = kDataFileName) {
        RunState state;
        state.auto_on = true;
        state.io_on = !o.data_file.empty();
        if (o.first_nonce) state.nonce = Nonce::ofWhole(*o.first_nonce);
        FakeControl control;
        control.typed_message = o.message;
        control.typed_limit = o.limit;
        Records records;
        SteppingHost host;
        host.on_yield = [&](int y) {
            if (static_cast<std::uint64_t>(y) == count) state.stop_requested = true;
        };
        SearchSession session(state, host, records, data_file);
        session.setThreads(1);
        session.run(control);
        EXPECT_EQ(static_cast<std::uint64_t>(host.yields), count);
        return records.lines;
    }

    BatchResult Run(const BatchOptions& o, Records& records) {
        SteppingHost host;
        const BatchResult r = RunBatchSearch(o, records, host, stop_);
        reports_ = host.reports;
        return r;
    }

    std::atomic<bool> stop_{false};
    std::vector<std::string> reports_;
    std::optional<testing::TempDir> temp_;
    fs::path dir_;
};

TEST_F(BatchSearch, FirstHashIsTheMessageAloneThenNoncesFromZero) {
    std::vector<Digest> digests(13);
    HashNonceRun("abc", -1, digests.size(), digests.data());
    EXPECT_EQ(DigestText(digests[0]), ReferenceSha256Hex("abc"));
    for (std::size_t i = 1; i < digests.size(); ++i)
        EXPECT_EQ(DigestText(digests[i]), ReferenceSha256Hex("abc" + std::to_string(i - 1))) << i;

    BatchOptions o;
    o.message = "abc";
    o.count = 1;
    Records records;
    const BatchResult r = Run(o, records);
    ASSERT_EQ(records.lines.size(), 1u);
    // Block 1, no nonce digits, the first word of SHA-256("abc"), and the
    // hash count column 1.
    EXPECT_EQ(records.lines[0].substr(0, 29), " 1       3128432319  ba7816bf");
    EXPECT_EQ(records.lines[0].substr(99, 8), "       1");
    EXPECT_EQ(r.hashes, 1u);
    EXPECT_EQ(r.lowest, 0xba7816bfu);
}

struct ThreadRow {
    const char* name;
    std::optional<std::uint64_t> first_nonce;
    std::int64_t limit;
    std::uint64_t count;
    std::size_t chunk;
    std::size_t repeats = 1;  // the message "I am Orvantis" this many times
};
void PrintTo(const ThreadRow& row, std::ostream* os) { *os << row.name; }

class SameBlocksOnAnyThreads : public BatchSearch, public ::testing::WithParamInterface<ThreadRow> {};

// The records (time columns included, from a clock that moves on every
// reading) are the windows' records over the same hashes, for 1, 2 and 3
// threads.
TEST_P(SameBlocksOnAnyThreads, RecordsEqualTheWindowsRun) {
    const ThreadRow& row = GetParam();
    BatchOptions o;
    o.message.clear();
    for (std::size_t i = 0; i < row.repeats; ++i) o.message += "I am Orvantis";
    o.first_nonce = row.first_nonce;
    o.limit = row.limit;
    o.count = row.count;
    o.chunk = row.chunk;
    const std::vector<std::string> expected = windowsRecords(o, row.count);
    ASSERT_GT(expected.size(), 3u);
    for (unsigned threads : {1u, 2u, 3u}) {
        o.threads = threads;
        Records records;
        const BatchResult r = Run(o, records);
        EXPECT_EQ(records.lines, expected) << threads << " threads";
        EXPECT_EQ(r.hashes, row.count) << threads << " threads";
        EXPECT_EQ(r.blocks, expected.size()) << threads << " threads";
        EXPECT_FALSE(r.stopped);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, SameBlocksOnAnyThreads,
                         ::testing::Values(
                             // Chunks of 16: the message alone shares the first chunk with nonces.
                             ThreadRow{"MessageAloneFirstChunkOrderedAcrossChunks", std::nullopt, 0, 300, 16},
                             // Many blocks below a limit; the last chunk is partial.
                             ThreadRow{"EveryBlockBelowALimitPartialLastChunk", std::nullopt, 0x10000000, 403, 32},
                             ThreadRow{"TypedNonceAcrossDigitCountBoundary", 950, 0x08000000, 200, 48},
                             // More chunks than ring slots, the chunk size rounded up.
                             ThreadRow{"RoundedUpChunksManyMoreThanTheRing", 0, 0x04000000, 700, 5},
                             // Four blocks a hash: chunks of fewer nonces, each
                             // handed to the judge in two pieces.
                             ThreadRow{"LongMessageJudgedPieceByPiece", std::nullopt, 0x08000000, 300, 256, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

// With a data file the bytes are the windows' with IO on: the header line
// with the message and limit, every record, CRLF line ends.
TEST_F(BatchSearch, DataFileHasTheWindowsHeaderRecordsAndLineEnds) {
    BatchOptions o;
    o.message = "abc";
    o.limit = 0x20000000;
    o.count = 150;
    o.data_file = "batch.txt";
    const std::vector<std::string> expected = windowsRecords(o, 150, "windows.txt");
    o.threads = 2;
    o.chunk = 16;
    Records records;
    const BatchResult r = Run(o, records);
    EXPECT_EQ(records.lines, expected);
    EXPECT_FALSE(r.data_file_failed);
    const std::string bytes = ReadFile("batch.txt");
    EXPECT_EQ(bytes, ReadFile("windows.txt"));
    EXPECT_EQ(bytes.substr(0, bytes.find("\r\n")), "Nonce  Limit 536870912 Msg abc");
    std::string lines = "Nonce  Limit 536870912 Msg abc\r\n";
    for (const std::string& line : expected) lines += line + "\r\n";
    EXPECT_EQ(bytes, lines);
}

TEST_F(BatchSearch, DataFileThatCannotBeWrittenIsReportedOnceAndTheSearchGoesOn) {
    BatchOptions o;
    o.message = "abc";
    o.limit = 0x20000000;
    o.count = 150;
    o.data_file = (dir_ / "no-such-dir" / "data.txt").string();
    Records records;
    const BatchResult r = Run(o, records);
    EXPECT_TRUE(r.data_file_failed);
    EXPECT_GT(records.lines.size(), 2u);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("data.txt"), std::string::npos) << reports_[0];
}

struct StopRow {
    const char* name;
    unsigned threads;
};
void PrintTo(const StopRow& row, std::ostream* os) { *os << row.name; }

class StopFlag : public BatchSearch, public ::testing::WithParamInterface<StopRow> {};

// A stop asked for while a block is recorded ends the run soon after that
// hash: the hashes already made that come next are judged, no later ones are
// made, and what is judged is the start of the run without a stop, every
// record whole, no block skipped or judged twice.
TEST_P(StopFlag, EndsAfterTheHashesAlreadyMade) {
    BatchOptions o;
    o.message = "abc";
    o.limit = 0x10000000;
    o.chunk = 16;
    o.threads = GetParam().threads;
    o.count = 500;
    Records all;
    Run(o, all);
    ASSERT_GT(all.lines.size(), 5u);

    o.count.reset();  // only the stop ends this one
    std::vector<BatchProgress> progress;
    o.progress = [&](const BatchProgress& p) { progress.push_back(p); };
    Records records;
    records.after = [&] {
        if (records.lines.size() == 5) stop_ = true;
    };
    const BatchResult r = Run(o, records);
    EXPECT_TRUE(r.stopped);
    ASSERT_GE(records.lines.size(), 5u);
    ASSERT_LT(r.hashes, 500u);
    // The blocks among the first r.hashes hashes of the run without a stop.
    std::size_t blocks = 0;
    while (blocks < all.lines.size() && std::stoull(all.lines[blocks].substr(99, 8)) <= r.hashes) ++blocks;
    EXPECT_EQ(records.lines,
              std::vector<std::string>(all.lines.begin(), all.lines.begin() + static_cast<long>(blocks)));
    EXPECT_EQ(r.blocks, blocks);
    ASSERT_FALSE(progress.empty());
    for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i].hashes, progress[i - 1].hashes);
}

INSTANTIATE_TEST_SUITE_P(Threads, StopFlag, ::testing::Values(StopRow{"OnTheCaller", 1}, StopRow{"Workers", 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BatchSearch, StopBeforeTheStartJudgesNothing) {
    stop_ = true;
    for (unsigned threads : {1u, 2u}) {
        BatchOptions o;
        o.threads = threads;
        Records records;
        const BatchResult r = Run(o, records);
        EXPECT_TRUE(r.stopped);
        EXPECT_EQ(r.hashes, 0u);
        EXPECT_FALSE(r.lowest);
        EXPECT_TRUE(records.lines.empty());
    }
}

// Without a count only the time ends the run (how many hashes fit depends on
// the machine's load).
TEST_F(BatchSearch, SecondsEndARunWithoutCount) {
    BatchOptions o;
    o.seconds = 0.05;
    o.threads = 2;
    o.chunk = 16;
    Records records;
    const BatchResult r = Run(o, records);
    EXPECT_FALSE(r.stopped);
    EXPECT_GE(r.seconds, 0.05);
    EXPECT_EQ(r.blocks, records.lines.size());
}

// A hash of a long message costs many compressions (here 64): the work is
// handed out by that cost, so a deadline far shorter than a chunk of 4096
// such hashes still judges the hashes made before it, and shows them.
TEST_F(BatchSearch, DeadlineJudgesTheHashesOfALongMessage) {
    for (unsigned threads : {1u, 2u}) {
        BatchOptions o;
        o.message = std::string(4000, 'x');
        o.seconds = 1;
        o.threads = threads;
        std::vector<std::uint64_t> progress;
        o.progress = [&](const BatchProgress& p) { progress.push_back(p.hashes); };
        Records records;
        const BatchResult r = Run(o, records);
        EXPECT_GT(r.hashes, 0u) << threads << " threads";
        EXPECT_EQ(r.blocks, records.lines.size());
        EXPECT_TRUE(std::any_of(progress.begin(), progress.end(), [](std::uint64_t h) { return h > 0; }))
            << threads << " threads: the progress never moved";
    }
}

// The run ends with the last nonce whose digits a double holds exactly, as
// the windows' run does, and says so; a first nonce past it hashes nothing.
TEST_F(BatchSearch, RunEndsAtTheLastExactNonce) {
    BatchOptions o;
    o.message = "abc";
    o.first_nonce = 9007199254740990u;
    o.threads = 2;
    Records records;
    BatchResult r = Run(o, records);
    EXPECT_EQ(r.hashes, 3u);
    EXPECT_FALSE(r.stopped);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_EQ(reports_[0],
              "The nonce 9007199254740992 is the largest nonce the search counts exactly. The run stops here.");

    o.first_nonce = 9007199254740993u;
    r = Run(o, records);
    EXPECT_EQ(r.hashes, 0u);
    ASSERT_EQ(reports_.size(), 1u);
    EXPECT_NE(reports_[0].find("9007199254740993 is beyond 9007199254740992"), std::string::npos) << reports_[0];
}

struct LimitRow {
    const char* name;
    const char* text;
    std::optional<std::int64_t> value;  // none: refused
    bool note;
};
void PrintTo(const LimitRow& row, std::ostream* os) { *os << row.name; }

class LimitTexts : public ::testing::TestWithParam<LimitRow> {};

TEST_P(LimitTexts, ReadAsTheWindowsReadTheirLimit) {
    const LimitReading r = ReadLimit(GetParam().text);
    EXPECT_EQ(r.value, GetParam().value);
    EXPECT_EQ(r.error.empty(), GetParam().value.has_value()) << r.error;
    EXPECT_EQ(r.note.empty(), !GetParam().note) << r.note;
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LimitTexts,
    ::testing::Values(
        LimitRow{"Zero", "0", 0, false}, LimitRow{"Decimal", "1048576", 1048576, false},
        LimitRow{"PlusSign", "+7", 7, false}, LimitRow{"Exponent", "1e3", 1000, false},
        LimitRow{"HalfRoundsToEvenDown", "2.5", 2, false}, LimitRow{"HalfRoundsToEvenUp", "3.5", 4, false},
        LimitRow{"LargestDecimalKept", "4294967295", 4294967295, false},
        LimitRow{"AboveClampedWithANote", "5000000000", 4294967295, true},
        LimitRow{"NegativeClampedToZero", "-7", 0, true},
        LimitRow{"BeyondADoubleClampedLikeAnyOther", "1e400", 4294967295, true},
        LimitRow{"FarBelowClampedToZero", "-1e400", 0, true}, LimitRow{"TooSmallForADoubleIsZero", "1e-400", 0, false},
        LimitRow{"HexWord", "0x00100000", 1048576, false}, LimitRow{"ShortHex", "0x1f", 31, false},
        LimitRow{"LargestHexWordKept", "0xffffffff", 4294967295, false},
        LimitRow{"CapitalHex", "0XFFFF0000", 4294901760, false},
        LimitRow{"HexWithoutDigits", "0x", std::nullopt, false},
        LimitRow{"NineHexDigits", "0x123456789", std::nullopt, false},
        LimitRow{"NotAHexDigit", "0x12g4", std::nullopt, false},
        LimitRow{"TrailingLetters", "12ab", std::nullopt, false}, LimitRow{"Empty", "", std::nullopt, false},
        LimitRow{"Infinity", "inf", std::nullopt, false}, LimitRow{"BlankAround", " 5", std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvoren
