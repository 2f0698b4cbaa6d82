#pragma once
// The nonce search, for the windows and the command line alike: one session
// owns the run (the nonces hashed ahead, the statistics in its run state, the
// limit, the data file) and hands every judged hash to whoever shows it.
//
// Worker threads hash successive nonces of the message ahead into a ring of
// chunks; the thread that runs the session takes the digests strictly in
// nonce order and judges each through JudgeAndRecord, so what is found,
// shown and recorded does not depend on the number of threads. A digest is
// taken only when it was made for the very message and nonce the run would
// hash now: anything that changes them (a message typed, a nonce loaded, a
// reset) drops what was hashed ahead and the workers start again there.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/batch_search.h"
#include "engine/message.h"
#include "engine/ports.h"
#include "engine/record.h"
#include "engine/run_state.h"
#include "engine/search.h"

namespace talvoren {

class HashAhead;

// The most hashing threads: more than the cores only share them, and this
// many keeps the memory and the time a stop takes small on any machine.
inline constexpr unsigned kMaxSearchThreads = 512;

// Hashing threads by default: one per core, at least one, at most
// kMaxSearchThreads.
unsigned DefaultSearchThreads();

class SearchSession {
public:
    // state: the run's statistics (the windows share theirs with the form);
    // results: where block records are shown; data_file: where they are
    // appended with state.io_on.
    SearchSession(RunState& state, Host& host, ResultPort& results, std::string data_file = kDataFileName);
    ~SearchSession();
    SearchSession(const SearchSession&) = delete;
    SearchSession& operator=(const SearchSession&) = delete;

    // Hashing threads, taken up when the next run starts outside any other.
    // The windows' runs hash on that many workers, so that the window's
    // thread only judges and shows; a run without windows on one thread
    // hashes on the session's own thread, a piece at a time.
    void setThreads(unsigned threads);
    unsigned threads() const { return threads_; }
    // Nonces a chunk of the ring holds for a message of one block; tests
    // make it small so that the ring turns over often.
    void setChunk(std::size_t nonces) { chunk_ = nonces; }

    DataFile& dataFile() { return data_file_; }
    const DataFile& dataFile() const { return data_file_; }
    void setDataFile(std::string path) { data_file_ = DataFile(std::move(path)); }

    // One call of the windows' search ("Calc"): reads the limit, then hashes
    // control's message with state.nonce, one nonce after another, records
    // the blocks, and yields to host whenever its events are due; returns
    // after the yield that finds a stop asked for or Auto off. Every block
    // is shown through control, and so is every hash that events or the
    // caller could see: the last before a yield or the run's end. With Auto
    // off a hash is made on this thread alone.
    void run(ControlPort& control);

    // A run without windows (talvoren-cli search): see RunBatchSearch.
    BatchResult run(const BatchOptions& options, const std::atomic<bool>& stop);

    // For tests: waits until the workers have hashed as far ahead of the
    // judge as the ring lets them (or to the run's last nonce).
    void waitForWorkersAhead();

private:
    // Judges the digests hashed ahead for message_ from the run's nonce on,
    // until events are due or the digests ready run out; shows each block,
    // and before events are let run the last hash judged. Returns whether
    // the run goes on.
    bool judgeAhead(ControlPort& control);
    // The run's nonce text, and message_ with it as padded hex, for showing.
    void writeHashedText();
    void showHashOf(ControlPort& control, const Digest& digest, const HashOutcome& outcome);
    // Starts workers hashing threads (none: the run's own thread hashes).
    void useWorkers(unsigned workers);

    RunState& state_;
    Host& host_;
    ResultPort& results_;
    DataFile data_file_;
    unsigned threads_;
    bool workers_failed_ = false;  // the windows hash on their own thread
    std::size_t chunk_ = 4096;
    std::unique_ptr<HashAhead> ahead_;
    int depth_ = 0;  // calls of run in progress, nested ones included
    // Kept across hashes so that their capacity is reused.
    std::string message_, hashed_, padded_;
};

}  // namespace talvoren
