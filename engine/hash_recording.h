#pragma once
// One hash as the single-lane engine held it, recorded through its HashTrace,
// and the bits in which two such hashes differ. No toolkit: the rounds window
// and talvoren-cli's trace command share it.

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "engine/hash_source.h"
#include "engine/message.h"

namespace talvoren {

// A long message is hashed whole but only its first blocks are kept, so the
// recording stays small (about 8 KB a block).
inline constexpr std::size_t kMaxRecordedBlocks = 256;

struct BlockRecording {
    std::string digits;                   // the block's 128 hex digits
    Digest start{};                       // the hash words the block starts from
    std::array<RoundWords, 64> rounds{};  // a..h and the terms after each round
    std::array<HexWord, 64> W{};          // the block's schedule
    Digest hashed{};                      // the hash words after the block
};

struct HashRecording {
    HashSource source;
    std::string text;                    // the bytes hashed
    std::string padded;                  // as hex, whole 512-bit blocks
    std::vector<BlockRecording> blocks;  // the first kMaxRecordedBlocks
    std::size_t block_count = 0;         // blocks of the whole message
    Digest digest{};
};

// Hashes the source's text with the engine and keeps every word it reports.
HashRecording RecordHash(const HashSource& source);

int DifferingBits(const HexWord& x, const HexWord& y);
int DifferingBits(const Digest& x, const Digest& y);

// Bits of a..h that differ after one round, per word and in all.
struct RoundDifference {
    std::array<int, 8> words{};
    int total = 0;
};
RoundDifference CompareRound(const RoundWords& x, const RoundWords& y);

// Per block both recordings hold, the differences after each of its rounds.
std::vector<std::array<RoundDifference, 64>> CompareRounds(const HashRecording& x, const HashRecording& y);

}  // namespace talvoren
