/*
 * Checks how MaskFormat lays a number out in a mask: the head is right-aligned before the last
 * point and the fraction is padded or cut behind it. The table covers the cases where number and
 * mask do not fit each other, and further tests take extreme values and MaskAppend.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "display/display.h"

namespace talvoren {
namespace {

struct Row {
    const char* name;
    double value;
    std::string mask;
    std::string result;
};

// For 1234.5678 in "###.####" the head needs four places instead of three, so the tail keeps 8 - 4
// - 1 = 3 digits: "1234.567". Values below 1 show no zero before the point unless they came
// through the exponent form, which is written out with "0.".
TEST(MaskFormat, EdgeCaseTable) {
    const Row rows[] = {
        {"zero_padded_fraction", 0, "######.##", "     0.00"},
        {"whole_value_gets_zero_fraction", 5, "##.#########", " 5.000000000"},
        {"fraction_cut_not_rounded", 12.3456789, "###.####", " 12.3456"},
        {"fraction_cut_at_two", 12.345, "######.##", "    12.34"},
        {"wide_head_takes_from_tail", 1234.5678, "###.####", "1234.567"},
        {"tail_reduced_to_nothing_drops_point", 1234.5, "##.##", "1234"},
        {"wider_than_mask", 123456789012.0, "########", "123456789012"},
        {"no_point_mask_drops_fraction", 3.7, "######", "     3"},
        {"below_one_without_point_is_blank", 0.7, "######", "      "},
        {"sign_takes_a_head_position_without_point", -5, "######", "   -5"},
        {"negative_widens_head", -123.5, "###.####", "-123.500"},
        {"negative_below_one", -0.5, "##.#########", " -.500000000"},
        {"exponent_expanded_with_digits", 2.5e15, "############", "2500000000000000"},
        {"exponent_expanded_single_digit", 1e15, "############", "1000000000000000"},
        {"small_exponent_gains_leading_zero", 1e-5, "##.#########", " 0.000010000"},
        {"small_exponent_with_digits", 1.0 / 65537.0, "##.#########", " 0.000015258"},
        {"low_limit_plain_form", 1048576.0 / 4294967295.0, "##.#########", "  .000244140"},
        {"comma_counts_as_point", 1.5, "##,##", " 1.50"},
        {"last_point_wins", 1.5, "#.#.##", "  1.50"},
        {"empty_mask_widens", 42, "", "42"},
        {"negative_wide_number", -123456789012.0, "########", "-123456789012"},
    };
    for (const auto& r : rows) EXPECT_EQ(MaskFormat(r.value, r.mask), r.result) << r.name;
}

TEST(MaskFormat, ExtremeValuesDoNotFail) {
    // The exponent text 1.79769313486232E+308 is written out as 309 digits, and the mask's three
    // places do not cut them.
    EXPECT_EQ(MaskFormat(std::numeric_limits<double>::max(), "###").size(), 309u);
    EXPECT_EQ(MaskFormat(5e-324, "#.####"), "0.0000");
    // "inf" has no point, so it is aligned like the digits of a whole number.
    EXPECT_EQ(MaskFormat(std::numeric_limits<double>::infinity(), "######"), "   inf");
}

TEST(MaskAppend, AppendsWithoutSeparator) {
    std::string line = "x|";
    MaskAppend(3.25, "###.##", line);
    // Without a point in the mask a negative value gets one place less, so "####" yields the three
    // characters " -1".
    MaskAppend(-1, "####", line);
    EXPECT_EQ(line, "x|  3.25 -1");
}

}  // namespace
}  // namespace talvoren
