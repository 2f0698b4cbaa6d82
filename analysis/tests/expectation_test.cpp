// The expectation figures against their laws and the texts built on them.
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/expectation.h"

namespace talvoren::analysis {
namespace {

TEST(Expectation, LimitFigures) {
    EXPECT_EQ(LimitText(0x00000fff), "limit 00000fff: 20 zero bits, difficulty 0.000244");
    // A first word below 1 is a hash below 2^224: bits 1d00ffff's target is
    // ffff * 2^208, so 65535 / 65536 of that.
    EXPECT_EQ(LimitText(0x00000001), "limit 00000001: 31 zero bits, difficulty 1");
    EXPECT_EQ(LimitText(0), "limit 00000000: 32 zero bits, difficulty infinite");
    EXPECT_EQ(LimitZeroBits(0), 32);
    EXPECT_EQ(LimitZeroBits(0xffffffff), 0);
    EXPECT_DOUBLE_EQ(HashesPerBlock(0x01000000), 256.0);
    EXPECT_TRUE(std::isinf(HashesPerBlock(0)));
    EXPECT_DOUBLE_EQ(ExpectedBelow(1 << 20, 0x1000), 1.0);
    EXPECT_DOUBLE_EQ(ExpectedLowest(0), kWords);
    EXPECT_DOUBLE_EQ(ExpectedLowest(1), kWords / 2);
}

TEST(Expectation, LowestBandHoldsItsProbabilities) {
    // P(lowest > x) = (1 - x/2^32)^n at the band's edges, also where 1 - q^(1/n)
    // would lose every digit in plain arithmetic.
    for (double n : {1.0, 10.0, 1e6, 1e12}) {
        for (double q : {0.1, 0.9}) {
            const double x = LowestQuantile(n, q);
            const double above = std::exp(n * std::log1p(-x / kWords));
            EXPECT_NEAR(above, 1 - q, 1e-9) << n << " " << q;
        }
        EXPECT_LT(LowestQuantile(n, 0.1), ExpectedLowest(n));
        EXPECT_GT(LowestQuantile(n, 0.9), LowestQuantile(n, 0.1));
    }
}

TEST(Expectation, PoissonBand) {
    struct Row {
        double lambda, q, k;
    } rows[] = {
        {0, 0.95, 0},    {1, 0.05, 0},     {1, 0.95, 3},        {10, 0.05, 5},        {10, 0.95, 15},
        {100, 0.05, 84}, {100, 0.95, 117}, {1e6, 0.05, 998355}, {1e6, 0.95, 1001645},
    };
    for (const Row& r : rows) EXPECT_NEAR(PoissonQuantile(r.lambda, r.q), r.k, r.lambda > 500 ? 1 : 0) << r.lambda;
}

TEST(Expectation, Texts) {
    EXPECT_EQ(GroupedNumber(12418), "12,418");
    EXPECT_EQ(GroupedNumber(999), "999");
    EXPECT_EQ(GroupedNumber(1000000), "1,000,000");
    EXPECT_EQ(GroupedNumber(0), "0");
    EXPECT_EQ(ExpectationLine(0x00100000, 3, 10000),
              "expected one block below the limit per 4,096 hashes; found 3 in 10,000");
    EXPECT_EQ(ExpectationLine(0, 0, 5), "expected no block below the limit 0; found 0 in 5");
}

// A fast run's block time must not read "0.0 s", nor a slow one's "14400.0 s".
TEST(Expectation, DurationInTheUnitThatFits) {
    struct Row {
        const char* fault;
        double seconds;
        const char* text;
    } rows[] = {
        {"MicrosecondsReadAsZeroSeconds", 40e-6, "40.0 µs"},
        {"MillisecondsReadAsZeroSeconds", 0.0032, "3.2 ms"},
        {"NanosecondsBelowAMicrosecond", 250e-9, "250 ns"},
        {"SecondsUpToTwoMinutes", 45.3, "45.3 s"},
        {"NoDecimalFromAHundred", 250.4e-3, "250 ms"},
        {"MinutesUpToTwoHours", 600, "10.0 min"},
        {"HoursUpToTwoDays", 4 * 3600.0, "4.0 h"},
        {"DaysUpToTwoYears", 30 * 86400.0, "30.0 days"},
        {"Years", 1e9, "31.7 years"},
        {"NoRateIsForever", HUGE_VAL, "forever"},
    };
    for (const Row& r : rows) EXPECT_EQ(DurationText(r.seconds), r.text) << r.fault;
}

}  // namespace
}  // namespace talvoren::analysis
