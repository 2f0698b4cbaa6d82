#pragma once
// The signals that end a long run cleanly, the same for every subcommand:
// Ctrl+C, timeout(1) and job schedulers, a closed terminal. The exit status
// is then 128 + the signal's number, as a shell reports a process the signal
// ended.

#include <atomic>

namespace talvoren::cli {

// Installs the stop handlers for the run and puts back what was there; a
// signal the shell ignores (SIGINT for a background job, SIGHUP under nohup)
// stays ignored, and a second signal, should a stop ever hang, kills. SIGPIPE
// is ignored for good: a reader that goes away is a write error, reported
// once the run has ended. One run at a time.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // Set by the first stop signal, and by the run itself when it must end
    // early for a reason of its own (its reader gone); read between hashes.
    static std::atomic<bool>& stopFlag();
    // The first stop signal since the handlers were installed; 0 for none.
    static int signalNumber();
};

}  // namespace talvoren::cli
