#pragma once
// One run of the nonce search: hash the control form's message with one nonce
// after another, judge the first digest word, record blocks, yield after every
// hash, return when a stop was asked for or auto mode is off.

#include <string>

#include "engine/ports.h"
#include "engine/run_state.h"

namespace talvoren {

inline constexpr const char* kDataFileName = "Talvoren.Data.txt";

// data_file: where "IO" appends the block records.
void Main(RunState& state, ControlPort& control, ResultPort& results, Host& host,
          const std::string& data_file = kDataFileName);

}  // namespace talvoren
