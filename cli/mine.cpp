// mine: a block header mined from a shell: the nonce counts up from the
// given one on every core until the block hash meets the target; the found
// header is printed as `block` prints a header, a summary goes to stderr.

#include <unistd.h>

#include <atomic>
#include <charconv>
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

#include "block_header/block_check.h"
#include "block_header/difficulty.h"
#include "block_header/reference_header.h"
#include "cli/block_lines.h"
#include "cli/commands.h"
#include "cli/run.h"
#include "cli/stop_signals.h"
#include "engine/mining.h"
#include "engine/search_session.h"
#include "hexword/hexword.h"

namespace talvoren::cli {
namespace {

// The values as typed. MineHeader is told separately which options were given, so an empty value
// is not mistaken for a missing one.
struct MineArgs {
    std::string header;
    std::string nonce;
    std::string threads;
    std::string seconds;
    TargetArgs target;
};

// Reads two digits for each byte, in the order of the text. The caller must pass at least two hex
// digits per byte, as neither the length nor the outcome of from_chars is tested here; MineHeader
// passes the bytes of a header that CheckBlock has decoded.
HeaderBytes BytesOf(const std::string& hex) {
    HeaderBytes h{};
    for (std::size_t i = 0; i < h.size(); ++i) std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, h[i], 16);
    return h;
}
// Works as BytesOf does and needs the same of its input: byte 0 gets the first two digits of the
// target.
Target TargetOf(const std::string& hex) {
    Target t{};
    for (std::size_t i = 0; i < t.size(); ++i) std::from_chars(hex.data() + 2 * i, hex.data() + 2 * i + 2, t[i], 16);
    return t;
}
// Two lowercase digits a byte, by the engine's own conversion.
std::string HexBytes(const unsigned char* data, std::size_t n) {
    // The view carries its length, so zero bytes in a header do not cut it short.
    std::string out;
    TextToHex(std::string_view(reinterpret_cast<const char*>(data), n), out);
    return out;
}

// "24 zero bits" for a target of that form, else its digits.
std::string TargetName(const std::string& target) {
    // Compares the digits with each zero-bits target in turn, so the name is used only on an exact
    // match.
    for (int n = 1; n <= 256; ++n)
        if (ZeroBitsTargetHex(n) == target) return std::to_string(n) + " zero bits";
    return "target " + target;
}

// One line on stderr that rewrites itself, on a terminal only.
class ProgressLine {
public:
    // With on false, show() returns before it sets shown_, so wipe() does nothing either and
    // callers need not ask about the terminal.
    explicit ProgressLine(bool on) : on_(on) {}
    void show(const MiningProgress& p, double seconds, long double expected) {
        if (!on_) return;
        // At zero seconds or zero hashes the rate is 0, and the time left is then "unknown"
        // instead of a division by zero.
        const double rate = seconds > 0 ? static_cast<double>(p.hashes) / seconds : 0.0;
        // Every header is a fresh chance: the time left on average is the
        // whole expected time, however long the run has been.
        const std::string left = rate > 0 ? DurationText(expected / rate) : std::string("unknown");
        // snprintf cuts the text to the buffer. The leading \r goes back to the start of the line
        // and the closing escape clears what a longer earlier line left behind.
        char line[200];
        std::snprintf(line, sizeof line, "\r%.0f hashes/s, %llu hashes, %.0f s, expected time left %s\033[K", rate,
                      static_cast<unsigned long long>(p.hashes), std::floor(seconds), left.c_str());
        std::cerr << line << std::flush;
        shown_ = true;
    }
    // Has to come before other output to stderr, which would otherwise start on the progress line.
    // A second call in a row writes nothing.
    void wipe() {
        if (!shown_) return;
        shown_ = false;
        std::cerr << "\r\033[K" << std::flush;
    }

private:
    const bool on_;
    bool shown_ = false;
};

// Checks the arguments, decodes the header into a job, mines until a find, a signal or the
// deadline, then reports. A found header goes to stdout, everything else to stderr.
int MineHeader(const MineArgs& args, bool header_given, bool nonce_given, bool threads_given, bool seconds_given) {
    // Looks only for text that is not all digits; a number such as 4294967296 passes here and goes
    // on to CheckBlock.
    if (nonce_given && (args.nonce.empty() || args.nonce.find_first_not_of("0123456789") != std::string::npos)) {
        std::cerr << "talvoren-cli: mine: the nonce '" << args.nonce
                  << "' is not a whole number from 0 to 4294967295\n";
        return kUsageError;
    }
    const std::optional<std::string> chosen = ChosenTarget(args.target);
    const unsigned threads = threads_given ? ReadThreads(args.threads) : DefaultSearchThreads();
    // No --seconds: no deadline.
    const double seconds = seconds_given ? ReadSeconds(args.seconds) : std::numeric_limits<double>::infinity();

    std::string header = args.header;
    // Only a view: it points into args.nonce or, below, at a string literal, and both outlast its
    // use.
    std::optional<std::string_view> nonce = nonce_given ? std::optional<std::string_view>(args.nonce) : std::nullopt;
    if (!header_given) {
        RunState state;
        header = ReferenceHeader(277316, state);
        if (!nonce) nonce = "0";
    }
    // Does the decoding for the whole run: the job's bytes and target both come from this result,
    // so mining starts from the header as `block` reads it.
    const BlockCheckResult start = CheckBlock(header, nonce, chosen);
    if (!start.decoded) {
        std::cerr << "talvoren-cli: mine: " << start.reason << '\n';
        return kUsageError;
    }
    // A header can decode and still have bits that stand for no target, which leaves nothing to
    // mine for.
    if (start.target.empty()) {
        std::cerr << "talvoren-cli: mine: the bits field " << start.fields[4].text
                  << " gives no target; choose one with --zero-bits or --bits\n";
        return kUsageError;
    }

    MiningJob job;
    job.header = BytesOf(start.header_bytes);
    job.target = TargetOf(start.target);
    job.threads = threads;
    const long double expected = ExpectedHashes(start.target);

    ProgressLine progress(::isatty(STDERR_FILENO) == 1);
    // The nonce space runs out at each multiple of 2^32 from the start nonce.
    const std::uint64_t first_roll = kNonceSpace - HeaderNonce(job.header);
    // How many exhausted nonce spaces have been reported. From start nonce 4294967290, first_roll
    // is 6: the first line is due once tried_below reaches 6, the second 4294967296 nonces later.
    std::uint64_t rolls_told = 0;
    // A loop, because more than one space may run out between two calls; rolls_told makes sure
    // that none is reported twice.
    const auto tell_rolls = [&](std::uint64_t tried_below) {
        while (first_roll + rolls_told * kNonceSpace <= tried_below) {
            // The count is raised only after the line is written, so the first line names the
            // starting time and the next one a second later.
            const std::uint32_t time = HeaderTime(job.header) + static_cast<std::uint32_t>(rolls_told);
            progress.wipe();
            std::cerr << NoncesRanOutLine(time) << '\n';
            ++rolls_told;
        }
    };

    MiningResult r;
    // The steady clock keeps the deadline and the rate unaffected when the system time is changed.
    const auto began = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    };
    {
        // Declared before the miner, so it is destroyed after it and the signals stay in hand
        // until the miner is gone.
        const StopSignals signals;
        // Said once the signals are in hand: a script may stop the run
        // from the moment it reads this.
        std::cerr << "mining from time " << HexWord::fromValue(HeaderTime(job.header)).text() << " nonce "
                  << HeaderNonce(job.header) << " for " << TargetName(start.target) << ", difficulty "
                  << DifficultyText(Difficulty(start.target)) << ", expected hashes " << ExpectedHashesText(expected)
                  << ", " << threads << (threads == 1 ? " thread" : " threads") << std::endl;
        Miner miner(job);
        miner.start();
        for (;;) {
            // Waits at most about 100 ms a turn, which is also how late a signal or the deadline
            // may be noticed.
            const bool ended = miner.waitFor(std::chrono::milliseconds(100));
            if (ended) break;
            // Without --seconds the limit is infinity, which elapsed() never reaches.
            if (StopSignals::signalNumber() != 0 || elapsed() >= seconds) {
                miner.requestStop();
                break;
            }
            const MiningProgress p = miner.progress();
            // Comes before show() because it wipes the progress line, which is then drawn again
            // below the new message.
            tell_rolls(p.tried_below);
            progress.show(p, elapsed(), expected);
        }
        // Both ways out of the loop lead here, so a stopped run reports its hashes and position
        // like one that ended by itself.
        r = miner.result();
    }
    const double took = elapsed();
    // Reports the spaces that ran out after the last turn of the loop, before the summary is
    // written.
    tell_rolls(r.position);
    progress.wipe();

    char summary[200];
    std::snprintf(summary, sizeof summary, "%llu hashes, %.2f s, %.0f hashes/s",
                  static_cast<unsigned long long>(r.hashes), took,
                  took > 0 ? static_cast<double>(r.hashes) / took : 0.0);
    int status = 0;
    if (r.found) {
        // The text is cut before the nonce, which is passed to CheckBlock as a decimal number
        // instead, the way --nonce gives it.
        const std::string text = HeaderTextOfBytes(HexBytes(r.header.data(), r.header.size()));
        const BlockCheckResult found = CheckBlock(std::string_view(text).substr(0, kHeaderDigitsWithoutNonce),
                                                  std::to_string(HeaderNonce(r.header)), start.target);
        // Passing this run's own rate, rounded to whole hashes, spares PrintBlockLines a
        // measurement. The exit status follows the verdict of the new check, not the miner's word
        // alone.
        PrintBlockLines(found,
                        static_cast<long double>(std::round(took > 0 ? static_cast<double>(r.hashes) / took : 0.0)));
        std::cerr << summary << "; found at time " << HexWord::fromValue(HeaderTime(r.header)).str() << " nonce "
                  << HeaderNonce(r.header) << '\n';
        status = found.valid ? 0 : 1;
    } else {
        // The header in the result is where the search stopped, so its time and nonce tell the
        // user where to go on.
        std::cerr << summary << "; nothing found; the next header to try: time "
                  << HexWord::fromValue(HeaderTime(r.header)).str() << " nonce " << HeaderNonce(r.header) << '\n';
        status = 1;
    }
    // A signal outranks the outcome, even when a header was found and printed: SIGINT is 2 and
    // gives 130. The number is read through a static call, so it is still there after the signals
    // object is gone.
    if (const int signal = StopSignals::signalNumber(); signal != 0) return 128 + signal;
    return status;
}

}  // namespace

void AddMine(CLI::App& app, int& status) {
    auto* mine = app.add_subcommand(
        "mine", "Mine a block header: count the nonce up on every core until the block hash meets the target");
    auto args = std::make_shared<MineArgs>();
    auto* header_opt = mine->add_option("HEADER", args->header,
                                        "As `block` takes it: 152 hex digits with --nonce, or 160 digits ending in "
                                        "the nonce; default: block 277316 with nonce 0");
    auto* nonce_opt = mine->add_option("--nonce", args->nonce,
                                       "The first nonce, a decimal number from 0 to 4294967295; past 4294967295 "
                                       "the time goes up a second and the nonce starts at 0")
                          ->type_name("N");
    AddTargetOptions(*mine, args->target);
    auto* threads_opt =
        mine->add_option("--threads", args->threads, "Mining threads, 1 to 512; default: one per core")->type_name("T");
    auto* seconds_opt =
        mine->add_option("--seconds", args->seconds, "Stop after S seconds, above 0 and up to 1e9")->type_name("S");
    mine->footer(
        "The found header is printed as `block` prints one, checked at the chosen target; progress, the nonce "
        "space running out and a summary go to stderr. SIGINT (Ctrl+C), SIGTERM and SIGHUP stop cleanly with a "
        "summary. Exit status: 0 found; 1 nothing found within --seconds; 2 bad arguments; 130 SIGINT, 143 "
        "SIGTERM, 129 SIGHUP.");
    // An option counts as given once it was typed, even with an empty value, so --nonce "" is
    // refused instead of starting at 0.
    mine->callback([&status, args, header_opt, nonce_opt, threads_opt, seconds_opt] {
        status = MineHeader(*args, static_cast<bool>(*header_opt), static_cast<bool>(*nonce_opt),
                            static_cast<bool>(*threads_opt), static_cast<bool>(*seconds_opt));
    });
}

}  // namespace talvoren::cli
