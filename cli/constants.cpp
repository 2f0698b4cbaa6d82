// constants: each word of the initial hash and of the round constants with
// the prime and the root its bits come from.

#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/run.h"
#include "hexword/constant_roots.h"
#include "hexword/hexword.h"

namespace talvoren::cli {
namespace {

void PrintRoot(const char* name, std::size_t i, const HexWord& table_word, const ConstantRoot& c) {
    std::cout << name << i << ' ' << table_word.text() << " prime " << c.prime << (c.degree == 2 ? " sqrt " : " cbrt ")
              << c.root << '\n';
}

int Constants() {
    for (std::size_t i = 0; i < kInitialHash.size(); ++i) PrintRoot("H", i, kInitialHash[i], InitialHashRoot(i));
    for (std::size_t i = 0; i < kRoundConstants.size(); ++i)
        PrintRoot("K", i, kRoundConstants[i], RoundConstantRoot(i));
    return 0;
}

}  // namespace

void AddConstants(CLI::App& app, int& status) {
    auto* constants = app.add_subcommand(
        "constants",
        "Print H0..H7 and K0..K63, each with the prime and the root (square root for H, cube root for K) whose "
        "fractional part's first 32 bits make the word");
    // Arguments are refused in words, an empty one too.
    constants->allow_extras();
    constants->callback([&status, constants] {
        const std::vector<std::string> extra = constants->remaining();
        if (!extra.empty())
            throw CLI::ExtrasError(
                "constants takes no arguments, but was given " +
                    (extra.front().empty() ? std::string("an empty one") : ShownArgument(extra.front())) +
                    (extra.size() > 1 ? " and " + std::to_string(extra.size() - 1) + " more" : std::string()),
                CLI::ExitCodes::ExtrasError);
        status = Constants();
    });
}

}  // namespace talvoren::cli
