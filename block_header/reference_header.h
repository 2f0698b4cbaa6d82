#pragma once
#include <string>

#include "engine/run_state.h"

namespace talvoren {

// The header of block 277316 as 152 hex digits; loads its nonce into the run
// state. Any other block number gives the empty text and changes nothing.
std::string ReferenceHeader(double block, RunState& state);

}  // namespace talvoren
