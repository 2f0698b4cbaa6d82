/*
 * Simulates chains of blocks with SimulateRetargets and holds them against the two-week rule, then
 * checks the parsers that read hash rate steps and seeds from text. A chain comes from a seed and
 * a list of steps, each a hash rate factor with a number of blocks. Block h sits at blocks[h - 1],
 * so blocks[h] is the block after it, and the index arithmetic in the tests rests on that. The
 * seeds are fixed, so the random block times repeat from run to run.
 */
#include "block_header/retarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace talvoren {
namespace {

TEST(Retarget, ASeedRepeatsTheChainAndAnotherChangesIt) {
    const std::vector<HashRateStep> steps{{1, 4032}};
    const RetargetRun a = SimulateRetargets(7, steps), b = SimulateRetargets(7, steps), c = SimulateRetargets(8, steps);
    ASSERT_EQ(a.blocks.size(), 4032u);
    EXPECT_EQ(RetargetCsv(a), RetargetCsv(b));
    EXPECT_NE(RetargetCsv(a), RetargetCsv(c));
}

// Each retarget recomputed from the blocks it follows: the time of the
// interval's 2,016 blocks over two weeks, limited to 1/4 .. 4, divides the
// difficulty the next block runs at.
TEST(Retarget, EveryRetargetFollowsTheRuleFromTheBlocksTimes) {
    // The steps make 16,128 blocks, which is 8 intervals. The jumps to 0.01 and 50 drive the ratio
    // against both limits, so the clamp is tested as well as the plain division.
    const RetargetRun run = SimulateRetargets(1, {{1, 4032}, {4, 4032}, {0.01, 4032}, {50, 4032}});
    ASSERT_EQ(run.retargets.size(), 8u);
    for (const RetargetStep& r : run.retargets) {
        ASSERT_EQ(r.height % kRetargetInterval, 0u);
        double seconds = 0;
        // For the first retarget, at height 2016, h runs from 1 to 2016 and reads blocks[0] to
        // blocks[2015].
        for (std::uint64_t h = r.height - kRetargetInterval + 1; h <= r.height; ++h)
            seconds += run.blocks[h - 1].seconds;
        EXPECT_NEAR(r.actual_seconds, seconds, seconds * 1e-12);
        const double applied = std::clamp(seconds / kRetargetSeconds, 0.25, 4.0);
        EXPECT_NEAR(r.applied, applied, 1e-12);
        const double before = run.blocks[r.height - 1].difficulty;
        // The last retarget, at 16128, falls on the final block, so no later block shows its new
        // difficulty.
        if (r.height < run.blocks.size()) {
            EXPECT_NEAR(run.blocks[r.height].difficulty, before / applied, 1e-9);
        }
    }
}

// Four times the hash rate: blocks come four times as fast until the next
// retarget, which can raise the difficulty by the whole factor of 4; a
// hundredth of the hash rate meets the limit of 1/4 and says so.
TEST(Retarget, AStepInHashRateMovesTheDifficultyTheSameWayWithinTheLimit) {
    // These 12,096 blocks give six retargets: index 2 is height 6048, and the last one covers the
    // only interval at a hundredth.
    const RetargetRun run = SimulateRetargets(3, {{1, 4032}, {4, 6048}, {0.01, 2016}});
    const RetargetStep& after_step = run.retargets[2];  // block 6048, the first interval at x4
    EXPECT_NEAR(after_step.applied, 0.25, 0.02);
    EXPECT_NE(after_step.sentence.find("goes down"), std::string::npos) << after_step.sentence;
    EXPECT_NE(after_step.sentence.find("x too fast); the target goes down"), std::string::npos) << after_step.sentence;
    EXPECT_NEAR(run.retargets[3].difficulty, 4, 0.4);
    const RetargetStep& slump = run.retargets.back();
    // The limited value is exactly 4, while factor keeps the ratio before limiting: at a
    // difficulty near 4 and a hundredth of the hash rate, that is about 400.
    EXPECT_EQ(slump.applied, 4.0);
    EXPECT_GT(slump.factor, 4.0);
    EXPECT_NE(slump.sentence.find("limited to 4"), std::string::npos) << slump.sentence;
    EXPECT_NE(slump.sentence.find("x too slow)"), std::string::npos) << slump.sentence;
    EXPECT_EQ(RetargetSentences(run).back(), slump.sentence);
}

TEST(Retarget, AChainShorterThanOneIntervalSaysItHadNoRetarget) {
    // One block short of the first interval; the list must then hold one sentence instead of being
    // empty.
    const RetargetRun run = SimulateRetargets(1, {{4, 2015}});
    EXPECT_TRUE(run.retargets.empty());
    EXPECT_EQ(RetargetSentences(run), std::vector<std::string>{"no retarget: fewer than 2,016 blocks"});
}

// Block times are exponential with mean 600 s at an unchanged hash rate:
// the mean of 40,320 of them lies within 2 % (about four standard errors).
TEST(Retarget, BlockTimesAverageTenMinutes) {
    const RetargetRun run = SimulateRetargets(11, {{1, 40320}});
    double sum = 0;
    for (const SimulatedBlock& b : run.blocks) sum += b.seconds;
    // One standard error is 600 / sqrt(40320), about 3 s, which makes 12 s four of them.
    EXPECT_NEAR(sum / static_cast<double>(run.blocks.size()), 600, 12);
}

struct StepsRow {
    const char* name;
    const char* text;
    bool valid;
};
class HashRateStepTexts : public ::testing::TestWithParam<StepsRow> {};

TEST_P(HashRateStepTexts, ParseOnlyFactorTimesBlocks) {
    std::string error;
    const auto steps = ParseHashRateSteps(GetParam().text, error);
    EXPECT_EQ(steps.has_value(), GetParam().valid) << error;
    if (!GetParam().valid) {
        EXPECT_NE(error.find("FACTORxBLOCKS"), std::string::npos);
    }
}

// The limit of a million applies to the sum over the steps: 500,000 twice is accepted, 1,000,000
// and one more is not.
INSTANTIATE_TEST_SUITE_P(Rows, HashRateStepTexts,
                         ::testing::Values(StepsRow{"TwoSteps", "1x4032,0.5x2016", true}, StepsRow{"Empty", "", false},
                                           StepsRow{"NoFactor", "4032", false}, StepsRow{"ZeroBlocks", "1x0", false},
                                           StepsRow{"ZeroFactor", "0x2016", false},
                                           StepsRow{"TrailingComma", "1x2016,", false},
                                           StepsRow{"TextAfterBlocks", "1x2016blocks", false},
                                           StepsRow{"AMillionBlocksInAll", "1x500000,2x500000", true},
                                           StepsRow{"MoreThanAMillionInAll", "1x1000000,1x1", false}),
                         [](const auto& info) { return std::string(info.param.name); });

struct SeedRow {
    const char* name;
    const char* text;
    std::optional<std::uint64_t> seed;
};
class SeedTexts : public ::testing::TestWithParam<SeedRow> {};

// Optionals are equal when both are empty or both hold the same value, so one comparison covers
// accepted and refused texts.
TEST_P(SeedTexts, ParseOnlyDecimalDigitsThatFit) { EXPECT_EQ(ParseRetargetSeed(GetParam().text), GetParam().seed); }

// 2^64 - 1 is the last value that fits. A conversion such as strtoull would take the signs and the
// leading blank, so these rows hold the parser to stricter rules.
INSTANTIATE_TEST_SUITE_P(Rows, SeedTexts,
                         ::testing::Values(SeedRow{"Zero", "0", 0},
                                           SeedRow{"Largest", "18446744073709551615", UINT64_MAX},
                                           SeedRow{"OnePastTheLargest", "18446744073709551616", std::nullopt},
                                           SeedRow{"Empty", "", std::nullopt}, SeedRow{"Negative", "-1", std::nullopt},
                                           SeedRow{"PlusSign", "+1", std::nullopt},
                                           SeedRow{"Blank", " 1", std::nullopt}, SeedRow{"Hex", "0x10", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvoren
