/*
 * Builds sheets of SHA-256 practice exercises and marks typed answers to them. MakeSheet hashes
 * the student's text and set number into one seed, and MakeExercise gives each exercise its topic
 * and its own random stream, then passes both to the builder for that topic. Builders fill in the
 * question, inputs and worked answer, plus whatever Judge needs later, such as the limit and
 * message of a nonce search. Nothing but the arguments feeds the randomness, so the same student
 * and set give the same sheet again; adding, dropping or reordering draws inside a builder changes
 * the sheets it produces.
 */
#include "exercises/exercises.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "analysis/expectation.h"
#include "engine/compress.h"
#include "engine/hash_recording.h"
#include "engine/message.h"

namespace talvoren::exercises {
namespace {

using F = Sha256Functions<HexWordOps>;

// The order here is the order on a sheet, and MakeExercise cycles through it by index. Inserting,
// removing or moving an entry therefore changes which topic an existing exercise number gets. A
// new topic also needs a case in MakeExercise and in TopicName.
constexpr std::array kTopics{
    Topic::Rotr,
    Topic::Shr,
    Topic::Xor,
    Topic::And,
    Topic::Add,
    Topic::Sigma0,
    Topic::Sigma1,
    Topic::SmallSigma0,
    Topic::SmallSigma1,
    Topic::Ch,
    Topic::Maj,
    Topic::T1,
    Topic::T2,
    Topic::Schedule,
    Topic::PaddingBlocks,
    Topic::PaddingLength,
    Topic::FinalAddition,
    Topic::ExpectedHashes,
    Topic::FindNonce,
};

Input Word(std::string name, const HexWord& w) { return {std::move(name), w.str(), Input::Kind::Word}; }
Input Number(std::string name, std::uint64_t n) { return {std::move(name), std::to_string(n), Input::Kind::Number}; }

// Each exercise draws from a stream of its own, so exercise i does not depend
// on how many come before or after it.
SplitMix64 StreamOf(std::uint64_t seed, std::uint64_t number) {
    // One output of this generator becomes the seed of the stream handed back. Using the multiple
    // of the constant directly would make streams overlap, because next() steps by the same
    // constant: with seed 0, exercise 2's first draw would equal exercise 1's second.
    SplitMix64 mix(seed ^ (std::uint64_t{0x9e3779b97f4a7c15} * number));
    return SplitMix64(mix.next());
}

HexWord RandomWord(SplitMix64& random) { return HexWord::fromValue(random.word()); }

// Round words are taken from a real hash: the learner's text with a nonce,
// so the worked solution is the Rounds window's own for that hash.
struct RecordedBlock {
    HashSource source;
    BlockRecording block;
};
// Appends a space and a random number below 1000000 to the student's text, records the whole hash
// and keeps its first block only. This takes one draw from the stream, before the caller picks a
// round or word.
RecordedBlock RecordFor(std::string_view student, SplitMix64& random) {
    HashSource source{std::string(student), std::string(" ").append(std::to_string(random.below(1000000)))};
    HashRecording recording = RecordHash(source);
    return {std::move(source), std::move(recording.blocks.front())};
}
// Round r starts from what round r-1 left behind, so round 5 reads rounds[4], while round 0 has no
// predecessor and reads the block's starting hash words. The result refers into the block, which
// must outlive it.
const std::array<HexWord, 8>& StateBefore(const BlockRecording& block, int round) {
    return round == 0 ? block.start : block.rounds[static_cast<std::size_t>(round - 1)].abcdefgh;
}

void WordOperation(Exercise& e, SplitMix64& random) {
    const HexWord x = RandomWord(random);
    if (e.topic == Topic::Rotr || e.topic == Topic::Shr) {
        // Gives 1 to 31, so the amount is never 0, which would leave x unchanged, nor the full
        // width of 32.
        const auto n = static_cast<unsigned>(1 + random.below(31));
        const bool rotate = e.topic == Topic::Rotr;
        e.question = rotate ? "Rotate x right by n bits: x ⋙ n. Answer in hex."
                            : "Shift x right by n bits: x ≫ n. Answer in hex.";
        e.inputs = {Word("x", x), Number("n", n)};
        e.answer = (rotate ? RightRotate(x, n) : RightShift(x, n)).str();
        return;
    }
    const HexWord y = RandomWord(random);
    e.inputs = {Word("x", x), Word("y", y)};
    switch (e.topic) {
    case Topic::Xor:
        e.question = "x ⊕ y (xor: a bit is 1 where exactly one of x and y has a 1). Answer in hex.";
        e.answer = XorWords(x, y).str();
        break;
    case Topic::And:
        e.question = "x ∧ y (and: a bit is 1 where both x and y have a 1). Answer in hex.";
        e.answer = AndWords(x, y).str();
        break;
    // Only Add reaches this branch: MakeExercise sends five topics here, and the other four are
    // handled above.
    default:
        e.question = "x + y modulo 2^32 (a carry out of the top bit is dropped). Answer in hex.";
        e.answer = AddWords(x, y).str();
        break;
    }
}

// Picks one of the 64 rounds and asks for one intermediate value of it. The inputs come from the
// state before the round and the answer is read from the recording of that same round, so nothing
// is recomputed here.
void RoundTerm(Exercise& e, std::string_view student, SplitMix64& random) {
    RecordedBlock r = RecordFor(student, random);
    const int round = static_cast<int>(random.below(64));
    const auto i = static_cast<std::size_t>(round);
    // These names refer into r.block, so r has to stay alive while they are used. The fifth word
    // is called ev because e is already the exercise.
    const auto& [a, b, c, d, ev, f, g, h] = StateBefore(r.block, round);
    const RoundWords& words = r.block.rounds[i];
    const std::string in_round = " of the state before round " + std::to_string(round) + ".";
    switch (e.topic) {
    case Topic::Sigma0:
        e.question = "Σ0(a) = (a ⋙ 2) ⊕ (a ⋙ 13) ⊕ (a ⋙ 22)" + in_round + " Answer in hex.";
        e.inputs = {Word("a", a)};
        e.answer = words.S0.str();
        break;
    case Topic::Sigma1:
        e.question = "Σ1(e) = (e ⋙ 6) ⊕ (e ⋙ 11) ⊕ (e ⋙ 25)" + in_round + " Answer in hex.";
        e.inputs = {Word("e", ev)};
        e.answer = words.S1.str();
        break;
    case Topic::Ch:
        e.question = "Ch(e, f, g) = (e ∧ f) ⊕ (¬e ∧ g)" + in_round + " Answer in hex.";
        e.inputs = {Word("e", ev), Word("f", f), Word("g", g)};
        e.answer = words.ch.str();
        break;
    case Topic::Maj:
        e.question = "Maj(a, b, c) = (a ∧ b) ⊕ (a ∧ c) ⊕ (b ∧ c)" + in_round + " Answer in hex.";
        e.inputs = {Word("a", a), Word("b", b), Word("c", c)};
        e.answer = words.maj.str();
        break;
    case Topic::T1:
        e.question = "T1 = h + Σ1(e) + Ch(e, f, g) + k + w modulo 2^32" + in_round + " Answer in hex.";
        e.inputs = {Word("h", h),           Word("e", ev), Word("f", f), Word("g", g), Word("k", kRoundConstants[i]),
                    Word("w", r.block.W[i])};
        e.answer = words.T1.str();
        break;
    default:
        e.question = "T2 = Σ0(a) + Maj(a, b, c) modulo 2^32" + in_round + " Answer in hex.";
        e.inputs = {Word("a", a), Word("b", b), Word("c", c)};
        e.answer = words.T2.str();
        break;
    }
    // Only the source is moved out; the words bound above live in r.block and are untouched.
    // Source and step together identify the hash and the round the numbers came from.
    e.source = std::move(r.source);
    e.step = round;
}

void ScheduleTerm(Exercise& e, std::string_view student, SplitMix64& random) {
    RecordedBlock r = RecordFor(student, random);
    // Gives 16 to 63, the schedule words that are computed rather than copied from the message.
    // Starting at 16 also keeps the furthest look back, t - 16, from going below index 0.
    const int t = 16 + static_cast<int>(random.below(48));
    // Counts backwards from t: with t = 20, W(2) is word 18, W(15) is word 5, and W(0) is word 20
    // itself, the answer to the schedule question.
    const auto W = [&](int back) { return r.block.W[static_cast<std::size_t>(t - back)]; };
    switch (e.topic) {
    case Topic::SmallSigma0:
        e.question = "σ0(x) = (x ⋙ 7) ⊕ (x ⋙ 18) ⊕ (x ≫ 3), x = W(" + std::to_string(t - 15) + "). Answer in hex.";
        e.inputs = {Word("x", W(15))};
        e.answer = F::small_sigma0(W(15)).str();
        break;
    case Topic::SmallSigma1:
        e.question = "σ1(x) = (x ⋙ 17) ⊕ (x ⋙ 19) ⊕ (x ≫ 10), x = W(" + std::to_string(t - 2) + "). Answer in hex.";
        e.inputs = {Word("x", W(2))};
        e.answer = F::small_sigma1(W(2)).str();
        break;
    default:
        e.question = "W(" + std::to_string(t) +
                     ") = σ1(w2) + w7 + σ0(w15) + w16 modulo 2^32, where wN is W(t−N). Answer in hex.";
        e.inputs = {Word("w2", W(2)), Word("w7", W(7)), Word("w15", W(15)), Word("w16", W(16))};
        e.answer = W(0).str();
        break;
    }
    e.source = std::move(r.source);
    e.step = t;
}

// Picks one of the eight hash words and adds the block's starting value to the matching working
// variable after the last round. With k = 2 the question pairs H2 with c.
void FinalAdditionTerm(Exercise& e, std::string_view student, SplitMix64& random) {
    RecordedBlock r = RecordFor(student, random);
    const auto k = static_cast<std::size_t>(random.below(8));
    const std::string name = "abcdefgh";
    e.question = "After round 63: H" + std::to_string(k) + " + " + name[k] + " = the new H" + std::to_string(k) +
                 ", modulo 2^32. H is the hash word the block started from, word the block's " + name[k] +
                 " after round 63. Answer in hex.";
    e.inputs = {Word("H", r.block.start[k]), Word("word", r.block.rounds[63].abcdefgh[k])};
    e.answer = AddWords(r.block.start[k], r.block.rounds[63].abcdefgh[k]).str();
    e.source = std::move(r.source);
    // One past the last round number, 63, which sets this step apart from the steps RoundTerm
    // stores.
    e.step = 64;
}

// Message lengths around the block boundaries are the interesting ones.
std::uint64_t MessageBytes(SplitMix64& random) {
    // Padding adds at least 9 bytes: one holding the 1 bit and eight for the length. So 55 bytes
    // just fill one 64-byte block and 56 need a second; 119 bytes fill two and 120 need a third.
    // About half the draws come from this list, the rest from 0 to 299.
    constexpr std::array<std::uint64_t, 8> kBoundaries{55, 56, 63, 64, 119, 120, 0, 1};
    if (random.below(2) == 0) return kBoundaries[random.below(kBoundaries.size())];
    return random.below(300);
}

void Padding(Exercise& e, SplitMix64& random) {
    const std::uint64_t bytes = MessageBytes(random);
    e.form = AnswerForm::Decimal;
    e.inputs = {Number("bytes", bytes)};
    if (e.topic == Topic::PaddingBlocks) {
        e.question =
            "A message of `bytes` bytes gets a 1 bit, zeros and a 64-bit length. How many 512-bit blocks does the "
            "padded message have? Answer in decimal.";
        // A 512-bit block is 128 hex digits. A 56-byte message pads to 256 digits, which gives 2.
        // The filler character doesn't matter, since only the length counts.
        e.answer = std::to_string(PaddedHex(std::string(bytes, 'x')).size() / 128);
    } else {
        e.question = "What number do the last 64 bits of the padded message of `bytes` bytes hold? Answer in decimal.";
        // The last 16 hex digits are the 64-bit length field, which counts bits, not bytes: a
        // 56-byte message gives 448.
        const std::string padded = PaddedHex(std::string(bytes, 'x'));
        e.answer = std::to_string(std::stoull(padded.substr(padded.size() - 16), nullptr, 16));
    }
}

// Limits as a search would set them: a power of two, or one below.
std::uint32_t SearchLimit(SplitMix64& random, int min_zero_bits, int max_zero_bits) {
    const int choices = max_zero_bits - min_zero_bits + 1;
    const int bits = min_zero_bits + static_cast<int>(random.below(static_cast<std::uint64_t>(choices)));
    const std::uint32_t power = 1U << (32 - bits);
    return random.below(2) == 0 ? power : power - 1;
}

void Search(Exercise& e, std::string_view student, std::uint64_t set, SplitMix64& random) {
    if (e.topic == Topic::ExpectedHashes) {
        e.limit = SearchLimit(random, 4, 28);
        e.form = AnswerForm::Decimal;
        e.question =
            "Each hash's first word is a uniform 32-bit number. How many hashes does one first word below `limit` "
            "cost on average? Answer in decimal, a whole number.";
        e.inputs = {Word("limit", HexWord::fromValue(e.limit))};
        e.answer = std::to_string(std::llround(analysis::HashesPerBlock(e.limit)));
        return;
    }
    // Between 8 and 11 zero bits keeps the search short: roughly 256 to 2048 hashes on average,
    // both here and for the learner.
    e.limit = SearchLimit(random, 8, 11);
    e.message = std::string(student) + "/" + std::to_string(set);
    e.form = AnswerForm::Decimal;
    e.question =
        "Find a nonce: the hash of `message` followed by the nonce's digits must have a first word below `limit`. "
        "Answer with the nonce in decimal.";
    e.inputs = {{"message", e.message, Input::Kind::Text}, Word("limit", HexWord::fromValue(e.limit))};
    // Counts up from 0 with no upper bound, so the stored answer is the smallest nonce that works.
    // Judge accepts other nonces too, by hashing them again.
    std::uint64_t nonce = 0;
    while (FirstWord(e.message, nonce) >= e.limit) ++nonce;
    e.answer = std::to_string(nonce);
}

// Index counts from 0 and the exercise number from 1. Once the topics run out they start over:
// index 19 is exercise 20 and is a Rotr again, with different numbers because its stream differs.
Exercise MakeExercise(std::string_view student, std::uint64_t set, std::uint64_t seed, std::size_t index) {
    Exercise e;
    e.number = static_cast<int>(index + 1);
    e.topic = kTopics[index % kTopics.size()];
    SplitMix64 random = StreamOf(seed, index + 1);
    switch (e.topic) {
    case Topic::Rotr:
    case Topic::Shr:
    case Topic::Xor:
    case Topic::And:
    case Topic::Add: WordOperation(e, random); break;
    case Topic::Sigma0:
    case Topic::Sigma1:
    case Topic::Ch:
    case Topic::Maj:
    case Topic::T1:
    case Topic::T2: RoundTerm(e, student, random); break;
    case Topic::SmallSigma0:
    case Topic::SmallSigma1:
    case Topic::Schedule: ScheduleTerm(e, student, random); break;
    case Topic::PaddingBlocks:
    case Topic::PaddingLength: Padding(e, random); break;
    case Topic::FinalAddition: FinalAdditionTerm(e, student, random); break;
    case Topic::ExpectedHashes:
    case Topic::FindNonce: Search(e, student, set, random); break;
    }
    return e;
}

// The typed text without blanks and underscores, lowercase.
std::string Normalised(std::string_view typed) {
    std::string s;
    for (const char c : typed) {
        if (c == ' ' || c == '\t' || c == '_' || c == '\n' || c == '\r') continue;
        s += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return s;
}

// Expects text from Normalised. Exactly 32 binary digits are read as bits, and anything else must
// be 1 to 8 hex digits, so "00000101" is read as hex. Short input is accepted without its leading
// zeros: "ff" is 255. The length and digit checks come before std::stoull so that it can't throw.
std::optional<std::uint32_t> ReadWord(std::string s) {
    if (s.starts_with("0x")) s.erase(0, 2);
    const bool bits = s.size() == 32 && s.find_first_not_of("01") == std::string::npos;
    if (bits) return static_cast<std::uint32_t>(std::stoull(s, nullptr, 2));
    if (s.empty() || s.size() > 8 || s.find_first_not_of("0123456789abcdef") != std::string::npos) return std::nullopt;
    return static_cast<std::uint32_t>(std::stoull(s, nullptr, 16));
}

// Digits, commas allowed between them; up to 18 digits (whole nonces and counts).
std::optional<std::uint64_t> ReadDecimal(std::string s) {
    std::erase(s, ',');
    // Eighteen digits stay below 10^18 and so fit in 64 bits, which means std::stoull can't
    // overflow.
    if (s.empty() || s.size() > 18 || s.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoull(s);
}

}  // namespace

std::span<const Topic> AllTopics() { return kTopics; }

// Some names differ only in case, "Sigma0" and "sigma0" for instance, so comparisons must respect
// case. A value outside the enumeration gives an empty name.
std::string_view TopicName(Topic topic) {
    switch (topic) {
    case Topic::Rotr: return "rotr";
    case Topic::Shr: return "shr";
    case Topic::Xor: return "xor";
    case Topic::And: return "and";
    case Topic::Add: return "add";
    case Topic::Sigma0: return "Sigma0";
    case Topic::Sigma1: return "Sigma1";
    case Topic::SmallSigma0: return "sigma0";
    case Topic::SmallSigma1: return "sigma1";
    case Topic::Ch: return "Ch";
    case Topic::Maj: return "Maj";
    case Topic::T1: return "T1";
    case Topic::T2: return "T2";
    case Topic::Schedule: return "schedule";
    case Topic::PaddingBlocks: return "padding_blocks";
    case Topic::PaddingLength: return "padding_length";
    case Topic::FinalAddition: return "final_addition";
    case Topic::ExpectedHashes: return "expected_hashes";
    case Topic::FindNonce: return "find_nonce";
    }
    return "";
}

// The state advances by a fixed odd constant, wrapping modulo 2^64, so it passes through all 2^64
// values before repeating. The shifts and multiplications scramble only the returned copy, not the
// state.
std::uint64_t SplitMix64::next() {
    std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

// Scales a 64-bit draw to 0 up to bound - 1 by keeping the high half of a 128-bit product: a draw
// of 2^63 with bound 10 gives 5. It uses exactly one draw per call, and a bound of 0 gives 0.
std::uint64_t SplitMix64::below(std::uint64_t bound) {
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(next()) * bound) >> 64);
}

// The newline before the set number keeps the two apart; without it, student "a1" with set 2 and
// student "a" with set 12 would share a seed. The digest's first two words form the high and low
// halves. Changing the text in any way changes every sheet.
std::uint64_t SheetSeed(std::string_view student, std::uint64_t set) {
    std::string text = "talvoren exercises\n";
    text.append(student).append("\n").append(std::to_string(set));
    const Digest d = HashMessage(text);
    return (static_cast<std::uint64_t>(d[0].value()) << 32) | d[1].value();
}

// The nonce is appended as plain decimal digits, with no separator or leading zeros. Search and
// Judge both go through here, so they hash the same bytes for the same nonce.
std::uint32_t FirstWord(std::string_view message, std::uint64_t nonce) {
    std::string text(message);
    text += std::to_string(nonce);
    return HashMessage(text)[0].value();
}

// Throws std::invalid_argument for an overlong text before anything is hashed. The count doesn't
// enter the seed, so a longer sheet begins with the same exercises as a shorter one.
std::vector<Exercise> MakeSheet(std::string_view student, std::uint64_t set, std::size_t count) {
    if (student.size() > kMaxStudentBytes)
        throw std::invalid_argument("the student's text is longer than " + std::to_string(kMaxStudentBytes) + " bytes");
    const std::uint64_t seed = SheetSeed(student, set);
    std::vector<Exercise> sheet;
    sheet.reserve(count);
    for (std::size_t i = 0; i < count; ++i) sheet.push_back(MakeExercise(student, set, seed, i));
    return sheet;
}

// Returns the verdict together with the value as it was understood, or with a reason when the text
// can't be read. Unreadable input is kept apart from a wrong answer.
Judgement Judge(const Exercise& exercise, std::string_view typed) {
    const std::string s = Normalised(typed);
    if (s.empty()) return {Verdict::Unreadable, "no answer"};
    if (exercise.form == AnswerForm::HexWord) {
        const auto value = ReadWord(s);
        if (!value) return {Verdict::Unreadable, "not a hex word (8 hex digits) or 32 bits"};
        const HexWord w = HexWord::fromValue(*value);
        return {w.text() == exercise.answer ? Verdict::Right : Verdict::Wrong, w.str()};
    }
    const auto value = ReadDecimal(s);
    if (!value) return {Verdict::Unreadable, "not a whole decimal number"};
    // Printing the number again removes commas and leading zeros, so "007" compares equal to a
    // stored "7".
    const std::string reading = std::to_string(*value);
    // Any nonce whose hash meets the limit is right, not just the smallest one stored as the
    // answer.
    if (exercise.topic == Topic::FindNonce)
        return {FirstWord(exercise.message, *value) < exercise.limit ? Verdict::Right : Verdict::Wrong, reading};
    if (exercise.topic == Topic::ExpectedHashes) {
        // 2^32 / limit is rarely whole: either whole number beside it is right.
        const double exact = analysis::HashesPerBlock(exercise.limit);
        // For limit 0x00ffffff the exact value is slightly above 256, so 256 and 257 both pass and
        // 255 doesn't. When the value is whole, the strict comparison leaves only that number.
        return {std::abs(static_cast<double>(*value) - exact) < 1.0 ? Verdict::Right : Verdict::Wrong, reading};
    }
    return {reading == exercise.answer ? Verdict::Right : Verdict::Wrong, reading};
}

}  // namespace talvoren::exercises
