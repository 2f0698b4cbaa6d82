// The search behind the real control form against the bare search: hash rate
// on the offscreen platform in auto mode, how long "Stop" takes from a posted
// click to the run's return, the time per hash of long messages in the window
// and in the bare search, and what an idle window with a long message costs.

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/program.h"
#include "engine/batch_search.h"
#include "engine/search.h"
#include "engine/search_session.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace talvoren;
using forms::ControlId;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Ports that only give the search its message and limit.
class NullControl : public ControlPort {
public:
    NullControl(std::string message, std::int64_t limit) : message_(std::move(message)), limit_(limit) {}
    std::string message() const override { return message_; }
    std::int64_t limit(Host&) override { return limit_; }
    void showHash(const ShownHash&) override {}

private:
    std::string message_;
    std::int64_t limit_;
};

class NullResults : public ResultPort {
public:
    void addRecord(std::string_view) override {}
};

class TimedHost : public Host {
public:
    TimedHost(RunState& state, double run_seconds) : state_(state), run_seconds_(run_seconds) {}
    LocalTime now() override { return {}; }
    void yield() override {
        ++hashes;
        if (seconds(Clock::now() - start) >= run_seconds_) state_.stop_requested = true;
    }
    void report(std::string_view) override {}

    long long hashes = 0;
    Clock::time_point start = Clock::now();

private:
    RunState& state_;
    double run_seconds_;
};

// A run's hashes per second of wall time, and per second of the process's
// CPU time: on a machine shared with other work the second leaves out the
// time the run waited for a core.
struct Rates {
    double wall;
    double cpu;
};

// Hashes per second of the bare search.
Rates headless_rate(const std::string& message, double run_seconds, double first_nonce = -1, std::int64_t limit = 0) {
    RunState state;
    state.auto_on = true;
    state.nonce = Nonce::fromNumber(first_nonce);
    NullControl control(message, limit);
    NullResults results;
    TimedHost host(state, run_seconds);
    SearchSession session(state, host, results);  // IO is off: nothing is written
    session.setThreads(1);
    const double cpu_start = cpu_seconds();
    host.start = Clock::now();
    session.run(control);
    const double wall = seconds(Clock::now() - host.start);
    return {host.hashes / wall, host.hashes / (cpu_seconds() - cpu_start)};
}

// talvoren-cli search's run: the same session without windows, its records
// going nowhere, for run_seconds on threads hashing threads.
Rates cli_rate(const std::string& message, std::int64_t limit, unsigned threads, double run_seconds) {
    BatchOptions options;
    options.message = message;
    options.limit = limit;
    options.seconds = run_seconds;
    options.threads = threads;
    NullResults results;
    RunState state;
    TimedHost host(state, 1e9);
    SearchSession session(state, host, results);
    const std::atomic<bool> stop{false};
    const double cpu_start = cpu_seconds();
    const BatchResult r = session.run(options, stop);
    const auto hashes = static_cast<double>(r.hashes);
    return {hashes / r.seconds, hashes / (cpu_seconds() - cpu_start)};
}

// Resident memory of the process now, in MB.
double resident_mb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024;
    return 0;
}

// The most resident memory seen while a headless run on threads hashing
// threads goes on for run_seconds.
double resident_during_run(unsigned threads, double run_seconds) {
    BatchOptions options;
    options.seconds = run_seconds;
    options.threads = threads;
    double most = 0;
    options.progress = [&most](const BatchProgress&) { most = std::max(most, resident_mb()); };
    NullResults results;
    RunState state;
    TimedHost host(state, 1e9);
    SearchSession session(state, host, results);
    const std::atomic<bool> stop{false};
    session.run(options, stop);
    return most;
}

struct GuiRun {
    double rate;
    double stop_ms;
    double cpu_rate;
};

// One auto run started by a click on "Calc", stopped by a posted click on
// "Stop" after run_seconds.
GuiRun gui_run(forms::Program& program, double run_seconds) {
    auto* calc = static_cast<QPushButton*>(program.controlWindow().widget("CommandMain"));
    auto* end = static_cast<QPushButton*>(program.controlWindow().widget("CommandEnd"));
    RunState& state = program.model().state();
    GuiRun result{};
    std::uint64_t hashes_at_start = 0;
    double cpu_start = 0;
    Clock::time_point start, posted;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(static_cast<int>(run_seconds * 1000), [&] {
            const auto hashes = static_cast<double>(state.hashes_since_start - hashes_at_start);
            result.rate = hashes / seconds(Clock::now() - start);
            result.cpu_rate = hashes / (cpu_seconds() - cpu_start);
            posted = Clock::now();
            QMetaObject::invokeMethod(end, "click", Qt::QueuedConnection);
        });
        hashes_at_start = state.hashes_since_start;
        cpu_start = cpu_seconds();
        start = Clock::now();
        calc->click();  // returns once the run has stopped
        result.stop_ms = seconds(Clock::now() - posted) * 1000;
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    return result;
}

// The message and a start nonce typed as the user would: the change handlers
// preview the padded message, and the widgets show it. With a nonce every hash
// of an auto run comes from the multi-lane engine, in the window as in the
// bare search.
void set_message(forms::Program& program, const std::string& message) {
    program.model()[ControlId::Message].setText(message);
    program.model()[ControlId::Nonce].setText("0");
    program.syncAll();
}

// Share of one core the program takes over idle_seconds with the message
// field focused, as after typing or pasting into it.
double idle_load(forms::Program& program, double idle_seconds) {
    auto* field = static_cast<QLineEdit*>(program.controlWindow().widget("TMsg"));
    program.controlWindow().activateWindow();
    field->setFocus();
    QCoreApplication::processEvents();
    const double cpu_start = cpu_seconds();
    const Clock::time_point start = Clock::now();
    QTimer::singleShot(static_cast<int>(idle_seconds * 1000), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    return (cpu_seconds() - cpu_start) / seconds(Clock::now() - start);
}

// Where the statistics window's share of a run goes: time in events for the
// window and its charts (painting, layout), and in the quarter-second timer
// that samples the rate and has the window take in the new figures.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        // The whole run is nested in the click on "Calc": time the events
        // for the window (outermost only) and the sampling timer's.
        double* bucket = nullptr;
        if (watched && !inside_) {
            if (event->type() == QEvent::Timer) {
                if (auto* timer = qobject_cast<QTimer*>(receiver); timer && timer->interval() == 250)
                    bucket = &sample_seconds;
                else if (timer && timer->interval() == 25)
                    bucket = &sync_seconds;
            } else {
                for (QObject* o = receiver; o && !bucket; o = o->parent())
                    if (o == watched)
                        bucket = &window_seconds;
                    else if (o == result_window)
                        bucket = &result_seconds;
            }
        }
        if (!bucket) return QApplication::notify(receiver, event);
        inside_ = true;
        const Clock::time_point start = Clock::now();
        const bool result = QApplication::notify(receiver, event);
        *bucket += seconds(Clock::now() - start);
        inside_ = false;
        return result;
    }
    QObject* watched = nullptr;
    QObject* result_window = nullptr;
    double window_seconds = 0;
    double sample_seconds = 0;
    // For comparison: the forms' fields set from the search 40 times a
    // second, and the result window's painting of its lines.
    double sync_seconds = 0;
    double result_seconds = 0;

private:
    bool inside_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    // --threads-only: the thread counts' lines alone, for repeated runs.
    const bool threads_only = argc > 1 && std::string_view(argv[1]) == "--threads-only";
    constexpr int kTrials = 5;
    constexpr double kRunSeconds = 1.5;

    forms::Program program;
    program.start();
    // The parts before the threads' own compare one thread with one.
    program.model().setThreads(1);
    program.model()[ControlId::AutoSwitch].click();  // auto mode: run until "Stop"
    // Alternate the two so that load from other processes hits both alike.
    std::vector<double> headless, gui, stops;
    const std::string short_message = program.model()[ControlId::Message].text();
    for (int i = 0; i < kTrials && !threads_only; ++i) {
        headless.push_back(headless_rate(short_message, kRunSeconds).wall);
        const GuiRun r = gui_run(program, kRunSeconds);
        gui.push_back(r.rate);
        stops.push_back(r.stop_ms);
    }

    if (!threads_only) {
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
    }

    // The statistics window open and redrawing its charts during the run, with
    // a limit that makes a block below it every 4096 hashes or so.
    if (!threads_only) {
        program.model()[ControlId::Limit].setText("1048576");
        program.syncAll();
        program.showStatistics();
        QCoreApplication::processEvents();
        // Runs with the window open and closed alternate, so the pairs show
        // what the window itself costs apart from the blocks' records.
        app.result_window = &program.resultWindow();
        std::vector<double> bare, bare_blocks, with_charts, closed, bare_cpu, with_charts_cpu, closed_cpu;
        for (int i = 0; i < kTrials; ++i) {
            const Rates headless_run = headless_rate(short_message, kRunSeconds);
            bare.push_back(headless_run.wall);
            bare_cpu.push_back(headless_run.cpu);
            bare_blocks.push_back(headless_rate(short_message, kRunSeconds, -1, 1048576).wall);
            app.watched = &program.statisticsWindow();
            const GuiRun open_run = gui_run(program, kRunSeconds);
            with_charts.push_back(open_run.rate);
            with_charts_cpu.push_back(open_run.cpu_rate);
            app.watched = nullptr;
            program.statisticsWindow().hide();
            const GuiRun closed_run = gui_run(program, kRunSeconds);
            closed.push_back(closed_run.rate);
            closed_cpu.push_back(closed_run.cpu_rate);
            program.showStatistics();
            QCoreApplication::processEvents();
        }
        const double best_bare = *std::max_element(bare.begin(), bare.end());
        const double best_charts = *std::max_element(with_charts.begin(), with_charts.end());
        std::printf(
            "control form with the statistics window open: %10.0f hashes/s, %.1f %% of headless %.0f "
            "(target at least 90 %%); %zu below-limit blocks charted\n",
            best_charts, 100.0 * best_charts / best_bare, best_bare,
            static_cast<std::size_t>(program.statisticsWindow().live().belowCount()));
        std::printf("ratio per pair:");
        for (int i = 0; i < kTrials; ++i) std::printf(" %.1f%%", 100.0 * with_charts[i] / bare[i]);
        std::printf("\n");
        std::printf("headless with the same limit: %10.0f hashes/s; window open against it per pair:",
                    *std::max_element(bare_blocks.begin(), bare_blocks.end()));
        for (int i = 0; i < kTrials; ++i) std::printf(" %.1f%%", 100.0 * with_charts[i] / bare_blocks[i]);
        std::printf("\n");
        std::printf("same runs, window closed: %10.0f hashes/s, %.1f %% of headless; open/closed per pair:",
                    *std::max_element(closed.begin(), closed.end()),
                    100.0 * *std::max_element(closed.begin(), closed.end()) / best_bare);
        for (int i = 0; i < kTrials; ++i) std::printf(" %.1f%%", 100.0 * with_charts[i] / closed[i]);
        std::printf("\n");
        const auto best = [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); };
        std::printf(
            "in CPU time (waits for a core left out): window open %.1f %% of headless, closed %.1f %%; "
            "open/headless per pair:",
            100.0 * best(with_charts_cpu) / best(bare_cpu), 100.0 * best(closed_cpu) / best(bare_cpu));
        for (int i = 0; i < kTrials; ++i) std::printf(" %.1f%%", 100.0 * with_charts_cpu[i] / bare_cpu[i]);
        std::printf("\n");
        const double run_time = kTrials * kRunSeconds;
        std::printf(
            "share of the runs' time: window events (painting, layout) %.1f %%, rate samples with the "
            "charts' update %.1f %%\n",
            100 * app.window_seconds / run_time, 100 * app.sample_seconds / run_time);
        std::printf("  for comparison, same runs: fields set from the search %.1f %%, result window events %.1f %%\n",
                    100 * app.sync_seconds / run_time, 100 * app.result_seconds / run_time);
        program.statisticsWindow().hide();
        program.model()[ControlId::Limit].setText("0");
        program.syncAll();
    }

    // The control form on N threads against talvoren-cli search on N, side by
    // side, with the statistics window open and a limit of 00100000.
    {
        program.model()[ControlId::Limit].setText("1048576");
        program.syncAll();
        program.showStatistics();
        QCoreApplication::processEvents();
        const unsigned cores = DefaultSearchThreads();
        std::vector<unsigned> counts{1};
        if (cores > 1) counts.push_back(cores);
        double one_thread_gui = 0;
        for (unsigned threads : counts) {
            program.model().setThreads(threads);
            std::vector<double> cli, windows, stop_ms, cli_cpu, windows_cpu;
            for (int i = 0; i < kTrials; ++i) {
                const Rates c = cli_rate(short_message, 1048576, threads, kRunSeconds);
                cli.push_back(c.wall);
                cli_cpu.push_back(c.cpu);
                const GuiRun r = gui_run(program, kRunSeconds);
                windows.push_back(r.rate);
                windows_cpu.push_back(r.cpu_rate);
                stop_ms.push_back(r.stop_ms);
            }
            const double best_cli = *std::max_element(cli.begin(), cli.end());
            const double best_windows = *std::max_element(windows.begin(), windows.end());
            if (threads == 1) one_thread_gui = best_windows;
            std::printf("control form, %u threads: %.0f hashes/s, %.1f %% of talvoren-cli search with %u threads\n",
                        threads, best_windows, 100.0 * best_windows / best_cli, threads);
            std::printf("  best of %d runs of %.1f s each; per pair:", kTrials, kRunSeconds);
            for (int i = 0; i < kTrials; ++i) std::printf(" %.1f%%", 100.0 * windows[i] / cli[i]);
            std::printf("; %.2f x one thread's windows rate\n", best_windows / one_thread_gui);
            std::printf("  Stop with %u threads busy, posted click to the run's return: max %.2f ms (target 10 ms)\n",
                        threads, *std::max_element(stop_ms.begin(), stop_ms.end()));
            std::sort(stop_ms.begin(), stop_ms.end());
            std::printf(
                "  Stop, median %.2f ms; per CPU second of the process (waits for a core left out): "
                "windows %.0f hashes, %.1f %% of talvoren-cli search's %.0f (best runs)\n",
                stop_ms[stop_ms.size() / 2], *std::max_element(windows_cpu.begin(), windows_cpu.end()),
                100.0 * *std::max_element(windows_cpu.begin(), windows_cpu.end()) /
                    *std::max_element(cli_cpu.begin(), cli_cpu.end()),
                *std::max_element(cli_cpu.begin(), cli_cpu.end()));
        }
        program.statisticsWindow().hide();
        program.model()[ControlId::Limit].setText("0");
        program.syncAll();
        std::printf("idle after the runs, workers waiting: %.1f %% of a core over 2 s (target: near 0)\n",
                    100 * idle_load(program, 2.0));
        const double one = resident_during_run(1, 0.5);
        const double many = resident_during_run(64, 0.5);
        std::printf(
            "resident memory during a run: 1 thread %.1f MB, 64 threads %.1f MB: %.1f MB more (target "
            "under 64 MB)\n",
            one, many, many - one);
        program.model().setThreads(1);
    }

    if (threads_only) return 0;
    // Long messages: a hash costs milliseconds, so what the window adds per
    // hash shows directly. Runs are longer to count enough hashes.
    constexpr int kLongTrials = 3;
    constexpr double kLongRunSeconds = 3.0;
    std::printf("long messages, time per hash (best of %d runs of %.1f s; target: window at most 1.5 x engine)\n",
                kLongTrials, kLongRunSeconds);
    for (const auto& [name, size] : {std::pair{"100 kB", 100'000}, std::pair{"1 MB", 1'000'000}}) {
        const std::string message(static_cast<std::size_t>(size), 'x');
        set_message(program, message);
        double best_engine = 0, best_window = 0;
        for (int i = 0; i < kLongTrials; ++i) {
            best_engine = std::max(best_engine, headless_rate(message, kLongRunSeconds, 0).wall);
            best_window = std::max(best_window, gui_run(program, kLongRunSeconds).rate);
        }
        std::printf("  %-6s engine %8.2f ms, window %8.2f ms, window/engine %.2f x\n", name, 1000 / best_engine,
                    1000 / best_window, best_engine / best_window);
    }
    // The 1 MB message is still in the field.
    std::printf("idle, 1 MB message in the focused field: %.1f %% of a core over 2 s (target: near 0)\n",
                100 * idle_load(program, 2.0));
    return 0;
}
