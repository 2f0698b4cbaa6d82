#include "cli/run.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <ios>
#include <iostream>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "engine/search_session.h"

namespace talvoren::cli {
namespace {

// The subcommands by name, for messages that list them.
std::string SubcommandNames(CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; }))
        names.push_back(sub->get_name());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

// A word where a subcommand belongs that names none gets named itself, with
// the subcommands there are.
std::string UsageMessage(CLI::App& app, const CLI::ParseError& error) {
    if (!app.get_subcommands().empty()) return error.what();
    const std::vector<std::string> rest = app.remaining();
    if (rest.empty()) return "a subcommand is required: " + SubcommandNames(app);
    const bool option = !rest.front().empty() && rest.front().front() == '-';
    return std::string(option ? "unknown option '" : "unknown subcommand '") + rest.front() +
           "'; the subcommands are " + SubcommandNames(app);
}

// Standard output of every subcommand: written with write(2) in large
// pieces, and the first failure's reason kept (a later flush has nothing left
// to fail with). After a failure the rest is dropped and std::cout goes bad,
// which a long-running subcommand can watch.
class StdoutBuffer : public std::streambuf {
public:
    StdoutBuffer() : old_(std::cout.rdbuf(this)), old_flags_(std::cout.flags()) {
        setp(buffer_, buffer_ + sizeof buffer_);
        // A terminal sees every line as it is written.
        if (::isatty(STDOUT_FILENO)) std::cout.setf(std::ios::unitbuf);
    }
    ~StdoutBuffer() override {
        drain();
        std::cout.rdbuf(old_);
        std::cout.flags(old_flags_);
        std::cout.clear();
    }
    StdoutBuffer(const StdoutBuffer&) = delete;
    StdoutBuffer& operator=(const StdoutBuffer&) = delete;

    // Writes what is buffered; the errno of the first failed write, 0 if none.
    int drain() {
        const char* p = pbase();
        while (error_ == 0 && p < pptr()) {
            const ssize_t n = ::write(STDOUT_FILENO, p, static_cast<std::size_t>(pptr() - p));
            if (n > 0)
                p += n;
            else if (n == 0)
                error_ = EIO;
            else if (errno != EINTR)
                error_ = errno;
        }
        setp(buffer_, buffer_ + sizeof buffer_);
        return error_;
    }

protected:
    int_type overflow(int_type c) override {
        if (drain() != 0) return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override { return drain() == 0 ? 0 : -1; }

public:
    // A failure found without writing; what is buffered is dropped with it.
    void fail(int error) {
        if (error_ == 0) error_ = error;
        setp(buffer_, buffer_ + sizeof buffer_);
        std::cout.setstate(std::ios::badbit);
    }

private:
    std::streambuf* old_;
    std::ios::fmtflags old_flags_;
    char buffer_[1 << 16];
    int error_ = 0;
};

StdoutBuffer* g_stdout = nullptr;  // the one RunCommandLine is running with

}  // namespace

std::uint64_t ReadWholeNumber(std::string_view text, const std::string& option, std::uint64_t min, std::uint64_t max) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const bool digits =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const auto [stop, ec] = std::from_chars(text.data(), end, value);
    if (!digits || ec != std::errc() || stop != end || value < min || value > max)
        throw CLI::ValidationError(option, "'" + std::string(text) + "' is not a whole number from " +
                                               std::to_string(min) + " to " + std::to_string(max));
    return value;
}

unsigned ReadThreads(std::string_view text) {
    return static_cast<unsigned>(ReadWholeNumber(text, "--threads", 1, kMaxSearchThreads));
}

double ReadSeconds(const std::string& text) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v <= 0 || v > 1e9)
        throw CLI::ValidationError("--seconds", "'" + text + "' is not a number of seconds above 0 and up to 1e9");
    return v;
}

namespace {

// Length of the UTF-8 sequence at text[at] when it is a whole, printable one
// (no control character); 0 otherwise.
std::size_t PrintableUtf8(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c < 0x80) return c >= 0x20 && c != 0x7f ? 1 : 0;
    const std::size_t n = c >= 0xc2 && c <= 0xdf ? 2 : c >= 0xe0 && c <= 0xef ? 3 : c >= 0xf0 && c <= 0xf4 ? 4 : 0;
    if (n == 0 || at + n > text.size()) return 0;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[at + i]) & 0xc0) != 0x80) return 0;
    const auto second = static_cast<unsigned char>(text[at + 1]);
    // Overlong forms, surrogates and code points past U+10FFFF.
    if ((c == 0xe0 && second < 0xa0) || (c == 0xed && second > 0x9f) || (c == 0xf0 && second < 0x90) ||
        (c == 0xf4 && second > 0x8f))
        return 0;
    return n;
}

std::string ByteText(unsigned char c) {
    static constexpr char kDigits[] = "0123456789abcdef";
    return std::string("byte ") + kDigits[c >> 4] + kDigits[c & 15];
}

}  // namespace

std::string ShownArgument(std::string_view text) {
    bool clean = true;
    for (std::size_t at = 0; at < text.size() && clean;) {
        const std::size_t n = PrintableUtf8(text, at);
        clean = n != 0;
        at += n;
    }
    if (clean) return "'" + std::string(text) + "'";
    std::string shown;
    std::string run;
    const auto flush = [&] {
        if (run.empty()) return;
        shown += (shown.empty() ? "'" : " '") + run + "'";
        run.clear();
    };
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7f) {
            run += ch;
            continue;
        }
        flush();
        shown += (shown.empty() ? "" : " ") + ByteText(c);
    }
    flush();
    return shown;
}

std::string ShownCharacter(std::string_view text, std::size_t at) {
    const auto c = static_cast<unsigned char>(text[at]);
    if (c >= 0x20 && c < 0x7f) return std::string("'") + text[at] + "'";
    return ByteText(c);
}

bool StdoutReaderGone() {
    pollfd out{STDOUT_FILENO, 0, 0};
    // Only errors and hang-ups are reported for no events: a pipe without a
    // reader gives POLLERR, a closed socket POLLHUP; files and terminals that
    // are still there give neither.
    if (::poll(&out, 1, 0) != 1 || (out.revents & (POLLERR | POLLHUP)) == 0) return false;
    if (g_stdout) g_stdout->fail(EPIPE);
    return true;
}

int RunCommandLine(int argc, const char* const* argv, std::string_view version, const AddSubcommands& add) {
    StdoutBuffer out;
    g_stdout = &out;
    struct Forget {
        ~Forget() { g_stdout = nullptr; }
    } forget;
    int status = 0;
    try {
        CLI::App app{"Hex-word SHA-256 and the word calculator of Talvoren", "talvoren-cli"};
        app.set_version_flag("--version", "talvoren-cli " + std::string(version));
        app.require_subcommand(1);
        app.footer(
            "Exit status: 0 success; 1 a file or stream could not be read or written, a hashing thread could not "
            "be started, (calc) the words give no result word, or (block) the hash misses its target; 2 a bad "
            "command line or value; search ended by SIGINT 130, SIGTERM 143, SIGHUP 129.");
        add(app, status);
        try {
            app.parse(argc, argv);
        } catch (const CLI::CallForHelp& e) {
            status = app.exit(e);
        } catch (const CLI::CallForAllHelp& e) {
            status = app.exit(e);
        } catch (const CLI::CallForVersion& e) {
            status = app.exit(e);
        } catch (const CLI::ParseError& e) {
            std::cerr << "talvoren-cli: " << UsageMessage(app, e) << " (see --help)\n";
            return kUsageError;
        }
    } catch (const std::bad_alloc&) {
        std::cerr << "talvoren-cli: out of memory\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "talvoren-cli: " << e.what() << '\n';
        return 1;
    }
    if (const int error = out.drain(); error != 0) {
        std::cerr << "talvoren-cli: write error: " << std::strerror(error) << '\n';
        return status != 0 ? status : 1;
    }
    return status;
}

}  // namespace talvoren::cli
