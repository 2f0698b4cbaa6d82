#pragma once
// The run state shared by the windows and the search: one instance for the
// whole program, touched by the window thread only.

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "hexword/hexword.h"

namespace talvoren {

// Days of months 1..12 (slot 0 unused), February without leap day.
inline constexpr std::array<std::int16_t, 13> kMonthDays{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct RunState {
    // Switches (0 or 1).
    double AutoFlag = 0;
    double IoFlag = 0;
    std::int16_t ContinueFlag = 0;
    std::int16_t StopFlag = 0;
    std::int16_t Busy = 0;

    // Search values.
    double Nonce = -1;
    std::string NonceText;
    double HashNumber = 0;
    double MinNumber = 0;
    // Wide enough for every limit the hex-word field can express, 0 to
    // ffffffff; values beyond are clamped at the start of a run.
    std::int64_t Limit = 0;
    std::int16_t LowLimit = 0;
    double MaxWord = 4294967295.0;

    // Counters and statistics. MinCount is wider than the 16 bits it used to
    // have so that it cannot overflow; it is shown the same way.
    double CycleCount = 0;
    // Hashes since the program started, never reset: the windows sample it
    // a few times per second to show a run's rate.
    std::uint64_t RunHashes = 0;
    std::int64_t MinCount = 0;
    double BlockCount = 0;
    double Volume = 0;
    double AverageVolume = 0;
    double StartTime = 0;
    double LastTime = 0;
    std::chrono::sys_days StartDay{};
    std::chrono::sys_days LastDay{};

    // Slots 1..12; start-up fills them again, but a timestamp asked for before
    // that must not see empty months.
    std::array<std::int16_t, 13> MonthDays = kMonthDays;
};

RunState& State();  // the program's one instance

}  // namespace talvoren
