/*
 * Checks TimeStamp against known epoch seconds, and against std::chrono for the month starts of
 * three years. The function writes through a reference and reads the month lengths from a
 * RunState, so one test also shares a state between two calls to show that a leap year leaves it
 * unchanged.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "block_header/timestamp.h"

namespace talvoren {
namespace {

struct Stamp {
    const char* name;
    double day, month, year, hour, minute, second;
    double expected;
};
void PrintTo(const Stamp& row, std::ostream* os) { *os << row.name; }

class TimeStamps : public ::testing::TestWithParam<Stamp> {};

TEST_P(TimeStamps, SecondsSinceEpoch) {
    const Stamp& s = GetParam();
    RunState state;
    // No row expects -1, so a call that wrote nothing would fail even for the epoch row, whose
    // answer is 0.
    double result = -1;
    TimeStamp(s.day, s.month, s.year, s.hour, s.minute, s.second, result, state);
    EXPECT_EQ(result, s.expected);
}

// MarchOfCommonYear by hand: 43 years of 365 days, 11 leap days and 31 + 28 days make 15,765 days,
// and times 86,400 that is 1362096000.
INSTANTIATE_TEST_SUITE_P(Calendar, TimeStamps,
                         ::testing::Values(Stamp{"Epoch", 1, 1, 1970, 0, 0, 0, 0},
                                           Stamp{"ReferenceHeaderTime", 27, 12, 2013, 23, 11, 54, 1388185914},
                                           Stamp{"LeapDay", 29, 2, 2012, 0, 0, 0, 1330473600},
                                           Stamp{"MarchAfterLeapFebruary", 1, 3, 2012, 0, 0, 0, 1330560000},
                                           Stamp{"MarchOfCommonYear", 1, 3, 2013, 0, 0, 0, 1362096000},
                                           Stamp{"LeapYearCountedOnlyAfterItEnds", 1, 1, 1973, 0, 0, 0, 94694400},
                                           Stamp{"BeyondInt32", 1, 1, 2040, 0, 0, 0, 2208988800}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TimeStamp, LeapYearDoesNotLeakIntoTheNextCall) {
    RunState state;
    double leap = 0, common = 0;
    TimeStamp(1, 3, 2012, 0, 0, 0, leap, state);
    TimeStamp(1, 3, 2013, 0, 0, 0, common, state);
    // 29 February 2012 lies before both dates, so they are 365 days apart; a 29 left in the table
    // would make it 366.
    EXPECT_EQ(common - leap, 365.0 * 86400);
    EXPECT_EQ(state.month_days[2], 28);
}

// Every month's first day of a leap and a common year, and of the last year
// the leap rule holds for, against the standard library's calendar.
TEST(TimeStamp, EveryMonthStartMatchesTheCalendar) {
    using namespace std::chrono;
    for (const int y : {2012, 2013, 2099}) {
        for (unsigned m = 1; m <= 12; ++m) {
            const sys_days first{year{y} / month{m} / 1};
            RunState state;
            double result = -1;
            TimeStamp(1, m, y, 0, 0, 0, result, state);
            EXPECT_EQ(result, static_cast<double>(first.time_since_epoch().count()) * 86400) << y << "-" << m;
        }
    }
}

}  // namespace
}  // namespace talvoren
