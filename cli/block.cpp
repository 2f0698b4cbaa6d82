// block: checks a block header against the target of its own bits field,
// with the hex-word engine doing both hashes.

#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <string>

#include "block_header/block_check.h"
#include "cli/commands.h"

namespace talvoren::cli {
namespace {

struct BlockArgs {
    std::string header;
    std::string nonce;
};

void Line(const std::string& name, const std::string& value) {
    std::cout << std::left << std::setw(20) << name << value << '\n';
}

int Block(const BlockArgs& args, bool header_given, bool nonce_given) {
    const std::optional<std::string_view> nonce =
        nonce_given ? std::optional<std::string_view>(args.nonce) : std::nullopt;
    // Digits only, as every subcommand reads a nonce: the check itself also
    // takes the program's number texts, which carry a leading blank.
    if (nonce && (nonce->empty() || nonce->find_first_not_of("0123456789") != std::string_view::npos)) {
        std::cerr << "talvoren-cli: block: the nonce '" << *nonce << "' is not a whole number from 0 to 4294967295\n";
        return kUsageError;
    }
    BlockCheckResult r;
    if (header_given)
        r = CheckBlock(args.header, nonce);
    else
        r = nonce ? CheckReferenceBlock(*nonce) : CheckReferenceBlock();
    if (!r.decoded) {
        std::cerr << "talvoren-cli: block: " << r.reason << '\n';
        return kUsageError;
    }
    for (const HeaderField& f : r.fields) {
        Line(f.name, f.text);
        Line("  as hashed", f.bytes);
    }
    Line("header bytes", r.header_bytes);
    Line("first digest", r.first_digest);
    Line("second digest", r.second_digest);
    Line("block hash", r.block_hash);
    Line("target", r.target.empty() ? "none" : r.target);
    Line("leading zero bits", std::to_string(r.leading_zero_bits));
    std::cout << r.reason << '\n';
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
    block->callback([&status, args, header_opt, nonce_opt] {
        status = Block(*args, static_cast<bool>(*header_opt), static_cast<bool>(*nonce_opt));
    });
}

}  // namespace talvoren::cli
