// The search behind the real control form against the bare search: hash rate
// on the offscreen platform in auto mode, and how long "Stop" takes from a
// posted click to the run's return.

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/search.h"
#include "app/program.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace talvoren;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Ports that only give the search its message and limits.
class NullControl : public ControlPort {
public:
    std::string text(Field f) const override {
        switch (f) {
        case Field::Message: return "I am Orvantis";
        case Field::Limit:
        case Field::LowLimit: return "0";
        default: return "";
        }
    }
    void setText(Field, std::string_view) override {}
};

class NullResults : public ResultPort {
public:
    void addRecord(std::string_view) override {}
};

class TimedHost : public Host {
public:
    TimedHost(RunState& state, double run_seconds) : state_(state), run_seconds_(run_seconds) {}
    double secondsSinceMidnight() override { return 0; }
    std::chrono::sys_days today() override { return std::chrono::sys_days{}; }
    void yield() override {
        ++hashes;
        if ((hashes & 1023) == 0 && seconds(Clock::now() - start) >= run_seconds_) state_.StopFlag = 1;
    }
    void report(std::string_view) override {}

    long long hashes = 0;
    Clock::time_point start = Clock::now();

private:
    RunState& state_;
    double run_seconds_;
};

double headless_rate(double run_seconds) {
    RunState state;
    state.AutoFlag = 1;
    NullControl control;
    NullResults results;
    TimedHost host(state, run_seconds);
    host.start = Clock::now();
    Main(state, control, results, host);
    return host.hashes / seconds(Clock::now() - host.start);
}

struct GuiRun {
    double rate;
    double stop_ms;
};

// One auto run started by a click on "Calc", stopped by a posted click on
// "Stop" after run_seconds.
GuiRun gui_run(forms::Program& program, double run_seconds) {
    auto* calc = static_cast<QPushButton*>(program.controlWindow().widget("CommandMain"));
    auto* end = static_cast<QPushButton*>(program.controlWindow().widget("CommandEnd"));
    RunState& state = program.model().state();
    GuiRun result{};
    double nonce_at_start = 0;
    Clock::time_point start, posted;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(static_cast<int>(run_seconds * 1000), [&] {
            result.rate = (state.Nonce - nonce_at_start) / seconds(Clock::now() - start);
            posted = Clock::now();
            QMetaObject::invokeMethod(end, "click", Qt::QueuedConnection);
        });
        nonce_at_start = state.Nonce;
        start = Clock::now();
        calc->click();  // returns once the run has stopped
        result.stop_ms = seconds(Clock::now() - posted) * 1000;
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    constexpr int kTrials = 5;
    constexpr double kRunSeconds = 1.5;

    forms::Program program;
    program.start();
    program.model()[ControlId::AutoSwitch].click();  // auto mode: run until "Stop"
    // Alternate the two so that load from other processes hits both alike.
    std::vector<double> headless, gui, stops;
    for (int i = 0; i < kTrials; ++i) {
        headless.push_back(headless_rate(kRunSeconds));
        const GuiRun r = gui_run(program, kRunSeconds);
        gui.push_back(r.rate);
        stops.push_back(r.stop_ms);
    }

    const double best_headless = *std::max_element(headless.begin(), headless.end());
    const double best_gui = *std::max_element(gui.begin(), gui.end());
    std::printf("headless search (do-nothing ports): %10.0f hashes/s (best of %d runs of %.1f s)\n", best_headless,
                kTrials, kRunSeconds);
    std::printf("control form, offscreen, auto mode: %10.0f hashes/s (best of %d runs of %.1f s)\n", best_gui,
                kTrials, kRunSeconds);
    std::printf("ratio of best rates: %.1f %% (target at least 80 %%)\n", 100.0 * best_gui / best_headless);
    std::printf("ratio per pair:");
    for (int i = 0; i < kTrials; ++i) std::printf(" %.1f%%", 100.0 * gui[i] / headless[i]);
    std::printf("\n");
    std::printf("Stop, posted click to the run's return: max %.2f ms over %d runs (target at most 50 ms)\n",
                *std::max_element(stops.begin(), stops.end()), kTrials);
    return 0;
}
