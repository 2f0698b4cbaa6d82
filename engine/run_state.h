#pragma once
// The run state shared by the windows and the search: one instance for the
// whole program, touched by the window thread only.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/nonce.h"
#include "hexword/hexword.h"

namespace talvoren {

// Days of months 1..12 (slot 0 unused), February without leap day.
inline constexpr std::array<std::int16_t, 13> kMonthDays{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct RunState {
    // Switches.
    bool auto_on = false;         // "Auto" Yes: Calc hashes until Stop
    bool io_on = false;           // "IO" Yes: block records go to the data file
    bool continue_on = false;     // "Continue" Yes: a run that ends without Stop moves on to the next message
    bool stop_requested = false;  // Stop or End was asked for
    bool searching = false;       // the search is running; typed changes wait

    // Search values.
    Nonce nonce;  // of the next hash
    // The nonce as its field and the records show it: as typed until the
    // search hashes it, then the search's own text.
    std::string nonce_text;
    std::uint32_t first_word = 0;  // of the latest hash
    // The smallest first word of the sequence, raised to the limit; none
    // before the sequence's first block.
    std::optional<std::uint32_t> minimum;
    // Wide enough for every limit the hex-word field can express, 0 to
    // ffffffff; values beyond are clamped at the start of a run.
    std::int64_t limit = 0;

    // Counters and statistics. block_number is wider than the 16 bits it used to
    // have so that it cannot overflow; it is shown the same way.
    std::uint64_t hashes = 0;  // since the last reset or Stop
    // Hashes since the program started, never reset: the windows sample it
    // a few times per second to show a run's rate.
    std::uint64_t hashes_since_start = 0;
    std::uint64_t block_number = 0;
    std::uint64_t blocks_in_sequence = 0;
    double volume = 0;
    double average_volume = 0;
    double start_seconds = 0;
    double last_seconds = 0;
    std::chrono::sys_days start_day{};
    std::chrono::sys_days last_day{};

    // Slots 1..12; start-up fills them again, but a timestamp asked for before
    // that must not see empty months.
    std::array<std::int16_t, 13> month_days = kMonthDays;
};

RunState& State();  // the program's one instance

}  // namespace talvoren
