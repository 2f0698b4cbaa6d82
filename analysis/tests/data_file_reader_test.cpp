// The data file read back: files the search really wrote, then each kind of
// damage one at a time, each found on its own line.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "analysis/data_file_reader.h"
#include "engine/batch_search.h"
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
    for (std::size_t at = 0; at < bytes.size(); at += piece) v.Feed(std::string_view(bytes).substr(at, piece));
    v.Finish();
    o.totals = v.totals();
    o.summary = v.Summary();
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

const Damage kDamages[] = {
    {"ChangedDigitInFirstWord", [](auto& l) { l[4] = ChangeDigit(l[4], 21); }, 5, "its number"},
    {"ChangedDigitInWordAndNumber",
     [](auto& l) {
         // Word, number and ratio changed together: only the hash tells.
         const std::uint32_t w = HexWord::parse(Token(l[4], 3))->value() ^ 1u;
         char ratio[16];
         std::snprintf(ratio, sizeof ratio, "%.8f", static_cast<double>(w) / 4294967295.0);
         SetToken(l[4], 2, std::to_string(w));
         SetToken(l[4], 3, std::string(HexWord::from_value(w).text()));
         SetToken(l[4], -1, ratio + 1);  // ".xxxxxxxx" as the column writes it
     },
     5, "does not match its hash"},
    {"ChangedNonce",
     [](auto& l) {
         // Nonce and hashes column changed together: only the hash tells.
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
    {"UnreadableHeader", [](auto& l) { l[0] = "Nonce 7 Limit"; }, 1, "header that cannot be read"},
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

class DamagedFile : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedFile, IsFoundOnItsLine) {
    auto lines = Lines(WrittenFile());
    GetParam().apply(lines);
    const Outcome o = Verify(Join(lines));
    ASSERT_FALSE(o.findings.empty());
    const Finding& f = o.findings.front();
    EXPECT_EQ(f.line, GetParam().line) << f.text;
    EXPECT_NE(f.text.find(GetParam().says), std::string::npos) << f.text;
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

}  // namespace
}  // namespace talvoren::analysis
