/*
 * Turns stop signals into a flag that a run polls and the number of the first one to arrive. The
 * constructor clears both, saves the old handling and installs OnStopSignal; the destructor
 * restores the handling but leaves the number readable.
 */
#include "cli/stop_signals.h"

#include <csignal>
#include <cstddef>
#include <iterator>

namespace talvoren::cli {
namespace {

std::atomic<bool> g_stop{false};
std::atomic<int> g_signal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "set from a signal handler");

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previous[std::size(kStopSignals)]{};

void OnStopSignal(int signal) {
    int none = 0;
    // Succeeds only while the number is still 0: SIGTERM (15) after SIGINT (2) leaves it at 2.
    g_signal.compare_exchange_strong(none, signal, std::memory_order_relaxed);
    g_stop.store(true, std::memory_order_relaxed);
}

}  // namespace

StopSignals::StopSignals() {
    g_stop = false;
    g_signal = 0;
    ::signal(SIGPIPE, SIG_IGN);
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
        ::sigaction(kStopSignals[i], nullptr, &g_previous[i]);
        if (g_previous[i].sa_handler == SIG_IGN) continue;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        // SA_RESETHAND resets just the signal that arrived, so a different stop signal still
        // reaches the handler. SA_RESTART lets interrupted calls such as write resume where the
        // system supports it.
        action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
        sigemptyset(&action.sa_mask);
        ::sigaction(kStopSignals[i], &action, nullptr);
    }
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) ::sigaction(kStopSignals[i], &g_previous[i], nullptr);
}

std::atomic<bool>& StopSignals::stopFlag() { return g_stop; }

int StopSignals::signalNumber() { return g_signal.load(std::memory_order_relaxed); }

}  // namespace talvoren::cli
