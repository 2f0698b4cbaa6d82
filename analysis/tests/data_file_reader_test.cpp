// The data file read back: files the search really wrote, then each kind of
// damage one at a time, each found on its own line.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "analysis/data_file_reader.h"
#include "display/display.h"
#include "engine/batch_search.h"
#include "engine/record.h"
#include "engine/search.h"
#include "engine/search_session.h"
#include "testing/scripted_host.h"

namespace talvoren::analysis {
namespace {

struct NoRecords : ResultPort {
    void addRecord(std::string_view) override {}
};

// Two stretches as the search writes them: "abc" from nonce 7 under a limit
// that makes many blocks, then the start message from the message alone.
const std::string& WrittenFile() {
    static const std::string bytes = [] {
        const auto path =
            std::filesystem::temp_directory_path() / ("talvoren_reader_test_" + std::to_string(::getpid()) + ".txt");
        std::filesystem::remove(path);
        testing::ScriptedHost host;
        NoRecords records;
        std::atomic<bool> stop{false};
        BatchOptions a;
        a.message = "abc";
        a.first_nonce = 7;
        a.limit = 0x01000000;
        a.count = 3000;
        a.data_file = path.string();
        RunBatchSearch(a, records, host, stop);
        BatchOptions b;
        b.count = 500;
        b.limit = 0x00800000;
        b.data_file = path.string();
        RunBatchSearch(b, records, host, stop);
        std::ifstream in(path, std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::filesystem::remove(path);
        return text;
    }();
    return bytes;
}

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", at);
        out.push_back(bytes.substr(at, end - at));
        at = end + 2;
    }
    return out;
}

std::string Join(const std::vector<std::string>& lines, const char* end = "\r\n") {
    std::string out;
    for (const auto& l : lines) out += l + end;
    return out;
}

struct Outcome {
    std::vector<Finding> findings;
    std::vector<CheckedRecord> records;
    std::vector<CheckedStretch> stretches;
    VerifyTotals totals;
    std::string summary;
};

Outcome Verify(const std::string& bytes, std::size_t piece = 4096) {
    Outcome o;
    DataFileVerifier v({[&o](const Finding& f) { o.findings.push_back(f); },
                        [&o](const CheckedStretch& s) { o.stretches.push_back(s); },
                        [&o](const CheckedRecord& r) { o.records.push_back(r); }});
    for (std::size_t at = 0; at < bytes.size(); at += piece) v.feed(std::string_view(bytes).substr(at, piece));
    v.finish();
    o.totals = v.totals();
    o.summary = v.summary();
    return o;
}

TEST(DataFileReader, FilesTheSearchWroteAllMatchInAnyPieces) {
    const std::string& bytes = WrittenFile();
    const auto lines = Lines(bytes);
    ASSERT_GT(lines.size(), 20u);
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{1} << 20}) {
        const Outcome o = Verify(bytes, piece);
        EXPECT_TRUE(o.findings.empty()) << o.findings.front().line << ": " << o.findings.front().text;
        EXPECT_EQ(o.totals.stretches, 2u);
        EXPECT_EQ(o.totals.records, lines.size() - 2);
        EXPECT_EQ(o.records.size(), lines.size() - 2);
        for (const auto& r : o.records) EXPECT_TRUE(r.verified) << r.line;
        EXPECT_EQ(o.summary, std::to_string(lines.size() - 2) + " records in 2 stretches: all match");
    }
    // The second stretch starts with the message alone.
    const Outcome o = Verify(bytes);
    ASSERT_EQ(o.stretches.size(), 2u);
    EXPECT_EQ(o.stretches[0].header.message, "abc");
    EXPECT_EQ(o.stretches[0].header.nonce, 7u);
    EXPECT_EQ(o.stretches[0].header.limit, 0x01000000);
    EXPECT_EQ(o.stretches[1].header.message, kStartMessage);
    EXPECT_FALSE(o.stretches[1].header.nonce);
}

// Stretches longer than a batch: full batches are hashed beside the reading,
// and still every event comes in line order, each record hashed with its own
// stretch's message. The middle header names another message, so every record
// of that stretch, and only those, is found not to match.
TEST(DataFileReader, StretchesLongerThanABatchKeepTheirOrderAndMessage) {
    constexpr std::uint64_t kRecords = 9000;  // each hash a block
    const auto path =
        std::filesystem::temp_directory_path() / ("talvoren_reader_batches_" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(path);
    testing::ScriptedHost host;
    NoRecords records;
    std::atomic<bool> stop{false};
    for (const char* message : {"one", "two", "three"}) {
        BatchOptions o;
        o.message = message;
        o.first_nonce = 0;
        o.limit = 0xffffffff;
        o.count = kRecords;
        o.data_file = path.string();
        RunBatchSearch(o, records, host, stop);
    }
    std::ifstream in(path, std::ios::binary);
    auto lines = Lines(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    in.close();
    std::filesystem::remove(path);
    ASSERT_EQ(lines.size(), 3 * (kRecords + 1));
    std::vector<std::uint64_t> headers;
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].starts_with("Nonce ")) headers.push_back(i + 1);
    ASSERT_EQ(headers, (std::vector<std::uint64_t>{1, kRecords + 2, 2 * kRecords + 3}));
    std::string& middle = lines[headers[1] - 1];
    ASSERT_TRUE(middle.ends_with(" Msg two"));
    middle.back() = 'O';

    const Outcome o = Verify(Join(lines), 65536);
    EXPECT_EQ(o.totals.records, 3 * kRecords);
    ASSERT_EQ(o.stretches.size(), 3u);
    for (std::size_t s = 0; s < 3; ++s) {
        EXPECT_EQ(o.stretches[s].line, headers[s]);
        EXPECT_EQ(o.stretches[s].index, s + 1);
    }
    EXPECT_EQ(o.stretches[1].header.message, "twO");
    ASSERT_EQ(o.records.size(), 3 * kRecords);
    for (std::size_t i = 0; i < o.records.size(); ++i) {
        const CheckedRecord& r = o.records[i];
        const std::uint64_t stretch = i / kRecords + 1;
        ASSERT_EQ(r.line, headers[stretch - 1] + 1 + i % kRecords) << i;
        ASSERT_EQ(r.stretch, stretch) << r.line;
        ASSERT_EQ(r.verified, stretch != 2) << r.line;
    }
    ASSERT_EQ(o.findings.size(), kRecords);
    for (std::size_t i = 0; i < o.findings.size(); ++i) {
        ASSERT_EQ(o.findings[i].line, headers[1] + 1 + i);
        ASSERT_TRUE(o.findings[i].text.starts_with("the record does not match its hash")) << o.findings[i].text;
    }
    EXPECT_EQ(o.summary, "27,000 records in 3 stretches: 9,000 findings");
}

TEST(DataFileReader, LfLineEndsAndALastLineWithoutItsEndAreRead) {
    const auto lines = Lines(WrittenFile());
    std::string lf = Join(lines, "\n");
    lf.pop_back();
    const Outcome o = Verify(lf);
    EXPECT_TRUE(o.findings.empty());
    EXPECT_EQ(o.totals.records, lines.size() - 2);
}

// One damage per row, on a copy of the written file; the finding names the
// line (1-based) and says what it is.
struct Damage {
    const char* name;
    std::function<void(std::vector<std::string>&)> apply;
    std::size_t line;
    const char* says;
};

// Token i of a line split at blanks (negative: from the end), and the line
// with it replaced; the blanks around it stay.
std::pair<std::size_t, std::size_t> TokenSpan(const std::string& s, int i) {
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (std::size_t at = s.find_first_not_of(' '); at != std::string::npos; at = s.find_first_not_of(' ', at)) {
        const std::size_t end = std::min(s.find(' ', at), s.size());
        spans.emplace_back(at, end - at);
        at = end;
    }
    return spans.at(static_cast<std::size_t>(i < 0 ? static_cast<int>(spans.size()) + i : i));
}
std::string Token(const std::string& s, int i) {
    const auto [at, n] = TokenSpan(s, i);
    return s.substr(at, n);
}
void SetToken(std::string& s, int i, const std::string& text) {
    const auto [at, n] = TokenSpan(s, i);
    s.replace(at, n, text);
}

std::string ChangeDigit(std::string s, std::size_t at) {
    s[at] = s[at] == '0' ? '1' : '0';
    return s;
}

// A record as the search would write it for the hash after `before`'s
// nonce, which is no block when `after` is the record that follows: its
// first word is at or above the minimum and the limit. The columns agree
// with its own hash.
std::string NoBlockAfter(const std::string& before, const std::string& after) {
    const std::uint64_t nonce = std::stoull(Token(before, 1)) + 1;
    EXPECT_LT(nonce, std::stoull(Token(after, 1))) << "the two records are of successive nonces";
    const std::uint32_t word = HashMessage("abc" + std::to_string(nonce))[0].value();
    std::string line = before;
    SetToken(line, 0, std::to_string(std::stoull(Token(before, 0)) + 1));
    SetToken(line, 1, std::to_string(nonce));
    SetToken(line, 2, std::to_string(word));
    SetToken(line, 3, std::string(HexWord::fromValue(word).text()));
    SetToken(line, -2, std::to_string(nonce + 2));
    const std::string ratio = MaskFormat(word / 4294967295.0, "##.########");
    SetToken(line, -1, ratio.substr(ratio.find_first_not_of(' ')));
    return line;
}

const Damage kDamages[] = {
    {"ChangedDigitInFirstWord", [](auto& l) { l[4] = ChangeDigit(l[4], 21); }, 5, "its number"},
    {"ChangedDigitInWordAndNumber",
     [](auto& l) {
         // Word, number and ratio changed together: the hash tells (and
         // the volume, the hashes counted times the word).
         const std::uint32_t w = HexWord::parse(Token(l[4], 3))->value() ^ 1u;
         const std::string ratio = MaskFormat(static_cast<double>(w) / 4294967295.0, "##.########");
         SetToken(l[4], 2, std::to_string(w));
         SetToken(l[4], 3, std::string(HexWord::fromValue(w).text()));
         SetToken(l[4], -1, ratio.substr(ratio.find_first_not_of(' ')));
     },
     5, "does not match its hash"},
    {"ChangedNonce",
     [](auto& l) {
         // Nonce and hashes column changed together: the hash tells (and
         // the volume, whose hashes counted follow the nonce).
         const std::uint64_t nonce = std::stoull(Token(l[4], 1)) + 1;
         SetToken(l[4], 1, std::to_string(nonce));
         SetToken(l[4], -2, std::to_string(nonce + 2));
     },
     5, "does not match its hash"},
    {"ChangedBlockNumber", [](auto& l) { l[5] = ChangeDigit(l[5], 1); }, 6, "block number"},
    {"TornLine", [](auto& l) { l[3].resize(60); }, 4, "torn line"},
    {"GluedLines",
     [](auto& l) {
         l[3] = l[3].substr(0, 50) + l[4];
         l.erase(l.begin() + 4);
     },
     4, "glued line"},
    {"HeaderGluedToRecord", [](auto& l) { l[3] += l[0]; }, 4, "glued line"},
    {"BinaryJunk",
     [](auto& l) {
         l.insert(l.begin() + 2, std::string("\x7f"
                                             "ELF\x01\x00\xff",
                                             7));
     },
     3, "neither a header nor a block record: \"\\x7fELF\\x01\\x00\\xff\""},
    {"RecordBeforeAnyHeader", [](auto& l) { l.erase(l.begin()); }, 1, "before any header"},
    {"HeaderWithoutRecords", [](auto& l) { l.insert(l.begin(), "Nonce  Limit 0 Msg nothing"); }, 1,
     "header without records"},
    {"OldLayoutWithoutBlockAndNonce", [](auto& l) { l[2] = std::string(10, ' ') + l[2].substr(10); }, 3, "old layout"},
    {"OldLayoutNumbersRunTogether",
     [](auto& l) {
         // "1  7  123" as "1 7123..." with the number glued to the nonce.
         auto& s = l[1];
         const auto nonce_end = s.find(' ', s.find_first_not_of(' ', s.find(' ', 1)));
         const auto number_start = s.find_first_not_of(' ', nonce_end);
         s = s.substr(0, nonce_end) + s.substr(number_start);
     },
     2, "old layout"},
    {"EmptyLine", [](auto& l) { l.insert(l.begin() + 1, ""); }, 2, "an empty line"},
    {"TenMegabyteLine", [](auto& l) { l.insert(l.begin() + 1, std::string(10 << 20, '7')); }, 2,
     "a line of 10,485,760 bytes"},
    {"HeaderAtWrongNonce", [](auto& l) { l[0] = "Nonce  8" + l[0].substr(8); }, 2, "not at the header's nonce"},
    {"SameNonceTwiceWithTheNextBlockNumber",
     [](auto& l) {
         // A copy of a record with its block number plus one: the hash
         // matches, but the nonce does not go on and it is no block.
         std::string copy = l[4];
         SetToken(copy, 0, std::to_string(std::stoull(Token(l[4], 0)) + 1));
         l.insert(l.begin() + 5, copy);
     },
     6, "nonces increase within a stretch"},
    {"HashAboveTheMinimumAndTheLimit", [](auto& l) { l.insert(l.begin() + 5, NoBlockAfter(l[4], l[5])); }, 6,
     "not a block"},
    {"ChangedDigitInVolume", [](auto& l) { SetToken(l[4], -4, ChangeDigit(Token(l[4], -4), 1)); }, 5,
     "its volume column"},
    {"ChangedDigitInAverageVolume", [](auto& l) { SetToken(l[4], -3, ChangeDigit(Token(l[4], -3), 1)); }, 5,
     "its average volume column"},
    {"RatioLastDigitPlusOne",
     [](auto& l) {
         std::string ratio = Token(l[4], -1);
         ratio.back() = ratio.back() == '9' ? '8' : static_cast<char>(ratio.back() + 1);
         SetToken(l[4], -1, ratio);
     },
     5, "its ratio column"},
    {"LetterInTimeColumn", [](auto& l) { SetToken(l[4], 4, "36x0"); }, 5, "its time column \"36x0\" is not a number"},
    {"NulInVolumeColumn",
     [](auto& l) {
         std::string volume = Token(l[4], -4);
         volume[1] = '\0';
         SetToken(l[4], -4, volume);
     },
     5, "is not a number"},
    {"FfByteInSecondsPerHash",
     [](auto& l) {
         std::string seconds = Token(l[4], -6);
         seconds[0] = '\xff';
         SetToken(l[4], -6, seconds);
     },
     5, "its seconds per hash column \"\\xff"},
    {"HashesColumnOneShort", [](auto& l) { SetToken(l[4], -2, std::to_string(std::stoull(Token(l[4], -2)) - 1)); }, 5,
     "hashes column"},
    {"UnreadableHeader", [](auto& l) { l[0] = "Nonce 7 Limit"; }, 1, "header that cannot be read"},
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, IsFoundOnItsLine) {
    auto lines = Lines(WrittenFile());
    GetParam().apply(lines);
    const Outcome o = Verify(Join(lines));
    ASSERT_FALSE(o.findings.empty());
    // The first finding is on the damaged line, and one there says what.
    const Finding& f = o.findings.front();
    EXPECT_EQ(f.line, GetParam().line) << f.text;
    bool said = false;
    for (const Finding& g : o.findings)
        said = said || (g.line == f.line && g.text.find(GetParam().says) != std::string::npos);
    EXPECT_TRUE(said) << f.text;
    EXPECT_EQ(o.totals.findings, o.findings.size());
    EXPECT_NE(o.summary.find(o.findings.size() == 1 ? "1 finding" : "findings"), std::string::npos) << o.summary;
    // Findings come in line order.
    for (std::size_t i = 1; i < o.findings.size(); ++i) EXPECT_LE(o.findings[i - 1].line, o.findings[i].line);
}

INSTANTIATE_TEST_SUITE_P(Rows, DamagedFile, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DataFileReader, TornLastLineSaysTheFileMayBeGrowing) {
    std::string bytes = WrittenFile();
    bytes.resize(bytes.size() - 40);
    const Outcome o = Verify(bytes);
    ASSERT_EQ(o.findings.size(), 1u);
    EXPECT_NE(o.findings[0].text.find("may still be being written"), std::string::npos) << o.findings[0].text;
}

TEST(DataFileReader, RecordFirstWordReadsOnlyRecords) {
    const auto lines = Lines(WrittenFile());
    EXPECT_EQ(RecordFirstWord(lines[1]), HexWord::parse(lines[1].substr(21, 8))->value());
    EXPECT_FALSE(RecordFirstWord(lines[0]));
    EXPECT_FALSE(RecordFirstWord("garbage 12345678"));
}

// The windows' search with a typed nonce, every hash a block, its data
// file's bytes.
struct TypedControl : ControlPort {
    std::string message() const override { return "abc"; }
    std::int64_t limit(Host&) override { return limit_value; }
    void showHash(const ShownHash&) override {}
    std::int64_t limit_value = 4294967295;
};

std::string WindowsFile(double nonce, std::int64_t limit, int hashes) {
    const auto path =
        std::filesystem::temp_directory_path() / ("talvoren_reader_windows_" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(path);
    {
        RunState state;
        state.auto_on = true;
        state.io_on = true;
        state.nonce = Nonce::fromNumber(nonce);
        TypedControl control;
        control.limit_value = limit;
        NoRecords records;
        testing::ScriptedHost host;
        host.on_yield = [&state, hashes](int yields) {
            if (yields >= hashes) state.stop_requested = true;
        };
        SearchSession session(state, host, records, path.string());
        session.run(control);
    }
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return text;
}

struct TypedNonceRow {
    const char* fault;
    double nonce;
    const char* header_start;
    const char* first_record_start;
};
void PrintTo(const TypedNonceRow& row, std::ostream* os) { *os << row.fault; }

class TypedNonce : public ::testing::TestWithParam<TypedNonceRow> {};

// The nonce field takes -3, 2.5 or .1; header and records show it as typed,
// the hashes run on from it (through the message alone at -1 for a negative
// one), and every record is checked like any other.
TEST_P(TypedNonce, IsReadAndChecked) {
    const std::string bytes = WindowsFile(GetParam().nonce, 4294967295, 6);
    const auto lines = Lines(bytes);
    ASSERT_EQ(lines.size(), 7u) << bytes;
    EXPECT_TRUE(lines[0].starts_with(GetParam().header_start)) << lines[0];
    EXPECT_TRUE(lines[1].starts_with(GetParam().first_record_start)) << lines[1];
    const Outcome o = Verify(bytes);
    EXPECT_TRUE(o.findings.empty()) << o.findings.front().line << ": " << o.findings.front().text;
    EXPECT_EQ(o.summary, "6 records in 1 stretch: all match");
    ASSERT_EQ(o.records.size(), 6u);
    for (const auto& r : o.records) EXPECT_TRUE(r.verified) << r.line;
    EXPECT_EQ(o.stretches.at(0).header.nonce_value, GetParam().nonce);
    // A changed digit of a volume is found there too.
    auto damaged = lines;
    SetToken(damaged[3], -4, ChangeDigit(Token(damaged[3], -4), 0));
    const Outcome d = Verify(Join(damaged));
    ASSERT_FALSE(d.findings.empty());
    EXPECT_EQ(d.findings[0].line, 4u);
    EXPECT_NE(d.findings[0].text.find("volume column"), std::string::npos) << d.findings[0].text;
}

INSTANTIATE_TEST_SUITE_P(
    Windows, TypedNonce,
    ::testing::Values(TypedNonceRow{"NegativeNonceHeaderWasUnreadable", -3, "Nonce -3 Limit 4294967295 Msg abc",
                                    " 1 -3 "},
                      TypedNonceRow{"FractionalNonceRecordWasNoRecord", 2.5, "Nonce  2.5 Limit", " 1  2.5 "},
                      TypedNonceRow{"NonceBelowOneWasNoRecord", 0.1, "Nonce  .1 Limit", " 1  .1 "}),
    [](const auto& info) { return std::string(info.param.fault); });

// Every record of a stretch must be a block by the header's limit and the
// records before it; with limit 0 and the lowest word so far, the windows'
// own files pass.
TEST(DataFileReader, WindowsFileUnderLimitZeroPasses) {
    const std::string bytes = WindowsFile(0, 0, 400);
    const Outcome o = Verify(bytes);
    EXPECT_TRUE(o.findings.empty()) << o.findings.front().line << ": " << o.findings.front().text;
    EXPECT_GT(o.totals.records, 3u);
}

// A header holds the message at any length the search takes; the records
// after it are checked against it.
TEST(DataFileReader, HeaderLongerThan64KibIsRead) {
    const auto path =
        std::filesystem::temp_directory_path() / ("talvoren_reader_long_" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(path);
    testing::ScriptedHost host;
    NoRecords records;
    std::atomic<bool> stop{false};
    BatchOptions b;
    b.message = std::string(65518, 'm');
    b.first_nonce = 0;
    b.limit = 0xffffffff;
    b.count = 3;
    b.data_file = path.string();
    RunBatchSearch(b, records, host, stop);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    for (std::size_t piece : {std::size_t{1000}, std::size_t{1} << 20}) {
        const Outcome o = Verify(bytes, piece);
        EXPECT_TRUE(o.findings.empty()) << o.findings.front().line << ": " << o.findings.front().text;
        EXPECT_EQ(o.summary, "3 records in 1 stretch: all match");
    }
}

// The hashes column is nonce + 2 up to the last exact nonce: at 2^53 - 1 it
// was written one short, and read with a tolerance.
TEST(DataFileReader, HashesColumnIsExactAtTheLastExactNonces) {
    const auto path =
        std::filesystem::temp_directory_path() / ("talvoren_reader_edge_" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(path);
    testing::ScriptedHost host;
    NoRecords records;
    std::atomic<bool> stop{false};
    BatchOptions b;
    b.message = "abc";
    b.first_nonce = 9007199254740988u;
    b.limit = 0xffffffff;
    b.count = 5;
    b.data_file = path.string();
    RunBatchSearch(b, records, host, stop);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    auto lines = Lines(bytes);
    ASSERT_EQ(lines.size(), 6u) << bytes;
    EXPECT_EQ(Token(lines[4], 1), "9007199254740991");
    EXPECT_EQ(Token(lines[4], -2), "9007199254740993");
    EXPECT_EQ(Token(lines[5], -2), "9007199254740994");
    const Outcome o = Verify(bytes);
    EXPECT_TRUE(o.findings.empty()) << o.findings.front().line << ": " << o.findings.front().text;
    // One short, as it used to be written, is found.
    SetToken(lines[4], -2, "9007199254740992");
    const Outcome d = Verify(Join(lines));
    ASSERT_FALSE(d.findings.empty());
    EXPECT_EQ(d.findings[0].line, 5u);
    EXPECT_NE(d.findings[0].text.find("hashes column"), std::string::npos) << d.findings[0].text;
}

// Stopped part way (a signal), the records read so far are hashed and their
// findings passed on; the line being read is left alone.
TEST(DataFileReader, StopPassesOnTheFindingsOfTheRecordsRead) {
    auto lines = Lines(WrittenFile());
    lines[4] = ChangeDigit(lines[4], 1);  // the block number: found when the line is read
    lines[6] = NoBlockAfter(lines[5], lines[6]);
    const std::string bytes = Join(lines);
    const std::size_t eighth_line = bytes.find("\r\n", bytes.find(lines[7])) + 2;
    Outcome o;
    DataFileVerifier v({[&o](const Finding& f) { o.findings.push_back(f); },
                        {},
                        [&o](const CheckedRecord& r) { o.records.push_back(r); }});
    v.feed(std::string_view(bytes).substr(0, eighth_line + 10));
    EXPECT_TRUE(o.records.empty()) << "records wait for their hashes";
    v.stop();
    EXPECT_EQ(v.lastLine(), 8u);
    EXPECT_EQ(o.records.size(), 7u);
    ASSERT_FALSE(o.findings.empty());
    EXPECT_EQ(o.findings.front().line, 5u);
    bool seven = false;
    for (const Finding& f : o.findings)
        seven = seven || (f.line == 7 && f.text.find("not a block") != std::string::npos);
    EXPECT_TRUE(seven);
}

// Two processes append to one data file at once, taking turns at every
// block (a pipe passes the turn): each writer starts its stretch again with
// a header after the other's records, and the file reads back whole.
TEST(DataFileReader, TwoWritersAtOnceLeaveAFileThatPasses) {
    const auto path =
        std::filesystem::temp_directory_path() / ("talvoren_reader_two_" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(path);
    int to_second[2], to_first[2];
    ASSERT_EQ(::pipe(to_second), 0);
    ASSERT_EQ(::pipe(to_first), 0);
    // After each block's record is shown, before it is written: the turn
    // goes to the other writer, and comes back when it has shown its next.
    struct TakingTurns : ResultPort {
        int give = -1, take = -1;
        bool alone = false;  // the other writer is done
        void addRecord(std::string_view) override {
            if (alone) return;
            char turn = 't';
            if (::write(give, &turn, 1) != 1 || ::read(take, &turn, 1) != 1) alone = true;
        }
    };
    const auto writer = [&](bool first) {
        TakingTurns turns;
        turns.give = first ? to_second[1] : to_first[1];
        turns.take = first ? to_first[0] : to_second[0];
        ::close(first ? to_second[0] : to_first[0]);
        ::close(first ? to_first[1] : to_second[1]);
        // A turn given to a writer that has ended fails instead of killing.
        std::signal(SIGPIPE, SIG_IGN);
        char turn = 0;
        if (!first && ::read(turns.take, &turn, 1) != 1) ::_exit(2);
        testing::ScriptedHost host;
        std::atomic<bool> stop{false};
        BatchOptions o;
        o.message = first ? "one" : "two";
        o.first_nonce = first ? 0 : 1000;
        o.limit = 0x40000000;
        o.count = 800;
        o.data_file = path.string();
        const BatchResult r = RunBatchSearch(o, turns, host, stop);
        ::_exit(r.data_file_failed ? 1 : 0);
    };
    pid_t pids[2];
    for (int i = 0; i < 2; ++i) {
        pids[i] = ::fork();
        ASSERT_NE(pids[i], -1);
        if (pids[i] == 0) writer(i == 0);
    }
    for (int fd : {to_second[0], to_second[1], to_first[0], to_first[1]}) ::close(fd);
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    const Outcome o = Verify(bytes);
    EXPECT_TRUE(o.findings.empty()) << o.findings.front().line << ": " << o.findings.front().text;
    EXPECT_GT(o.totals.records, 300u);
    // The writers took turns: nearly every record starts a stretch.
    EXPECT_GT(o.totals.stretches, o.totals.records / 2) << o.summary;
}

}  // namespace
}  // namespace talvoren::analysis
