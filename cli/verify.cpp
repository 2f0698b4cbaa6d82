// verify: reads data files back, re-hashes every record from its stretch's
// message and its nonce, and prints what does not match.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/data_file_reader.h"
#include "analysis/expectation.h"
#include "cli/commands.h"
#include "cli/run.h"
#include "engine/search.h"

namespace talvoren::cli {
namespace {

constexpr int kCannotRead = 2;
// Standard output could not be written: as bad as a file that cannot be read.
constexpr int kCannotWrite = 2;

// The signal that asked verify to stop; 0 while none did.
volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void OnStopSignal(int signal) { g_stop_signal = signal; }

// SIGINT, SIGTERM and SIGHUP interrupt a read (no SA_RESTART), so verify
// stops between two reads and reports what it found up to there.
void CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

// Closes the descriptor on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd > 2) ::close(fd);
    }
};

// 0 all match, 1 a finding, 2 the file cannot be read; with a signal, what
// was read so far is checked and summed up, and 128 + the signal returned.
int VerifyFile(const std::string& path) {
    Descriptor file;
    const std::string name = path == "-" ? "standard input" : path;
    if (path.empty()) {
        std::cerr << "talvoren-cli: verify: a file name is empty; give a data file (or - for standard input)\n";
        return kCannotRead;
    }
    if (path == "-") {
        file.fd = STDIN_FILENO;
    } else {
        // O_NONBLOCK: a FIFO without a writer must not hold the command in open().
        file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (file.fd < 0) {
            std::cerr << "talvoren-cli: verify: cannot open " << name << ": " << std::strerror(errno) << '\n';
            return kCannotRead;
        }
        struct stat st {};
        if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            std::cerr << "talvoren-cli: verify: " << name << " is "
                      << (S_ISDIR(st.st_mode) ? "a directory" : "not a regular file")
                      << "; give a data file (or - for standard input)\n";
            return kCannotRead;
        }
    }

    using analysis::Finding;
    analysis::DataFileVerifier verifier(
        {[&name](const Finding& f) { std::cout << name << ':' << f.line << ": " << f.text << '\n'; }, {}, {}});
    std::vector<char> buffer(1 << 20);
    while (g_stop_signal == 0) {
        const ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            std::cout.flush();
            std::cerr << "talvoren-cli: verify: cannot read " << name << ": " << std::strerror(errno) << '\n';
            return kCannotRead;
        }
        verifier.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        // Findings nobody can read: no use going on.
        if (!std::cout) return kCannotWrite;
    }
    if (const int signal = g_stop_signal; signal != 0) {
        // The findings already made are passed on, and the summary says
        // how far the check got.
        verifier.stop();
        std::cout << name << ": stopped at line " << analysis::GroupedNumber(double(verifier.lastLine())) << " by "
                  << (signal == SIGINT    ? "SIGINT"
                      : signal == SIGTERM ? "SIGTERM"
                                          : "SIGHUP")
                  << ": " << verifier.summary() << '\n';
        std::cout.flush();
        return 128 + signal;
    }
    verifier.finish();
    std::cout << name << ": " << verifier.summary() << '\n';
    return verifier.totals().findings == 0 ? 0 : 1;
}

}  // namespace

void AddVerify(CLI::App& app, int& status) {
    auto* verify = app.add_subcommand(
        "verify", "Read data files back: re-hash every block record from its stretch's message and nonce");
    auto files = std::make_shared<std::vector<std::string>>();
    verify->add_option("FILE", *files, std::string("Data files, - for standard input; default: ") + kDataFileName)
        ->type_name("FILE");
    verify->footer(
        "Checked: each header (nonce, limit, message) and each record: its first word and number against the hash "
        "of the stretch's message and the record's nonce; the block number one more than the record before; the "
        "nonce after the one before and the first record at the header's nonce; that it is a block by the "
        "header's limit and the records before it (below the lowest first word they leave); the hashes column "
        "nonce + 2; the ratio column as the record writes it for its first word; Volume and Average volume "
        "where the stretch starts a count (its first record is block 1); seconds per hash and per block 0 at a "
        "sequence's first block; every column a number. Not checked: the time columns' values (the clock is "
        "not in the file), the volumes of a stretch that does not start a count (the hashes before it are not in "
        "the file), and blocks left out between two records (only a new search over those nonces would tell). A "
        "stretch that older versions of the windows continued under another limit without a header is reported "
        "as records that are not blocks.\n"
        "Prints one line per finding (FILE:LINE: what is wrong) and a summary per file. SIGINT, SIGTERM and "
        "SIGHUP stop it with the findings so far and a summary ending \"stopped at line N\". Exit status: 0 every "
        "record matches, 1 any finding, 2 a file that cannot be read or standard output that cannot be written, "
        "128 + the signal that stopped it.\n");
    verify->callback([&status, files] {
        if (files->empty()) files->push_back(kDataFileName);
        CatchStopSignals();
        int worst = 0;
        for (const auto& f : *files) {
            const int s = VerifyFile(f);
            if (s > worst) worst = s;
            // A report that cannot be written is no check: stop there.
            if (!std::cout.flush()) {
                worst = kCannotWrite;
                break;
            }
            if (s > 128) break;
        }
        status = worst;
    });
}

}  // namespace talvoren::cli
