/*
 * Checks exercise sheets and the judging of typed answers against a SHA-256 model kept apart from
 * the engine. The model is first compared with a reference digest, then its stored round values
 * and word functions serve to recompute what the sheets ask and to trace their words back to the
 * hash they came from. Further tests pin topic names, input order, and numbers that must stay the
 * same from build to build. The judging tests take real exercises from a sheet and type altered
 * forms of the key at them. The tests share only constants, so they can run in any order.
 */
#include "exercises/exercises.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/hash_source.h"
#include "hexword/hexword.h"
#include "testing/sha256_reference.h"

namespace talvoren::exercises {
namespace {

// A second SHA-256 over plain 32-bit numbers, written from the standard
// without the engine's words, checked against OpenSSL below: the exercises'
// answers are set beside it.
struct PlainRound {
    // Registers a to h as they stand when the round begins, a at index 0 and h at index 7. The
    // sums beside it are computed from these values.
    std::array<std::uint32_t, 8> before{};
    std::uint32_t S0 = 0, S1 = 0, ch = 0, maj = 0, T1 = 0, T2 = 0;
};
struct PlainBlock {
    // The first 16 words come straight from the block's bytes, the other 48 from the schedule.
    std::array<std::uint32_t, 64> W{};
    std::array<PlainRound, 64> rounds{};
    // start is the hash value going into the block. after63 holds the registers after the last
    // round but before start is added back, which is the pair a final addition exercise asks
    // about.
    std::array<std::uint32_t, 8> start{}, after63{};
};
struct PlainHash {
    // One entry for each 64-byte block of the padded text, so even an empty text has one.
    std::vector<PlainBlock> blocks;
    std::array<std::uint32_t, 8> digest{};
};

// Indexed by round number. The table is spelled out here instead of being taken from the engine,
// so a wrong constant there shows up as a differing answer.
constexpr std::uint32_t kK[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// std::rotr brings the bits that fall off the right end back in at the left: 1 rotated by 1 is
// 80000000.
std::uint32_t Rotr(std::uint32_t x, int n) { return std::rotr(x, n); }
std::uint32_t Sigma0(std::uint32_t x) { return Rotr(x, 2) ^ Rotr(x, 13) ^ Rotr(x, 22); }
std::uint32_t Sigma1(std::uint32_t x) { return Rotr(x, 6) ^ Rotr(x, 11) ^ Rotr(x, 25); }
// The third term is a plain shift, unlike in the two functions above: its low bits are lost and
// zeros come in from the left.
std::uint32_t SmallSigma0(std::uint32_t x) { return Rotr(x, 7) ^ Rotr(x, 18) ^ (x >> 3); }
std::uint32_t SmallSigma1(std::uint32_t x) { return Rotr(x, 17) ^ Rotr(x, 19) ^ (x >> 10); }
// Bit by bit, e chooses: a 1 takes the bit of f, a 0 the bit of g. The two halves never have a 1
// in the same place, so XOR joins them without loss.
std::uint32_t Ch(std::uint32_t e, std::uint32_t f, std::uint32_t g) { return (e & f) ^ (~e & g); }
// Each result bit is the value at least two inputs share. With bits 1, 1, 0 the pairs give 1, 0, 0
// and XOR makes 1; with 1, 1, 1 they give 1, 1, 1 and XOR still makes 1.
std::uint32_t Maj(std::uint32_t a, std::uint32_t b, std::uint32_t c) { return (a & b) ^ (a & c) ^ (b & c); }

// Pads the text, then runs the 64 rounds on each block and keeps every intermediate value. All
// sums are on unsigned 32-bit numbers, so they wrap modulo 2^32 as the algorithm needs.
PlainHash PlainSha256(const std::string& text) {
    // The conversion to unsigned bytes matters for text outside ASCII: a negative char becomes its
    // byte value from 128 to 255 and cannot spread sign bits into a word.
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    const std::uint64_t bits = static_cast<std::uint64_t>(text.size()) * 8;
    // The marker byte is added even when the text already fills a block. 55 bytes plus the marker
    // make 56, which leaves just enough room for the length; 56 bytes plus the marker make 57, so
    // zeros run on to 120 and a second block is needed.
    bytes.push_back(0x80);
    while (bytes.size() % 64 != 56) bytes.push_back(0);
    // The length goes in with the high byte first. A text of 3 bytes has 24 bits, so seven zero
    // bytes are followed by 0x18.
    for (int i = 7; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    PlainHash hash;
    std::array<std::uint32_t, 8> H{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                   0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    for (std::size_t at = 0; at < bytes.size(); at += 64) {
        PlainBlock b;
        b.start = H;
        // Four bytes make a word, the first one ending up on top: "abc" and its marker byte give
        // 61626380.
        for (std::size_t t = 0; t < 16; ++t)
            for (std::size_t j = 0; j < 4; ++j) b.W[t] = (b.W[t] << 8) | bytes[at + 4 * t + j];
        // Must run upwards, since each word reads ones 2, 7, 15 and 16 places before it; word 18
        // already needs the computed word 16.
        for (std::size_t t = 16; t < 64; ++t)
            b.W[t] = SmallSigma1(b.W[t - 2]) + b.W[t - 7] + SmallSigma0(b.W[t - 15]) + b.W[t - 16];
        std::array<std::uint32_t, 8> v = H;
        for (std::size_t i = 0; i < 64; ++i) {
            // A reference, so the values written below stay in the block that is stored at the
            // end.
            PlainRound& r = b.rounds[i];
            r.before = v;
            r.S1 = Sigma1(v[4]);
            r.ch = Ch(v[4], v[5], v[6]);
            r.T1 = v[7] + r.S1 + r.ch + kK[i] + b.W[i];
            r.S0 = Sigma0(v[0]);
            r.maj = Maj(v[0], v[1], v[2]);
            r.T2 = r.S0 + r.maj;
            // The whole right side is built from the old registers before v is assigned. Shifting
            // them one by one in place would need care over the order, because a changed register
            // would feed the next.
            v = {r.T1 + r.T2, v[0], v[1], v[2], v[3] + r.T1, v[4], v[5], v[6]};
        }
        // Kept before the addition below, which folds the registers into H and so leaves only the
        // sum there.
        b.after63 = v;
        for (std::size_t k = 0; k < 8; ++k) H[k] += v[k];
        hash.blocks.push_back(b);
    }
    hash.digest = H;
    return hash;
}

// Always eight digits, with leading zeros: 0x1f becomes "0000001f". Answers are compared as text,
// so a shorter form would count as a difference. The ninth char holds the terminator.
std::string Hex(std::uint32_t x) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", x);
    return text;
}
std::string HexDigest(const std::array<std::uint32_t, 8>& d) {
    std::string s;
    for (const std::uint32_t w : d) s += Hex(w);
    return s;
}

// Lets a test look up inputs by name. If two inputs had the same name, the later value would
// replace the earlier one.
std::map<std::string, std::string> InputsOf(const Exercise& e) {
    std::map<std::string, std::string> m;
    for (const Input& in : e.inputs) m[in.name] = in.value;
    return m;
}
// Reads the value as hex, so it suits words and the limit but not decimal inputs such as "bytes".
// A missing name throws from at(), which fails the test instead of passing for zero.
std::uint32_t WordOf(const Exercise& e, const std::string& name) {
    return static_cast<std::uint32_t>(std::stoul(InputsOf(e).at(name), nullptr, 16));
}

// Covers an empty text, one with bytes outside ASCII, one of a single letter, and one with blanks
// and digits at its end.
const std::vector<std::string> kStudents{"Alice", "Bob", "", "Émile Zola", "x", "a name with spaces and digits 12"};

TEST(PlainModel, MatchesOpenSslSoTheCheckBelowMeansSomething) {
    // The lengths 55 and 56 lie on either side of the point where padding needs another block; 200
    // bytes take four blocks, so carrying H from block to block is tested too.
    for (const std::string& text :
         std::vector<std::string>{"", "abc", std::string(55, 'a'), std::string(56, 'a'), std::string(200, 'q')})
        EXPECT_EQ(HexDigest(PlainSha256(text).digest), ReferenceSha256Hex(text)) << text.size();
}

// Every answer of many learners' sheets equals the plain model's value for
// the exercise's own inputs; the round words are those of the hash named.
TEST(Sheet, AnswersEqualAnIndependentComputation) {
    for (const std::string& student : kStudents) {
        for (std::uint64_t set : {1ULL, 77ULL}) {
            for (const Exercise& e : MakeSheet(student, set, DefaultCount())) {
                SCOPED_TRACE(student + " set " + std::to_string(set) + " #" + std::to_string(e.number) + " " +
                             std::string(TopicName(e.topic)));
                const auto w = [&](const char* name) { return WordOf(e, name); };
                // Reads decimal inputs, where w above reads hex: "17" must be 17 here, not 23.
                const auto n = [&](const char* name) { return std::stoull(InputsOf(e).at(name)); };
                std::string expected;
                switch (e.topic) {
                case Topic::Rotr: expected = Hex(Rotr(w("x"), static_cast<int>(n("n")))); break;
                case Topic::Shr: expected = Hex(w("x") >> n("n")); break;
                case Topic::Xor: expected = Hex(w("x") ^ w("y")); break;
                case Topic::And: expected = Hex(w("x") & w("y")); break;
                case Topic::Add: expected = Hex(w("x") + w("y")); break;
                case Topic::Sigma0: expected = Hex(Sigma0(w("a"))); break;
                case Topic::Sigma1: expected = Hex(Sigma1(w("e"))); break;
                case Topic::SmallSigma0: expected = Hex(SmallSigma0(w("x"))); break;
                case Topic::SmallSigma1: expected = Hex(SmallSigma1(w("x"))); break;
                case Topic::Ch: expected = Hex(Ch(w("e"), w("f"), w("g"))); break;
                case Topic::Maj:
                case Topic::T2:
                    expected = Hex(e.topic == Topic::Maj ? Maj(w("a"), w("b"), w("c"))
                                                         : Sigma0(w("a")) + Maj(w("a"), w("b"), w("c")));
                    break;
                case Topic::T1:
                    expected = Hex(w("h") + Sigma1(w("e")) + Ch(w("e"), w("f"), w("g")) + w("k") + w("w"));
                    break;
                case Topic::Schedule:
                    expected = Hex(SmallSigma1(w("w2")) + w("w7") + SmallSigma0(w("w15")) + w("w16"));
                    break;
                // Marker and length add 9 bytes, and the sum is rounded up to whole blocks. 55
                // bytes give 63 / 64 + 1 = 1, 56 bytes give 64 / 64 + 1 = 2.
                case Topic::PaddingBlocks: expected = std::to_string((n("bytes") + 8) / 64 + 1); break;
                case Topic::PaddingLength: expected = std::to_string(n("bytes") * 8); break;
                case Topic::FinalAddition: expected = Hex(w("H") + w("word")); break;
                case Topic::ExpectedHashes: {
                    const double exact = 4294967296.0 / w("limit");
                    // The key must be the whole number nearest to 2^32 / limit, hence at most one
                    // half away. The tiny extra allows for floating-point error at exactly one
                    // half.
                    EXPECT_LT(std::abs(std::stod(e.answer) - exact), 0.5 + 1e-9);
                    // Goes on to the next exercise, not just out of the switch; expected is still
                    // empty here, and the comparison after the switch would fail.
                    continue;
                }
                case Topic::FindNonce: {
                    // The key's nonce hashes below the limit, by OpenSSL's
                    // digest, and no smaller one does.
                    const auto below = [&](std::uint64_t nonce) {
                        const std::string digest =
                            ReferenceSha256Hex(InputsOf(e).at("message") + std::to_string(nonce));
                        // Eight hex digits are the first 32 bits of the digest, the part that is
                        // compared with the limit.
                        return std::stoul(digest.substr(0, 8), nullptr, 16) < w("limit");
                    };
                    const std::uint64_t key = std::stoull(e.answer);
                    EXPECT_TRUE(below(key));
                    // ASSERT stops the test at the first smaller nonce that works, so a wrong key
                    // does not print a long row of failures.
                    for (std::uint64_t smaller = 0; smaller < key; ++smaller) ASSERT_FALSE(below(smaller)) << smaller;
                    continue;
                }
                }
                EXPECT_EQ(e.answer, expected);
            }
        }
    }
}

// The round, schedule and final-addition words are those of the hash the
// exercise names (the worked solution shows that hash), at its step.
TEST(Sheet, RoundWordsComeFromTheNamedHashAtItsStep) {
    for (const std::string& student : kStudents) {
        for (const Exercise& e : MakeSheet(student, 5, DefaultCount())) {
            // Exercises without a recorded hash have no words to trace.
            if (!e.source) continue;
            SCOPED_TRACE(student + " " + std::string(TopicName(e.topic)));
            // Only the first block is looked at, since that is the one these exercises read, even
            // when the hashed text is longer.
            const PlainBlock b = PlainSha256(HashedText(*e.source)).blocks.front();
            const auto step = static_cast<std::size_t>(e.step);
            const auto inputs = InputsOf(e);
            switch (e.topic) {
            case Topic::SmallSigma0:
                // Computed schedule words begin at 16; with a smaller step, x would not belong to
                // the making of any word.
                ASSERT_GE(e.step, 16);
                EXPECT_EQ(inputs.at("x"), Hex(b.W[step - 15]));
                break;
            case Topic::SmallSigma1: EXPECT_EQ(inputs.at("x"), Hex(b.W[step - 2])); break;
            case Topic::Schedule:
                EXPECT_EQ(e.answer, Hex(b.W[step]));
                EXPECT_EQ(inputs.at("w16"), Hex(b.W[step - 16]));
                break;
            case Topic::FinalAddition: {
                const std::string after = e.answer;
                EXPECT_EQ(e.step, 64);
                bool found = false;
                // The inputs do not say which of the eight registers was drawn, so each is tried.
                // Start value and sum must match at the same k; a match of one alone is not
                // enough.
                for (std::size_t k = 0; k < 8; ++k)
                    found = found || (inputs.at("H") == Hex(b.start[k]) && after == Hex(b.start[k] + b.after63[k]));
                EXPECT_TRUE(found);
                break;
            }
            default: {
                ASSERT_LT(e.step, 64);
                const PlainRound& r = b.rounds[step];
                const char* const names = "abcdefgh";
                // Takes whichever of the inputs are named after a register and compares each with
                // the state before the round. This serves topics with one, three or more registers
                // without a case for each.
                for (std::size_t k = 0; k < 8; ++k) {
                    const auto it = inputs.find(std::string(1, names[k]));
                    if (it != inputs.end()) {
                        EXPECT_EQ(it->second, Hex(r.before[k])) << names[k];
                    }
                }
                // k and w are not register letters, so the loop above passes over them and they
                // need their own check.
                if (e.topic == Topic::T1) {
                    EXPECT_EQ(inputs.at("k"), Hex(kK[step]));
                    EXPECT_EQ(inputs.at("w"), Hex(b.W[step]));
                }
            }
            }
        }
    }
}

struct TopicInputs {
    Topic topic;
    const char* name;
    std::vector<std::string> inputs;
    AnswerForm form;
};
class TopicTable : public testing::TestWithParam<TopicInputs> {};

// The command line's --json prints these names; scripts read them.
TEST_P(TopicTable, NamesAndInputsAreThePublishedOnes) {
    const TopicInputs& row = GetParam();
    EXPECT_EQ(TopicName(row.topic), row.name);
    for (const Exercise& e : MakeSheet("Alice", 3, DefaultCount())) {
        if (e.topic != row.topic) continue;
        std::vector<std::string> names;
        for (const Input& in : e.inputs) names.push_back(in.name);
        // Compares vectors, so the order of the inputs counts as well as their names.
        EXPECT_EQ(names, row.inputs);
        EXPECT_EQ(e.form, row.form);
        if (e.form == AnswerForm::HexWord) {
            EXPECT_TRUE(HexWord::isHexWord(e.answer)) << e.answer;
        }
        for (const Input& in : e.inputs)
            if (in.kind == Input::Kind::Word) {
                EXPECT_TRUE(HexWord::isHexWord(in.value)) << in.name;
            }
        // One exercise per topic is enough; reaching the end of the loop means that the sheet had
        // none, which is a failure and not a silent pass.
        return;
    }
    ADD_FAILURE() << "no exercise of this topic on a full sheet";
}
// The topic name also becomes the test's name, which GoogleTest requires to be unique and made of
// letters, digits and underscores. Sigma0 and sigma0 differ only in case.
INSTANTIATE_TEST_SUITE_P(
    Topics, TopicTable,
    testing::Values(TopicInputs{Topic::Rotr, "rotr", {"x", "n"}, AnswerForm::HexWord},
                    TopicInputs{Topic::Shr, "shr", {"x", "n"}, AnswerForm::HexWord},
                    TopicInputs{Topic::Xor, "xor", {"x", "y"}, AnswerForm::HexWord},
                    TopicInputs{Topic::And, "and", {"x", "y"}, AnswerForm::HexWord},
                    TopicInputs{Topic::Add, "add", {"x", "y"}, AnswerForm::HexWord},
                    TopicInputs{Topic::Sigma0, "Sigma0", {"a"}, AnswerForm::HexWord},
                    TopicInputs{Topic::Sigma1, "Sigma1", {"e"}, AnswerForm::HexWord},
                    TopicInputs{Topic::SmallSigma0, "sigma0", {"x"}, AnswerForm::HexWord},
                    TopicInputs{Topic::SmallSigma1, "sigma1", {"x"}, AnswerForm::HexWord},
                    TopicInputs{Topic::Ch, "Ch", {"e", "f", "g"}, AnswerForm::HexWord},
                    TopicInputs{Topic::Maj, "Maj", {"a", "b", "c"}, AnswerForm::HexWord},
                    TopicInputs{Topic::T1, "T1", {"h", "e", "f", "g", "k", "w"}, AnswerForm::HexWord},
                    TopicInputs{Topic::T2, "T2", {"a", "b", "c"}, AnswerForm::HexWord},
                    TopicInputs{Topic::Schedule, "schedule", {"w2", "w7", "w15", "w16"}, AnswerForm::HexWord},
                    TopicInputs{Topic::PaddingBlocks, "padding_blocks", {"bytes"}, AnswerForm::Decimal},
                    TopicInputs{Topic::PaddingLength, "padding_length", {"bytes"}, AnswerForm::Decimal},
                    TopicInputs{Topic::FinalAddition, "final_addition", {"H", "word"}, AnswerForm::HexWord},
                    TopicInputs{Topic::ExpectedHashes, "expected_hashes", {"limit"}, AnswerForm::Decimal},
                    TopicInputs{Topic::FindNonce, "find_nonce", {"message", "limit"}, AnswerForm::Decimal}),
    [](const testing::TestParamInfo<TopicInputs>& info) { return std::string(info.param.name); });

// Flattens question, inputs and answer into one string, so two sheets can be compared at once and
// a shorter sheet can be matched as the start of a longer one.
std::string SheetText(const std::vector<Exercise>& sheet) {
    std::string s;
    for (const Exercise& e : sheet) {
        s += e.question + "|";
        for (const Input& in : e.inputs) s += in.name + "=" + in.value + ",";
        s += e.answer + "\n";
    }
    return s;
}

TEST(Sheet, SameLearnerSameSheetAnotherLearnerOrSetAnother) {
    const std::string alice = SheetText(MakeSheet("Alice", 1, DefaultCount()));
    EXPECT_EQ(alice, SheetText(MakeSheet("Alice", 1, DefaultCount())));
    EXPECT_NE(alice, SheetText(MakeSheet("Alice", 2, DefaultCount())));
    // The student text is case-sensitive: nothing may fold "Alice" and "alice" into one learner.
    EXPECT_NE(alice, SheetText(MakeSheet("alice", 1, DefaultCount())));
    EXPECT_NE(alice, SheetText(MakeSheet("Bob", 1, DefaultCount())));
    // A shorter sheet is the start of a longer one: the count does not move numbers.
    EXPECT_EQ(SheetText(MakeSheet("Alice", 1, 4)),
              SheetText(MakeSheet("Alice", 1, 40)).substr(0, SheetText(MakeSheet("Alice", 1, 4)).size()));
}

// Fixed values: a change of hash, generator or draw order, or a standard
// library that draws differently, would give learners other sheets than the
// ones a teacher printed.
TEST(Sheet, NumbersAreFixedAcrossBuildsAndPlatforms) {
    // Tests the generator alone, then the seed, then the drawn numbers, so the first failing line
    // tells which stage has changed.
    SplitMix64 mix(0);
    EXPECT_EQ(mix.next(), 0xe220a8397b1dcdafULL);
    EXPECT_EQ(mix.next(), 0x6e789e6aa1b965f4ULL);
    // SHA-256("talvoren exercises\nAlice\n1"), its first 64 bits.
    EXPECT_EQ(SheetSeed("Alice", 1), 0xfa709180e758b35fULL);
    const std::vector<Exercise> sheet = MakeSheet("Alice", 1, 3);
    EXPECT_EQ(InputsOf(sheet[0]), (std::map<std::string, std::string>{{"x", "137ed85e"}, {"n", "17"}}));
    EXPECT_EQ(InputsOf(sheet[1]), (std::map<std::string, std::string>{{"x", "b642fbe1"}, {"n", "28"}}));
    EXPECT_EQ(InputsOf(sheet[2]), (std::map<std::string, std::string>{{"x", "4afd473e"}, {"y", "63efad38"}}));
}

TEST(Sheet, TooLongAStudentTextIsRefused) {
    // The limit itself, 256 bytes, is still accepted; 257 is the first length refused.
    EXPECT_NO_THROW(MakeSheet(std::string(kMaxStudentBytes, 'a'), 1, 1));
    EXPECT_THROW(MakeSheet(std::string(kMaxStudentBytes + 1, 'a'), 1, 1), std::invalid_argument);
}

struct JudgeRow {
    const char* fault;
    Topic topic;
    std::string typed;  // "{}" stands for the key's answer
    Verdict verdict;
};
class JudgeTable : public testing::TestWithParam<JudgeRow> {};

// Returns a copy, because the sheet is gone once the function ends. A test may therefore change
// the exercise freely.
Exercise ExerciseOf(Topic topic) {
    for (const Exercise& e : MakeSheet("Judge", 1, DefaultCount()))
        if (e.topic == topic) return e;
    throw std::logic_error("topic missing");
}

std::string Spaced(const std::string& s) {
    std::string out;
    // Puts a blank before every fourth digit except the first: "10110000" becomes "1011 0000".
    for (std::size_t i = 0; i < s.size(); ++i) out += (i % 4 == 0 && i ? " " : "") + std::string(1, s[i]);
    return out;
}

TEST_P(JudgeTable, ForgivesFormNotValue) {
    const JudgeRow& row = GetParam();
    const Exercise e = ExerciseOf(row.topic);
    std::string typed = row.typed;
    // Each marker stands for a form of the key's answer.
    const auto put = [&](const std::string& marker, const std::function<std::string()>& with) {
        // The replacement is computed only if its marker occurs. This is needed because {NEXT}
        // reads the answer as decimal, and std::stoull would throw on a hex answer that begins
        // with a letter.
        if (const auto at = typed.find(marker); at != std::string::npos) typed.replace(at, marker.size(), with());
    };
    put("{UPPER}", [&] {
        std::string upper = e.answer;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return upper;
    });
    put("{BITS}", [&] {
        const auto value = static_cast<std::uint32_t>(std::stoul(e.answer, nullptr, 16));
        std::string bits;
        // Runs from bit 31 down to 0, so leading zeros are written and the text always has 32
        // digits.
        for (int i = 31; i >= 0; --i) bits += ((value >> i) & 1) ? '1' : '0';
        return Spaced(bits);
    });
    put("{OFF}", [&] {
        std::string flipped = e.answer;
        // Changes the last digit to another valid one, 6a09e667 to 6a09e660, so the answer stays
        // readable and only its value is wrong.
        flipped.back() = flipped.back() == '0' ? '1' : '0';
        return flipped;
    });
    // Two above the key, not one: for expected hashes both whole numbers beside a fraction count
    // as right, so key + 1 could be accepted.
    put("{NEXT}", [&] { return std::to_string(std::stoull(e.answer) + 2); });
    put("{}", [&] { return e.answer; });
    EXPECT_EQ(Judge(e, typed).verdict, row.verdict) << typed;
}
INSTANTIATE_TEST_SUITE_P(
    Answers, JudgeTable,
    testing::Values(JudgeRow{"exact_hex", Topic::Xor, "{}", Verdict::Right},
                    JudgeRow{"capitals_forgiven", Topic::Sigma1, "{UPPER}", Verdict::Right},
                    JudgeRow{"blanks_and_0x_forgiven", Topic::Add, "  0x{}  ", Verdict::Right},
                    JudgeRow{"bits_in_groups_of_four_read", Topic::Ch, "{BITS}", Verdict::Right},
                    JudgeRow{"one_digit_off_is_wrong", Topic::T1, "{OFF}", Verdict::Wrong},
                    JudgeRow{"empty_is_unreadable_not_wrong", Topic::Maj, "   ", Verdict::Unreadable},
                    JudgeRow{"nine_digits_unreadable", Topic::Rotr, "{}0", Verdict::Unreadable},
                    JudgeRow{"not_hex_unreadable", Topic::Shr, "xyz", Verdict::Unreadable},
                    JudgeRow{"decimal_exact", Topic::PaddingLength, "{}", Verdict::Right},
                    JudgeRow{"decimal_wrong", Topic::PaddingBlocks, "{NEXT}", Verdict::Wrong},
                    JudgeRow{"decimal_with_hex_letters_unreadable", Topic::PaddingBlocks, "1f", Verdict::Unreadable},
                    JudgeRow{"negative_unreadable", Topic::PaddingBlocks, "-1", Verdict::Unreadable},
                    JudgeRow{"expected_hashes_far_off_wrong", Topic::ExpectedHashes, "{NEXT}", Verdict::Wrong},
                    JudgeRow{"nonce_of_the_key_right", Topic::FindNonce, "{}", Verdict::Right}),
    [](const testing::TestParamInfo<JudgeRow>& info) { return std::string(info.param.fault); });

TEST(Judge, AnyNonceBelowTheLimitIsRightNotOnlyTheKeys) {
    const Exercise e = ExerciseOf(Topic::FindNonce);
    // Starts just past the key and climbs, so other ends as the smallest working nonce above it.
    // That is why next, tested below, works exactly when it equals other.
    std::uint64_t other = std::stoull(e.answer) + 1;
    while (FirstWord(e.message, other) >= e.limit) ++other;
    EXPECT_EQ(Judge(e, std::to_string(other)).verdict, Verdict::Right);
    // One above the key is wrong unless it too is below the limit.
    const std::uint64_t next = std::stoull(e.answer) + 1;
    EXPECT_EQ(Judge(e, std::to_string(next)).verdict, next == other ? Verdict::Right : Verdict::Wrong);
    EXPECT_EQ(Judge(e, "1,000").reading, "1000");
}

TEST(Judge, ExpectedHashesTakesEitherWholeNumberBesideAFraction) {
    Exercise e = ExerciseOf(Topic::ExpectedHashes);
    // Only the limit is changed and the old key stays in answer, so the verdicts must follow from
    // the limit. 65535 * 65537 is 2^32 - 1, which puts the quotient just above 65537.
    e.limit = 0xffff;  // 2^32 / 65535 = 65537.000015...
    EXPECT_EQ(Judge(e, "65537").verdict, Verdict::Right);
    EXPECT_EQ(Judge(e, "65538").verdict, Verdict::Right);
    EXPECT_EQ(Judge(e, "65536").verdict, Verdict::Wrong);
    // Here the division leaves no fraction, so there is a single right number and its neighbour is
    // wrong.
    e.limit = 0x10000;  // exactly 65536
    EXPECT_EQ(Judge(e, "65536").verdict, Verdict::Right);
    EXPECT_EQ(Judge(e, "65537").verdict, Verdict::Wrong);
}

}  // namespace
}  // namespace talvoren::exercises
