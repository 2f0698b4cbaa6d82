/*
 * Works out what chance predicts for a search over uniform 32-bit words and puts the figures into
 * words. The numeric functions are pure: each turns a limit, a hash count or a probability into a
 * double, with limits and counts on the scale of kWords. The text functions build on them, so
 * ExpectationLine gets its rate from HashesPerBlock and its digits from GroupedNumber. Zero limits
 * and non-finite values become words such as "infinite" or "forever" before any number is
 * formatted.
 */
#include "analysis/expectation.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <limits>

namespace talvoren::analysis {

int LimitZeroBits(std::uint32_t limit) { return std::countl_zero(limit); }

double HashesPerBlock(double limit) { return limit > 0 ? kWords / limit : std::numeric_limits<double>::infinity(); }

double ExpectedLowest(double n) { return kWords / (n + 1); }

double LowestQuantile(double n, double q) {
    // Without a hash there is no lowest word, so the top of the range stands in, and the division
    // by n below never meets zero.
    if (n <= 0) return kWords;
    // 1 - (1 - q)^(1/n) without losing every digit once n is large.
    return -kWords * std::expm1(std::log1p(-q) / n);
}

double ExpectedBelow(double n, double limit) { return n * limit / kWords; }

namespace {

// Bisection on the normal distribution function; q in (0, 1).
double NormalQuantile(double q) {
    double lo = -40, hi = 40;
    // The quantile stays between lo and hi; 100 halvings shrink the 80-wide interval beyond what a
    // double can resolve.
    for (int i = 0; i < 100; ++i) {
        const double mid = (lo + hi) / 2;
        (0.5 * std::erfc(-mid / std::sqrt(2.0)) < q ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

}  // namespace

double PoissonQuantile(double lambda, double q) {
    if (lambda <= 0) return 0;
    if (lambda > 500) {
        // The normal approximation is within a count of the exact quantile
        // here, and exp(-lambda) would underflow below.
        const double zq = NormalQuantile(q);
        // Adding 0.5 before floor rounds to the nearest count: lambda 10000 and q 0.95 give 10000
        // + 164.5, so 10164. The max keeps a very low q from giving a negative count.
        return std::max(0.0, std::floor(lambda + zq * std::sqrt(lambda) + 0.5));
    }
    double p = std::exp(-lambda);
    double sum = p;
    double k = 0;
    // Adds up P(0), P(1), ... until the sum reaches q: for lambda 2 and q 0.5 the sums are 0.135,
    // 0.406, 0.677, so k is 2. The cap ends the loop when rounding keeps the sum below a q close
    // to 1.
    while (sum < q && k < 10000) {
        k += 1;
        // P(k) = P(k - 1) * lambda / k, so no factorial is needed.
        p *= lambda / k;
        sum += p;
    }
    return k;
}

double LimitDifficulty(double limit) {
    if (limit <= 0) return INFINITY;
    return 65535.0 / (65536.0 * limit);
}

std::string LimitText(std::uint32_t limit) {
    char text[96];
    const double difficulty = LimitDifficulty(limit);
    char difficulty_text[32];
    if (std::isinf(difficulty))
        std::snprintf(difficulty_text, sizeof difficulty_text, "infinite");
    else
        std::snprintf(difficulty_text, sizeof difficulty_text, "%.3g", difficulty);
    std::snprintf(text, sizeof text, "limit %08x: %d zero bits, difficulty %s", limit, LimitZeroBits(limit),
                  difficulty_text);
    return text;
}

std::string GroupedNumber(double value) {
    if (!std::isfinite(value)) return "infinitely many";
    char digits[40];
    std::snprintf(digits, sizeof digits, "%.0f", std::floor(value + 0.5));
    std::string plain(digits);
    std::string out;
    const std::size_t lead = plain.size() % 3 == 0 ? 3 : plain.size() % 3;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        // With "12418" lead is 2 and the comma falls before index 2. Below lead the unsigned
        // difference wraps, and at lead - 1 it wraps to a multiple of 3, so i >= lead is needed.
        if (i != 0 && (i - lead) % 3 == 0 && i >= lead) out += ',';
        out += plain[i];
    }
    return out;
}

std::string DurationText(double seconds) {
    if (!std::isfinite(seconds)) return "forever";
    struct Unit {
        double seconds;
        const char* name;
    };
    // Each unit is used up to the point where the next one reads better.
    static constexpr Unit kUnits[] = {{1e-9, "ns"}, {1e-6, "µs"}, {1e-3, "ms"},    {1, "s"},
                                      {60, "min"},  {3600, "h"},  {86400, "days"}, {86400 * 365.25, "years"}};
    // Runs parallel to kUnits, each bound exclusive: 119 s stays "119 s", 120 s becomes "2.0 min".
    static constexpr double kUpTo[] = {1e-6, 1e-3, 1, 120, 7200, 172800, 86400 * 365.25 * 2, HUGE_VAL};
    std::size_t u = 0;
    while (u + 1 < std::size(kUnits) && seconds >= kUpTo[u]) ++u;
    const double v = seconds / kUnits[u].seconds;
    char text[64];
    // One decimal below 100 of the unit: 3.21 ms reads as 3.2 ms, 250.4 ns as 250 ns.
    std::snprintf(text, sizeof text, v < 100 ? "%.1f %s" : "%.0f %s", v, kUnits[u].name);
    return text;
}

std::string CountOf(std::uint64_t count, std::string_view one, std::string_view many) {
    return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

std::string ExpectationLine(double limit, std::uint64_t found, std::uint64_t hashes) {
    const std::string found_text =
        "; found " + GroupedNumber(static_cast<double>(found)) + " in " + GroupedNumber(static_cast<double>(hashes));
    if (limit <= 0) return "expected no block below the limit 0" + found_text;
    // The noun follows the rounded text: limit 0xc0000000 costs 1.33 hashes, which reads "per
    // hash".
    const std::string per = GroupedNumber(HashesPerBlock(limit));
    return "expected one block below the limit per " + (per == "1" ? std::string("hash") : per + " hashes") +
           found_text;
}

}  // namespace talvoren::analysis
