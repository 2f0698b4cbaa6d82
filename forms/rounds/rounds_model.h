#pragma once
// The rounds window's model: a recorded hash (and another to compare with)
// and the place in it being looked at, one block and one round. No toolkit.

#include <array>
#include <cstddef>
#include <optional>

#include "engine/hash_recording.h"

namespace talvoren::forms {

inline constexpr int kRounds = 64;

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
    int round() const { return round_; }

    // One round on; after round 63 into round 0 of the next block. False
    // (and no move) after the last round of the last block.
    bool forward();
    // One round back; before round 0 into round 63 of the block before.
    bool back();
    // To a round of this block, held to 0..63.
    void jump(int round);
    // To round 0 of the next block, or of the first after the last.
    void nextBlock();
    bool atEnd() const;

    const BlockRecording& currentBlock() const { return first_->blocks[block_]; }
    // a..h and the terms after the current round.
    const RoundWords& words() const { return currentBlock().rounds[static_cast<std::size_t>(round_)]; }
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

private:
    std::optional<HashRecording> first_, second_;
    std::vector<std::array<RoundDifference, 64>> differences_;
    std::size_t block_ = 0;
    int round_ = 0;
};

}  // namespace talvoren::forms
