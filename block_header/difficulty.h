#pragma once
// What a target means in work: the difficulty (how many times harder than
// the easiest target the chain allows) and the hashes and time one block
// costs on average. Figures, not exact integers: a long double holds 64 bits
// of the target, far more than the six significant digits shown.

#include <cstdint>
#include <string>
#include <string_view>

namespace talvoren {

// The difficulty-1 target, bits 1d00ffff: ffff followed by 52 zero digits.
inline constexpr std::string_view kDifficultyOneBits = "1d00ffff";

// target: 64 hex digits. The difficulty-1 target over target; 0 target
// gives infinity.
long double Difficulty(std::string_view target_hex);
// Hashes one block costs on average: 2^256 / (target + 1), each hash being
// at most the target with probability (target + 1) / 2^256.
long double ExpectedHashes(std::string_view target_hex);

// "1180923195.26": two decimals from 1 up, six significant digits below.
std::string DifficultyText(long double difficulty);
// Seven significant digits in scientific notation: "5.072082e+18".
std::string ExpectedHashesText(long double hashes);
// A count with thousands separators: "1,612,345".
std::string GroupedCount(long double count);
// A duration in the unit that fits: seconds, minutes, hours, days or years
// ("3.5 minutes", "160,703 years").
std::string DurationText(long double seconds);
// "expected time at 1,612,345 hashes/s: 99,832 years"
std::string ExpectedTimeLine(long double hashes, long double rate);

// What the learner is told when every nonce of time `time` has been tried:
// "all 4,294,967,296 nonces tried: time 52be093a → 52be093b".
std::string NoncesRanOutLine(std::uint32_t time);

// The 64-digit target of "N zero bits", 0 to 256: 2^(256 - N) - 1.
std::string ZeroBitsTargetHex(int zero_bits);

}  // namespace talvoren
