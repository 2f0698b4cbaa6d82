#include "block_header/timestamp.h"

#include <cmath>

namespace talvoren {

void TimeStamp(double day, double month, double year, double hour, double minute, double second, double& result,
               const RunState& state) {
    const double s = hour * 3600 + minute * 60 + second;
    // Years from 1970 to year - 1 that are divisible by 4.
    const double leap_years = std::floor((year - 1) / 4) - std::floor(1969.0 / 4);
    double d = (year - 1970) * 365 + leap_years;
    const bool leap = std::fmod(year, 4) == 0;
    // Months 1 to month - 1; the table has twelve of them, whatever month says.
    for (std::size_t m = 1; m < 13 && static_cast<double>(m) < month; ++m)
        d += (m == 2 && leap) ? 29 : state.month_days[m];
    d += day - 1;
    result = d * 86400 + s;
}

}  // namespace talvoren
