#pragma once
// Mining a block header: the nonce counts up from the header's own until the
// double SHA-256 of the 80 bytes, read as the block hash (its bytes
// reversed), is at most the target. When every one of the 2^32 nonces has
// been tried, the time field goes up by a second and the nonce starts again
// at 0. The header's first 64 bytes are compressed once (the midstate); the
// lanes hash the rest, a nonce each, on worker threads that take the nonces
// in pieces in order, so any thread count finds the same first header.

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/lanes.h"

namespace talvoren {

using HeaderBytes = std::array<unsigned char, 80>;
// A 256-bit number, most significant byte first.
using Target = std::array<unsigned char, 32>;

inline constexpr std::uint64_t kNonceSpace = std::uint64_t{1} << 32;

struct MiningJob {
    HeaderBytes header{};  // as hashed; its nonce is the first one tried
    Target target{};
    unsigned threads = 1;
    // The lanes to hash with; none: the chosen variant's.
    lanes::HashHeaderNoncesFn hash = nullptr;
};

// Positions count the headers tried from the job's: position p is the
// header's nonce plus p, carried into the time field past 2^32 - 1.
struct MiningProgress {
    std::uint64_t hashes = 0;       // headers hashed so far
    std::uint64_t tried_below = 0;  // every position below this was tried and missed
};

struct MiningResult {
    bool found = false;
    // The found header; when not found, the first one not tried.
    HeaderBytes header{};
    std::uint64_t position = 0;  // of that header
    std::uint64_t hashes = 0;
};

// The header at a position: the nonce advanced, the time raised by the
// number of times the nonce space ran out on the way.
HeaderBytes HeaderAt(const HeaderBytes& start, std::uint64_t position);
std::uint32_t HeaderTime(const HeaderBytes& header);
std::uint32_t HeaderNonce(const HeaderBytes& header);
// Whether the header's double SHA-256, read as the block hash, is at most target
// (the single-lane engine, every word as digits).
bool MeetsTarget(const HeaderBytes& header, const Target& target);
// The target "N zero bits": the largest number with N leading zero bits,
// 2^(256 - N) - 1.
Target ZeroBitsTarget(int zero_bits);

class Miner {
public:
    explicit Miner(const MiningJob& job);
    ~Miner();
    Miner(const Miner&) = delete;
    Miner& operator=(const Miner&) = delete;

    // Starts the worker threads; a thread that cannot be started throws
    // std::system_error after the others have been stopped.
    void start();
    // The workers stop at their next batch of nonces.
    void requestStop();
    // Waits until the search has ended or timeout has passed; whether it ended.
    bool waitFor(std::chrono::milliseconds timeout);
    MiningProgress progress() const;
    // Waits for the end.
    MiningResult result();

private:
    void work(std::size_t index);
    std::uint64_t pieceBegin(std::uint64_t piece) const;
    void finished();

    MiningJob job_;
    lanes::HeaderMidstate midstate_;
    std::uint32_t target_top_ = 0;
    std::atomic<std::uint64_t> next_piece_{0};
    std::atomic<std::uint64_t> best_;
    std::atomic<std::uint64_t> hashes_{0};
    std::atomic<bool> stop_{false};
    std::unique_ptr<std::atomic<std::uint64_t>[]> frontier_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable ended_;
    unsigned running_ = 0;
};

// Mines to the end: a found header, or none once every time value has
// been tried.
MiningResult Mine(const MiningJob& job);

// Headers a second this machine mines on `threads` threads: the header
// mined for `duration` against a target no hash meets.
double MeasureMiningRate(const HeaderBytes& header, unsigned threads, std::chrono::milliseconds duration);

}  // namespace talvoren
