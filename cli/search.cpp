// search: the control form's automatic search from a shell, on every core:
// the block records on stdout, a summary on stderr.

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "analysis/data_file_reader.h"
#include "analysis/expectation.h"
#include "cli/commands.h"
#include "cli/run.h"
#include "cli/stop_signals.h"
#include "engine/batch_search.h"
#include "engine/search.h"
#include "engine/search_session.h"

namespace talvoren::cli {
namespace {

// Numbers are kept as typed and read by the program's own rules.
struct SearchArgs {
    // Starting from defaults here lets capture_default_str show them in the help, and a field
    // whose option is absent keeps its value.
    std::string message = kStartMessage;
    std::string nonce;
    // Parsed even when --limit is absent, so it has to be text that ReadLimit accepts. With 0 no
    // first word can be below the limit, and BelowLimitCounter stays at 0.
    std::string limit = "0";
    std::string count;
    std::string seconds;
    std::string threads;
    std::string data_file;
    // Tells an empty name typed by the user from an absent option, since data_file is empty in
    // both cases; ReadOptions rejects the first.
    bool data_file_given = false;
    bool quiet = false;
};

// One line on stderr that rewrites itself, only on a terminal and at most
// four times a second; it is wiped before anything else is written there.
class ProgressLine {
public:
    explicit ProgressLine(bool on) : on_(on) {}
    bool on() const { return on_; }

    // Redraws the line in place: \r goes back to the first column and \033[K clears what a longer
    // earlier line left behind.
    void show(const BatchProgress& p) {
        if (!on_) return;
        const auto now = std::chrono::steady_clock::now();
        // The interval counts only while a line is on screen. After wipe() the next call draws at
        // once, so the line returns right after a record instead of up to 250 ms later.
        if (shown_ && now - last_ < std::chrono::milliseconds(250)) return;
        last_ = now;
        shown_ = true;
        char line[160];
        std::snprintf(line, sizeof line, "\r%.0f hashes/s, %s, %s, %.0f s\033[K",
                      p.seconds > 0 ? static_cast<double>(p.hashes) / p.seconds : 0.0,
                      analysis::CountOf(p.hashes, "hash", "hashes").c_str(),
                      analysis::CountOf(p.blocks, "block", "blocks").c_str(), std::floor(p.seconds));
        std::cerr << line << std::flush;
    }
    // Must run before other text goes to the terminal, or that text would start on top of the
    // progress line. With nothing shown it writes nothing, so callers need not check on() first.
    void wipe() {
        if (!shown_) return;
        shown_ = false;
        std::cerr << "\r\033[K" << std::flush;
    }

private:
    const bool on_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point last_;
};

// Passes block records on and counts those below the limit: the "found M"
// of the summary's expectation line.
class BelowLimitCounter : public ResultPort {
public:
    BelowLimitCounter(ResultPort& next, std::int64_t limit) : next_(next), limit_(limit) {}
    // Counts before passing the record on, so the number is right under --quiet too, where the
    // next port drops it. A record without a readable first word is forwarded but not counted.
    void addRecord(std::string_view record) override {
        const auto word = analysis::RecordFirstWord(record);
        // Both sides are compared as signed 64-bit values, so no word turns negative. The limit
        // itself is excluded: with a limit of 16, 0000000f counts and 00000010 does not.
        if (word && static_cast<std::int64_t>(*word) < limit_) ++below_;
        next_.addRecord(record);
    }
    std::uint64_t below() const { return below_; }

private:
    ResultPort& next_;
    std::int64_t limit_;
    std::uint64_t below_ = 0;
};

// The records on stdout; a stdout that can no longer be written ends the run
// (RunCommandLine reports the failed write).
class StdoutRecords : public ResultPort {
public:
    // A visible progress line turns flushing on from the start; Search also turns it on for a data
    // file. The reference means the ProgressLine has to outlive this object.
    StdoutRecords(bool quiet, ProgressLine& progress) : quiet_(quiet), progress_(progress) {
        setFlushEach(progress.on());
    }
    void addRecord(std::string_view record) override {
        if (quiet_) return;
        progress_.wipe();
        std::cout << record << '\n';
        // On a terminal the progress line comes back under the record; with
        // a data file, stdout never lags behind it.
        if (flush_each_) std::cout.flush();
        // The stream goes bad when a write fails, which without flush_each_ shows up later, once
        // the buffer fills or the progress callback flushes. The flag carries no other data with
        // it, so relaxed order is enough.
        if (!std::cout) StopSignals::stopFlag().store(true, std::memory_order_relaxed);
    }
    void setFlushEach(bool on) { flush_each_ = on; }

private:
    const bool quiet_;
    bool flush_each_ = false;
    ProgressLine& progress_;
};

// The local clock for the records' time columns, and reports on stderr.
class TerminalHost : public Host {
public:
    explicit TerminalHost(ProgressLine& progress) : progress_(progress) {}

    // Gives the local date and the seconds since midnight by the wall clock, with the fraction
    // taken from tv_nsec. Whole seconds and fraction come from one clock reading, so they can't
    // disagree.
    LocalTime now() override {
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        tm local{};
        ::localtime_r(&now.tv_sec, &local);
        // tm counts years from 1900 and months from 0, hence the offsets: tm_year 124 and tm_mon 2
        // are March 2024. A time of 01:02:03.5 gives 3600 + 120 + 3 + 0.5 = 3723.5.
        return {std::chrono::year_month_day{std::chrono::year(local.tm_year + 1900),
                                            std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                            std::chrono::day(static_cast<unsigned>(local.tm_mday))},
                local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + static_cast<double>(now.tv_nsec) / 1e9};
    }
    void yield() override {}
    void report(std::string_view message) override {
        progress_.wipe();
        std::cerr << "talvoren-cli: search: " << message << '\n';
    }

private:
    ProgressLine& progress_;
};

std::string HexWordText(std::uint32_t v) {
    // Room for eight digits and the terminating zero; the padding turns 0x1f into "0000001f".
    char text[9];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

// The options read by the rules above, before anything runs.
BatchOptions ReadOptions(const SearchArgs& args, bool nonce_given, bool count_given, bool seconds_given,
                         bool threads_given, LimitReading& limit) {
    // An option that was not given keeps the default in BatchOptions; its empty text must not
    // reach the readers, which reject it. They throw CLI::ValidationError, and as this runs inside
    // app.parse, RunCommandLine turns that into a usage error.
    BatchOptions options;
    // The data file's header and records are lines.
    if (args.message.find_first_of("\r\n") != std::string::npos)
        throw CLI::ValidationError("MESSAGE", "contains a line break; the data file keeps a message on one line");
    options.message = args.message;
    if (nonce_given) options.first_nonce = ReadWholeNumber(args.nonce, "--nonce", 0, kLastExactNonce);
    // Handed back through the reference because the reading may also carry a note, which Search
    // can report only once its host exists.
    limit = ReadLimit(args.limit);
    if (!limit.value) throw CLI::ValidationError("--limit", limit.error);
    options.limit = *limit.value;
    if (count_given)
        options.count = ReadWholeNumber(args.count, "--count", 1, std::numeric_limits<std::uint64_t>::max());
    if (seconds_given) options.seconds = ReadSeconds(args.seconds);
    options.threads = threads_given ? ReadThreads(args.threads) : DefaultSearchThreads();
    // Search takes an empty options.data_file to mean no file, so without this check an empty name
    // would quietly run without one.
    if (args.data_file.empty() && args.data_file_given) throw CLI::ValidationError("--data-file", "needs a file name");
    options.data_file = args.data_file;
    options.records_also_in = args.quiet ? "" : "standard output";
    return options;
}

// Runs one search and returns its exit status. Options are read first, so a bad value throws
// before handlers are installed or output appears. Records then pass from the session through
// counted to records, while progress and reports go to stderr.
int Search(const SearchArgs& args, bool nonce_given, bool count_given, bool seconds_given, bool threads_given) {
    LimitReading limit;
    BatchOptions options = ReadOptions(args, nonce_given, count_given, seconds_given, threads_given, limit);

    // Declared before records and host, which both keep a reference to it.
    ProgressLine progress(::isatty(STDERR_FILENO) == 1);
    StdoutRecords records(args.quiet, progress);
    // Turns flushing on whatever the constructor chose, for example when stderr is not a terminal.
    if (!options.data_file.empty()) records.setFlushEach(true);
    TerminalHost host(progress);
    if (!limit.note.empty()) host.report(limit.note);
    // Records reach a file or pipe within a second, and a stdout that has
    // failed, or whose reader has gone, ends the run instead of a search
    // whose blocks are lost.
    auto last_flush = std::chrono::steady_clock::now();
    // The captures are references to locals of Search, so the callback may run only while this
    // function does; session.run below is where it is used.
    options.progress = [&progress, &last_flush](const BatchProgress& p) {
        progress.show(p);
        const auto now = std::chrono::steady_clock::now();
        // Separate from the limit in ProgressLine::show, which returns early when stderr is not a
        // terminal and starts afresh after a wipe.
        if (now - last_flush < std::chrono::milliseconds(250)) return;
        last_flush = now;
        // The order matters: flush reports a failed write if anything was buffered, but with an
        // empty buffer it writes nothing and can't notice a lost reader. StdoutReaderGone covers
        // that case and also marks std::cout bad.
        if (!std::cout.flush() || StdoutReaderGone()) StopSignals::stopFlag().store(true, std::memory_order_relaxed);
    };

    BelowLimitCounter counted(records, options.limit);
    BatchResult r;
    {
        // Built before the session, so a signal during the run finds the handler and a stop left
        // from an earlier run is cleared. Leaving the block restores the previous handling, so the
        // summary is printed without these handlers; the signal number stays readable.
        const StopSignals signals;
        // Declared before the session so that it is destroyed after it.
        RunState state;
        SearchSession session(state, host, counted);
        r = session.run(options, StopSignals::stopFlag());
    }

    // The line is cleared and the records are pushed out before the summary, so where stdout and
    // stderr share a terminal the summary comes last.
    progress.wipe();
    std::cout.flush();
    char summary[200];
    // The strings from CountOf and HexWordText are temporaries that live until the full call ends,
    // so their c_str() pointers hold long enough. The rate guards against a zero time: 3000 hashes
    // in 1.5 s print as 2000 hashes/s, and no elapsed time prints 0.
    std::snprintf(summary, sizeof summary, "%s, %.2f s, %.0f hashes/s, %s, lowest first word %s",
                  analysis::CountOf(r.hashes, "hash", "hashes").c_str(), r.seconds,
                  r.seconds > 0 ? static_cast<double>(r.hashes) / r.seconds : 0.0,
                  analysis::CountOf(r.blocks, "block", "blocks").c_str(),
                  r.lowest ? HexWordText(*r.lowest).c_str() : "none");
    std::cerr << summary << '\n';
    // The cast relies on the limit lying in 0 to 4294967295, the range the --limit help says it is
    // clamped to.
    std::cerr << analysis::LimitText(static_cast<std::uint32_t>(options.limit)) << '\n';
    std::cerr << analysis::ExpectationLine(static_cast<double>(options.limit), counted.below(), r.hashes) << '\n';
    // A signal outranks a failed data file: SIGINT is 2, so the status is 130 even if both
    // happened. A run stopped because stdout failed has no signal and may return 0 here;
    // RunCommandLine then makes it 1 when drain() reports the error.
    if (const int signal = StopSignals::signalNumber(); signal != 0) return 128 + signal;
    return r.data_file_failed ? 1 : 0;
}

}  // namespace

// Only declares the options and the callback; the search itself runs later, inside app.parse.
void AddSearch(CLI::App& app, int& status) {
    auto* search = app.add_subcommand(
        "search", "Run the control form's automatic nonce search: block records on stdout, a summary on stderr");
    // Shared with the callback because the options write into these fields during parsing, after
    // this function has returned.
    auto args = std::make_shared<SearchArgs>();
    search->add_option("MESSAGE", args->message, "The message the nonces are appended to; one line (no line break)")
        ->type_name("TEXT")
        ->capture_default_str();
    auto* nonce_opt =
        search
            ->add_option("--nonce", args->nonce,
                         "First nonce, a whole decimal number from 0 to " + std::to_string(kLastExactNonce) +
                             "; default: the message alone, then 0, 1, 2 ...")
            ->type_name("N");
    // No option pointer is kept, as the limit is read whether or not it was given.
    search
        ->add_option("--limit", args->limit,
                     "Target, a decimal number (rounded half to even; below 0 or above 4294967295 it is clamped "
                     "with a note) or 0x and 1 to 8 hex digits: new minima are blocks until one is below it, then "
                     "every hash below it is")
        ->type_name("L")
        ->capture_default_str();
    auto* count_opt = search
                          ->add_option("--count", args->count,
                                       "Stop after N hashes, a whole decimal number from "
                                       "1 to 18446744073709551615")
                          ->type_name("N");
    // In CLI11 an exclusion works both ways, so this one call makes --count with --seconds a usage
    // error in either order.
    auto* seconds_opt = search->add_option("--seconds", args->seconds, "Stop after S seconds, above 0 and up to 1e9")
                            ->type_name("S")
                            ->excludes(count_opt);
    // The 512 is written out in this text while ReadThreads checks against kMaxSearchThreads, so
    // the two have to be changed together.
    auto* threads_opt =
        search
            ->add_option("--threads", args->threads,
                         "Hashing threads, a whole decimal number from 1 to 512 (more than the cores only share "
                         "them; memory and the time to stop stay small up to 512); default: one per core, at most 512")
            ->type_name("T");
    auto* data_file_opt =
        search
            ->add_option("--data-file", args->data_file,
                         "Also append the records to this file, with the data file's header and CRLF line ends")
            ->type_name("PATH");
    search->add_flag("--quiet", args->quiet, "Print no records on stdout; only the summary on stderr");
    search->footer(
        "Without --count or --seconds it runs until stopped. SIGINT (Ctrl+C), SIGTERM and SIGHUP end a run "
        "cleanly: the record in hand is finished, stdout flushed and the summary printed. Exit status: 0 done; "
        "1 a record did not reach the data file, stdout could not be written or its reader went away, or a "
        "hashing thread could not be started; 2 bad arguments; 130 SIGINT, 143 SIGTERM, 129 SIGHUP.");
    // Captures status by reference, so the caller's variable must live through parsing;
    // RunCommandLine declares it before the app. An option converts to true when the command line
    // gave it, which is how a typed default differs from an absent one.
    search->callback([&status, args, nonce_opt, count_opt, seconds_opt, threads_opt, data_file_opt] {
        args->data_file_given = static_cast<bool>(*data_file_opt);
        status = Search(*args, static_cast<bool>(*nonce_opt), static_cast<bool>(*count_opt),
                        static_cast<bool>(*seconds_opt), static_cast<bool>(*threads_opt));
    });
}

}  // namespace talvoren::cli
