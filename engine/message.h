#pragma once
// Message preparation and the hash over hex words.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "engine/run_state.h"
#include "hexword/hexword.h"

namespace talvoren {

// The message as hex text, padded to whole 512-bit blocks (128 digits each):
// "8", zeros, then the 64-bit bit length. No limit on the length.
std::string PaddedHex(std::string_view message);
// The same into a caller's buffer, so a search reuses its capacity.
void PaddedHex(std::string_view message, std::string& out);

// Hashes a padded message: fills MsgBlock, W, a..h and leaves the digest in
// HashWord(0..7); loads the constant tables on the first use. A text that is
// not whole blocks of lowercase hex digits throws std::invalid_argument and
// leaves the hash words as they were.
void HashPadded(RunState& state, std::string_view padded_hex);

// Sees every word the engine holds: a..h after each round, then the whole
// schedule of the block (blocks count from 1), which is built alongside the
// rounds.
class HashTrace {
public:
    virtual ~HashTrace() = default;
    virtual void schedule(std::size_t block, const std::array<HexWord, 64>& W) = 0;
    virtual void round(std::size_t block, int round, const std::array<HexWord, 8>& abcdefgh) = 0;
};
// HashPadded with a trace; the plain call above carries no tracing cost.
void HashPadded(RunState& state, std::string_view padded_hex, HashTrace& trace);

// The eight digest words joined: 64 lowercase hex digits.
std::string DigestText(const RunState& state);

// The digest of a padded message computed on the general string primitives
// (every word a std::string): the slow reference path the benchmark compares.
std::string DigestGeneral(std::string_view padded_hex);

}  // namespace talvoren
