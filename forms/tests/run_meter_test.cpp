// The status line's account of a run: hashes, time, live and average rate.

#include <gtest/gtest.h>

#include "forms/result/run_meter.h"

namespace talvoren::forms {
namespace {

TEST(RunMeter, SaysSoBeforeAnyRun) {
    RunMeter meter;
    EXPECT_FALSE(meter.running());
    EXPECT_EQ(meter.text(), "No run yet: the hash rate shows here during a run.");
}

TEST(RunMeter, CountsOnlyTheHashesOfTheRun) {
    RunMeter meter;
    meter.start(5000, 100.0);  // the counter runs on from earlier runs
    meter.sample(5400, 100.5);
    EXPECT_TRUE(meter.running());
    EXPECT_EQ(meter.hashes(), 400u);
    EXPECT_EQ(meter.text(), "Running: 800 hashes/s, 400 hashes in 0.50 s");
    meter.stop(6000, 101.0);
    EXPECT_FALSE(meter.running());
    EXPECT_EQ(meter.text(), "Last run: 1 000 hashes in 1.00 s, 1 000 hashes/s on average");
    // The account stays after the run; later samples change nothing.
    meter.sample(9000, 200.0);
    EXPECT_EQ(meter.hashes(), 1000u);
}

TEST(RunMeter, NamesTheLanesAfterTheRate) {
    RunMeter meter;
    meter.setLanes("avx2, 16 lanes");
    EXPECT_EQ(meter.text(), "No run yet: the hash rate shows here during a run.");
    meter.start(0, 0.0);
    meter.sample(400, 0.5);
    EXPECT_EQ(meter.text(), "Running: 800 hashes/s, 400 hashes in 0.50 s; lanes: avx2, 16 lanes");
    meter.stop(1000, 1.0);
    EXPECT_EQ(meter.text(), "Last run: 1 000 hashes in 1.00 s, 1 000 hashes/s on average; lanes: avx2, 16 lanes");
}

TEST(RunMeter, LiveRateFollowsTheLatestSeconds) {
    RunMeter meter;
    meter.start(0, 0.0);
    for (int i = 1; i <= 40; ++i) meter.sample(static_cast<std::uint64_t>(i) * 1000, i * 0.25);  // 4000/s for 10 s
    for (int i = 1; i <= 12; ++i)
        meter.sample(40000 + static_cast<std::uint64_t>(i) * 100, 10 + i * 0.25);  // then 400/s
    EXPECT_NEAR(meter.liveRate(), 400, 1);
    EXPECT_NEAR(meter.averageRate(), 41200 / 13.0, 1);
}

TEST(RunMeter, SlowHashesShowTheAverageNotZero) {
    RunMeter meter;
    meter.start(0, 0.0);
    meter.sample(1, 3.0);                                           // one 1 MB hash in three seconds
    for (int i = 1; i <= 12; ++i) meter.sample(1, 3.0 + i * 0.25);  // no hash for three more seconds
    EXPECT_EQ(meter.text(), "Running: 0.2 hashes/s, 1 hash in 6.00 s");
}

TEST(RunMeter, SingleHashRunGivesNoAverage) {
    RunMeter meter;
    meter.start(7, 1.0);
    meter.stop(8, 1.004);
    EXPECT_EQ(meter.text(), "Last run: 1 hash in 0.00 s");
}

TEST(RunMeter, LargeFiguresAreGrouped) {
    EXPECT_EQ(GroupedDigits(0), "0");
    EXPECT_EQ(GroupedDigits(999), "999");
    EXPECT_EQ(GroupedDigits(1000), "1 000");
    EXPECT_EQ(GroupedDigits(1234567), "1 234 567");
    EXPECT_EQ(RateText(12.34), "12.3");
    EXPECT_EQ(RateText(152340.4), "152 340");
}

}  // namespace
}  // namespace talvoren::forms
