/*
 * Pins the text conversions to exact expected output, including for characters that are not hex
 * digits. Where a conversion has a second entry point in general::, both are run and must agree.
 * The table tests start each output string with a dummy text, which shows that a result replaces
 * old content.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "hexword/hexword.h"

namespace talvoren {
namespace {

struct HexToDecRow {
    const char* name;
    std::string text;
    double value;
};

// A digit counts as its code minus 48, or minus 87 for lowercase letters and above: 'A' is 65 - 48
// = 17, 'g' is 103 - 87 = 16. In the long row the first fourteen digits make 2^53 + 1, which
// rounds to 2^53; times 16 plus 8 is 2^57 + 8, and doubles there are 32 apart, so 2^57 remains.
TEST(HexToDec, ReadsEveryCharacterByTheDigitValueRule) {
    const HexToDecRow rows[] = {
        {"all_ones_word", "ffffffff", 4294967295.0},
        {"zero_word", "00000000", 0.0},
        {"empty_text_is_zero", "", 0.0},
        {"mixed_digits", "12345678", 305419896.0},
        {"capital_A_is_17_not_10", "A", 17.0},
        {"letter_g_is_16", "g", 16.0},
        {"blank_is_negative", " ", -16.0},
        {"capital_inside_word", "0000000A", 17.0},
        {"nine_digits_exceed_32_bits", "100000000", 4294967296.0},
        {"thirteen_digits_still_exact", "fffffffffffff", 4503599627370495.0},
        {"high_byte_is_unsigned", "\xff", 255.0 - 87.0},
        // Rounded digit by digit, not once at the end (which would give 2^57 + 32).
        {"long_text_rounds_at_every_digit", "200000000000018", 144115188075855872.0},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(HexToDec(r.text), r.value) << r.name;
        EXPECT_EQ(general::HexToDec(r.text), r.value) << r.name;
    }
}

TEST(HexToDec, TextBeyondTheDoubleRangeIsInfiniteNotNaN) {
    // 300 digits f come to about 2^1200, past the double range. In the mixed text the partial
    // value is already infinite when the blanks arrive, and infinity times 16 minus 16 stays
    // infinite.
    EXPECT_EQ(HexToDec(std::string(300, 'f')), std::numeric_limits<double>::infinity());
    EXPECT_EQ(HexToDec(std::string(300, ' ')), -std::numeric_limits<double>::infinity());
    // An infinite partial value must not meet an opposite infinity.
    EXPECT_EQ(HexToDec(std::string(300, 'f') + std::string(300, ' ')), std::numeric_limits<double>::infinity());
}

struct DecToHexRow {
    const char* name;
    double value;
    std::string text;
};

// A digit is written as code digit + 48, or + 87 above nine, and only the lowest digit has a
// fraction to round. So 9.3 becomes 96.3, then 96, the backquote; 2.5 becomes 50.5, a tie that
// goes to the even 50, '2'. Negative values gain 16^10 first.
TEST(DecToHex, EightToTenLowercaseDigitsRoundedHalfToEven) {
    const double two32 = 4294967296.0;
    const double two40 = 1099511627776.0;
    // The digit count follows the value, not the digits kept: 2^40 prints ten zeros, plain zero
    // eight.
    const DecToHexRow rows[] = {
        {"zero_padded_to_eight", 0.0, "00000000"},
        {"largest_word", 4294967295.0, "ffffffff"},
        {"two_pow_32_gives_nine_digits", two32, "100000000"},
        {"ten_digits_below_two_pow_40", two40 - 1, "ffffffffff"},
        {"two_pow_40_keeps_ten_lowest_digits", two40, "0000000000"},
        {"sixteen_pow_ten_plus_5", two40 + 5, "0000000005"},
        {"minus_one_is_ten_f", -1.0, "ffffffffff"},
        {"negative_adds_sixteen_pow_ten", -256.0, "ffffffff00"},
        {"huge_value_low_digits_zero", 1e300, "0000000000"},
        {"half_rounds_to_even_zero", 0.5, "00000000"},
        {"one_and_half_rounds_to_two", 1.5, "00000002"},
        {"two_and_half_rounds_to_two", 2.5, "00000002"},
        {"fraction_above_nine_gives_backquote", 9.3, "0000000`"},
        {"nine_and_half_rounds_down_to_backquote", 9.5, "0000000`"},
        {"fraction_above_fifteen_and_half_gives_g", 15.7, "0000000g"},
        {"fraction_only_in_lowest_digit", 16.0 * 3 + 1.5, "00000032"},
        {"negative_fraction", -0.5, "ffffffffff"},
        {"negative_zero", -0.0, "00000000"},
    };
    for (const auto& r : rows) {
        std::string out = "old";
        DecToHex(r.value, out);
        EXPECT_EQ(out, r.text) << r.name;
        std::string gen = "old";
        general::DecToHex(r.value, gen);
        EXPECT_EQ(gen, r.text) << r.name;
    }
}

TEST(DecToHex, NonFiniteValueLeavesResultUntouched) {
    for (double v : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                     std::numeric_limits<double>::quiet_NaN()}) {
        std::string out = "keep";
        DecToHex(v, out);
        EXPECT_EQ(out, "keep") << v;
    }
}

TEST(DecToHex, FastPathMatchesDigitByDigitForWholeWords) {
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<std::uint32_t> dist;
    for (int i = 0; i < 20000; ++i) {
        // The first four rounds take ffffffff, 00ffffff, 0000ffff and 000000ff, so zero padding is
        // tested too.
        const std::uint32_t v = i < 4 ? std::uint32_t{0xffffffffu} >> (8 * i) : dist(rng);
        std::string fast, slow;
        DecToHex(v, fast);
        general::DecToHex(v, slow);
        ASSERT_EQ(fast, slow) << v;
        // A double holds each 32-bit integer exactly, so the round trip can demand equality.
        ASSERT_EQ(HexToDec(fast), v);
    }
}

TEST(HexToBin, FourBitsPerDigitAndOddLengthRefused) {
    struct Row {
        const char* name;
        std::string text;
        std::string bits;
    } rows[] = {
        {"word_gives_32_bits", "a23b5c6f", "10100010001110110101110001101111"},
        {"empty_text", "", ""},
        {"capital_reads_as_1110", "A0", "11100000"},
        {"letter_beyond_f_reads_as_1110", "z1", "11100001"},
        {"below_zero_reads_as_0000", " 9", "00001001"},
    };
    for (const auto& r : rows) {
        std::string out = "old";
        HexToBin(r.text, out);
        EXPECT_EQ(out, r.bits) << r.name;
    }
    std::string out = "previous";
    // Three digits are refused and nothing is written, while the empty text above has even length
    // and does clear the old result.
    HexToBin("abc", out);
    EXPECT_EQ(out, "previous");
}

TEST(KeepHexDigits, KeepsHexDigitsOfBothCasesAndZeroesTheRest) {
    struct Row {
        std::string typed;
        std::string cleaned;
    } rows[] = {
        {"0x1F", "001F"},
        {"g!Zz09afAF", "000009afAF"},
        {":@[`GG", "000000"},  // neighbours of the kept ranges
        {std::string("\xff\x80\x00", 3), "000"},
        {"", ""},
    };
    for (auto& r : rows) {
        // The cleaned text is also written back into the first argument, so the call gets a copy
        // and the row keeps what was typed.
        std::string text = r.typed;
        std::string result = "old";
        KeepHexDigits(text, result);
        EXPECT_EQ(result, r.cleaned) << r.typed;
        EXPECT_EQ(text, r.cleaned) << r.typed;
    }
}

TEST(TextToHex, TwoLowercaseDigitsPerByte) {
    struct Row {
        std::string text;
        std::string hex;
    } rows[] = {
        {"abc", "616263"},    {" ", "20"}, {"", ""}, {std::string("\xff\x00\x0a", 3), "ff000a"},
        {"\xc3\xa9", "c3a9"},  // a two-byte character stays two bytes
    };
    for (const auto& r : rows) {
        std::string out = "old";
        TextToHex(r.text, out);
        EXPECT_EQ(out, r.hex);
    }
}

TEST(TextToHex, ResultMayBeTheInputItself) {
    std::string s = "Hi!";
    // The output is twice as long as the input it replaces: the digits of 'H' written straight
    // over the text would cover the unread 'i'.
    TextToHex(s, s);
    EXPECT_EQ(s, "486921");
}

}  // namespace
}  // namespace talvoren
