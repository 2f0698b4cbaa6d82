#include "forms/rounds/difficulty_model.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace talvoren::forms {
namespace {

struct CsvRow {
    double seconds = 0;
    double difficulty = 0;
    double hash_rate = 0;
};

// The rows of `talvoren-cli retarget --csv` as printed, read back.
std::vector<CsvRow> ReadCsv(const std::string& csv) {
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);  // heading
    std::vector<CsvRow> rows;
    while (std::getline(in, line)) {
        CsvRow row;
        std::uint64_t height = 0;
        double target = 0;
        char comma = 0;
        std::istringstream fields(line);
        fields >> height >> comma >> row.seconds >> comma >> row.difficulty >> comma >> row.hash_rate >> comma >>
            target;
        EXPECT_EQ(height, rows.size() + 1);
        rows.push_back(row);
    }
    return rows;
}

// What the command line prints for a seed and steps is what the charts and
// the list draw: the same chain, its points read back from the CSV text.
TEST(DifficultyModel, ChartsAndSentencesAreTheCommandLinesNumbers) {
    DifficultyModel m;
    m.setSteps("1x2016,3x2016,0.5x3000");
    m.setSeed("42");
    ASSERT_TRUE(m.simulate()) << m.error();

    std::string error;
    const RetargetRun cli = SimulateRetargets(42, *ParseHashRateSteps("1x2016,3x2016,0.5x3000", error));
    EXPECT_EQ(m.csv(), RetargetCsv(cli));
    EXPECT_EQ(m.sentences(), RetargetSentences(cli));
    ASSERT_EQ(m.sentences().size(), 3u);

    const std::vector<CsvRow> rows = ReadCsv(m.csv());
    ASSERT_EQ(rows.size(), 7032u);
    // Each point of the block time chart: the mean of its 144 printed block
    // times (printed to a thousandth of a second), in minutes.
    const std::vector<ChartPoint> minutes = m.blockMinutes();
    ASSERT_EQ(minutes.size(), (7032u + 143) / 144);
    for (std::size_t p = 0; p < minutes.size(); ++p) {
        const std::size_t first = p * 144, end = std::min<std::size_t>(first + 144, rows.size());
        double sum = 0;
        for (std::size_t i = first; i < end; ++i) sum += rows[i].seconds;
        EXPECT_NEAR(minutes[p].y, sum / static_cast<double>(end - first) / 60, 1e-4) << "point " << p;
        EXPECT_DOUBLE_EQ(minutes[p].x, static_cast<double>(first + 1 + end) / 2);
    }
    // The difficulty and hash rate lines: at every height they draw, the
    // printed value of that block.
    for (const auto& [series, column] :
         {std::pair{m.difficulty(), &CsvRow::difficulty}, std::pair{m.hashRate(), &CsvRow::hash_rate}}) {
        ASSERT_FALSE(series.empty());
        for (const ChartPoint& p : series) {
            const CsvRow& row = rows.at(static_cast<std::size_t>(p.x) - 1);
            EXPECT_NEAR(p.y, row.*column, std::abs(row.*column) * 1e-5) << "height " << p.x;
        }
    }
}

// The difficulty is drawn as steps: it holds from block 1 to each retarget,
// then takes the retarget's value from the next block to the next retarget.
TEST(DifficultyModel, DifficultyStepsChangeOnlyAfterEachRetarget) {
    DifficultyModel m;  // 1x4032,4x4032, seed 1
    const std::vector<ChartPoint> d = m.difficulty();
    const auto& retargets = m.run().retargets;
    ASSERT_EQ(retargets.size(), 4u);
    // Four stretches (the last retarget ends the chain): two points each.
    ASSERT_EQ(d.size(), 2 * retargets.size());
    EXPECT_EQ(d.front().x, 1);
    EXPECT_EQ(d.front().y, 1);
    for (std::size_t i = 0; i + 1 < retargets.size(); ++i) {
        EXPECT_EQ(d[2 * i + 1].x, static_cast<double>(retargets[i].height));
        EXPECT_EQ(d[2 * i + 2].x, static_cast<double>(retargets[i].height + 1));
        EXPECT_EQ(d[2 * i + 2].y, retargets[i].difficulty);
    }
    EXPECT_EQ(d.back().x, 8064);
    const std::vector<ChartPoint> rate = m.hashRate();
    ASSERT_EQ(rate.size(), 4u);
    EXPECT_EQ(rate[1].x, 4032);
    EXPECT_EQ(rate[2].x, 4033);
    EXPECT_EQ(rate[2].y, 4);
    EXPECT_GE(m.topRelative(), 4);
    EXPECT_EQ(m.lastHeight(), 8064);
}

struct PointsRow {
    const char* name;
    const char* steps;
    std::uint64_t per_point;
    std::size_t points;
};
class BlockTimePoints : public ::testing::TestWithParam<PointsRow> {};

// A day's worth of blocks a point, more for a long chain so a chart never
// gets more points than it is wide; a short last stretch still has its point.
TEST_P(BlockTimePoints, KeepTheChartToAFewHundredPoints) {
    DifficultyModel m;
    m.setSteps(GetParam().steps);
    ASSERT_TRUE(m.simulate()) << m.error();
    EXPECT_EQ(m.blocksPerPoint(), GetParam().per_point);
    const std::vector<ChartPoint> points = m.blockMinutes();
    EXPECT_EQ(points.size(), GetParam().points);
    EXPECT_LE(points.size(), DifficultyModel::kMaxTimePoints);
    EXPECT_LE(points.back().x, m.lastHeight());
}

INSTANTIATE_TEST_SUITE_P(Rows, BlockTimePoints,
                         ::testing::Values(PointsRow{"FewerBlocksThanADay", "1x100", 144, 1},
                                           PointsRow{"ShortLastStretch", "1x200", 144, 2},
                                           PointsRow{"JustFourHundredDays", "1x57600", 144, 400},
                                           PointsRow{"OneBlockMoreDoublesThePoint", "1x57600,2x1", 288, 201},
                                           PointsRow{"AMillionBlocks", "1x500000,4x500000", 2592, 386}),
                         [](const auto& info) { return std::string(info.param.name); });

struct InputRow {
    const char* name;
    const char* steps;
    const char* seed;
    const char* field;  // the error names it
};
class RefusedInput : public ::testing::TestWithParam<InputRow> {};

// A field that does not read says which and why, and the charts keep the
// chain they show.
TEST_P(RefusedInput, NamesTheFieldAndKeepsTheLastChain) {
    DifficultyModel m;
    const std::string before = m.csv();
    m.setSteps(GetParam().steps);
    m.setSeed(GetParam().seed);
    EXPECT_FALSE(m.simulate());
    EXPECT_EQ(m.error().rfind(GetParam().field, 0), 0u) << m.error();
    EXPECT_EQ(m.csv(), before);
    // A lesson saved now keeps the chain shown, not the text that failed.
    EXPECT_EQ(m.shownSteps(), DifficultyModel::kDefaultSteps);
    EXPECT_EQ(m.shownSeed(), DifficultyModel::kDefaultSeed);
    m.setSteps(DifficultyModel::kDefaultSteps);
    m.setSeed(" 2");
    EXPECT_TRUE(m.simulate());
    EXPECT_EQ(m.error(), "");
    EXPECT_NE(m.csv(), before);
    EXPECT_EQ(m.shownSeed(), "2");
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusedInput,
                         ::testing::Values(InputRow{"EmptySteps", "", "1", "Hash rate steps: "},
                                           InputRow{"StepWithoutBlocks", "4x", "1", "Hash rate steps: "},
                                           InputRow{"OverAMillionBlocks", "1x999999,1x2", "1", "Hash rate steps: "},
                                           InputRow{"NegativeSeed", "1x2016", "-1", "Seed: "},
                                           InputRow{"SeedTooLarge", "1x2016", "18446744073709551616", "Seed: "},
                                           InputRow{"EmptySeed", "1x2016", "", "Seed: "}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DifficultyModel, BlanksAroundTheFieldsAreNotAFault) {
    DifficultyModel typed, plain;
    typed.setSteps(" 1x2016,2x2016\t");
    typed.setSeed(" 9 ");
    plain.setSteps("1x2016,2x2016");
    plain.setSeed("9");
    ASSERT_TRUE(typed.simulate()) << typed.error();
    ASSERT_TRUE(plain.simulate());
    EXPECT_EQ(typed.csv(), plain.csv());
}

TEST(DifficultyModel, SummaryCountsTheBlocksDaysAndRetargets) {
    DifficultyModel m;
    m.setSteps("1x2016");
    ASSERT_TRUE(m.simulate());
    double seconds = 0;
    for (const SimulatedBlock& b : m.run().blocks) seconds += b.seconds;
    char days[16];
    std::snprintf(days, sizeof days, "%.1f", seconds / 86400);
    EXPECT_EQ(m.summary().rfind(std::string("2,016 blocks in ") + days +
                                    " days (at 10 minutes a block they would "
                                    "take 14.0); 1 retarget;",
                                0),
              0u)
        << m.summary();
    EXPECT_EQ(m.sentences(), RetargetSentences(m.run()));
}

}  // namespace
}  // namespace talvoren::forms
