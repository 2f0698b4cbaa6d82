/*
 * Checks the text NumberText gives a double, including its sign position, and PlainNumberText
 * against the same rows. The rows sit close to the bounds where plain digits change to exponent
 * form, and where rounding to 15 significant digits changes the text.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "display/display.h"

namespace talvoren {
namespace {

// The unnamed namespace keeps this Row apart from the one in mask_format_test.cpp, which has other
// fields.
struct Row {
    const char* name;
    double value;
    std::string text;
};

// The form is chosen after rounding: 999999999999999.9 becomes 1E+15 at 15 digits and so takes the
// exponent form, while 999999999999999 is whole, below 10^15, and keeps its digits.
TEST(NumberText, SignPositionDigitsAndForms) {
    const Row rows[] = {
        {"zero_has_blank", 0.0, " 0"},
        {"negative_zero_is_not_negative", -0.0, " 0"},
        {"whole_value_has_no_point", 5.0, " 5"},
        {"negative_sign_replaces_blank", -5.0, "-5"},
        {"word_sized_integer_plain", 4294967295.0, " 4294967295"},
        {"below_one_has_no_leading_zero", 0.25, " .25"},
        {"negative_below_one", -0.5, "-.5"},
        {"fraction_kept", 12.3456789, " 12.3456789"},
        {"rounded_to_15_significant", 1.0 / 3.0, " .333333333333333"},
        {"rounding_carries", 2.0 / 3.0, " .666666666666667"},
        {"binary_noise_rounded_away", 0.1 + 0.2, " .3"},
        {"fifteen_digit_integer_plain", 999999999999999.0, " 999999999999999"},
        {"sixteen_digit_integer_exponent", 1e15, " 1E+15"},
        {"exponent_with_fraction_digits", 2.5e15, " 2.5E+15"},
        {"rounding_up_to_sixteen_digits", 999999999999999.9, " 1E+15"},
        {"three_digit_exponent", 1e300, " 1E+300"},
        {"smallest_plain", 0.0001, " .0001"},
        {"below_1e-4_exponent", 0.00001, " 1E-05"},
        {"small_with_digits", 1.0 / 65537.0, " 1.5258556235409E-05"},
        {"low_limit_fraction_plain", 1048576.0 / 4294967295.0, " .000244140625056843"},
        {"negative_small", -0.00001, "-1E-05"},
        {"subnormal", 5e-324, " 4.94065645841247E-324"},
        {"largest_double", std::numeric_limits<double>::max(), " 1.79769313486232E+308"},
        {"infinity_named", std::numeric_limits<double>::infinity(), " inf"},
        {"negative_infinity_named", -std::numeric_limits<double>::infinity(), "-inf"},
        {"nan_named", std::numeric_limits<double>::quiet_NaN(), " nan"},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(NumberText(r.value), r.text) << r.name;
        // The expected plain text is derived from the row: a leading blank is dropped, a minus
        // sign stays, so " .25" becomes ".25" and "-.5" is unchanged.
        EXPECT_EQ(PlainNumberText(r.value), r.text[0] == ' ' ? r.text.substr(1) : r.text) << r.name;
    }
}

}  // namespace
}  // namespace talvoren
