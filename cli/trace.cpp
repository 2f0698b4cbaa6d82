// trace: two hashes side by side, round by round: how many bits of a..h
// differ after every round of every block, and how many bits of the digests.

#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "cli/commands.h"
#include "cli/run.h"
#include "engine/hash_recording.h"
#include "engine/search.h"
#include "engine/search_input.h"

namespace talvoren::cli {
namespace {

struct TraceArgs {
    std::string message = kStartMessage;
    std::string nonce;
    std::string compare_nonce;
    std::string compare_message;
};

// Returns the nonce's digits, or prints one line with the reason and returns nothing, on which
// Trace ends with kUsageError.
std::optional<std::string> NonceOption(const std::string& text, const char* option) {
    // Digits only, as every subcommand reads a nonce: no blanks around them.
    const std::string last = std::to_string(kLastExactNonce);
    // Position of the first character that is not a digit, used to name it: for "12a" it is 2 and
    // the message points at 'a'. The tests below go from empty to non-digit to too large, so the
    // last branch can print the text as it is, knowing it holds digits only.
    const std::size_t bad = text.find_first_not_of("0123456789");
    std::string reason;
    if (text.empty())
        reason = std::string(option) + " is empty";
    else if (bad != std::string::npos)
        reason = std::string(option) + " " + ShownArgument(text) +
                 " is not a whole number: " + ShownCharacter(text, bad) + " is not a digit";
    else if (const auto nonce = NonceTextOf(text); nonce && !nonce->empty())
        return nonce;
    else
        reason = std::string(option) + " " + text + " is above " + last + ", the last nonce hashed exactly";
    std::cerr << "talvoren-cli: trace: " << reason << "; give a whole number from 0 to " << last << '\n';
    return std::nullopt;
}

// Blocks are numbered from 1 by the caller, rounds from 0 to 63 here.
void PrintRounds(std::size_t block, const std::array<RoundDifference, 64>& rounds) {
    std::cout << "block " << block << '\n';
    static constexpr char kNames[] = "abcdefgh";
    char line[128];
    for (std::size_t r = 0; r < rounds.size(); ++r) {
        const RoundDifference& d = rounds[r];
        // The offset where the next piece goes. The prefix takes 9 characters, each of the eight
        // columns 5 and the total 11, so a line with counts up to 32 and a total up to 256 is 60
        // long and fits the 128 bytes.
        int at = std::snprintf(line, sizeof line, "round %2zu ", r);
        for (std::size_t i = 0; i < 8; ++i)
            at +=
                std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), " %c %2d", kNames[i], d.words[i]);
        std::snprintf(line + at, sizeof line - static_cast<std::size_t>(at), "  total %3d", d.total);
        std::cout << line << '\n';
    }
}

// Checks the values, builds the two sources, records both hashes and prints their differences.
// Usage errors are returned as a status after their own message, not thrown, so RunCommandLine
// adds no second line.
int Trace(const TraceArgs& args, bool nonce_given, bool compare_given, bool compare_message_given) {
    // A bad value is named before anything is asked for.
    HashSource first{args.message, ""};
    if (nonce_given) {
        const auto nonce = NonceOption(args.nonce, "--nonce");
        if (!nonce) return kUsageError;
        first.nonce_text = *nonce;
    }
    // Starts from the first source, so it must come after the first nonce is settled. What is not
    // overridden is shared: --nonce 5 with --compare-message M2 hashes M2 with nonce 5.
    HashSource second{compare_message_given ? args.compare_message : first.message, first.nonce_text};
    if (compare_given) {
        const auto nonce = NonceOption(args.compare_nonce, "--compare");
        if (!nonce) return kUsageError;
        second.nonce_text = *nonce;
    }
    // Without either option the second source equals the first and there would be no difference to
    // show.
    if (!compare_given && !compare_message_given) {
        std::cerr << "talvoren-cli: trace: give --compare NONCE2 or --compare-message M2 (see --help)\n";
        return kUsageError;
    }

    const HashRecording x = RecordHash(first);
    const HashRecording y = RecordHash(second);
    std::cout << "first  " << x.text << '\n' << "second " << y.text << '\n';
    const auto differences = CompareRounds(x, y);
    // The index is raised by one for the heading, so differences[0] prints as block 1.
    for (std::size_t b = 0; b < differences.size(); ++b) PrintRounds(b + 1, differences[b]);
    // Rounds can be compared only in blocks that both hashes have, so the shorter one sets the
    // bound.
    const std::size_t both = std::min(x.block_count, y.block_count);
    // Says so when fewer blocks were compared than both have: with 2 entries in differences and 5
    // common blocks it prints "blocks 3 to 5 not traced".
    if (both > differences.size())
        std::cout << "blocks " << differences.size() + 1 << " to " << both << " not traced\n";
    // Texts of different length can need different numbers of blocks: SHA-256 padding fits 55
    // bytes into one block, while 56 need two.
    if (x.block_count != y.block_count)
        std::cout << "blocks: " << x.block_count << " in the first hash, " << y.block_count << " in the second\n";
    std::cout << "digest 1 " << DigestText(x.digest) << '\n'
              << "digest 2 " << DigestText(y.digest) << '\n'
              << "digests differ in " << DifferingBits(x.digest, y.digest) << " of 256 bits\n";
    return 0;
}

}  // namespace

void AddTrace(CLI::App& app, int& status) {
    auto* trace = app.add_subcommand(
        "trace", "Hash two messages or nonces and print, per block and round, how many bits of a..h differ");
    // The callback shares ownership, because parsing fills these fields after AddTrace has
    // returned.
    auto args = std::make_shared<TraceArgs>();
    trace->add_option("MESSAGE", args->message, "The message; the nonce's digits are appended to it")
        ->capture_default_str();
    auto* nonce_opt = trace->add_option(
        "--nonce", args->nonce,
        "Nonce of the first hash, 0 to " + std::to_string(kLastExactNonce) + "; default: the message alone");
    auto* compare_opt =
        trace->add_option("--compare", args->compare_nonce, "Nonce of the second hash; default: the first's");
    auto* compare_message_opt =
        trace->add_option("--compare-message", args->compare_message, "Message of the second hash; default: MESSAGE");
    // Passes whether each option was given, not just its text, so an empty --compare-message ""
    // counts as a real, empty second message and does not fall back to MESSAGE.
    trace->callback([&status, args, nonce_opt, compare_opt, compare_message_opt] {
        status = Trace(*args, static_cast<bool>(*nonce_opt), static_cast<bool>(*compare_opt),
                       static_cast<bool>(*compare_message_opt));
    });
}

}  // namespace talvoren::cli
