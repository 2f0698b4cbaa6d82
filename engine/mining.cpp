/*
 * Searches block headers, counted as positions from a starting nonce, for the lowest one whose
 * double hash is at or below a target. Worker threads claim ascending pieces from a shared
 * counter, hash them in batches on the lanes, sift the results by their top 32 bits and confirm
 * candidates with MeetsTarget. They share the best position found, a stop flag and a hash count,
 * and each publishes a frontier from which progress works out how far the search is complete.
 * start comes first; result then joins the workers, so it waits until they find, run out or are
 * stopped.
 */
#include "engine/mining.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <system_error>

#include "engine/message.h"

namespace talvoren {

namespace {

// A piece is at most this many nonces, aligned so that none crosses the end
// of the nonce space: a thread's share between looks at the others' findings.
constexpr std::uint64_t kPiece = std::uint64_t{1} << 16;
// Nonces hashed between looks at a stop request.
constexpr std::size_t kBatch = 1024;
// Means "none found" in best_ and "nothing left to try" in a frontier; being the maximum, it drops
// out of the minimum taken in progress.
constexpr std::uint64_t kNowhere = std::numeric_limits<std::uint64_t>::max();
// Past this many positions the time field would have gone round; no run
// comes near it.
constexpr std::uint64_t kLastPosition = std::uint64_t{1} << 62;

std::uint32_t LittleEndianAt(const HeaderBytes& header, std::size_t at) {
    return static_cast<std::uint32_t>(header[at]) | static_cast<std::uint32_t>(header[at + 1]) << 8 |
           static_cast<std::uint32_t>(header[at + 2]) << 16 | static_cast<std::uint32_t>(header[at + 3]) << 24;
}
void PutLittleEndian(HeaderBytes& header, std::size_t at, std::uint32_t v) {
    for (std::size_t i = 0; i < 4; ++i) header[at + i] = static_cast<unsigned char>(v >> (8 * i));
}

std::string_view Bytes(const unsigned char* data, std::size_t n) { return {reinterpret_cast<const char*>(data), n}; }

std::uint32_t ByteSwap(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

}  // namespace

std::uint32_t HeaderTime(const HeaderBytes& header) { return LittleEndianAt(header, 68); }
std::uint32_t HeaderNonce(const HeaderBytes& header) { return LittleEndianAt(header, 76); }

// Nonce and position are added in 64 bits, and what overflows the 32-bit nonce moves the time on:
// from nonce 0xffffffff, position 1 has nonce 0 and a time one second later.
HeaderBytes HeaderAt(const HeaderBytes& start, std::uint64_t position) {
    const std::uint64_t absolute = HeaderNonce(start) + position;
    HeaderBytes out = start;
    PutLittleEndian(out, 68, HeaderTime(start) + static_cast<std::uint32_t>(absolute >> 32));
    PutLittleEndian(out, 76, static_cast<std::uint32_t>(absolute));
    return out;
}

bool MeetsTarget(const HeaderBytes& header, const Target& target) {
    const Digest first = HashMessage(Bytes(header.data(), header.size()));
    std::array<unsigned char, 32> first_bytes;
    for (std::size_t j = 0; j < 8; ++j) {
        const std::uint32_t v = first[j].value();
        for (std::size_t i = 0; i < 4; ++i) first_bytes[4 * j + i] = static_cast<unsigned char>(v >> (24 - 8 * i));
    }
    const Digest second = HashMessage(Bytes(first_bytes.data(), first_bytes.size()));
    // The block hash is the second digest's bytes reversed: its most
    // significant byte is the digest's last.
    for (std::size_t k = 0; k < 32; ++k) {
        // k runs from the most significant byte: k = 0 is the low byte of word 7, k = 5 the second
        // lowest of word 6. The first byte that differs decides, and a hash equal to the target
        // meets it.
        const std::uint32_t word = second[7 - k / 4].value();
        const auto byte = static_cast<unsigned char>(word >> (8 * (k % 4)));
        if (byte != target[k]) return byte < target[k];
    }
    return true;
}

// For 12 zero bits the bytes are 0x00, 0x0f, then 0xff to the end. The shift is reached only for a
// partly covered byte, so it is 1 to 7; zero bits or fewer give all 0xff, 256 or more all 0.
Target ZeroBitsTarget(int zero_bits) {
    Target t;
    for (std::size_t k = 0; k < t.size(); ++k) {
        const int bit = 8 * static_cast<int>(k);  // of the byte's first bit
        if (bit + 8 <= zero_bits)
            t[k] = 0;
        else if (bit >= zero_bits)
            t[k] = 0xff;
        else
            t[k] = static_cast<unsigned char>(0xffu >> (zero_bits - bit));
    }
    return t;
}

Miner::Miner(const MiningJob& job)
    : job_(job),
      midstate_(HeaderMidstateOf(job.header.data())),
      best_(kNowhere),
      frontier_(new std::atomic<std::uint64_t>[std::max(1u, job.threads)]) {
    job_.threads = std::max(1u, job.threads);
    if (!job_.hash) job_.hash = &HashHeaderNonceLanes;
    target_top_ = static_cast<std::uint32_t>(job.target[0]) << 24 | static_cast<std::uint32_t>(job.target[1]) << 16 |
                  static_cast<std::uint32_t>(job.target[2]) << 8 | job.target[3];
    for (unsigned t = 0; t < job_.threads; ++t) frontier_[t] = 0;
}

Miner::~Miner() {
    // Must precede the joins, which would otherwise wait for the search to end by itself.
    requestStop();
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
}

void Miner::start() {
    // Set before a thread exists, so that an early finisher has a full count to decrement.
    running_ = job_.threads;
    for (unsigned t = 0; t < job_.threads; ++t) {
        try {
            threads_.emplace_back([this, t] { work(t); });
        } catch (const std::system_error&) {
            requestStop();
            {
                const std::lock_guard lock(mutex_);
                running_ -= job_.threads - t;
            }
            // Threads that never started must not hold tried_below at 0. If the fourth of 8 fails
            // (t = 3), running_ drops by 5 and frontiers 3 to 7 are cleared.
            for (unsigned u = t; u < job_.threads; ++u) frontier_[u] = kNowhere;
            for (std::thread& started : threads_) started.join();
            threads_.clear();
            throw;
        }
    }
}

void Miner::requestStop() { stop_ = true; }

bool Miner::waitFor(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return ended_.wait_for(lock, timeout, [this] { return running_ == 0; });
}

MiningProgress Miner::progress() const {
    MiningProgress p;
    p.hashes = hashes_.load();
    p.tried_below = kNowhere;
    for (unsigned t = 0; t < job_.threads; ++t) p.tried_below = std::min(p.tried_below, frontier_[t].load());
    // best_ is read after the frontiers because a finder stores it before clearing its own
    // frontier: whoever sees the cleared frontier also sees the finding.
    p.tried_below = std::min(p.tried_below, best_.load());
    if (p.tried_below == kNowhere) p.tried_below = kLastPosition;
    return p;
}

MiningResult Miner::result() {
    for (std::thread& t : threads_)
        if (t.joinable()) t.join();
    MiningResult r;
    r.hashes = hashes_.load();
    const std::uint64_t best = best_.load();
    r.found = best != kNowhere;
    // Without a finding this is the first position not known to be tried, so the header returned
    // is where a later search can take up.
    r.position = r.found ? best : progress().tried_below;
    r.header = HeaderAt(job_.header, r.position);
    return r;
}

// Piece 0 runs from the job's nonce to the next multiple of kPiece; the
// others are whole.
std::uint64_t Miner::pieceBegin(std::uint64_t piece) const {
    if (piece == 0) return 0;
    // With a start nonce of 0x1fff0 the offset is 65520, so piece 1 begins at position 16, which
    // is nonce 0x20000.
    const std::uint64_t offset = HeaderNonce(job_.header) % kPiece;
    return piece * kPiece - offset;
}

void Miner::finished() {
    const std::lock_guard lock(mutex_);
    // Counted down under the mutex, so a waiter cannot miss the notice between its check and its
    // sleep.
    if (--running_ == 0) ended_.notify_all();
}

void Miner::work(std::size_t index) {
    std::atomic<std::uint64_t>& frontier = frontier_[index];
    std::array<HexWord, kBatch> last_words;
    const std::uint32_t start_nonce = HeaderNonce(job_.header);
    lanes::HeaderMidstate header = midstate_;
    for (;;) {
        const std::uint64_t piece = next_piece_.fetch_add(1);
        const std::uint64_t begin = pieceBegin(piece);
        const std::uint64_t end = std::min(pieceBegin(piece + 1), kLastPosition);
        if (stop_) {
            frontier = begin;  // claimed, not tried
            finished();
            return;
        }
        // A piece beyond a finding cannot hold the first one.
        if (begin >= best_.load() || begin >= kLastPosition) break;
        // Until this store the frontier holds an earlier position, so progress may lag but does
        // not claim untried nonces.
        frontier = begin;
        const std::uint64_t absolute = start_nonce + begin;
        const std::uint32_t time = HeaderTime(job_.header) + static_cast<std::uint32_t>(absolute >> 32);
        // One time serves the whole piece, since no piece crosses the nonce's wrap. The tail
        // starts at header byte 64, which puts the time at its bytes 4 to 7.
        for (std::size_t i = 0; i < 4; ++i) header.tail[4 + i] = static_cast<unsigned char>(time >> (8 * i));
        for (std::uint64_t at = begin; at < end;) {
            if (stop_) {
                finished();
                return;
            }
            // Another thread found one before this: the rest cannot be first.
            if (at >= best_.load()) break;
            const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(kBatch, end - at));
            const auto nonce = static_cast<std::uint32_t>(start_nonce + at);
            job_.hash(header, nonce, n, last_words.data());
            for (std::size_t i = 0; i < n; ++i) {
                // The last word's bytes reversed are the block hash's top 32
                // bits; a candidate is checked whole on the single-lane engine.
                if (ByteSwap(last_words[i].value()) > target_top_) continue;
                const std::uint64_t position = at + i;
                if (!MeetsTarget(HeaderAt(job_.header, position), job_.target)) continue;
                // Positions rise within the batch, so this is the thread's first hit; the hashes
                // after it are not counted.
                hashes_ += i + 1;
                std::uint64_t best = best_.load();
                // Keeps the minimum. A failed exchange reloads best: if 500 is to replace 900 but
                // another thread has stored 300, the loop ends and 300 stays.
                while (position < best && !best_.compare_exchange_weak(best, position)) {}
                frontier = kNowhere;
                finished();
                return;
            }
            hashes_ += n;
            at += n;
            frontier = at;
        }
    }
    frontier = kNowhere;
    finished();
}

MiningResult Mine(const MiningJob& job) {
    Miner miner(job);
    miner.start();
    return miner.result();
}

double MeasureMiningRate(const HeaderBytes& header, unsigned threads, std::chrono::milliseconds duration) {
    MiningJob job;
    job.header = header;
    job.threads = threads;
    Miner miner(job);
    const auto start = std::chrono::steady_clock::now();
    miner.start();
    miner.waitFor(duration);
    miner.requestStop();
    const MiningResult r = miner.result();
    // The clock is read after result has joined the workers, so the time also covers batches
    // finished after the stop, whose hashes are counted.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return seconds > 0 ? static_cast<double>(r.hashes) / seconds : 0.0;
}

}  // namespace talvoren
