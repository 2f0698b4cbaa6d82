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
// With terms, each line also gets the terms it was computed from, and each
// block the hash state after its final addition.
class PrintTrace : public HashTrace {
public:
    explicit PrintTrace(bool terms) : terms_(terms) {}

    void schedule(std::size_t block, const std::array<HexWord, 64>& W) override {
        using F = Sha256Functions<HexWordOps>;
        std::cout << "block " << block << '\n';
        for (std::size_t i = 0; i < W.size(); ++i) {
            std::cout << "W(" << i << ") " << W[i].text();
            if (terms_ && i >= 16)
                std::cout << " s0=" << F::small_sigma0(W[i - 15]).text() << " s1=" << F::small_sigma1(W[i - 2]).text();
            std::cout << '\n';
        }
        std::cout << rounds_;
        rounds_.clear();
    }
    void hashed(std::size_t, const Digest& state) override {
        if (!terms_) return;
        std::cout << "hash";
        for (std::size_t k = 0; k < state.size(); ++k) std::cout << " H" << k << '=' << state[k].text();
        std::cout << '\n';
    }
    void round(std::size_t, int round, const RoundWords& words) override {
        const auto& v = words.abcdefgh;
        static constexpr char kNames[] = "abcdefgh";
        rounds_ += "round " + std::to_string(round);
        for (std::size_t i = 0; i < 8; ++i) {
            rounds_ += ' ';
            rounds_ += kNames[i];
            rounds_ += '=';
            rounds_ += v[i].text();
        }
        if (terms_) {
            const std::pair<const char*, const HexWord*> named[] = {{" S1=", &words.S1},   {" ch=", &words.ch},
                                                                    {" T1=", &words.T1},   {" S0=", &words.S0},
                                                                    {" maj=", &words.maj}, {" T2=", &words.T2}};
            for (const auto& [name, word] : named) {
                rounds_ += name;
                rounds_ += word->text();
            }
        }
        rounds_ += '\n';
    }

private:
    bool terms_;
    std::string rounds_;
};

// The input goes to the hasher as it is read, a block as soon as its 64 bytes
// are in, so memory stays the same however long the input is, and a trace is
// printed as the blocks come.
int Digest(const std::string* text, bool trace, bool terms) {
    PrintTrace printer(terms);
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
    auto terms = std::make_shared<bool>(false);
    auto* text_opt = digest->add_option("--text", *text, "Hash this text instead of standard input");
    auto* trace_opt = digest->add_flag("--trace", *trace, "Also print W(0..63) and a..h after every round, per block");
    digest
        ->add_flag("--terms", *terms,
                   "With --trace: s0 and s1 on each schedule line from W(16), the round's terms on each round line, "
                   "and the hash state after each block")
        ->needs(trace_opt);
    digest->callback(
        [&status, text, trace, terms, text_opt] { status = Digest(*text_opt ? text.get() : nullptr, *trace, *terms); });
}

}  // namespace talvoren::cli
