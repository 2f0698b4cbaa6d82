#pragma once
// The windows' automatic search without windows: the same block test,
// statistics and block records, with the hashing spread over threads. A
// SearchSession (engine/search_session.h) runs it; RunBatchSearch is the
// short way for a run of its own.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/message.h"
#include "engine/ports.h"
#include "engine/search_input.h"

namespace talvoren {

// Digests of message followed by the decimal digits of the nonces
// first_nonce, first_nonce + 1, ... into out[0..count); nonce -1 stands for
// the message alone. The search's only way to hash.
void HashNonceRun(std::string_view message, std::int64_t first_nonce, std::size_t count, Digest* out);

struct BatchProgress {
    std::uint64_t hashes = 0;
    std::uint64_t blocks = 0;
    double seconds = 0;  // since the search started
};

struct BatchOptions {
    std::string message = kStartMessage;
    // None: the message alone first, then nonce 0, 1, 2 ... as the windows
    // start. Nonces beyond kLastExactNonce are not searched.
    std::optional<std::uint64_t> first_nonce;
    std::int64_t limit = 0;
    std::optional<std::uint64_t> count;  // stop after this many hashes
    double seconds = 0;                  // above 0: stop after this long
    unsigned threads = 1;                // hashing threads; 1 hashes on the caller's thread
    // Nonces per chunk for a message of one block, rounded up to whole lane
    // batches; a longer message gets proportionally fewer, and many threads
    // share a ring of fixed size.
    std::size_t chunk = 4096;
    std::string data_file;  // empty: no data file
    // Where the records go besides the data file, for its failure report.
    std::string records_also_in = "standard output";
    // Called on the judging thread after every piece of hashes judged, and
    // now and then while it waits for one.
    std::function<void(const BatchProgress&)> progress;
};

struct BatchResult {
    std::uint64_t hashes = 0;
    std::uint64_t blocks = 0;
    double seconds = 0;
    std::optional<std::uint32_t> lowest;  // the lowest first word judged
    bool stopped = false;                 // ended by the stop flag
    bool data_file_failed = false;        // some record did not reach the data file
};

// Runs a SearchSession of its own until count, seconds, the stop flag or the last exact
// nonce ends it. Every block record goes to records (and, with a data file,
// is appended there with the data file's header and CRLF line ends, as the
// windows' "IO" does). host gives the time columns and hears the reports; it
// and records are only used on the calling thread. stop may be set from any
// thread or a signal handler, and so may the deadline pass: every hash
// already made that comes next in nonce order is still judged (for at most a
// quarter of a second), then the run ends. A hashing thread that cannot be started throws std::runtime_error.
BatchResult RunBatchSearch(const BatchOptions& options, ResultPort& records, Host& host, const std::atomic<bool>& stop);

}  // namespace talvoren
