#include "engine/batch_search.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "display/display.h"
#include "engine/lanes.h"
#include "engine/record.h"
#include "engine/run_state.h"
#include "engine/search.h"

namespace talvoren {

namespace {

using Clock = std::chrono::steady_clock;

// Compressions between two looks at the quit flag and two hand-overs to the
// judge, and per chunk for a message of one block; a longer message gets
// fewer nonces, so a stop or a progress step never waits for a long chunk.
constexpr std::size_t kPieceBlocks = 16 * kLanes;
// Digest memory of the whole ring, whatever the thread count.
constexpr std::size_t kRingBytes = std::size_t{4} << 20;

constexpr std::int64_t kLastNonce = static_cast<std::int64_t>(kLastExactNonce);

// How long hashes already made are still judged after a stop or the deadline.
constexpr auto kWindDown = std::chrono::milliseconds(250);

// Compressions one hash of the run costs: the message, the longest nonce's
// 16 digits, the 0x80 byte and the 8-byte length, in 64-byte blocks.
std::size_t BlocksPerHash(std::size_t message_size) { return (message_size + 16 + 9 + 63) / 64; }

std::size_t WholeLanes(std::size_t nonces) { return std::max<std::size_t>(1, nonces / kLanes) * kLanes; }

// The numbers of a run and the judging of one hash after another, in nonce
// order, on one thread.
class Judge {
public:
    Judge(const BatchOptions& options, ResultPort& records, Host& host, const std::atomic<bool>& stop)
        : options_(options),
          records_(records),
          host_(host),
          stop_(stop),
          start_(Clock::now()),
          data_file_(options.data_file) {
        if (options.seconds > 0)
            deadline_ =
                start_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
        state_.auto_on = true;
        state_.io_on = !options.data_file.empty();
        state_.limit = options.limit;
        data_file_.set_records_also_in(options.records_also_in);
    }

    // Judges digests[i] as the hash of nonce first_nonce + i: hashes already
    // made are judged even after a stop, but for no longer than kWindDown
    // after it (a record costs a data-file write). False when that ran out.
    bool JudgeDigests(const Digest* digests, std::int64_t first_nonce, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            if (wind_down_end_ && i % 64 == 0 && Clock::now() >= *wind_down_end_) {
                Progress();
                return false;
            }
            JudgeOne(digests[i], first_nonce + static_cast<std::int64_t>(i));
        }
        Progress();
        return true;
    }

    void Progress() {
        if (options_.progress) options_.progress({result_.hashes, result_.blocks, Seconds()});
    }

    // The stop flag or the deadline.
    bool StopAsked() {
        const bool flag = stop_.load(std::memory_order_relaxed);
        if (flag) result_.stopped = true;
        const bool asked = flag || (deadline_ && Clock::now() >= *deadline_);
        if (asked && !wind_down_end_) wind_down_end_ = Clock::now() + kWindDown;
        return asked;
    }

    BatchResult Finish() {
        result_.seconds = Seconds();
        return result_;
    }

private:
    void JudgeOne(const Digest& digest, std::int64_t nonce) {
        RunState& s = state_;
        s.nonce = static_cast<double>(nonce);
        // The nonce's text is written only for a block: most hashes are none.
        const HashOutcome outcome =
            JudgeAndRecord(s, digest, options_.message, data_file_, records_, host_, [&s](const HashOutcome& o) {
                if (!o.block) return;
                if (s.nonce < 0)
                    s.nonce_text.clear();
                else
                    s.nonce_text = NonceText(s.nonce);
            });
        ++result_.hashes;
        const auto word = static_cast<std::uint32_t>(s.first_word);
        if (!result_.lowest || word < *result_.lowest) result_.lowest = word;
        if (outcome.block) {
            if (data_file_.failing()) result_.data_file_failed = true;
            ++result_.blocks;
        }
    }

    double Seconds() const { return std::chrono::duration<double>(Clock::now() - start_).count(); }

    const BatchOptions& options_;
    ResultPort& records_;
    Host& host_;
    const std::atomic<bool>& stop_;
    const Clock::time_point start_;
    std::optional<Clock::time_point> deadline_;
    std::optional<Clock::time_point> wind_down_end_;  // set once a stop is seen
    DataFile data_file_;                              // written only with io_on
    RunState state_;
    BatchResult result_;
};

// Which hashes a run makes: hash i (from 0) is of nonce first + i.
struct NoncePlan {
    std::int64_t first = -1;
    std::uint64_t total = 0;  // hashes
    std::size_t chunk = 0;    // hashes per chunk, whole pieces
    std::size_t piece = 0;    // hashes per call of HashNonceRun, whole lane batches

    std::uint64_t Chunks() const { return total / chunk + (total % chunk != 0); }
    std::int64_t FirstOf(std::uint64_t k) const { return first + static_cast<std::int64_t>(k * chunk); }
    std::size_t SizeOf(std::uint64_t k) const {
        return static_cast<std::size_t>(std::min<std::uint64_t>(chunk, total - k * chunk));
    }
};

// Hashing and judging take turns here, a piece at a time, so the progress
// goes on even while one hash takes long.
BatchResult RunOnCaller(NoncePlan plan, const BatchOptions& options, Judge& judge) {
    plan.chunk = plan.piece;
    std::vector<Digest> digests(plan.chunk);
    for (std::uint64_t k = 0; k < plan.Chunks(); ++k) {
        if (judge.StopAsked()) break;
        const std::size_t n = plan.SizeOf(k);
        HashNonceRun(options.message, plan.FirstOf(k), n, digests.data());
        if (!judge.JudgeDigests(digests.data(), plan.FirstOf(k), n)) break;
    }
    return judge.Finish();
}

// Chunk k is hashed into slot k % slots; a worker takes chunk k only once
// chunk k - slots has been judged, so a slot is never written while judged.
// A worker hands its chunk over a piece at a time: the judge takes each
// piece as it comes, so a chunk of long hashes is judged while it is hashed.
class ChunkRing {
public:
    static std::size_t Slots(unsigned workers) { return 2 * std::size_t{workers} + 2; }

    ChunkRing(const NoncePlan& plan, std::string_view message, unsigned workers)
        : plan_(plan), message_(message), slots_(Slots(workers)) {
        for (Slot& slot : slots_) slot.digests.resize(plan.chunk);
        threads_.reserve(workers);
        try {
            for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error& e) {
            Quit();
            throw std::runtime_error("search: cannot start hashing thread " + std::to_string(threads_.size() + 1) +
                                     " of " + std::to_string(workers) + ": " + e.code().message() +
                                     "; try fewer --threads");
        }
    }
    ~ChunkRing() { Quit(); }
    ChunkRing(const ChunkRing&) = delete;
    ChunkRing& operator=(const ChunkRing&) = delete;

    BatchResult Run(Judge& judge) {
        // Once a stop or the deadline is seen, what is hashed by then and
        // comes next in nonce order is still judged (for up to kWindDown);
        // then the run ends.
        bool stopping = false;
        const auto see_stop = [&] {
            if (!stopping && judge.StopAsked()) {
                stopping = true;
                quitting_.store(true, std::memory_order_relaxed);
            }
        };
        for (std::uint64_t k = 0; k < plan_.Chunks(); ++k) {
            Slot& slot = slots_[k % slots_.size()];
            const std::size_t n = plan_.SizeOf(k);
            for (std::size_t judged = 0; judged < n;) {
                std::size_t done;
                {
                    std::unique_lock lock(mutex_);
                    // Woken now and then to see a stop that a signal handler
                    // asked for: it cannot notify.
                    while (slot.done == judged) {
                        if (stopping) return judge.Finish();
                        if (ready_cv_.wait_for(lock, std::chrono::milliseconds(20)) == std::cv_status::timeout) {
                            lock.unlock();
                            judge.Progress();
                            lock.lock();
                        }
                        see_stop();
                    }
                    done = slot.done;
                }
                if (!judge.JudgeDigests(slot.digests.data() + judged,
                                        plan_.FirstOf(k) + static_cast<std::int64_t>(judged), done - judged))
                    return judge.Finish();
                judged = done;
                see_stop();
            }
            {
                std::lock_guard lock(mutex_);
                slot.done = 0;
                judged_ = k + 1;
            }
            work_cv_.notify_one();
        }
        return judge.Finish();
    }

private:
    struct Slot {
        std::vector<Digest> digests;
        std::size_t done = 0;  // digests of the slot's chunk hashed so far
    };

    void Quit() {
        // Workers leave a chunk half hashed: nothing judges it any more.
        quitting_.store(true, std::memory_order_relaxed);
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        work_cv_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

    void Work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_cv_.wait(lock, [this] { return quit_ || next_ >= plan_.Chunks() || next_ < judged_ + slots_.size(); });
            if (quit_ || next_ >= plan_.Chunks()) return;
            const std::uint64_t k = next_++;
            Slot& slot = slots_[k % slots_.size()];
            const std::size_t n = plan_.SizeOf(k);
            for (std::size_t done = 0; done < n;) {
                lock.unlock();
                if (quitting_.load(std::memory_order_relaxed)) return;
                const std::size_t piece = std::min(plan_.piece, n - done);
                HashNonceRun(message_, plan_.FirstOf(k) + static_cast<std::int64_t>(done), piece,
                             slot.digests.data() + done);
                done += piece;
                lock.lock();
                slot.done = done;
                ready_cv_.notify_one();
            }
        }
    }

    const NoncePlan plan_;
    const std::string message_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable work_cv_, ready_cv_;
    std::uint64_t next_ = 0;    // the next chunk a worker takes
    std::uint64_t judged_ = 0;  // chunks judged
    bool quit_ = false;
    std::atomic<bool> quitting_{false};
    std::vector<std::thread> threads_;
};

}  // namespace

void HashNonceRun(std::string_view message, std::int64_t first_nonce, std::size_t count, Digest* out) {
    if (count == 0) return;
    if (first_nonce < 0) {
        // Only the run's first hash; the lanes take every nonce after it.
        *out++ = HashMessage(message);
        --count;
        first_nonce = 0;
    }
    HashNonceLanes(message, static_cast<std::uint64_t>(first_nonce), count, out);
}

BatchResult RunBatchSearch(const BatchOptions& options, ResultPort& records, Host& host,
                           const std::atomic<bool>& stop) {
    Judge judge(options, records, host, stop);
    NoncePlan plan;
    if (options.first_nonce) {
        if (*options.first_nonce > static_cast<std::uint64_t>(kLastNonce)) {
            host.report(BeyondExactNoncesReport(std::to_string(*options.first_nonce)));
            return judge.Finish();
        }
        plan.first = static_cast<std::int64_t>(*options.first_nonce);
    }
    // Up to and with the last exact nonce.
    const auto available = static_cast<std::uint64_t>(kLastNonce - plan.first) + 1;
    plan.total = options.count ? std::min(*options.count, available) : available;
    // Whole lane batches: no lane idles but in the last, partial chunk (and
    // the first, whose first hash is the message alone). Sizes follow the
    // cost of a hash; the ring's memory stays the same for any thread count.
    const std::size_t blocks = BlocksPerHash(options.message.size());
    const std::size_t workers = options.threads <= 1 ? 0 : options.threads;
    const std::size_t asked = (options.chunk + kLanes - 1) / kLanes * kLanes;
    const std::size_t piece = std::min(WholeLanes(kPieceBlocks / blocks), std::max(asked, kLanes));
    std::size_t chunk = std::max(WholeLanes(asked / blocks), piece);
    if (workers > 0)
        chunk = std::min(chunk, WholeLanes(kRingBytes / sizeof(Digest) / ChunkRing::Slots(options.threads)));
    plan.piece = std::min(piece, chunk);
    plan.chunk = chunk / plan.piece * plan.piece;

    // A stop before the start makes no hashes, so none are judged.
    if (judge.StopAsked()) return judge.Finish();
    if (workers == 0) return RunOnCaller(plan, options, judge);
    ChunkRing ring(plan, options.message, options.threads);
    return ring.Run(judge);
}

}  // namespace talvoren
