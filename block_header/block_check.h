#pragma once
// Checks a block header against its own target: decodes the header text into
// the 80 bytes the chain hashes, hashes them twice with the hex-word engine
// and compares the block hash with the target of the bits field. Plain data
// only, so a window and the command line show the same result.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvoren {

struct HeaderField {
    std::string name;   // "version", "previous block hash", "merkle root", "time", "bits", "nonce"
    std::string text;   // as given
    std::string bytes;  // hex of the bytes in the order they are hashed
};

struct BlockCheckResult {
    // False when the input cannot be decoded; then only reason is set.
    bool decoded = false;
    std::vector<HeaderField> fields;  // the six fields in header order
    std::string header_bytes;         // the 80 bytes as 160 hex digits
    std::string first_digest;         // SHA-256 of the 80 bytes
    std::string second_digest;        // SHA-256 of the first digest's 32 bytes
    std::string block_hash;           // second digest with its bytes reversed, as explorers show it
    std::string target;               // 64 digits; empty when the bits field has no 256-bit target
    int leading_zero_bits = 0;        // of block_hash
    bool valid = false;
    // One line: "valid", "not valid: <why>", or why the input cannot be
    // decoded.
    std::string reason;
};

inline constexpr std::size_t kHeaderDigitsWithoutNonce = 152;
inline constexpr std::size_t kHeaderDigitsWithNonce = 160;

// header: 152 hex digits (version least significant byte first; previous
// hash, merkle root, time and bits most significant first) with the nonce as
// decimal text in `nonce`, or 160 digits whose last eight are the nonce most
// significant first, with no separate nonce. Upper- and lower-case digits
// both decode. Never throws for bad input: decoded is false and reason says
// why. target: 64 hex digits to compare with instead of the bits field's
// target (a target chosen for mining).
BlockCheckResult CheckBlock(std::string_view header, std::optional<std::string_view> nonce,
                            std::optional<std::string_view> target = std::nullopt);

// The header text (160 digits, nonce last) of the 80 bytes as hashed
// (160 lowercase hex digits): the inverse of the decoding above.
std::string HeaderTextOfBytes(std::string_view header_bytes);

// The reference header of block 277316 with its own nonce.
BlockCheckResult CheckReferenceBlock();
// The reference header with another nonce (decimal text).
BlockCheckResult CheckReferenceBlock(std::string_view nonce);

// The target of a compact bits value, mantissa * 256^(exponent - 3), as 64
// hex digits; nullopt when it does not fit in 256 bits or the mantissa's
// sign bit makes it negative.
std::optional<std::string> CompactTarget(std::uint32_t bits);

// Zero bits before the first one bit of a hex text (4 per digit).
int LeadingZeroBits(std::string_view hex);

}  // namespace talvoren
