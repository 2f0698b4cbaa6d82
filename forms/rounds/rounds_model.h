#pragma once
// The rounds window's model: a recorded hash (and another to compare with)
// and the place in it being looked at, one block and one round. No toolkit.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/hash_recording.h"

namespace talvoren::forms {

inline constexpr int kRounds = 64;
// The step after round 63 of a block: the final addition into the hash state.
inline constexpr int kFinalAddition = kRounds;

// Rows of the round table: a..h, the round's terms, and the constant and
// schedule word it added.
enum class RoundRow { A, B, C, D, E, F, G, H, S1, Ch, T1, S0, Maj, T2, K, W };
inline constexpr int kRoundRows = 16;

// a..h before a round: the words after the round before, or the block's start.
const std::array<HexWord, 8>& WordsBefore(const BlockRecording& b, int round);
// A row's word after (or, for a..h, before) a round; null for a term before it.
const HexWord* RowWord(const BlockRecording& b, int round, RoundRow row, bool before);
// The two digests xor-ed, word by word.
Digest DigestXor(const Digest& x, const Digest& y);

// Message bytes typed as hex: pairs of digits, either case, blanks between
// them allowed. nullopt for anything else (an odd count, a non-digit).
std::optional<std::string> BytesOfHex(std::string_view typed);
// The bytes as lowercase hex pairs separated by blanks, as typed back.
std::string HexOfBytes(std::string_view bytes);

// How a word of a..h came out of a round against its value before it.
enum class WordChange {
    Same,   // unchanged
    Moved,  // took the value its left neighbour had (b from a, ... h from g)
    New,    // any other value: a and e are computed in every round
};
std::array<WordChange, 8> WordChanges(const std::array<HexWord, 8>& before, const std::array<HexWord, 8>& after);

class RoundsModel {
public:
    // Records the hash of source and goes to round 0 of its first block.
    void show(const HashSource& source);
    // Records a second hash to compare with; the place stays.
    void compareWith(const HashSource& source);
    void stopComparing();

    bool hasHash() const { return first_.has_value(); }
    const HashRecording& first() const { return *first_; }
    const HashRecording* second() const { return second_ ? &*second_ : nullptr; }

    // Recorded blocks of the first hash; block() counts from 0.
    std::size_t blockCount() const { return first_ ? first_->blocks.size() : 0; }
    std::size_t block() const { return block_; }
    // The round shown: at the final addition, round 63 (whose words it adds).
    int round() const { return step_ < kRounds ? step_ : kRounds - 1; }

    // The step in the block: a round 0..63, or kFinalAddition after round 63.
    int step() const { return step_; }
    bool atFinalAddition() const { return step_ == kFinalAddition; }

    // One step on: round by round, after round 63 the final addition, then
    // round 0 of the next block. False (and no move) at the last block's
    // final addition.
    bool forward();
    // One step back, across block starts too.
    bool back();
    // To a round of this block, held to 0..63, or to its final addition.
    void jump(int round);
    void toFinalAddition() {
        if (first_) step_ = kFinalAddition;
    }
    // To round 0 of the next block, or of the first after the last.
    void nextBlock();
    bool atEnd() const;

    const BlockRecording& currentBlock() const { return first_->blocks[block_]; }
    // a..h and the terms after the current round.
    const RoundWords& words() const { return currentBlock().rounds[static_cast<std::size_t>(round())]; }
    // a..h before it: the words after the round before, or the block's start.
    const std::array<HexWord, 8>& before() const;
    std::array<WordChange, 8> changes() const { return WordChanges(before(), words().abcdefgh); }

    // The second hash's block at the same place; null when not comparing or
    // when the second hash has fewer blocks.
    const BlockRecording* secondBlock() const;
    // Differing bits of a..h after each round of the current block.
    const std::array<RoundDifference, 64>* blockDifferences() const;
    std::optional<RoundDifference> difference() const;
    std::optional<int> digestDifference() const;
    // The two digests xor-ed; nullopt when not comparing.
    std::optional<Digest> digestXor() const;

private:
    std::optional<HashRecording> first_, second_;
    std::vector<std::array<RoundDifference, 64>> differences_;
    std::size_t block_ = 0;
    int step_ = 0;
};

}  // namespace talvoren::forms
