/*
 * Joins fixed fields and a computed time into one known block's header text, and stores its nonce
 * in the run state as both text and number.
 */
#include "block_header/reference_header.h"

#include "block_header/timestamp.h"
#include "hexword/hexword.h"

namespace talvoren {

std::string ReferenceHeader(double block, RunState& state) {
    // Returns before state is touched.
    if (block != 277316) return {};
    double seconds = 0;
    TimeStamp(27, 12, 2013, 23, 11, 54, seconds, state);
    std::string time;
    DecToHex(seconds, time);
    state.nonce_text = "924591752";
    state.nonce = Nonce::ofWhole(924591752);
    return std::string("02000000") + "0000000000000002a7bbd25a417c0374cc55261021e8a9ca74442b01284f0569" +
           "c91c008c26e50763e9f548bb8b2fc323735f73577effbc55502c51eb4cc7cf2e" + time + "1903a30c";
}

}  // namespace talvoren
