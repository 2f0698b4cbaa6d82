#pragma once
#include "engine/run_state.h"

namespace talvoren {

// Seconds since 1 January 1970 00:00:00 of a calendar date and time, with
// every year divisible by 4 a leap year (right for 1901 to 2099).
void TimeStamp(double day, double month, double year, double hour, double minute, double second, double& result,
               const RunState& state);

}  // namespace talvoren
