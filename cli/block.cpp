// block: checks a block header against the target of its own bits field (or
// one chosen), with the hex-word engine doing both hashes, and says what the
// target means in work.

#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "block_header/block_check.h"
#include "block_header/reference_header.h"
#include "cli/block_lines.h"
#include "cli/commands.h"

namespace talvoren::cli {
namespace {

struct BlockArgs {
    std::string header;
    std::string nonce;
    TargetArgs target;
    RateArgs rate;
};

int Block(const BlockArgs& args, bool header_given, bool nonce_given) {
    const std::optional<std::string_view> nonce =
        nonce_given ? std::optional<std::string_view>(args.nonce) : std::nullopt;
    // Digits only, as every subcommand reads a nonce: the check itself also
    // takes the program's number texts, which carry a leading blank.
    if (nonce && (nonce->empty() || nonce->find_first_not_of("0123456789") != std::string_view::npos)) {
        std::cerr << "talvoren-cli: block: the nonce '" << *nonce << "' is not a whole number from 0 to 4294967295\n";
        return kUsageError;
    }
    const std::optional<std::string> target = ChosenTarget(args.target);
    const std::optional<long double> rate = ReadRate(args.rate);
    BlockCheckResult r;
    if (header_given) {
        r = CheckBlock(args.header, nonce, target);
    } else {
        RunState state;
        const std::string reference = ReferenceHeader(277316, state);
        r = CheckBlock(reference, nonce ? *nonce : std::string_view(state.nonce_text), target);
    }
    if (!r.decoded) {
        std::cerr << "talvoren-cli: block: " << r.reason << '\n';
        return kUsageError;
    }
    PrintBlockLines(r, rate);
    return r.valid ? 0 : 1;
}

}  // namespace

void AddBlock(CLI::App& app, int& status) {
    auto* block = app.add_subcommand(
        "block", "Double-hash a block header and check the block hash against the target of its bits field");
    auto args = std::make_shared<BlockArgs>();
    auto* header_opt = block->add_option(
        "HEADER", args->header,
        "152 hex digits (version least significant byte first; previous hash, merkle root, time and bits most "
        "significant first) with --nonce, or 160 digits ending in the nonce; default: block 277316");
    auto* nonce_opt = block->add_option("--nonce", args->nonce,
                                        "The nonce as a decimal number, 0 to 4294967295; default with no "
                                        "HEADER: the block's own");
    AddTargetOptions(*block, args->target);
    AddRateOption(*block, args->rate);
    block->callback([&status, args, header_opt, nonce_opt] {
        status = Block(*args, static_cast<bool>(*header_opt), static_cast<bool>(*nonce_opt));
    });
}

}  // namespace talvoren::cli
