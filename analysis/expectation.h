#pragma once
// What chance alone makes of a search: the first digest word of every hash
// is a uniform 32-bit number, so the lowest of n words and the count of words
// below a limit follow known laws. The statistics window draws these figures
// and talvoren-cli search states them; both take them from here.

#include <cstdint>
#include <string>
#include <string_view>

namespace talvoren::analysis {

// 2^32: how many first words there are.
inline constexpr double kWords = 4294967296.0;

// Leading zero bits of the limit as a hex word ("00000fff": 20); 32 for 0.
int LimitZeroBits(std::uint32_t limit);

// Hashes one block below the limit costs on average, 2^32 / limit; infinite
// for limit 0, which no word is below.
double HashesPerBlock(double limit);

// Expected lowest first word after n hashes: 2^32 / (n + 1).
double ExpectedLowest(double n);

// The word the lowest of n first words stays above with probability 1 - q:
// P(lowest > x) = (1 - x / 2^32)^n. q = 0.1 and 0.9 give the 10-90 % band.
double LowestQuantile(double n, double q);

// Expected count of first words below limit after n hashes, n * limit / 2^32.
double ExpectedBelow(double n, double limit);

// The q-quantile of a Poisson count with mean lambda: the smallest k with
// P(count <= k) >= q. 0.05 and 0.95 give the 90 % band.
double PoissonQuantile(double lambda, double q);

// The limit in the chain's terms: a first word below limit is a hash below
// limit * 2^224, so its difficulty is the difficulty-1 target (bits
// 1d00ffff, ffff * 2^208) over that, 65535 / (65536 * limit); infinite for 0.
double LimitDifficulty(double limit);

// "limit 00000fff: 20 zero bits, difficulty 0.000244".
std::string LimitText(std::uint32_t limit);

// "expected one block below the limit per 4,096 hashes; found 3 in 10,000".
std::string ExpectationLine(double limit, std::uint64_t found, std::uint64_t hashes);

// 12418 as "12,418".
std::string GroupedNumber(double value);

// A duration in the unit that fits, one decimal below 100 of it: "3.2 ms",
// "45.3 s", "4.0 h", "12.0 days", "250 ns"; "40.0 µs" rather than "0.0 s".
std::string DurationText(double seconds);
// "1 hash", "12 hashes": a count in plain digits and its noun, singular for one.
std::string CountOf(std::uint64_t count, std::string_view one, std::string_view many);

}  // namespace talvoren::analysis
