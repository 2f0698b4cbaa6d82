// search: the control form's automatic search from a shell, on every core:
// the block records on stdout, a summary on stderr.

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "analysis/data_file_reader.h"
#include "analysis/expectation.h"
#include "cli/commands.h"
#include "engine/batch_search.h"
#include "engine/search.h"

namespace talvoren::cli {
namespace {

// Set by Ctrl+C; the search reads it between hashes.
std::atomic<bool> g_stop{false};
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int) {
    g_interrupted.store(true, std::memory_order_relaxed);
    g_stop.store(true, std::memory_order_relaxed);
}

// The exit status of a run ended by SIGINT, as a shell reports it.
constexpr int kInterrupted = 128 + SIGINT;

struct SearchArgs {
    std::string message = kStartMessage;
    std::string nonce;
    std::string limit = "0";
    std::uint64_t count = 0;
    double seconds = 0;
    unsigned threads = 1;
    std::string data_file;
    bool quiet = false;
};

// One line on stderr that rewrites itself, only on a terminal and at most
// four times a second; it is wiped before anything else is written there.
class ProgressLine {
public:
    explicit ProgressLine(bool on) : on_(on) {}
    bool on() const { return on_; }

    void Show(const BatchProgress& p) {
        if (!on_) return;
        const auto now = std::chrono::steady_clock::now();
        if (shown_ && now - last_ < std::chrono::milliseconds(250)) return;
        last_ = now;
        shown_ = true;
        char line[160];
        std::snprintf(line, sizeof line, "\r%.0f hashes/s, %llu hashes, %llu blocks, %.0f s\033[K",
                      p.seconds > 0 ? static_cast<double>(p.hashes) / p.seconds : 0.0,
                      static_cast<unsigned long long>(p.hashes), static_cast<unsigned long long>(p.blocks),
                      std::floor(p.seconds));
        std::cerr << line << std::flush;
    }
    void Wipe() {
        if (!shown_) return;
        shown_ = false;
        std::cerr << "\r\033[K" << std::flush;
    }

private:
    const bool on_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_;
};

// The records on stdout; a stdout that can no longer be written ends the run
// (RunCommandLine reports the failed write).
class StdoutRecords : public ResultPort {
public:
    StdoutRecords(bool quiet, ProgressLine& progress) : quiet_(quiet), progress_(progress) {}
    void addRecord(std::string_view record) override {
        if (quiet_) return;
        progress_.Wipe();
        std::cout << record << '\n';
        // On a terminal the progress line comes back under the record.
        if (progress_.on()) std::cout.flush();
        if (!std::cout) g_stop.store(true, std::memory_order_relaxed);
    }

private:
    const bool quiet_;
    ProgressLine& progress_;
};

// The local clock for the records' time columns, and reports on stderr.
class TerminalHost : public Host {
public:
    explicit TerminalHost(ProgressLine& progress) : progress_(progress) {}

    double secondsSinceMidnight() override {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        tm local{};
        ::localtime_r(&now.tv_sec, &local);
        // The search asks for the date right after the time: both from this
        // reading, so a block just after midnight does not pair today's time
        // with yesterday's date.
        reading_day_ = std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                                   std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                                   std::chrono::day(static_cast<unsigned>(local.tm_mday))};
        return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(now.tv_nsec) / 1e9;
    }
    std::chrono::sys_days today() override {
        if (!reading_day_) secondsSinceMidnight();
        const std::chrono::sys_days day = *reading_day_;
        reading_day_.reset();
        return day;
    }
    void yield() override {}
    void report(std::string_view message) override {
        progress_.Wipe();
        std::cerr << "talvoren-cli: search: " << message << '\n';
    }

private:
    ProgressLine& progress_;
    std::optional<std::chrono::sys_days> reading_day_;
};

// A whole number from 0 to the last exact nonce, digits only.
std::uint64_t ReadNonce(const std::string& text) {
    std::uint64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() ||
        v > static_cast<std::uint64_t>(kLastExactNonce))
        throw CLI::ValidationError(
            "--nonce", "'" + text + "' is not a whole number from 0 to " + NonceText(kLastExactNonce).substr(1));
    return v;
}

std::string HexWordText(std::uint32_t v) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

int Search(const SearchArgs& args, bool nonce_given, bool count_given) {
    BatchOptions options;
    options.message = args.message;
    if (nonce_given) options.first_nonce = ReadNonce(args.nonce);
    const LimitReading limit = ReadLimit(args.limit);
    if (!limit.value) throw CLI::ValidationError("--limit", limit.error);
    options.limit = *limit.value;
    if (count_given) options.count = args.count;
    options.seconds = args.seconds;
    options.threads = args.threads;
    options.data_file = args.data_file;

    ProgressLine progress(::isatty(STDERR_FILENO) == 1);
    StdoutRecords records(args.quiet, progress);
    TerminalHost host(progress);
    if (!limit.note.empty()) host.report(limit.note);
    // Records reach a file or pipe within a second, and a stdout that has
    // failed ends the run instead of a search whose blocks are lost.
    auto last_flush = std::chrono::steady_clock::now();
    options.progress = [&progress, &last_flush](const BatchProgress& p) {
        progress.Show(p);
        const auto now = std::chrono::steady_clock::now();
        if (now - last_flush < std::chrono::seconds(1)) return;
        last_flush = now;
        if (!std::cout.flush()) g_stop.store(true, std::memory_order_relaxed);
    };

    g_stop = false;
    g_interrupted = false;
    // One Ctrl+C stops cleanly; a second one, if that ever hangs, kills. A
    // SIGINT the shell ignores for a background job stays ignored.
    struct sigaction previous {};
    ::sigaction(SIGINT, nullptr, &previous);
    const bool catch_interrupt = previous.sa_handler != SIG_IGN;
    if (catch_interrupt) {
        struct sigaction action {};
        action.sa_handler = OnInterrupt;
        action.sa_flags = static_cast<int>(SA_RESTART | SA_RESETHAND);
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGINT, &action, nullptr);
    }
    analysis::BelowLimitCounter counted(records, options.limit);
    const BatchResult r = RunBatchSearch(options, counted, host, g_stop);
    if (catch_interrupt) ::sigaction(SIGINT, &previous, nullptr);

    progress.Wipe();
    std::cout.flush();
    char summary[200];
    std::snprintf(summary, sizeof summary, "%llu hashes, %.2f s, %.0f hashes/s, %llu blocks, lowest first word %s",
                  static_cast<unsigned long long>(r.hashes), r.seconds,
                  r.seconds > 0 ? static_cast<double>(r.hashes) / r.seconds : 0.0,
                  static_cast<unsigned long long>(r.blocks), r.lowest ? HexWordText(*r.lowest).c_str() : "none");
    std::cerr << summary << '\n';
    std::cerr << analysis::ExpectationLine(static_cast<double>(options.limit), counted.below(), r.hashes) << '\n';
    if (g_interrupted.load()) return kInterrupted;
    return r.data_file_failed ? 1 : 0;
}

}  // namespace

namespace {

// A range check whose bounds the option's help states in words.
CLI::Validator Within(CLI::Validator range) {
    range.description("");
    return range;
}

}  // namespace

void AddSearch(CLI::App& app, int& status) {
    auto* search = app.add_subcommand(
        "search", "Run the control form's automatic nonce search: block records on stdout, a summary on stderr");
    auto args = std::make_shared<SearchArgs>();
    args->threads = std::max(1u, std::thread::hardware_concurrency());
    search->add_option("MESSAGE", args->message, "The message the nonces are appended to")
        ->type_name("TEXT")
        ->capture_default_str();
    auto* nonce_opt =
        search
            ->add_option("--nonce", args->nonce,
                         "First nonce, 0 to 9007199254740992; default: the message alone, then 0, 1, 2 ...")
            ->type_name("N");
    search
        ->add_option("--limit", args->limit,
                     "Target, 0 to 4294967295, as a decimal number or 0x and a hex word: new minima are blocks "
                     "until one is below it, then every hash below it is")
        ->type_name("L")
        ->capture_default_str();
    auto* count_opt = search->add_option("--count", args->count, "Stop after N hashes, N at least 1")
                          ->type_name("N")
                          ->check(Within(CLI::Range(std::uint64_t{1}, std::numeric_limits<std::uint64_t>::max())));
    search->add_option("--seconds", args->seconds, "Stop after S seconds, 0.001 to 1e9")
        ->type_name("S")
        ->check(Within(CLI::Range(1e-3, 1e9)))
        ->excludes(count_opt);
    search->add_option("--threads", args->threads, "Hashing threads, 1 to 1024; default: one per core")
        ->type_name("T")
        ->check(Within(CLI::Range(1u, 1024u)))
        ->capture_default_str();
    search
        ->add_option("--data-file", args->data_file,
                     "Also append the records to this file, with the data file's header and CRLF line ends")
        ->type_name("PATH");
    search->add_flag("--quiet", args->quiet, "No records on stdout");
    search->footer(
        "Without --count or --seconds it runs until Ctrl+C. Exit status: 0 done, 1 a record did not reach "
        "the data file, 2 bad arguments, 130 stopped by Ctrl+C.");
    search->callback([&status, args, nonce_opt, count_opt] {
        status = Search(*args, static_cast<bool>(*nonce_opt), static_cast<bool>(*count_opt));
    });
}

}  // namespace talvoren::cli
