/*
 * Hashes runs of consecutive nonces through the lanes, with the bare message as a special first
 * entry, and runs a complete search on a session made for that one call.
 */
#include "engine/batch_search.h"

#include "engine/lanes.h"
#include "engine/run_state.h"
#include "engine/search_session.h"

namespace talvoren {

void HashNonceRun(std::string_view message, std::int64_t first_nonce, std::size_t count, Digest* out) {
    // Must come before the branch below, which writes one digest and lowers the unsigned count.
    if (count == 0) return;
    if (first_nonce < 0) {
        // Only the run's first hash; the lanes take every nonce after it.
        *out++ = HashMessage(message);
        --count;
        first_nonce = 0;
    }
    // For first_nonce -1 and count 3, this fills the second and third places with nonces 0 and 1.
    HashNonceLanes(message, static_cast<std::uint64_t>(first_nonce), count, out);
}

BatchResult RunBatchSearch(const BatchOptions& options, ResultPort& records, Host& host,
                           const std::atomic<bool>& stop) {
    RunState state;
    SearchSession session(state, host, records, options.data_file);
    return session.run(options, stop);
}

}  // namespace talvoren
