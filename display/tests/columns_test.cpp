/*
 * Pins down how a line is padded up to a 1-based column and how a value is made to end at one.
 * Both tables copy a row's line, let the function change the copy in place and compare the whole
 * text. AppendEndingAtColumn pads through PadToColumn, so a change to the padding rules moves both
 * tables.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "display/display.h"

namespace talvoren {
namespace {

// The line is filled to column - 1 characters: column 6 gives five, and 3.5 gives 2.5, rounded up
// to three. With NaN every comparison is false, so the line is neither emptied nor padded.
TEST(PadToColumn, PadsKeepsOrDropsTheLine) {
    struct Row {
        const char* name;
        std::string line;
        double column;
        std::string result;
    } rows[] = {
        {"pads_to_column_minus_one", "abc", 6, "abc  "},
        {"line_one_short_unchanged", "abc", 4, "abc"},
        {"line_of_exactly_column_unchanged", "abc", 3, "abc"},
        {"longer_line_replaced_by_blanks", "abc", 2, " "},
        {"empty_line_column_one", "", 1, ""},
        {"column_zero_empties", "abc", 0, ""},
        {"negative_column_empties", "abc", -5, ""},
        {"fractional_column_pads_up", "a", 3.5, "a  "},
        {"nan_column_leaves_line", "abc", std::numeric_limits<double>::quiet_NaN(), "abc"},
    };
    for (auto& r : rows) {
        std::string line = r.line;
        PadToColumn(line, r.column);
        EXPECT_EQ(line, r.result) << r.name;
    }
}

TEST(PadToColumn, HugeColumnStopsAtTheLineLimit) {
    std::string line = "abc";
    PadToColumn(line, 1e300);
    EXPECT_EQ(line.size(), 32767u);
    // The line already holds 32767 characters, which is not more than infinity, so it is not
    // emptied either.
    PadToColumn(line, std::numeric_limits<double>::infinity());
    EXPECT_EQ(line.size(), 32767u);
}

// Leading blanks do not count towards the value's width. " 42" counts two, so the line is padded
// to seven characters and the text ends at 10; "-42" counts three and ends at 9.
TEST(AppendEndingAtColumn, RightAlignsValueAtColumn) {
    struct Row {
        const char* name;
        std::string line;
        double column;
        std::string value;
        std::string result;
    } rows[] = {
        {"positive_ends_at_column", "abc", 10, " 42", "abc     42"},
        {"negative_ends_one_before", "abc", 10, "-42", "abc   -42"},
        {"long_line_dropped", "123456789012", 10, " 42", "        42"},
        {"line_of_exactly_k_not_padded", "abcdefgh", 10, " 42", "abcdefgh 42"},
        {"non_positive_k_leaves_value_alone", "abc", 2, " 42", " 42"},
        {"all_blank_value_counts_as_empty", "ab", 5, "   ", "ab     "},
    };
    for (auto& r : rows) {
        std::string line = r.line;
        AppendEndingAtColumn(line, r.column, r.value);
        EXPECT_EQ(line, r.result) << r.name;
    }
}

}  // namespace
}  // namespace talvoren
