/*
 * Checks the word operations on three levels: the HexWord type, the functions on text and their
 * digit-by-digit versions in general::. Tables fix the results for odd input such as capitals,
 * overlong operands and negative or fractional counts. A random comparison at the end holds all
 * three levels to native 32-bit arithmetic. It gets its expected text from Word(), and so rests on
 * HexWord's formatting, which the first test checks against snprintf.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "hexword/hexword.h"

namespace talvoren {
namespace {

std::string Word(std::uint32_t v) { return HexWord::fromValue(v).str(); }

// Holds for counts 0 to 32, the range used below. At 0 and 32 one of the two shifts would be by
// 32, which is undefined for a 32-bit value, so v is returned as it is.
std::uint32_t Rotr(std::uint32_t v, unsigned n) { return n % 32 == 0 ? v : (v >> n) | (v << (32 - n)); }

// ---- HexWord ---------------------------------------------------------------------

TEST(HexWord, FormatsAndReadsBackEveryNibble) {
    std::vector<std::uint32_t> values = {0u, 0xffffffffu, 0x01234567u, 0x89abcdefu, 0xfedcba98u, 0x80000000u, 1u};
    std::mt19937 rng(7);
    for (int i = 0; i < 10000; ++i) values.push_back(static_cast<std::uint32_t>(rng()));
    for (std::uint32_t v : values) {
        char expect[9];
        std::snprintf(expect, sizeof expect, "%08x", v);
        const HexWord w = HexWord::fromValue(v);
        ASSERT_EQ(w.text(), expect);
        ASSERT_EQ(w.value(), v);
        // The portable conversions directly; the others through the
        // single-lane hash of each (engine tests), compiled for their own
        // instruction sets.
        std::uint64_t digits;
        // Packs the eight characters in memory order, the form in which FormatDigitsSwar returns
        // them and ParseDigitsSwar takes them.
        std::memcpy(&digits, expect, 8);
        ASSERT_EQ(detail::FormatDigitsSwar(v), digits);
        ASSERT_EQ(detail::ParseDigitsSwar(digits), v);
    }
}

TEST(HexWord, AcceptsOnlyEightLowercaseHexDigits) {
    // Every byte value at every position: the range checks must not leak
    // across neighbouring bytes.
    for (int pos = 0; pos < 8; ++pos) {
        for (int b = 0; b < 256; ++b) {
            // The other seven characters stay valid, digit and letter in turn, so the byte under
            // test alone decides the answer.
            std::string text = "5a5a5a5a";
            text[static_cast<std::size_t>(pos)] = static_cast<char>(b);
            const bool hex = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'f');
            ASSERT_EQ(HexWord::isHexWord(text), hex) << "pos " << pos << " byte " << b;
            ASSERT_EQ(HexWord::parse(text).has_value(), hex);
        }
    }
    EXPECT_FALSE(HexWord::isHexWord("1234567"));
    EXPECT_FALSE(HexWord::isHexWord("123456789"));
    EXPECT_FALSE(HexWord::isHexWord(""));
}

// ---- Digit-wise logic ---------------------------------------------------------------

// One-digit texts: every digit pair against the four-bit operations.
TEST(DigitLogic, AllDigitPairsEqualFourBitOperations) {
    const char* digits = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        const std::string x(1, digits[i]);
        std::string r;
        NotWord(x, r);
        // 15 - i flips the four bits: 5, 0101, becomes 10, 1010, written 'a'.
        EXPECT_EQ(r, std::string(1, digits[15 - i]));
        for (int j = 0; j < 16; ++j) {
            const std::string y(1, digits[j]);
            XorWords(x, y, r);
            EXPECT_EQ(r, std::string(1, digits[i ^ j])) << digits[i] << digits[j];
            AndWords(x, y, r);
            EXPECT_EQ(r, std::string(1, digits[i & j])) << digits[i] << digits[j];
        }
    }
}

struct TextOpRow {
    const char* name;
    char op;  // 'x' XorWords, 'a' AndWords, 'n' NotWord
    std::string in1, in2;
    std::string result;
};

// Characters outside 0-f count by their code, as in HexToDec: 'A' is 17, and 17 ^ 0 = 17 is
// written as code 17 + 87 = 104, 'h'. One such character does not disturb its neighbours, so
// 0000000A keeps its seven zeros.
TEST(TextLogic, DigitRulesForHexAndOddCharacters) {
    const TextOpRow rows[] = {
        {"xor_with_zero_is_identity", 'x', "ffffffff", "00000000", "ffffffff"},
        {"xor_with_itself_is_zero", 'x', "a23b5c6f", "a23b5c6f", "00000000"},
        {"xor_known_value", 'x', "12345678", "a23b5c6f", "b00f0a17"},
        {"and_with_ones_is_identity", 'a', "ffffffff", "a23b5c6f", "a23b5c6f"},
        {"not_of_zero", 'n', "00000000", "", "ffffffff"},
        {"not_known_value", 'n', "a23b5c6f", "", "5dc4a390"},
        {"not_of_empty", 'n', "", "", ""},
        {"xor_of_empties", 'x', "", "", ""},
        {"any_equal_length_accepted", 'x', "f0f", "0ff", "ff0"},
        {"capital_A_xor_0_gives_h", 'x', "A", "0", "h"},
        {"not_of_capital_A_gives_0", 'n', "A", "", "0"},
        {"capital_A_and_itself_gives_h", 'a', "A", "A", "h"},
        {"capital_in_a_word_goes_general_path", 'x', "0000000A", "00000000", "0000000h"},
        // Codes beyond a byte are written as '0'.
        {"xor_of_high_bytes_overflows_byte", 'x', "\xff", "\xff", "0"},
        {"xor_of_nul_bytes_goes_below_zero", 'x', std::string(1, '\0'), std::string(1, '\0'), "0"},
        // Still a byte: two blanks give code 16.
        {"xor_of_blanks_gives_control_code", 'x', " ", " ", "\x10"},
    };
    for (const auto& r : rows) {
        std::string out = "old";
        // A row with an op letter not handled here would leave "old" in place and fail.
        if (r.op == 'x') XorWords(r.in1, r.in2, out);
        if (r.op == 'a') AndWords(r.in1, r.in2, out);
        if (r.op == 'n') NotWord(r.in1, out);
        EXPECT_EQ(out, r.result) << r.name;
    }
}

TEST(TextLogic, UnequalLengthsLeaveResultAsItWas) {
    std::string out = "previous";
    XorWords("12345678", "1234567", out);
    EXPECT_EQ(out, "previous");
    // An empty operand is refused like other unequal lengths, not taken as zero.
    AndWords("12345678", "", out);
    EXPECT_EQ(out, "previous");
}

// ---- Shifts, rotations and addition -----------------------------------------------------

struct ShiftRow {
    const char* name;
    char op;  // 'r' RightRotate, 's' RightShift
    std::string word;
    double count;
    std::string result;
};

// The values follow from x / 2^n cut to a whole number plus, for a rotation, x * 2^(32 - n)
// reduced below 2^32. Rotating 3 by 33 gives 0 + 3 / 2 = 1.5, whose lowest digit rounds to 2,
// where a true rotation would give 80000001. Rotating ffffffff by -8 gives ffffffff00, because the
// first part is not reduced and the second is a multiple of 2^32. Shifting 100 by 2.5 is 256 /
// 5.657 = 45.25, cut to 45, which is 2d.
TEST(ShiftRotate, NegativeFractionalAndLargeCounts) {
    const ShiftRow rows[] = {
        {"rotate_low_bit_to_top", 'r', "00000001", 1, "80000000"},
        {"rotate_by_one_digit", 'r', "12345678", 4, "81234567"},
        {"rotate_by_zero", 'r', "12345678", 0, "12345678"},
        {"rotate_by_32", 'r', "12345678", 32, "12345678"},
        {"shift_top_bit_down", 's', "80000000", 31, "00000001"},
        {"shift_by_32_clears", 's', "ffffffff", 32, "00000000"},
        {"shift_by_33_clears", 's', "ffffffff", 33, "00000000"},
        {"negative_count_shifts_left", 's', "00000001", -4, "00000010"},
        {"negative_count_rotates_left", 'r', "00000001", -4, "00000010"},
        {"negative_count_has_no_wraparound", 'r', "ffffffff", -8, "ffffffff00"},
        {"negative_count_keeps_ten_lowest_digits", 's', "ffffffff", -12, "fffffff000"},
        {"rotate_by_33_rounds_lowest_digit", 'r', "00000003", 33, "00000002"},
        {"rotate_by_33_of_even_word_is_exact", 'r', "00000004", 33, "00000002"},
        {"fractional_count_shift_is_whole", 's', "00000100", 2.5, "0000002d"},
        {"fractional_count_rotate_rounds_lowest_digit", 'r', "00000001", 0.5, "b504f334"},
        {"long_word_keeps_high_part_unreduced", 'r', "1000000010", 4, "100000001"},
        {"capital_word_general_path", 's', "0000000A", 0, "00000011"},
        {"huge_count_clears", 's', "ffffffff", 1e6, "00000000"},
    };
    for (const auto& r : rows) {
        std::string out = "old";
        if (r.op == 'r')
            RightRotate(r.word, r.count, out);
        else
            RightShift(r.word, r.count, out);
        EXPECT_EQ(out, r.result) << r.name;
    }
}

TEST(ShiftRotate, NanCountLeavesResultUntouched) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::string out = "keep";
    RightRotate("12345678", nan, out);
    EXPECT_EQ(out, "keep");
    // Zero is no exception: a numeric count would leave it zero, but NaN produces no result at
    // all.
    RightShift("00000000", nan, out);
    EXPECT_EQ(out, "keep");
}

struct WideRow {
    const char* fault;
    char op;  // 'r' RightRotate, 's' RightShift, 'a' AddWords of word and other
    std::string word;
    // Read by 'r' and 's' only; 'a' takes its second operand from other.
    double count;
    std::string other;
    std::string result;
};

// "1" and 299 zeros is 2^1196, " " and 299 zeros -2^1200; "8" and 255 zeros
// is 2^1023, still a double.
const std::string kTwo1196 = "1" + std::string(299, '0');
// The first of 300 characters weighs 16^299 = 2^1196. A blank counts -16, hence -2^1200; a slash,
// one code below '0', counts -1, so a slash and 299 zeros cancel kTwo1196 exactly.
const std::string kMinusTwo1200 = " " + std::string(299, '0');

// Operands, powers or quotients beyond the double range used to leave the
// result empty; they get the digits the same arithmetic gives with room for
// the exponent.
TEST(BeyondDoubleRange, ResultsKeepTheirLowestDigits) {
    // 2^1196 shifted by 1196 must give 1 although neither operand nor power fits a double. Rotated
    // by 1197 it leaves 1/2, cut to 0, plus 2^1196 * 2^(32 - 1197) = 2^31, which is 80000000.
    // Cutting goes downwards, so -2^1200 / 2^1201 = -1/2 becomes -1 and prints as ten digits f.
    // Huge results that stay huge print ten zeros, a true zero only eight.
    const double inf = std::numeric_limits<double>::infinity();
    const WideRow rows[] = {
        {"left_shift_within_range_ends_in_ten_zeros", 's', "00000001", -1023, "", "0000000000"},
        {"left_shift_past_the_range", 's', "00000001", -1024, "", "0000000000"},
        {"left_rotate_past_the_range", 'r', "12345678", -1024, "", "0000000000"},
        {"huge_left_shift", 's', "12345678", -1e6, "", "0000000000"},
        {"left_rotate_by_minus_infinity", 'r', "12345678", -inf, "", "0000000000"},
        {"zero_shifted_past_every_power", 's', "00000000", -1100, "", "00000000"},
        {"long_operand_not_shifted", 's', std::string(256, 'f'), 0, "", "0000000000"},
        {"long_operand_shifted_to_one", 's', kTwo1196, 1196, "", "00000001"},
        {"long_operand_rotated_to_a_half", 'r', kTwo1196, 1197, "", "80000000"},
        {"long_operand_fraction_shift", 's', kTwo1196, 1195.5, "", "00000001"},
        {"negative_long_operand_floors_to_minus_one", 's', kMinusTwo1200, 1201, "", "ffffffffff"},
        {"rotate_by_a_power_beyond_the_range", 'r', std::string("8").append(255, '0'), 1024, "", "80000000"},
        {"sum_of_long_operands", 'a', std::string(300, 'f'), 0, std::string(300, ' '), "0000000000"},
        {"sum_with_a_word", 'a', std::string(300, 'f'), 0, "00000001", "0000000000"},
        {"long_operands_that_cancel", 'a', kTwo1196, 0, std::string("/").append(299, '0'), "00000000"},
    };
    for (const auto& r : rows) {
        std::string out = "old";
        if (r.op == 'r')
            RightRotate(r.word, r.count, out);
        else if (r.op == 's')
            RightShift(r.word, r.count, out);
        else
            AddWords(r.word, r.other, out);
        EXPECT_EQ(out, r.result) << r.fault;
    }
}

// A sum of 2^32 or more loses 2^32 once, which is a full wrap for two words but not for longer
// texts: 100000000 twice is 2^33, and one subtraction leaves 2^32, still nine digits.
TEST(Adds, SumsWrapAndTheResultMayBeAnOperand) {
    struct Row {
        const char* name;
        std::string a, b, sum;
    } rows[] = {
        {"wraps_to_zero", "ffffffff", "00000001", "00000000"},
        {"two_top_bits_wrap", "80000000", "80000000", "00000000"},
        {"first_initial_values", "6a09e667", "bb67ae85", "257194ec"},
        {"nine_digit_operands_subtract_once", "100000000", "100000000", "100000000"},
    };
    for (const auto& r : rows) {
        std::string out = "old";
        AddWords(r.a, r.b, out);
        EXPECT_EQ(out, r.sum) << r.name;
    }
    std::string state = "6a09e667";
    // Result and first operand are one string, so clearing the output before reading would lose
    // the operand.
    AddWords(state, "bb67ae85", state);
    EXPECT_EQ(state, "257194ec");
    std::string odd = "0000000A";
    // All three arguments are one string here, and the capital counts 17: 17 + 17 = 34, hex 22.
    AddWords(odd, odd, odd);
    EXPECT_EQ(odd, "00000022");
}

// The fast dispatch and the digit-by-digit path must agree on hex words, and
// both must equal the native 32-bit operations.
TEST(FastPath, MatchesGeneralPathAndNativeOperations) {
    std::mt19937 rng(12345);
    for (int i = 0; i < 2000; ++i) {
        const std::uint32_t x = static_cast<std::uint32_t>(rng());
        // Each seventh round pairs x with its complement: XOR and sum are then ffffffff, the
        // largest sum that does not wrap, and AND is zero.
        const std::uint32_t y = i % 7 == 0 ? ~x : static_cast<std::uint32_t>(rng());
        const std::string a = Word(x), b = Word(y);
        std::string fast, slow;

        XorWords(a, b, fast);
        general::XorWords(a, b, slow);
        // Comparing the two paths before the native result tells a disagreement between them from
        // an error they share.
        ASSERT_EQ(fast, slow);
        ASSERT_EQ(fast, Word(x ^ y));
        AndWords(a, b, fast);
        general::AndWords(a, b, slow);
        ASSERT_EQ(fast, slow);
        ASSERT_EQ(fast, Word(x & y));
        NotWord(a, fast);
        general::NotWord(a, slow);
        ASSERT_EQ(fast, slow);
        ASSERT_EQ(fast, Word(~x));
        AddWords(a, b, fast);
        general::AddWords(a, b, slow);
        ASSERT_EQ(fast, slow);
        ASSERT_EQ(fast, Word(x + y));
        ASSERT_EQ(HexToDec(a), general::HexToDec(a));

        const HexWord hx = HexWord::fromValue(x), hy = HexWord::fromValue(y);
        ASSERT_EQ(AddWords(hx, hy).value(), x + y);
        // Both ends matter: rotating by 32 must give x back, shifting by 32 must give zero.
        for (unsigned n = 0; n <= 32; ++n) {
            RightRotate(a, n, fast);
            general::RightRotate(a, n, slow);
            ASSERT_EQ(fast, slow) << a << " " << n;
            ASSERT_EQ(fast, Word(Rotr(x, n))) << a << " " << n;
            ASSERT_EQ(RightRotate(hx, n).value(), Rotr(x, n));

            RightShift(a, n, fast);
            general::RightShift(a, n, slow);
            ASSERT_EQ(fast, slow) << a << " " << n;
            // x >> 32 is undefined for a 32-bit operand, so zero is spelled out for that count.
            const std::uint32_t shifted = n >= 32 ? 0u : x >> n;
            ASSERT_EQ(fast, Word(shifted)) << a << " " << n;
            ASSERT_EQ(RightShift(hx, n).value(), shifted);
        }
    }
}

}  // namespace
}  // namespace talvoren
