/*
 * Reads a target's hex digits into a long double and sets it against the difficulty-1 target or
 * 2^256. The resulting figures then go through text functions that choose a format by size. The
 * one value kept between calls is the difficulty-1 target, computed on first use.
 */
#include "block_header/difficulty.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "block_header/block_check.h"

namespace talvoren {

namespace {

long double TargetValue(std::string_view target_hex) {
    long double v = 0;
    for (char c : target_hex) {
        // Tested from the top of the ASCII order down: 'c' and 'C' give 12, '7' gives 7. Other
        // characters are not refused, so the caller must pass hex digits only.
        const int d = c >= 'a' ? c - 'a' + 10 : (c >= 'A' ? c - 'A' + 10 : c - '0');
        v = v * 16 + d;
    }
    return v;
}

std::string Printed(const char* format, long double v) {
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

long double Difficulty(std::string_view target_hex) {
    static const long double one = TargetValue(*CompactTarget(0x1d00ffffu));
    const long double target = TargetValue(target_hex);
    if (target == 0) return std::numeric_limits<long double>::infinity();
    return one / target;
}

long double ExpectedHashes(std::string_view target_hex) {
    // target + 1 in a long double: exact below 2^64, the relative error
    // of one part in 2^64 beyond.
    return std::ldexp(1.0L, 256) / (TargetValue(target_hex) + 1);
}

std::string DifficultyText(long double difficulty) {
    if (std::isinf(difficulty)) return "infinite";
    return Printed(difficulty >= 1 ? "%.2Lf" : "%.6Lg", difficulty);
}

std::string ExpectedHashesText(long double hashes) { return Printed("%.6Le", hashes); }

std::string GroupedCount(long double count) {
    const std::string digits = Printed("%.0Lf", count);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where a multiple of three digits is left: 1234567 gets one at i = 1 (6
        // left) and i = 4 (3 left). i > 0 keeps 123456 from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string DurationText(long double seconds) {
    constexpr long double kMinute = 60, kHour = 3600, kDay = 86400, kYear = 365.25L * 86400;
    const auto amount = [](long double v, const char* unit) {
        if (v >= 1e15L) return Printed("%.3Le ", v) + unit;
        if (v >= 100) return GroupedCount(v) + " " + unit;
        return Printed("%.3Lg ", v) + unit;
    };
    if (std::isinf(seconds)) return "forever";
    // Each plural unit starts at two of it: 119 stays "119 s", 120 becomes "2 minutes".
    if (seconds < 2 * kMinute) return amount(seconds, "s");
    if (seconds < 2 * kHour) return amount(seconds / kMinute, "minutes");
    if (seconds < 2 * kDay) return amount(seconds / kHour, "hours");
    if (seconds < 2 * kYear) return amount(seconds / kDay, "days");
    return amount(seconds / kYear, "years");
}

std::string ExpectedTimeLine(long double hashes, long double rate) {
    return "expected time at " + GroupedCount(rate) +
           " hashes/s: " + (rate > 0 ? DurationText(hashes / rate) : std::string("never"));
}

std::string NoncesRanOutLine(std::uint32_t time) {
    char text[96];
    // time + 1 is unsigned, so ffffffff is followed by 00000000.
    std::snprintf(text, sizeof text, "all 4,294,967,296 nonces tried: time %08x \u2192 %08x", time, time + 1);
    return text;
}

std::string ZeroBitsTargetHex(int zero_bits) {
    std::string out(64, 'f');
    // A digit with k of its bits zero, from the top.
    static constexpr char kWithZeroBits[] = {'f', '7', '3', '1', '0'};
    // With 6 zero bits, the first digit takes 4 ('0') and the second the remaining 2 ('3'):
    // 03ff... The 256 bound keeps the index inside the 64 digits.
    for (int bit = 0; bit < zero_bits && bit < 256; bit += 4)
        out[static_cast<std::size_t>(bit / 4)] = kWithZeroBits[std::min(4, zero_bits - bit)];
    return out;
}

}  // namespace talvoren
