#pragma once
// Exercise sheets that differ per learner: every number comes from the
// learner's text and the set number, through SHA-256 and a fixed generator,
// so the same name gets the same sheet on every machine and another name
// another one. Answers are computed with the engine's own word operations
// (or taken from a hash the engine recorded). No toolkit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/hash_source.h"

namespace talvoren::exercises {

// The topics in the order a sheet asks them.
enum class Topic {
    Rotr,
    Shr,
    Xor,
    And,
    Add,
    Sigma0,
    Sigma1,
    SmallSigma0,
    SmallSigma1,
    Ch,
    Maj,
    T1,
    T2,
    Schedule,
    PaddingBlocks,
    PaddingLength,
    FinalAddition,
    ExpectedHashes,
    FindNonce,
};
std::span<const Topic> AllTopics();
// "rotr", "Sigma0", "padding_blocks"...: the names the command line prints.
std::string_view TopicName(Topic topic);

// How an answer is written: a hex word (32 bits are read too), or a whole
// decimal number.
enum class AnswerForm { HexWord, Decimal };

struct Input {
    std::string name;   // "x", "e", "w15", "bytes"...
    std::string value;  // 8 lowercase hex digits, a decimal number or a text
    enum class Kind { Word, Number, Text } kind = Kind::Word;
};

struct Exercise {
    int number = 0;  // from 1 on the sheet
    Topic topic = Topic::Rotr;
    std::string question;
    std::vector<Input> inputs;
    AnswerForm form = AnswerForm::HexWord;
    // 8 lowercase hex digits, or a decimal number. For find_nonce: the
    // smallest nonce that works, one of many right answers.
    std::string answer;
    // Where the words come from, for the worked solution: the hash the round
    // topics, the schedule and the final addition read (block 1), and the
    // round, schedule word t or 64 for the final addition.
    std::optional<HashSource> source;
    int step = -1;
    // find_nonce: the message the nonce follows and the limit.
    std::string message;
    std::uint32_t limit = 0;
};

inline constexpr std::size_t kMaxStudentBytes = 256;

// The sheet's exercises: count of them, the topics in order and round again
// after the last. Exercise i is the same whatever the count. A student text
// over kMaxStudentBytes throws std::invalid_argument.
std::vector<Exercise> MakeSheet(std::string_view student, std::uint64_t set, std::size_t count);
inline std::size_t DefaultCount() { return AllTopics().size(); }

// A typed answer judged.
enum class Verdict { Right, Wrong, Unreadable };
struct Judgement {
    Verdict verdict = Verdict::Unreadable;
    // What the answer was read as ("6a09e667", "65537"), or why it could not
    // be read.
    std::string reading;
};
// Blanks, underscores, case and a 0x prefix are forgiven; a hex answer may
// also be 32 bits, a decimal one may group its digits with commas. A
// find_nonce answer is right when the message with that nonce hashes below
// the limit.
Judgement Judge(const Exercise& exercise, std::string_view typed);

// The first word of the hash of message + the nonce's digits, as the search
// makes it.
std::uint32_t FirstWord(std::string_view message, std::uint64_t nonce);

// The generator under the sheets, fixed so that a seed gives the same numbers
// on every platform (the standard library's engines and distributions may not).
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    // Uniform in [0, bound), bound > 0 (multiply-shift: the bias is at most
    // bound / 2^64).
    std::uint64_t below(std::uint64_t bound);
    std::uint32_t word() { return static_cast<std::uint32_t>(next() >> 32); }

private:
    std::uint64_t state_;
};

// The seed of a learner's set: the first 64 bits of SHA-256 over a fixed
// prefix, the student text and the set number.
std::uint64_t SheetSeed(std::string_view student, std::uint64_t set);

}  // namespace talvoren::exercises
