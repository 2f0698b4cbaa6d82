#pragma once
// Message preparation and the hash over hex words: pure functions of their
// input; nothing of a hash is kept anywhere but in what they return or show
// to a trace.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/compress.h"
#include "hexword/hexword.h"

namespace talvoren {

// The eight hash words of a digest.
using Digest = std::array<HexWord, 8>;
// The words of one round: a..h after it and its terms S1, ch, T1, S0, maj, T2.
using RoundWords = RoundWordsOf<HexWord>;

// The message as hex text, padded to whole 512-bit blocks (128 digits each):
// "8", zeros, then the 64-bit bit length. No limit on the length.
std::string PaddedHex(std::string_view message);
// The same into a caller's buffer, so a search reuses its capacity.
void PaddedHex(std::string_view message, std::string& out);

// The text one hash of the search takes is the message followed by the
// nonce's decimal digits; joined here and nowhere else (the lanes write the
// same digits into their blocks directly). nonce_text is the nonce as the
// search writes it (" 123", "-5"), taken without its leading blanks; empty:
// the message alone.
void AppendNonceDigits(std::string& text, std::string_view nonce_text);
void AppendNonceDigits(std::string& text, std::uint64_t nonce);

// Sees every word the engine holds: per block (counted from 1) first the
// block's 128 digits, then a..h and the terms after each round, then the whole
// schedule (built alongside the rounds), then the hash words after the block.
class HashTrace {
public:
    virtual ~HashTrace() = default;
    virtual void block(std::size_t /*block*/, std::string_view /*digits*/) {}
    virtual void round(std::size_t block, int round, const RoundWords& words) = 0;
    virtual void schedule(std::size_t block, const std::array<HexWord, 64>& W) = 0;
    virtual void hashed(std::size_t /*block*/, const Digest& /*state*/) {}
};

// Hashes a padded message. A text that is not whole blocks of lowercase hex
// digits throws std::invalid_argument.
Digest HashPadded(std::string_view padded_hex);
// The same with a trace; the plain call above carries no tracing cost.
Digest HashPadded(std::string_view padded_hex, HashTrace& trace);
// Pads and hashes the message's bytes.
Digest HashMessage(std::string_view message);

// Hashes a message given in pieces of any size, one block as soon as its 64
// bytes are in: memory stays the same however long the message is.
class MessageHasher {
public:
    explicit MessageHasher(HashTrace* trace = nullptr);
    void update(std::string_view bytes);
    // The digest of everything given; the hasher starts over afterwards.
    Digest finish();

private:
    void compress(std::string_view block_digits);

    HashTrace* trace_;
    Digest state_;
    std::string pending_;  // up to 63 bytes not yet in a block
    std::string digits_;   // one block as hex text
    std::uint64_t length_ = 0;
    std::size_t blocks_ = 0;
};

// The eight digest words joined: 64 lowercase hex digits.
std::string DigestText(const Digest& digest);

// The digest of a padded message computed on the general string primitives
// (every word a std::string): the slow reference path the benchmark compares.
std::string DigestGeneral(std::string_view padded_hex);

}  // namespace talvoren
