#include "engine/search_session.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <span>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/lanes.h"
#include "engine/search.h"

namespace talvoren {

namespace {

using Clock = std::chrono::steady_clock;

// Compressions between two looks at a restart and two hand-overs to the
// judge; a longer message gets fewer nonces a piece, so neither waits long.
constexpr std::size_t kPieceBlocks = 16 * kLanes;
// Pieces a waiting judge is woken for.
constexpr std::size_t kPiecesPerWake = 8;
// Digest memory of the whole ring, whatever the thread count.
constexpr std::size_t kRingBytes = std::size_t{4} << 20;

// How long hashes already made are still judged after a stop or the deadline.
constexpr auto kWindDown = std::chrono::milliseconds(250);

constexpr auto kLastNonce = static_cast<std::int64_t>(kLastExactNonce);

// The plan counts the message alone as -1, right before 0.
std::int64_t PlanNonce(const Nonce& nonce) { return nonce.alone() ? -1 : static_cast<std::int64_t>(*nonce.whole()); }
Nonce NonceOfPlan(std::int64_t nonce) {
    return nonce < 0 ? Nonce() : Nonce::ofWhole(static_cast<std::uint64_t>(nonce));
}

// Compressions one hash costs at most: the message, the longest nonce's 16
// digits, the 0x80 byte and the 8-byte length, in 64-byte blocks.
std::size_t BlocksPerHash(std::size_t message_size) { return (message_size + 16 + 9 + 63) / 64; }

std::size_t WholeLanes(std::size_t nonces) { return std::max<std::size_t>(1, nonces / kLanes) * kLanes; }

// Runs on scope exit, also when a handler throws.
template <class F>
struct Finally {
    F f;
    ~Finally() { f(); }
};
template <class F>
Finally(F) -> Finally<F>;

}  // namespace

unsigned DefaultSearchThreads() { return std::clamp(std::thread::hardware_concurrency(), 1u, kMaxSearchThreads); }

// Which hashes a plan makes: hash i (from 0) is of nonce first + i (-1: the
// message alone), in chunks of whole pieces.
struct NoncePlan {
    std::string message;
    std::int64_t first = -1;
    std::uint64_t total = 0;
    std::size_t chunk = 0;  // hashes per chunk, whole pieces
    std::size_t piece = 0;  // hashes per call of HashNonceRun, whole lane batches

    std::uint64_t chunks() const { return total / chunk + (total % chunk != 0); }
    std::int64_t nonceAt(std::uint64_t i) const { return first + static_cast<std::int64_t>(i); }
    std::size_t sizeOf(std::uint64_t k) const {
        return static_cast<std::size_t>(std::min<std::uint64_t>(chunk, total - k * chunk));
    }
};

// The ring of chunks the workers hash ahead, and the judge's place in it.
// Chunk k is hashed into slot k % slots; a worker takes chunk k only once
// chunk k - slots has been judged, so a slot is never written while judged.
// With no workers the judge hashes a piece at a time itself.
class HashAhead {
public:
    static std::size_t slotCount(unsigned workers) { return workers == 0 ? 1 : 2 * std::size_t{workers} + 2; }

    explicit HashAhead(unsigned workers) : slots_(slotCount(workers)) {
        threads_.reserve(workers);
        try {
            for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
        } catch (const std::system_error& e) {
            quit();
            throw std::runtime_error("search: cannot start hashing thread " + std::to_string(threads_.size() + 1) +
                                     " of " + std::to_string(workers) + ": " + e.code().message() +
                                     "; try fewer --threads");
        }
    }
    ~HashAhead() { quit(); }
    HashAhead(const HashAhead&) = delete;
    HashAhead& operator=(const HashAhead&) = delete;

    std::size_t workers() const { return threads_.size(); }

    // Drops whatever was hashed ahead and starts hashing total nonces of
    // message from first on. chunk_nonces: per chunk for a message of one block.
    void start(std::string_view message, std::int64_t first, std::uint64_t total, std::size_t chunk_nonces) {
        std::unique_lock lock(mutex_);
        retire(lock);
        // Whole lane batches: no lane idles but in the last, partial chunk.
        // Sizes follow the cost of a hash; the ring's memory stays the same
        // for any thread count.
        const std::size_t blocks = BlocksPerHash(message.size());
        const std::size_t asked = (chunk_nonces + kLanes - 1) / kLanes * kLanes;
        const std::size_t piece = std::min(WholeLanes(kPieceBlocks / blocks), std::max(asked, kLanes));
        std::size_t chunk = std::max(WholeLanes(asked / blocks), piece);
        if (workers() == 0)
            chunk = piece;
        else
            chunk = std::min(chunk, WholeLanes(kRingBytes / sizeof(Digest) / slots_.size()));
        plan_.message.assign(message);
        plan_.first = first;
        plan_.total = total;
        plan_.piece = std::min(piece, chunk);
        plan_.chunk = chunk / plan_.piece * plan_.piece;
        for (Slot& slot : slots_) {
            slot.digests.resize(plan_.chunk);
            slot.done = 0;
        }
        next_ = 0;
        released_ = 0;
        active_ = true;
        making_ = true;
        chunk_ = 0;
        pos_ = 0;
        ready_end_ = 0;
        lock.unlock();
        work_cv_.notify_all();
    }

    // Workers stop at their next piece and wait for the next start.
    void pause() {
        std::lock_guard lock(mutex_);
        if (!active_) return;
        active_ = false;
        ++generation_;
        generation_seen_.store(generation_, std::memory_order_relaxed);
    }

    // Workers make no more hashes; those made are still there to take.
    void stopMaking() {
        std::lock_guard lock(mutex_);
        making_ = false;
        ++generation_;
        generation_seen_.store(generation_, std::memory_order_relaxed);
    }

    // Index of the next hash the judge takes.
    std::uint64_t judged() const { return chunk_ * plan_.chunk + pos_; }
    bool done() const { return !active_ || judged() >= plan_.total; }

    // Whether the next digest in order is that of message + nonce.
    bool isNext(std::string_view message, std::int64_t nonce) const {
        return !done() && plan_.nonceAt(judged()) == nonce && plan_.message == message;
    }
    std::int64_t nextNonce() const { return plan_.nonceAt(judged()); }

    // The digests hashed next in order and not yet taken: at least one when
    // wait is none (blocks until a few pieces or the chunk's rest are
    // hashed); with a wait, whatever there is by then. With no workers a
    // wait above zero hashes the next piece.
    std::span<const Digest> ready(std::optional<std::chrono::milliseconds> wait) {
        if (done()) return {};
        if (pos_ == plan_.sizeOf(chunk_)) nextChunk();
        Slot& slot = slots_[chunk_ % slots_.size()];
        if (pos_ < ready_end_) return {slot.digests.data() + pos_, ready_end_ - pos_};
        if (workers() == 0) {
            if (wait && wait->count() == 0) return {};
            const std::size_t n = std::min(plan_.piece, plan_.sizeOf(chunk_) - pos_);
            HashNonceRun(plan_.message, plan_.nonceAt(judged()), n, slot.digests.data() + pos_);
            ready_end_ = pos_ + n;
            return {slot.digests.data() + pos_, n};
        }
        std::unique_lock lock(mutex_);
        // Woken once a few pieces are there, not for every one: each wake
        // costs the judge and a worker a switch.
        const std::size_t wanted = std::min(plan_.sizeOf(chunk_), pos_ + kPiecesPerWake * plan_.piece);
        awaited_ = &slot;
        awaited_done_ = wanted;
        const auto enough = [&] { return slot.done >= wanted; };
        if (!wait)
            ready_cv_.wait(lock, enough);
        else
            ready_cv_.wait_for(lock, *wait, enough);
        awaited_ = nullptr;
        if (slot.done <= pos_) return {};
        ready_end_ = slot.done;
        return {slot.digests.data() + pos_, ready_end_ - pos_};
    }
    // The first n digests of the last ready() are judged.
    void take(std::size_t n) { pos_ += n; }

    // Waits until every slot the workers may fill is hashed whole.
    void waitUntilFull() {
        if (workers() == 0) return;
        std::unique_lock lock(mutex_);
        ready_cv_.wait(lock, [this] {
            if (!active_ || !making_) return true;
            const std::uint64_t end = std::min(plan_.chunks(), released_ + slots_.size());
            if (next_ < end) return false;
            for (std::uint64_t k = released_; k < end; ++k)
                if (slots_[k % slots_.size()].done < plan_.sizeOf(k)) return false;
            return true;
        });
    }

private:
    struct Slot {
        std::vector<Digest> digests;
        std::size_t done = 0;  // digests of the slot's chunk hashed so far
    };

    // The judge is done with its chunk: the slot goes back to the workers.
    void nextChunk() {
        {
            std::lock_guard lock(mutex_);
            slots_[chunk_ % slots_.size()].done = 0;
            released_ = chunk_ + 1;
        }
        work_cv_.notify_one();
        ++chunk_;
        pos_ = 0;
        ready_end_ = 0;
    }

    // Ends the plan and waits for the workers to leave their pieces, so
    // that nothing writes into the slots any more.
    void retire(std::unique_lock<std::mutex>& lock) {
        active_ = false;
        ++generation_;
        generation_seen_.store(generation_, std::memory_order_relaxed);
        ready_cv_.wait(lock, [this] { return busy_ == 0; });
    }

    void quit() {
        {
            std::lock_guard lock(mutex_);
            quit_ = true;
            ++generation_;
            generation_seen_.store(generation_, std::memory_order_relaxed);
        }
        work_cv_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_cv_.wait(lock, [this] {
                return quit_ || (active_ && making_ && next_ < plan_.chunks() && next_ < released_ + slots_.size());
            });
            if (quit_) return;
            const std::uint64_t k = next_++;
            const std::uint64_t generation = generation_;
            Slot& slot = slots_[k % slots_.size()];
            const std::size_t n = plan_.sizeOf(k);
            const std::uint64_t first = k * plan_.chunk;
            ++busy_;
            // The plan does not change while a worker is busy (start waits),
            // so it is read without the lock.
            for (std::size_t done = 0; done < n;) {
                lock.unlock();
                const bool current = generation_seen_.load(std::memory_order_relaxed) == generation;
                const std::size_t piece = std::min(plan_.piece, n - done);
                if (current)
                    HashNonceRun(plan_.message, plan_.nonceAt(first + done), piece, slot.digests.data() + done);
                lock.lock();
                if (!current || generation_ != generation) break;
                done += piece;
                slot.done = done;
                if (done == n || (awaited_ == &slot && done >= awaited_done_)) ready_cv_.notify_all();
            }
            if (--busy_ == 0) ready_cv_.notify_all();
        }
    }

    NoncePlan plan_;
    std::vector<Slot> slots_;
    std::mutex mutex_;
    std::condition_variable work_cv_, ready_cv_;
    std::uint64_t next_ = 0;      // the next chunk a worker takes
    std::uint64_t released_ = 0;  // chunks judged
    std::uint64_t generation_ = 0;
    std::atomic<std::uint64_t> generation_seen_{0};  // generation_, for a look between pieces
    int busy_ = 0;                                   // workers hashing a piece of the plan
    // The slot the judge waits on and how far it needs it hashed.
    const Slot* awaited_ = nullptr;
    std::size_t awaited_done_ = 0;
    bool active_ = false;
    bool making_ = false;  // workers may take chunks of the plan
    bool quit_ = false;
    std::vector<std::thread> threads_;
    // The judge's own: its chunk, the next digest in it, and how far it is
    // known to be hashed.
    std::uint64_t chunk_ = 0;
    std::size_t pos_ = 0;
    std::size_t ready_end_ = 0;
};

SearchSession::SearchSession(RunState& state, Host& host, ResultPort& results, std::string data_file)
    : state_(state),
      host_(host),
      results_(results),
      data_file_(std::move(data_file)),
      threads_(DefaultSearchThreads()) {}

SearchSession::~SearchSession() = default;

void SearchSession::setThreads(unsigned threads) {
    threads_ = std::max(1u, threads);
    workers_failed_ = false;
}

void SearchSession::useWorkers(unsigned workers) {
    // Never inside another run: its digests are in the ring.
    if (depth_ == 0 && (!ahead_ || ahead_->workers() != workers)) {
        ahead_.reset();
        ahead_ = std::make_unique<HashAhead>(workers);
    }
}

void SearchSession::waitForWorkersAhead() {
    if (ahead_) ahead_->waitUntilFull();
}

void SearchSession::writeHashedText() {
    RunState& s = state_;
    s.nonce_text = s.nonce.text();
    hashed_.assign(message_);
    AppendNonceDigits(hashed_, s.nonce_text);
    PaddedHex(hashed_, padded_);
}

void SearchSession::showHashOf(ControlPort& control, const Digest& digest, const HashOutcome& outcome) {
    writeHashedText();
    control.showHash(ShownHash{state_, padded_, digest, outcome});
}

bool SearchSession::judgeAhead(ControlPort& control) {
    RunState& s = state_;
    const std::int64_t first = PlanNonce(s.nonce);
    if (!ahead_->isNext(message_, first)) {
        // Up to and with the last exact nonce; the message alone before 0.
        ahead_->start(message_, first, static_cast<std::uint64_t>(kLastNonce - first) + 1, chunk_);
    }
    const std::span<const Digest> ready = ahead_->ready(std::nullopt);
    const Digest* digest = nullptr;
    // Made once: a closure this size would be allocated for every hash.
    const std::function<void(const HashOutcome&)> show_block = [this, &control, &digest](const HashOutcome& judged) {
        if (judged.block) showHashOf(control, *digest, judged);
    };
    for (std::size_t n = 0; n < ready.size();) {
        digest = &ready[n++];
        const HashOutcome outcome = JudgeAndRecord(s, *digest, message_, data_file_, results_, host_, show_block);
        // Only events see the fields, so a hash that is no block is shown
        // when it is the last before they run, or before the run returns.
        if (outcome.last_nonce || host_.eventsDue()) {
            if (!outcome.block) showHashOf(control, *digest, outcome);
            ahead_->take(n);
            if (outcome.last_nonce) return false;
            s.nonce = s.nonce.next();
            host_.yield();
            return !s.stop_requested && s.auto_on;
        }
        s.nonce = s.nonce.next();
    }
    ahead_->take(ready.size());
    return true;
}

void SearchSession::run(ControlPort& control) {
    RunState& s = state_;
    // The limits are read once, when a run starts.
    s.limit = control.limit(host_);
    // Even one thread hashes beside the window's: its events (painting,
    // the fields, the charts) then never hold up the hashing.
    try {
        useWorkers(workers_failed_ ? 0 : threads_);
    } catch (const std::runtime_error& e) {
        // The windows go on hashing on their own thread until another
        // thread count is chosen.
        host_.report(std::string(e.what()).substr(std::string_view("search: ").size()));
        workers_failed_ = true;
        useWorkers(0);
    }
    ++depth_;
    Finally leave{[this] {
        // Nothing is hashed ahead while no run needs it.
        if (--depth_ == 0) ahead_->pause();
    }};
    for (;;) {
        if (s.nonce.beyondExact()) {
            char digits[400];
            const auto end =
                std::to_chars(digits, digits + sizeof digits, s.nonce.number(), std::chars_format::fixed).ptr;
            host_.report(BeyondExactNoncesReport(std::string_view(digits, static_cast<std::size_t>(end - digits))));
            s.stop_requested = true;
            return;
        }
        // Read afresh after every yield: a message typed is hashed from the
        // next hash on.
        message_.assign(control.message());
        if (s.auto_on && (s.nonce.alone() || s.nonce.whole())) {
            if (!judgeAhead(control)) return;
            continue;
        }
        // One hash alone (Auto off) gains nothing from hashing ahead, and a
        // typed nonce that is no whole number is hashed here, one at a time.
        writeHashedText();
        const Digest digest = HashPadded(padded_);
        const HashOutcome outcome =
            JudgeAndRecord(s, digest, message_, data_file_, results_, host_, [&](const HashOutcome& judged) {
                control.showHash(ShownHash{s, padded_, digest, judged});
            });
        if (outcome.last_nonce) return;
        s.nonce = s.nonce.next();
        host_.yield();
        if (s.stop_requested || !s.auto_on) return;
    }
}

BatchResult SearchSession::run(const BatchOptions& options, const std::atomic<bool>& stop) {
    RunState& s = state_;
    const auto start = Clock::now();
    const auto seconds = [&start] { return std::chrono::duration<double>(Clock::now() - start).count(); };
    std::optional<Clock::time_point> deadline, wind_down_end;
    if (options.seconds > 0)
        deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
    s.auto_on = true;
    s.io_on = !options.data_file.empty();
    s.limit = options.limit;
    setDataFile(options.data_file);
    data_file_.setRecordsAlsoIn(options.records_also_in);
    setThreads(options.threads);
    // One thread is this one: it has nothing else to do.
    useWorkers(threads_ <= 1 ? 0 : threads_);

    BatchResult result;
    const auto progress = [&] {
        if (options.progress) options.progress({result.hashes, result.blocks, seconds()});
    };
    const auto finish = [&] {
        ahead_->pause();
        result.seconds = seconds();
        return result;
    };
    // The stop flag or the deadline: hashes already made that come next in
    // nonce order are still judged, for up to kWindDown.
    const auto stop_asked = [&] {
        const bool flag = stop.load(std::memory_order_relaxed);
        if (flag) result.stopped = true;
        const bool asked = flag || (deadline && Clock::now() >= *deadline);
        if (asked && !wind_down_end) wind_down_end = Clock::now() + kWindDown;
        return asked;
    };

    std::int64_t first = -1;
    if (options.first_nonce) {
        if (!IsExactNonce(*options.first_nonce)) {
            host_.report(BeyondExactNoncesReport(std::to_string(*options.first_nonce)));
            return finish();
        }
        first = static_cast<std::int64_t>(*options.first_nonce);
    }
    const auto available = static_cast<std::uint64_t>(kLastNonce - first) + 1;
    const std::uint64_t total = options.count ? std::min(*options.count, available) : available;
    // A stop before the start makes no hashes, so none are judged.
    if (stop_asked()) return finish();
    ahead_->start(options.message, first, total, options.chunk);

    bool stopping = false;
    while (!ahead_->done()) {
        // Woken now and then to see a stop that a signal handler asked
        // for: it cannot notify.
        const std::span<const Digest> ready =
            ahead_->ready(stopping ? std::chrono::milliseconds(0) : std::chrono::milliseconds(20));
        if (ready.empty()) {
            progress();
            if (stopping) break;
            stopping = stop_asked();
            if (stopping) ahead_->stopMaking();
            continue;
        }
        const std::int64_t nonce = ahead_->nextNonce();
        std::size_t n = 0;
        for (; n < ready.size(); ++n) {
            if (wind_down_end && n % 64 == 0 && Clock::now() >= *wind_down_end) break;
            s.nonce = NonceOfPlan(nonce + static_cast<std::int64_t>(n));
            // The nonce's text is written only for a block: most hashes are none.
            const HashOutcome outcome =
                JudgeAndRecord(s, ready[n], options.message, data_file_, results_, host_, [&s](const HashOutcome& o) {
                    if (o.block) s.nonce_text = s.nonce.text();
                });
            ++result.hashes;
            const std::uint32_t word = s.first_word;
            if (!result.lowest || word < *result.lowest) result.lowest = word;
            if (outcome.block) {
                if (data_file_.failing()) result.data_file_failed = true;
                ++result.blocks;
            }
        }
        ahead_->take(n);
        progress();
        if (n < ready.size()) break;
        if (!stopping && stop_asked()) {
            stopping = true;
            ahead_->stopMaking();
        }
    }
    return finish();
}

}  // namespace talvoren
