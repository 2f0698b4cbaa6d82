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
    const std::string lowest = m.csv(StatisticsChart::Lowest);
    EXPECT_EQ(lowest.substr(0, lowest.find('\n')), "hashes,lowest first word,expected lowest,10 %,90 %");
    EXPECT_NE(lowest.find("\n3000,16,"), std::string::npos) << lowest;
    EXPECT_NE(m.csv(StatisticsChart::Rate).find("2.000,100000"), std::string::npos);
    // Limit 0: nothing is below it.
    StatisticsModel zero;
    zero.block(1, 7, 0);
    EXPECT_EQ(zero.facts()[1], "no hash is below the limit 0");
}

}  // namespace
}  // namespace talvoren::forms
