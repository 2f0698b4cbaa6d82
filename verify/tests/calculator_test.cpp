/*
 * Runs CalcOperation on a filled TestFields and compares the fields it writes: the result, its
 * bits and the text beside each input. A table of rows drives one parameterized test, with op
 * choosing the operation. Two plain tests cover an op outside the table's range and an operand too
 * large for a double.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "verify/calculator.h"

namespace talvoren {
namespace {

const std::string kBits12345678 = "00010010001101000101011001111000";

struct CalcRow {
    const char* name;
    // 0 rotates, 1 shifts, 2 is XOR, 3 AND, 4 addition, 5 to 8 the sigmas. Only 2, 3 and 4 fill in
    // the text beside all three inputs.
    int op;
    std::array<const char*, 3> in;
    const char* n;
    // Expected fields; "keep" marks a field the operation must not touch.
    const char* out;
    // Bits of each input, but decimal values for the addition.
    std::array<std::string, 3> inbin;
    std::string outbin;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in CalcRow's namespace.
void PrintTo(const CalcRow& row, std::ostream* os) { *os << row.name; }

class Calculator : public ::testing::TestWithParam<CalcRow> {};

TEST_P(Calculator, FieldsAfterCalc) {
    const CalcRow& row = GetParam();
    TestFields fields;
    fields.op = row.op;
    for (std::size_t i = 0; i < 3; ++i) {
        fields.Tin[i] = row.in[i];
        fields.Tinbin[i] = "keep";
    }
    fields.Tn = row.n;
    CalcOperation(fields);
    EXPECT_EQ(fields.Tout, row.out);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(fields.Tinbin[i], row.inbin[i]) << "Tinbin(" << i << ")";
    EXPECT_EQ(fields.ToutBin, row.outbin);
    EXPECT_EQ(fields.Tin[0], row.in[0]);  // inputs are never cleaned
}

// A seven-digit word gets no bits of its own: its field shows what the conversion before it left,
// nothing for the first input, the second word's bits for the third. Rotation still reads 1234567
// as 01234567 and gives 70123456, while XOR leaves its result empty. AND combines all three words,
// so ANDing just two needs ffffffff as the third. Row names become test names and must be unique,
// without blanks.
INSTANTIATE_TEST_SUITE_P(
    Operations, Calculator,
    ::testing::Values(
        CalcRow{"RotateReadsLeadingNumberOfCount", 0, {"12345678", "ffffffff", "ffffffff"}, " 4 bits",
                "81234567", {kBits12345678, "keep", "keep"}, "10000001001000110100010101100111"},
        CalcRow{"ShiftRight", 1, {"12345678", "0", "0"}, "4", "01234567",
                {kBits12345678, "keep", "keep"}, "00000001001000110100010101100111"},
        CalcRow{"NegativeCountShiftsLeftPastEightDigits", 0, {"ffffffff", "", ""}, "-8", "ffffffff00",
                {std::string(32, '1'), "keep", "keep"}, std::string(32, '1') + std::string(8, '0')},
        CalcRow{"CountAbove32RoundsLowestDigit", 0, {"00000003", "", ""}, "33", "00000002",
                {std::string(30, '0') + "11", "keep", "keep"}, std::string(30, '0') + "10"},
        CalcRow{"OddLengthWordShowsTheEmptyWorkText", 0, {"1234567", "", ""}, "4", "70123456",
                {"", "keep", "keep"}, "01110000000100100011010001010110"},
        CalcRow{"XorWithZeroThirdWord", 2, {"12345678", "a23b5c6f", "00000000"}, "0", "b00f0a17",
                {kBits12345678, "10100010001110110101110001101111", std::string(32, '0')},
                "10110000000011110000101000010111"},
        CalcRow{"XorSevenDigitThirdWordLeavesResultEmpty", 2, {"12345678", "a23b5c6f", "0000000"}, "0", "",
                {kBits12345678, "10100010001110110101110001101111", "10100010001110110101110001101111"}, ""},
        CalcRow{"AndWithZeroThirdWordIsZero", 3, {"ffffffff", "12345678", "00000000"}, "0", "00000000",
                {std::string(32, '1'), kBits12345678, std::string(32, '0')}, std::string(32, '0')},
        CalcRow{"AndNeedsAllOnesThirdWord", 3, {"ffff0000", "12345678", "ffffffff"}, "0", "12340000",
                {std::string(16, '1') + std::string(16, '0'), kBits12345678, std::string(32, '1')},
                "00010010001101000000000000000000"},
        CalcRow{"AddWrapsAndShowsDecimals", 4, {"ffffffff", "00000001", "00000000"}, "0", "00000000",
                {"4294967295", "1", "0"}, "0"},
        CalcRow{"BigSigma0", 5, {"12345678", "", ""}, "0", "66146474", {kBits12345678, "keep", "keep"},
                "01100110000101000110010001110100"},
        CalcRow{"BigSigma1", 6, {"12345678", "", ""}, "0", "3561abda", {kBits12345678, "keep", "keep"},
                "00110101011000011010101111011010"},
        CalcRow{"SmallSigma0", 7, {"12345678", "", ""}, "0", "e7fce6ee", {kBits12345678, "keep", "keep"},
                "11100111111111001110011011101110"},
        CalcRow{"SmallSigma1", 8, {"12345678", "", ""}, "0", "a1f78649", {kBits12345678, "keep", "keep"},
                "10100001111101111000011001001001"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Calculator, NoEntrySelectedChangesNothing) {
    // The nearest values on either side of the valid 0 to 8.
    for (int op : {-1, 9}) {
        TestFields fields;
        fields.op = op;
        fields.Tin[0] = "12345678";
        const TestFields before = fields;
        CalcOperation(fields);
        EXPECT_EQ(fields.Tout, before.Tout);
        EXPECT_EQ(fields.Tinbin, before.Tinbin);
        EXPECT_EQ(fields.ToutBin, before.ToutBin);
    }
}

TEST(Calculator, HugeTypedWordsGiveTextNotACrash) {
    TestFields fields;
    fields.op = 4;
    // 400 digits f are about 2^1600, beyond a double, so the decimal text reads "inf"; the second
    // word is still converted normally.
    fields.Tin = {std::string(400, 'f'), "1", ""};
    CalcOperation(fields);
    EXPECT_EQ(fields.Tinbin[0], "inf");
    EXPECT_EQ(fields.Tinbin[1], "1");
}

}  // namespace
}  // namespace talvoren
