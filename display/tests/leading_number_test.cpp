/*
 * Checks what LeadingNumber reads from the start of a text and where it stops reading. A table
 * fixes exact results for blanks, signs, points, exponents and values out of range, and a random
 * test then checks only that the result is finite. Text without a number gives 0 rather than an
 * error, so several rows expect 0 for quite different reasons.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "display/display.h"

namespace talvoren {
namespace {

constexpr double kMax = std::numeric_limits<double>::max();

// The size of a value is judged by its first nonzero digit, not by the written exponent alone. In
// the row with 500 zeros after the point that digit stands at 10^-501, and e502 lifts it to 10^1,
// hence 10.
TEST(LeadingNumber, ReadsTheNumberAtTheStart) {
    struct Row {
        const char* name;
        std::string text;
        double value;
    } rows[] = {
        {"empty_is_zero", "", 0},
        {"blanks_only_is_zero", " \t\n ", 0},
        {"letters_are_zero", "abc", 0},
        {"hex_prefix_stops_at_x", "0x1F", 0},
        {"plain_integer", "00100000", 100000},
        {"stops_at_letter", "12abc", 12},
        {"blanks_inside_skipped", " 1 2\t3\n4", 1234},
        {"sign_and_exponent", "\t-4.5e2x", -450},
        {"plus_sign", "+7", 7},
        {"blank_after_sign", "- 5", -5},
        {"leading_point", ".5", 0.5},
        {"trailing_point", "5.", 5},
        {"second_point_stops", "1.2.3", 1.2},
        {"comma_stops", "1,5", 1},
        {"capital_exponent", "1E5", 100000},
        {"exponent_with_blanks", "1 e - 2", 0.01},
        {"bare_e_is_not_an_exponent", "3e", 3},
        {"e_and_sign_without_digits", "3e+x", 3},
        {"sign_alone_is_zero", "-", 0},
        {"point_alone_is_zero", ".", 0},
        {"double_sign_is_zero", "+-5", 0},
        {"carriage_return_stops", "1\r2", 1},
        {"overflow_saturates", "1e400", kMax},
        {"negative_overflow_saturates", "-1e400", -kMax},
        {"just_above_max_saturates", "1.8e308", kMax},
        {"many_digits_saturate", std::string(400, '9'), kMax},
        {"huge_exponent_saturates", "1e99999999999999999999", kMax},
        {"underflow_is_zero", "1e-400", 0},
        {"huge_negative_exponent_is_zero", "1e-99999999999999999999", 0},
        {"leading_zeros_offset_exponent", "0." + std::string(500, '0') + "1e502", 10},
        {"zero_with_huge_exponent", "0e99999", 0},
    };
    // The comparison is exact, without a tolerance, so "1 e - 2" must give the same double as the
    // literal 0.01.
    for (const auto& r : rows) EXPECT_EQ(LeadingNumber(r.text), r.value) << r.name;
}

// Whatever is typed, the value is finite.
TEST(LeadingNumber, RandomTextAlwaysFinite) {
    // The fixed seed makes each run try the same strings, so a failure can be repeated.
    std::mt19937 rng(99);
    const std::string alphabet = "0123456789+-.eE \t\nx";
    for (int i = 0; i < 20000; ++i) {
        // Lengths run from 0 to 39, so the empty text can come up too.
        std::string s(rng() % 40, ' ');
        for (char& c : s) c = alphabet[rng() % alphabet.size()];
        ASSERT_TRUE(std::isfinite(LeadingNumber(s))) << s;
    }
}

}  // namespace
}  // namespace talvoren
