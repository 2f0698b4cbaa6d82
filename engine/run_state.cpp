/*
 * Builds the one instance on the first call, inside the function.
 */
#include "engine/run_state.h"

namespace talvoren {

RunState& State() {
    static RunState state;
    return state;
}

}  // namespace talvoren
