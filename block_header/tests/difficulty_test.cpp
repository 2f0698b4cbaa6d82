#include "block_header/difficulty.h"

#include <gtest/gtest.h>
#include <openssl/bn.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "block_header/block_check.h"

namespace talvoren {
namespace {

using BigNumber = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
BigNumber Big(const std::string& hex) {
    BIGNUM* n = nullptr;
    BN_hex2bn(&n, hex.c_str());
    return {n, &BN_free};
}
std::string Decimal(const BIGNUM* n) {
    char* text = BN_bn2dec(n);
    std::string out(text);
    OPENSSL_free(text);
    return out;
}

// libcrypto's long arithmetic, exact: floor(numerator / denominator) and the
// remainder's share, as a decimal number with `digits` significant digits
// in the form printf's %.{digits-1}e gives.
std::string ExactQuotient(const BIGNUM* numerator, const BIGNUM* denominator, int digits) {
    BN_CTX* ctx = BN_CTX_new();
    // Scaled by 10^30 so that quotients below 1 keep their digits.
    BigNumber scale = Big("1"), ten = Big("a"), scaled = Big("0"), q = Big("0");
    for (int i = 0; i < 30; ++i) BN_mul(scale.get(), scale.get(), ten.get(), ctx);
    BN_mul(scaled.get(), numerator, scale.get(), ctx);
    BN_div(q.get(), nullptr, scaled.get(), denominator, ctx);
    BN_CTX_free(ctx);
    const std::string d = Decimal(q.get());
    // Round to `digits` significant digits by hand, from the exact digits.
    const int exponent = static_cast<int>(d.size()) - 1 - 30;
    std::string mantissa = d.substr(0, static_cast<std::size_t>(digits));
    if (d[static_cast<std::size_t>(digits)] >= '5') {
        int i = digits - 1;
        while (i >= 0 && mantissa[static_cast<std::size_t>(i)] == '9') mantissa[static_cast<std::size_t>(i--)] = '0';
        if (i >= 0) ++mantissa[static_cast<std::size_t>(i)];
    }
    char tail[16];
    std::snprintf(tail, sizeof tail, "e%+03d", exponent);
    return mantissa.substr(0, 1) + "." + mantissa.substr(1) + tail;
}

struct TargetRow {
    const char* name;
    std::string target;
};
class TargetsAgainstLongArithmetic : public ::testing::TestWithParam<TargetRow> {};

// Expected hashes 2^256 / (target + 1) and the difficulty
// target(1d00ffff) / target, printed, equal libcrypto's exact division to
// every digit shown.
TEST_P(TargetsAgainstLongArithmetic, ExpectedHashesAndDifficultyMatch) {
    const std::string& target = GetParam().target;
    BigNumber two256 = Big("1" + std::string(64, '0'));
    BigNumber plus_one = Big(target);
    BN_add_word(plus_one.get(), 1);
    EXPECT_EQ(ExpectedHashesText(ExpectedHashes(target)), ExactQuotient(two256.get(), plus_one.get(), 7));

    BigNumber one = Big(*CompactTarget(0x1d00ffffu));
    const std::string exact = ExactQuotient(one.get(), Big(target).get(), 12);
    EXPECT_NEAR(static_cast<double>(Difficulty(target)), std::strtod(exact.c_str(), nullptr),
                std::strtod(exact.c_str(), nullptr) * 1e-11);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, TargetsAgainstLongArithmetic,
    ::testing::Values(TargetRow{"Block277316", *CompactTarget(0x1903a30cu)},
                      TargetRow{"DifficultyOneItself", *CompactTarget(0x1d00ffffu)},
                      // target + 1 is a power of two: an off-by-one shows.
                      TargetRow{"TwentyFourZeroBits", ZeroBitsTargetHex(24)},
                      TargetRow{"OneZeroBitIsTwoHashes", ZeroBitsTargetHex(1)},
                      TargetRow{"SixtyFourZeroBits", ZeroBitsTargetHex(64)},
                      // Many low digits set: a target read through a double
                      // (53 bits) would round them away.
                      TargetRow{"AllDigitsUsed", "000000000000000123456789abcdef0123456789abcdef0123456789abcdef01"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Difficulty, Block277316InHumanTerms) {
    const std::string target = *CompactTarget(0x1903a30cu);
    EXPECT_EQ(DifficultyText(Difficulty(target)), "1180923195.26");
    EXPECT_EQ(ExpectedTimeLine(ExpectedHashes(target), 1000000), "expected time at 1,000,000 hashes/s: 160,725 years");
}

struct DurationRow {
    const char* name;
    long double seconds;
    const char* text;
};
class Durations : public ::testing::TestWithParam<DurationRow> {};
TEST_P(Durations, TakeTheUnitThatFits) { EXPECT_EQ(DurationText(GetParam().seconds), GetParam().text); }
INSTANTIATE_TEST_SUITE_P(
    Rows, Durations,
    ::testing::Values(DurationRow{"UnderASecond", 0.0042L, "0.0042 s"},
                      DurationRow{"JustUnderTwoMinutesStaysSeconds", 119, "119 s"},
                      DurationRow{"TwoMinutes", 120, "2 minutes"}, DurationRow{"Hours", 3 * 3600, "3 hours"},
                      DurationRow{"Days", 10 * 86400, "10 days"},
                      DurationRow{"YearsGrouped", 1234567.0L * 365.25L * 86400, "1,234,567 years"},
                      DurationRow{"BeyondAnyGroupingIsScientific", 1e24L * 365.25L * 86400, "1.000e+24 years"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvoren
