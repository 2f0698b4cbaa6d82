// The statistics model: series from blocks and samples, a data file stretch
// in their place, the figures in words and the CSV export.
#include <gtest/gtest.h>

#include <algorithm>

#include "forms/statistics/statistics_model.h"

namespace talvoren::forms {
namespace {

TEST(StatisticsModel, BlocksMakeTheLowestAndBelowLimitSeries) {
    StatisticsModel m;
    // limit 0x1000: the first three blocks are new minima, then two below it.
    m.block(1, 0x90000000, 0x1000);
    m.block(5, 0x00100000, 0x1000);
    m.block(40, 0x00000800, 0x1000);
    m.block(90, 0x00000900, 0x1000);  // below the limit, not a new minimum
    m.block(95, 0x00000100, 0x1000);
    ASSERT_EQ(m.lowest().size(), 4u);
    EXPECT_EQ(m.lowest()[2].x, 40);
    EXPECT_EQ(m.lowest()[3].y, 0x100);
    ASSERT_TRUE(m.limitReached());
    EXPECT_EQ(m.belowCount(), 3u);
    EXPECT_EQ(m.below().back().x, 95);
    EXPECT_EQ(m.below().back().y, 3);
    // A sample carries the flat count up to now.
    m.sample(200, 1.0, 1000);
    EXPECT_EQ(m.below().back().x, 200);
    EXPECT_EQ(m.below().back().y, 3);
    EXPECT_EQ(m.rate().back().y, 1000);
    m.reset();
    EXPECT_TRUE(m.lowest().empty());
    EXPECT_FALSE(m.limitReached());
    EXPECT_EQ(m.hashes(), 0);
}

TEST(StatisticsModel, LongRunsStayBoundedAndKeepTheirEnds) {
    StatisticsModel m;
    for (int i = 1; i <= 100000; ++i) m.block(i, 5, 0xffffffff);
    EXPECT_LE(m.below().size(), StatisticsModel::kMaxPoints);
    EXPECT_EQ(m.below().front().x, 1);
    EXPECT_EQ(m.below().back().x, 100000);
    EXPECT_EQ(m.below().back().y, 100000);
}

// What a chart draws of a long series: bounded, in order, drawn from the
// series, with its ends and its extremes (a rate's spike, a count's top).
TEST(StatisticsModel, ChartsDrawAFewHundredPointsWithEndsAndExtremes) {
    struct Case {
        const char* name;
        std::vector<ChartPoint> points;
        double x_end;
        bool log_x;
        std::size_t at_least;  // a point for each column the series reaches
    };
    std::vector<ChartPoint> count, lowest, rate;
    for (int i = 1; i <= 4096; ++i) count.push_back({i * 1000.0, static_cast<double>(i)});
    // Records crowd the start of a log axis: the first column must not take them all.
    for (int i = 1; i <= 3000; ++i) lowest.push_back({static_cast<double>(i) * i, 4e9 / i});
    for (int i = 0; i < 4096; ++i) rate.push_back({i * 0.25, 1e6 + (i == 2345 ? 9e6 : 0) - (i == 777 ? 9e5 : 0)});
    const Case cases[] = {
        {"count, linear", count, 5e6, false, 300},
        {"lowest, log", lowest, 1e7, true, 190},
        {"rate with a spike and a dip", rate, 0, false, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto shown = ThinnedForChart(c.points, c.x_end, c.log_x, 300);
        EXPECT_LE(shown.size(), 1200u);
        EXPECT_GE(shown.size(), c.at_least);
        EXPECT_EQ(shown.front().x, c.points.front().x);
        EXPECT_EQ(shown.back().x, c.points.back().x);
        const auto by_y = [](const ChartPoint& a, const ChartPoint& b) { return a.y < b.y; };
        EXPECT_EQ(std::min_element(shown.begin(), shown.end(), by_y)->y,
                  std::min_element(c.points.begin(), c.points.end(), by_y)->y);
        EXPECT_EQ(std::max_element(shown.begin(), shown.end(), by_y)->y,
                  std::max_element(c.points.begin(), c.points.end(), by_y)->y);
        // Each point shown is one of the series, in the series' order.
        auto from = c.points.begin();
        for (const auto& p : shown) {
            from = std::find_if(from, c.points.end(), [&p](const ChartPoint& q) { return q.x == p.x && q.y == p.y; });
            ASSERT_NE(from, c.points.end()) << p.x;
            ++from;
        }
    }
    // A short series is drawn whole.
    const std::vector<ChartPoint> few = {{1, 5}, {2, 3}, {3, 3}};
    EXPECT_EQ(ThinnedForChart(few, 10, true).size(), 3u);
}

TEST(StatisticsModel, StretchCountsHashesFromItsStartNonce) {
    analysis::StretchHeader h;
    h.nonce = 100;
    h.limit = 0x10000000;
    std::vector<analysis::CheckedRecord> records(2);
    records[0].columns.nonce = 100;
    records[0].columns.hashes = 102;
    records[0].columns.word = 0x20000000;
    records[1].columns.nonce = 163;
    records[1].columns.hashes = 165;
    records[1].columns.word = 0x01000000;
    StatisticsModel m;
    m.showStretch(h, records);
    ASSERT_EQ(m.lowest().size(), 2u);
    EXPECT_EQ(m.lowest()[0].x, 1);
    EXPECT_EQ(m.lowest()[1].x, 64);
    EXPECT_EQ(m.belowCount(), 1u);
    EXPECT_EQ(m.limit(), 0x10000000);
}

TEST(StatisticsModel, FactsAndCsv) {
    StatisticsModel m;
    m.block(1, 0x00000fff, 0x00000fff);
    m.block(3000, 0x00000010, 0x00000fff);
    m.sample(4096, 2, 100000);
    const auto facts = m.facts();
    ASSERT_GE(facts.size(), 4u);
    EXPECT_EQ(facts[0], "limit 00000fff: 20 zero bits, difficulty 0.000244");
    EXPECT_EQ(facts[1], "expected: one block below the limit per 1,048,832 hashes");
    EXPECT_EQ(facts[2], "at 100,000 hashes/s: one block per 10.5 s");
    EXPECT_EQ(facts[3], "so far: 4,096 hashes per block below the limit (1 in 4,096)");
    // The lowest word and its expectation in the same bases.
    EXPECT_EQ(facts[4], "lowest first word 00000010 = 16, expected about 000fff00 = 1,048,320");
    const std::string lowest = m.csv(StatisticsChart::Lowest);
    EXPECT_EQ(lowest.substr(0, lowest.find('\n')), "hashes,lowest first word,expected lowest,10 %,90 %");
    EXPECT_NE(lowest.find("\n3000,16,"), std::string::npos) << lowest;
    EXPECT_NE(m.csv(StatisticsChart::Rate).find("2.000,100000"), std::string::npos);
    // Limit 0: nothing is below it.
    StatisticsModel zero;
    zero.block(1, 7, 0);
    EXPECT_EQ(zero.facts()[1], "no hash is below the limit 0");
    // A fast run at a high limit: milliseconds, not "0.0 s".
    StatisticsModel fast;
    fast.block(1, 7, 0x10000000);
    fast.sample(1000, 1, 5000);
    EXPECT_EQ(fast.facts()[2], "at 5,000 hashes/s: one block per 3.2 ms");
}

// Axis labels a learner reads at a glance: "1k", not "1e+03" or "2.85e+03".
TEST(StatisticsAxes, CountLabelsAreShort) {
    struct Row {
        const char* fault;
        double value;
        const char* label;
    } rows[] = {{"ExponentForThousands", 1000, "1k"},
                {"HalfStepsKeepTheirDecimal", 2500, "2.5k"},
                {"Millions", 2e6, "2M"},
                {"BelowAThousandPlain", 500, "500"},
                {"Zero", 0, "0"},
                {"SecondsBelowOne", 0.5, "0.5"},
                {"Billions", 4.5e9, "4.5G"}};
    for (const Row& r : rows) EXPECT_EQ(CountLabel(r.value), r.label) << r.fault;
}

std::vector<std::string> Labels(const std::vector<AxisTick>& ticks) {
    std::vector<std::string> out;
    for (const auto& t : ticks) out.push_back(t.label);
    return out;
}

TEST(StatisticsAxes, TicksAtRoundValues) {
    // 0..2850 in at most 6 ticks: steps of 500, never 475.
    EXPECT_EQ(Labels(LinearTicks(0, 2850, 6)), (std::vector<std::string>{"0", "500", "1k", "1.5k", "2k", "2.5k"}));
    // Counted blocks: 0..3 never ticks at 0.5.
    EXPECT_EQ(Labels(LinearTicks(0, 3, 6, true)), (std::vector<std::string>{"0", "1", "2", "3"}));
    // A hashes axis over 1..70,000 on a log scale: decades, not "7e+04".
    const auto decades = DecadeTicks(1, 70000, 6);
    EXPECT_EQ(Labels(decades), (std::vector<std::string>{"1", "10", "100", "1k", "10k"}));
    EXPECT_DOUBLE_EQ(decades[3].at, 3);
    // Too many decades for the room: every third one.
    EXPECT_EQ(Labels(DecadeTicks(1, 1e12, 6)), (std::vector<std::string>{"1", "1k", "1M", "1G", "1T"}));
    // First words 1..2^32: powers of two, 2^k.
    const auto words = PowerOfTwoTicks(1, 4294967296.0, 5);
    EXPECT_EQ(Labels(words), (std::vector<std::string>{"1", "2^8", "2^16", "2^24", "2^32"}));
    EXPECT_DOUBLE_EQ(words[4].at, 32);
    EXPECT_TRUE(LinearTicks(5, 5, 6).empty());
}

}  // namespace
}  // namespace talvoren::forms
