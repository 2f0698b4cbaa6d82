// verify: reads data files back, re-hashes every record from its stretch's
// message and its nonce, and prints what does not match.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "analysis/data_file_reader.h"
#include "cli/commands.h"
#include "engine/search.h"

namespace talvoren::cli {
namespace {

constexpr int kCannotRead = 2;

// Closes the descriptor on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd > 2) ::close(fd);
    }
};

// 0 all match, 1 a finding, 2 the file cannot be read.
int VerifyFile(const std::string& path) {
    Descriptor file;
    const std::string name = path == "-" ? "standard input" : path;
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
    for (;;) {
        const ssize_t n = ::read(file.fd, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            std::cout.flush();
            std::cerr << "talvoren-cli: verify: cannot read " << name << ": " << std::strerror(errno) << '\n';
            return kCannotRead;
        }
        verifier.Feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    verifier.Finish();
    std::cout << name << ": " << verifier.Summary() << '\n';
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
        "Prints one line per finding (FILE:LINE: what is wrong) and a summary per file. Exit status: 0 every "
        "record matches, 1 any finding, 2 a file that cannot be read.");
    verify->callback([&status, files] {
        if (files->empty()) files->push_back(kDataFileName);
        int worst = 0;
        for (const auto& f : *files) {
            const int s = VerifyFile(f);
            if (s > worst) worst = s;
        }
        status = worst;
    });
}

}  // namespace talvoren::cli
