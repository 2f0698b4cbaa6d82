// digest: the hex-word hash of a text or of standard input, with the words of
// every round on request.

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <string_view>

#include "cli/commands.h"
#include "engine/message.h"

namespace talvoren::cli {
namespace {

// Prints every schedule and every round exactly as the engine held them. The
// engine reports a block's schedule once its rounds are done (it builds the
// two side by side), so the rounds wait here to print after their schedule.
class PrintTrace : public HashTrace {
public:
    void schedule(std::size_t block, const std::array<HexWord, 64>& W) override {
        std::cout << "block " << block << '\n';
        for (std::size_t i = 0; i < W.size(); ++i) std::cout << "W(" << i << ") " << W[i].text() << '\n';
        std::cout << rounds_;
        rounds_.clear();
    }
    void round(std::size_t, int round, const RoundWords& words) override {
        const auto& v = words.abcdefgh;
        static constexpr char names[] = "abcdefgh";
        rounds_ += "round " + std::to_string(round);
        for (std::size_t i = 0; i < 8; ++i) {
            rounds_ += ' ';
            rounds_ += names[i];
            rounds_ += '=';
            rounds_ += v[i].text();
        }
        rounds_ += '\n';
    }

private:
    std::string rounds_;
};

// The input goes to the hasher as it is read, a block as soon as its 64 bytes
// are in, so memory stays the same however long the input is, and a trace is
// printed as the blocks come.
int Digest(const std::string* text, bool trace) {
    PrintTrace printer;
    MessageHasher hasher(trace ? &printer : nullptr);
    if (text) {
        hasher.update(*text);
    } else {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n > 0) {
                hasher.update(std::string_view(buffer, static_cast<std::size_t>(n)));
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                std::cerr << "talvoren-cli: cannot read standard input: " << std::strerror(errno) << '\n';
                return 1;
            }
        }
    }
    std::cout << DigestText(hasher.finish()) << '\n';
    return 0;
}

}  // namespace

void AddDigest(CLI::App& app, int& status) {
    auto* digest = app.add_subcommand("digest", "Print the SHA-256 digest of TEXT or of all of standard input");
    auto text = std::make_shared<std::string>();
    auto trace = std::make_shared<bool>(false);
    auto* text_opt = digest->add_option("--text", *text, "Hash this text instead of standard input");
    digest->add_flag("--trace", *trace, "Also print W(0..63) and a..h after every round, per block");
    digest->callback([&status, text, trace, text_opt] { status = Digest(*text_opt ? text.get() : nullptr, *trace); });
}

}  // namespace talvoren::cli
