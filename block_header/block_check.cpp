/*
 * Turns a block header's text into the 80 bytes that are hashed, hashes them twice and compares
 * the byte-reversed result with a target. One layout table drives both directions: CheckBlock uses
 * it to put each field into hashing order, HeaderTextOfBytes to go back. CheckBlock checks the
 * header's length and digits first, because the conversion helpers expect valid hex. Input that
 * cannot be decoded returns early with only a reason, while a header that decodes but misses its
 * target still carries its fields and hashes.
 */
#include "block_header/block_check.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cstdio>

#include "block_header/reference_header.h"
#include "engine/message.h"
#include "engine/run_state.h"

namespace talvoren {

namespace {

constexpr std::uint32_t kMaxNonce = 4294967295u;
constexpr char kDigits[] = "0123456789abcdef";

// The hex-word engine's digest of a message of raw bytes, as 64 digits.
std::string EngineDigest(std::string_view message) { return DigestText(HashMessage(message)); }

// Returns -1 for anything that is not a hex digit. CheckBlock and LeadingZeroBits test for that;
// the other helpers rely on input already known to be hex.
int DigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Lowercase digits, two per byte; with `reversed` the byte pairs come in the
// opposite order.
std::string ByteDigits(std::string_view hex, bool reversed) {
    std::string out;
    out.reserve(hex.size());
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        // Walks whole pairs, keeping the two digits of each in order: reversed, "a1b2c3" is read
        // from positions 4, 2 and 0 and gives "c3b2a1". The length must be even.
        const std::size_t at = reversed ? hex.size() - 2 - i : i;
        // Going through the digit's value also turns upper case into lower case, which the later
        // text comparison depends on.
        out += kDigits[DigitValue(hex[at])];
        out += kDigits[DigitValue(hex[at + 1])];
    }
    return out;
}

// Valid hex only: every call site has checked its input.
std::string HexToBytes(std::string_view hex) {
    std::string out(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char>(DigitValue(hex[2 * i]) * 16 + DigitValue(hex[2 * i + 1]));
    return out;
}

// Most significant digit first; eight digits fill the 32 bits exactly.
std::uint32_t WordValue(std::string_view hex8) {
    std::uint32_t v = 0;
    for (char c : hex8) v = v * 16 + static_cast<std::uint32_t>(DigitValue(c));
    return v;
}

// Emits the lowest byte first but each byte's high digit before its low one: 0x12345678 gives
// "78563412".
std::string LittleEndianDigits(std::uint32_t v) {
    std::string out;
    for (int i = 0; i < 4; ++i, v >>= 8) {
        out += kDigits[(v >> 4) & 15];
        out += kDigits[v & 15];
    }
    return out;
}

std::string Hex8(std::uint32_t v) {
    // Eight digits and the terminating zero.
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

// Where a field sits in the header text and whether its text is written in
// the reverse of the chain's byte order. Only the version is already stored
// least significant byte first; the hashes are in display order and the
// words most significant first.
struct FieldLayout {
    const char* name;
    // Offset and length count hex digits, not bytes.
    std::size_t offset;
    std::size_t digits;
    bool reversed;
};
// The fields adjoin, each offset being the previous offset plus its length, up to 160 digits.
// CheckBlock relies on the order: bits must stay at index 4 and the nonce last.
constexpr std::array<FieldLayout, 6> kLayout{{
    {"version", 0, 8, false},
    {"previous block hash", 8, 64, true},
    {"merkle root", 72, 64, true},
    {"time", 136, 8, true},
    {"bits", 144, 8, true},
    {"nonce", 152, 8, true},
}};

BlockCheckResult Undecodable(std::string reason) {
    BlockCheckResult result;
    result.reason = std::move(reason);
    return result;
}

std::string Describe(char c) {
    // isprint is undefined for negative values, which a plain char above 127 can have.
    const auto u = static_cast<unsigned char>(c);
    if (std::isprint(u)) return std::string("'") + c + "'";
    // Keeps the last two of the eight digits, so a newline is shown as "byte 0a".
    return "byte " + Hex8(u).substr(6);
}

// Decimal digits with optional surrounding blanks (the program's number
// texts carry a leading blank).
std::optional<std::uint32_t> ParseNonce(std::string_view text, std::string& error) {
    // Both searches give npos for empty or all-blank text; digits then stays empty and is rejected
    // below.
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    const std::string_view digits =
        first == std::string_view::npos ? std::string_view{} : text.substr(first, last - first + 1);
    const bool all_digits =
        !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!all_digits) {
        error = "the nonce '" + std::string(text) + "' is not a whole number from 0 to 4294967295";
        return std::nullopt;
    }
    // Leading zeros must not count towards the length limit: "0000000000042" becomes "42". For
    // "000" the search gives npos, min turns it into the full length, and the empty rest yields 0.
    const std::string_view significant = digits.substr(std::min(digits.find_first_not_of('0'), digits.size()));
    std::uint64_t value = 0;
    // Ten digits reach at most 9999999999, which fits in 64 bits, so the sum cannot overflow.
    // Longer numbers are refused by length alone, and 4294967296 by value.
    if (significant.size() <= 10)
        for (char c : significant) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (significant.size() > 10 || value > kMaxNonce) {
        error = "the nonce " + std::string(digits) + " is above 4294967295";
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::string> CompactTarget(std::uint32_t bits) {
    // The top byte is the exponent and the low 23 bits the mantissa. For 1903a30c the exponent is
    // 25, so the bytes 0c, a3 and 03 land at positions 22, 23 and 24, giving seven zero bytes
    // followed by 03a30c.
    const int exponent = static_cast<int>(bits >> 24);
    const std::uint32_t mantissa = bits & 0x007fffffu;
    // The sign counts only if a mantissa byte survives the shift: an
    // exponent below 3 drops low bytes first (01803456 is 0, not negative).
    const std::uint32_t kept = exponent >= 3 ? mantissa : mantissa >> (8 * (3 - exponent));
    // A sign bit on a zero mantissa is harmless: 04800000 gives the target 0.
    if (kept != 0 && (bits & 0x00800000u) != 0) return std::nullopt;
    std::array<std::uint8_t, 32> target{};  // most significant byte first
    for (int k = 0; k < 3; ++k) {
        const auto byte = static_cast<std::uint8_t>(mantissa >> (8 * k));
        const int position = exponent - 3 + k;  // counted from the least significant byte
        // Skipping zero bytes before the range check matters: 2100ffff has a zero byte at position
        // 32 and still fits, while 2101ffff has a 01 there and gives no target.
        if (position < 0 || byte == 0) continue;
        if (position >= 32) return std::nullopt;
        target[static_cast<std::size_t>(31 - position)] = byte;
    }
    std::string out;
    for (std::uint8_t byte : target) {
        out += kDigits[byte >> 4];
        out += kDigits[byte & 15];
    }
    return out;
}

int LeadingZeroBits(std::string_view hex) {
    int zeros = 0;
    for (char c : hex) {
        const int v = DigitValue(c);
        if (v < 0) return zeros;
        // countl_zero works on eight bits, so the four above the digit are taken off: the digit 3
        // gives 6 - 4 = 2, and "003" gives 10 in all.
        if (v != 0) return zeros + std::countl_zero(static_cast<std::uint8_t>(v)) - 4;
        zeros += 4;
    }
    return zeros;
}

BlockCheckResult CheckBlock(std::string_view header, std::optional<std::string_view> nonce,
                            std::optional<std::string_view> chosen_target) {
    if (header.size() != kHeaderDigitsWithoutNonce && header.size() != kHeaderDigitsWithNonce)
        return Undecodable("the header has " + std::to_string(header.size()) +
                           " characters; it needs 152 hex digits and a nonce, or 160 hex digits");
    // Has to run before any field is converted. The position in the message counts from 1.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (DigitValue(header[i]) < 0)
            return Undecodable("the header's character " + std::to_string(i + 1) + " (" + Describe(header[i]) +
                               ") is not a hex digit");
    const bool nonce_in_header = header.size() == kHeaderDigitsWithNonce;
    // Exactly one source of the nonce is accepted, so two values can never disagree.
    if (nonce_in_header && nonce)
        return Undecodable("a 160-digit header carries its own nonce; give a separate nonce only with 152 digits");
    if (!nonce_in_header && !nonce) return Undecodable("a 152-digit header needs a nonce from 0 to 4294967295");

    BlockCheckResult result;
    for (const FieldLayout& f : kLayout) {
        // With 152 digits this stops at the nonce entry, whose offset is 152; the nonce is then
        // appended below, so the six fields keep their order either way.
        if (f.offset >= header.size()) break;
        const std::string_view text = header.substr(f.offset, f.digits);
        result.fields.push_back({f.name, std::string(text), ByteDigits(text, f.reversed)});
    }
    if (!nonce_in_header) {
        std::string error;
        const auto value = ParseNonce(*nonce, error);
        // Returns a fresh result, dropping the fields collected so far, so that only the reason is
        // set.
        if (!value) return Undecodable(error);
        result.fields.push_back({"nonce", std::string(*nonce), LittleEndianDigits(*value)});
    }
    for (const HeaderField& f : result.fields) result.header_bytes += f.bytes;

    // Set before the target is worked out, so a header whose bits field is unusable still shows
    // its fields and hashes.
    result.decoded = true;
    result.first_digest = EngineDigest(HexToBytes(result.header_bytes));
    // The second hash covers the first digest's 32 raw bytes, not its 64 digits, hence the
    // conversion back.
    result.second_digest = EngineDigest(HexToBytes(result.first_digest));
    result.block_hash = ByteDigits(result.second_digest, true);
    result.leading_zero_bits = LeadingZeroBits(result.block_hash);

    const std::string& bits_text = result.fields[4].text;
    // A chosen target takes precedence, and the bits field is then not evaluated at all. WordValue
    // can read the bits text as given because it is most significant first.
    const auto target = chosen_target ? std::optional<std::string>(ByteDigits(*chosen_target, false))
                                      : CompactTarget(WordValue(bits_text));
    if (!target) {
        result.reason = "not valid: the bits field " + bits_text + " gives no target (negative or beyond 256 bits)";
        return result;
    }
    result.target = *target;
    // Equal-length lowercase hex compares as the numbers do.
    result.valid = result.block_hash <= result.target;
    // A hash equal to the target counts as valid.
    result.reason = result.valid
                        ? "valid"
                        : "not valid: the block hash " + result.block_hash + " is above the target " + result.target;
    return result;
}

std::string HeaderTextOfBytes(std::string_view header_bytes) {
    std::string text;
    // Reversing twice restores the original, and reversal stays within a field, so the same
    // offsets and flags serve this direction too.
    for (const FieldLayout& f : kLayout) text += ByteDigits(header_bytes.substr(f.offset, f.digits), f.reversed);
    return text;
}

BlockCheckResult CheckReferenceBlock(std::string_view nonce) {
    RunState state;
    return CheckBlock(ReferenceHeader(277316, state), nonce);
}

BlockCheckResult CheckReferenceBlock() {
    RunState state;
    // Built in its own statement so that nonce_text is read from the state only afterwards; within
    // one call the order of evaluating arguments is not fixed.
    const std::string header = ReferenceHeader(277316, state);
    return CheckBlock(header, state.nonce_text);
}

}  // namespace talvoren
