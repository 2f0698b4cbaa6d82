/*
 * Fills the calculator's fields the way a user would, calls CalcOperation and compares what it
 * leaves in the same struct. A list position becomes an operation through OperationAtEntry; words
 * and count go in as text, and the result, the bit texts and a message come back. One table covers
 * the operations with their odd counts and lengths, a second covers words that give no result and
 * the reason shown for it. The tests at the end take positions outside the list and a word too
 * large for a double.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "calculator/calculator.h"

namespace talvoren {
namespace {

// Four bits a digit, from 0001 for the 1 to 1000 for the 8.
const std::string kBits12345678 = "00010010001101000101011001111000";

// An operand beyond the double range: 256 digits f.
const char* Digits256() {
    // Rows keep only the pointer, so the text has to outlive this call, and static keeps it for
    // the rest of the program. 256 digits of four bits make 2^1024 - 1, just past the largest
    // double.
    static const std::string digits(256, 'f');
    return digits.c_str();
}

// One press of the button: what is typed, and what the fields must show afterwards.
struct CalcRow {
    const char* name;
    int entry;  // position in the operation list
    std::array<const char*, 3> in;
    // Kept as typed text, because reading the number at its start is part of the operation: " 4
    // bits" counts as 4.
    const char* n;
    // Expected fields; "keep" marks a field the operation must not touch.
    const char* out;
    // In the order of the input words. Rotations, shifts and sigmas write only the first text;
    // XOR, AND and ADD write all three.
    std::array<std::string, 3> inbin;
    std::string outbin;
};
// GoogleTest finds this function through the namespace of CalcRow and prints the row's name in a
// failure instead of its raw bytes.
void PrintTo(const CalcRow& row, std::ostream* os) { *os << row.name; }

class Calculator : public ::testing::TestWithParam<CalcRow> {};

TEST_P(Calculator, FieldsAfterCalc) {
    const CalcRow& row = GetParam();
    TestFields fields;
    fields.operation = OperationAtEntry(row.entry);
    for (std::size_t i = 0; i < 3; ++i) {
        fields.inputs[i] = row.in[i];
        // Replaces the default zeros, so that a field left alone can be told from one that was
        // given a zero word.
        fields.input_bits[i] = "keep";
    }
    fields.count = row.n;
    CalcOperation(fields);
    EXPECT_EQ(fields.result, row.out);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(fields.input_bits[i], row.inbin[i]) << "Tinbin(" << i << ")";
    EXPECT_EQ(fields.result_bits, row.outbin);
    EXPECT_EQ(fields.inputs[0], row.in[0]);                                       // inputs are never cleaned
    // Fails both for a word that comes with a message and for an empty result without one.
    EXPECT_EQ(fields.message.empty(), !fields.result.empty()) << fields.message;  // no word, and why
}

// Counts are not reduced modulo 32: -8 turns ffffffff into the ten digits ffffffff00. A word of
// seven digits has no bit text, so its field shows the work text as it stood: empty for a first
// word, the second word's bits for the third word of an XOR. XOR and AND join the first two words,
// then the third: 12345678 and a23b5c6f give b00f0a17, and a zero third word leaves that as it is,
// while it makes an AND zero. ADD wraps at 32 bits, so ffffffff + 1 is 0.
INSTANTIATE_TEST_SUITE_P(
    Operations, Calculator,
    ::testing::Values(CalcRow{"RotateReadsLeadingNumberOfCount",
                              0,
                              {"12345678", "ffffffff", "ffffffff"},
                              " 4 bits",
                              "81234567",
                              {kBits12345678, "keep", "keep"},
                              "10000001001000110100010101100111"},
                      CalcRow{"ShiftRight",
                              1,
                              {"12345678", "0", "0"},
                              "4",
                              "01234567",
                              {kBits12345678, "keep", "keep"},
                              "00000001001000110100010101100111"},
                      CalcRow{"NegativeCountShiftsLeftPastEightDigits",
                              0,
                              {"ffffffff", "", ""},
                              "-8",
                              "ffffffff00",
                              {std::string(32, '1'), "keep", "keep"},
                              std::string(32, '1') + std::string(8, '0')},
                      CalcRow{"CountAbove32RoundsLowestDigit",
                              0,
                              {"00000003", "", ""},
                              "33",
                              "00000002",
                              {std::string(30, '0') + "11", "keep", "keep"},
                              std::string(30, '0') + "10"},
                      CalcRow{"OddLengthWordShowsTheEmptyWorkText",
                              0,
                              {"1234567", "", ""},
                              "4",
                              "70123456",
                              {"", "keep", "keep"},
                              "01110000000100100011010001010110"},
                      CalcRow{"LeftShiftPastTheDoubleRangeLeavesTenZeros",
                              1,
                              {"12345678", "", ""},
                              "-1024",
                              "0000000000",
                              {kBits12345678, "keep", "keep"},
                              std::string(40, '0')},
                      CalcRow{"OperandOf256DigitsKeepsItsLowestDigits",
                              0,
                              {Digits256(), "", ""},
                              "4",
                              "0000000000",
                              {std::string(1024, '1'), "keep", "keep"},
                              std::string(40, '0')},
                      CalcRow{"XorWithZeroThirdWord",
                              2,
                              {"12345678", "a23b5c6f", "00000000"},
                              "0",
                              "b00f0a17",
                              {kBits12345678, "10100010001110110101110001101111", std::string(32, '0')},
                              "10110000000011110000101000010111"},
                      CalcRow{"XorSevenDigitThirdWordLeavesResultEmpty",
                              2,
                              {"12345678", "a23b5c6f", "0000000"},
                              "0",
                              "",
                              {kBits12345678, "10100010001110110101110001101111", "10100010001110110101110001101111"},
                              ""},
                      CalcRow{"AndWithZeroThirdWordIsZero",
                              3,
                              {"ffffffff", "12345678", "00000000"},
                              "0",
                              "00000000",
                              {std::string(32, '1'), kBits12345678, std::string(32, '0')},
                              std::string(32, '0')},
                      CalcRow{"AndNeedsAllOnesThirdWord",
                              3,
                              {"ffff0000", "12345678", "ffffffff"},
                              "0",
                              "12340000",
                              {std::string(16, '1') + std::string(16, '0'), kBits12345678, std::string(32, '1')},
                              "00010010001101000000000000000000"},
                      CalcRow{"AddWrapsAndShowsDecimals",
                              4,
                              {"ffffffff", "00000001", "00000000"},
                              "0",
                              "00000000",
                              {"4294967295", "1", "0"},
                              "0"},
                      CalcRow{"BigSigma0",
                              5,
                              {"12345678", "", ""},
                              "0",
                              "66146474",
                              {kBits12345678, "keep", "keep"},
                              "01100110000101000110010001110100"},
                      CalcRow{"BigSigma1",
                              6,
                              {"12345678", "", ""},
                              "0",
                              "3561abda",
                              {kBits12345678, "keep", "keep"},
                              "00110101011000011010101111011010"},
                      CalcRow{"SmallSigma0",
                              7,
                              {"12345678", "", ""},
                              "0",
                              "e7fce6ee",
                              {kBits12345678, "keep", "keep"},
                              "11100111111111001110011011101110"},
                      CalcRow{"SmallSigma1",
                              8,
                              {"12345678", "", ""},
                              "0",
                              "a1f78649",
                              {kBits12345678, "keep", "keep"},
                              "10100001111101111000011001001001"}),
    [](const auto& info) { return std::string(info.param.name); });

struct NoResultRow {
    const char* fault;
    int entry;  // position in the operation list
    std::array<const char*, 3> in;
    // Compared in full, so a change of wording in the calculator has to be made here as well.
    const char* message;
};
void PrintTo(const NoResultRow& row, std::ostream* os) { *os << row.fault; }

class CalculatorWithoutResult : public ::testing::TestWithParam<NoResultRow> {};

// Where the digit rules give no word, the fields say why instead of showing
// an empty result alone.
TEST_P(CalculatorWithoutResult, SaysWhy) {
    TestFields fields;
    fields.operation = OperationAtEntry(GetParam().entry);
    for (std::size_t i = 0; i < 3; ++i) fields.inputs[i] = GetParam().in[i];
    // Stands for the message of an earlier press. CalcOperation has to clear it first, because its
    // later checks only fill a message that is still empty.
    fields.message = "from before";
    CalcOperation(fields);
    EXPECT_EQ(fields.result, "");
    EXPECT_EQ(fields.message, GetParam().message);
}

// The two lengths appear in the order they are compared. For AND the third word is named before
// the joined first two, hence 7 and 8. In the nine-digit XOR the first pair already fails, and its
// message stays because the third word is compared only while the message is empty. A sigma
// measures its first rotation against the second and then the third part, and reports the first
// difference: 10 and 9 for BigSigma0, 10 and 8 for SmallSigma0.
INSTANTIATE_TEST_SUITE_P(
    UnequalLengths, CalculatorWithoutResult,
    ::testing::Values(NoResultRow{"XorOfANineDigitWord",
                                  2,
                                  {"123456789", "12345678", "00000000"},
                                  "No result: XOR needs words of one length (9 and 8 digits)"},
                      NoResultRow{"AndWithASevenDigitThirdWord",
                                  3,
                                  {"12345678", "12345678", "1234567"},
                                  "No result: AND needs words of one length (7 and 8 digits)"},
                      NoResultRow{"BigSigma0OfATwelveDigitWord",
                                  5,
                                  {"123456789abc", "", ""},
                                  "No result: its rotations have 10 and 9 digits, which XOR cannot join"},
                      NoResultRow{"SmallSigma0OfATwelveDigitWord",
                                  7,
                                  {"123456789abc", "", ""},
                                  "No result: its rotations have 10 and 8 digits, which XOR cannot join"}),
    [](const auto& info) { return std::string(info.param.fault); });

TEST(Calculator, NoEntrySelectedChangesNothing) {
    // The list runs from 0 to 8, so these are the nearest positions outside it. OperationAtEntry
    // gives no operation for them, and CalcOperation returns before it writes a field.
    for (int position : {-1, 9}) {
        TestFields fields;
        fields.operation = OperationAtEntry(position);
        fields.inputs[0] = "12345678";
        // Copied after the input is set, so a difference can only come from CalcOperation.
        const TestFields before = fields;
        CalcOperation(fields);
        EXPECT_EQ(fields.result, before.result);
        EXPECT_EQ(fields.input_bits, before.input_bits);
        EXPECT_EQ(fields.result_bits, before.result_bits);
    }
}

TEST(Calculator, HugeTypedWordsGiveTextNotACrash) {
    TestFields fields;
    fields.operation = WordOperation::Add;
    // 400 digits f are about 2^1600, while doubles end just below 2^1024. The overflow has to stay
    // in its own text, so the second word still shows 1.
    fields.inputs = {std::string(400, 'f'), "1", ""};
    CalcOperation(fields);
    EXPECT_EQ(fields.input_bits[0], "inf");
    EXPECT_EQ(fields.input_bits[1], "1");
}

}  // namespace
}  // namespace talvoren
