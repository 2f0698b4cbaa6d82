#pragma once
// Message preparation and the hash over hex words.

#include <string>
#include <string_view>

#include "engine/run_state.h"

namespace talvoren {

// The message as hex text, padded to whole 512-bit blocks (128 digits each):
// "8", zeros, then the 64-bit bit length. No limit on the length.
std::string PaddedHex(std::string_view message);

// Hashes a padded message: fills MsgBlock, W, a..h and leaves the digest in
// HashWord(0..7); loads the constant tables on the first use.
void HashPadded(RunState& state, std::string_view padded_hex);

// The eight digest words joined: 64 lowercase hex digits.
std::string DigestText(const RunState& state);

}  // namespace talvoren
