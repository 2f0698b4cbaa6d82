/*
 * Turns a message into padded hex digits and runs them through the compression a block at a time,
 * carrying the eight state words from each block to the next. Text given whole is padded first and
 * then hashed; text given in pieces is compressed as blocks fill, and the same helper adds its
 * padding at the end. Without a trace, blocks go to the active single-lane function; with one,
 * they go through CompressBlock, which reports its words on the way.
 */
#include "engine/message.h"

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "engine/single_lane.h"

namespace talvoren {

namespace {

constexpr std::size_t kBlockDigits = 128;
constexpr std::size_t kBlockBytes = 64;

// An empty text is refused too, since even an empty message pads to one block. The digits
// themselves are not looked at here.
void CheckPadded(std::string_view padded_hex) {
    if (padded_hex.empty() || padded_hex.size() % kBlockDigits != 0)
        throw std::invalid_argument("padded message is not a whole number of 128-digit blocks");
}

// Hands each block's words on to a HashTrace with the block's number.
struct Forward {
    HashTrace& sink;
    std::size_t block = 0;
    void schedule(const std::array<HexWord, 64>& W) { sink.schedule(block, W); }
    void round(int i, const RoundWords& words) { sink.round(block, i, words); }
};

// The "8" digit, the zeros and the 64-bit bit length that close a message,
// appended to hex, which holds the message's last tail_bytes bytes (those not
// yet hashed) as digits.
void AppendPadding(std::uint64_t message_bytes, std::size_t tail_bytes, std::string& hex) {
    const std::uint64_t bits = 8 * message_bytes;
    hex.push_back('8');
    // 64 N >= m + 9 bytes: the "8" digit and the 16-digit length must fit.
    const std::size_t blocks = (tail_bytes + 9 + 63) / 64;
    // hex already holds the tail and the "8". A 55-byte tail takes 1 block and 128 - 16 - 111 = 1
    // zero; 56 bytes take 2 blocks and 256 - 16 - 113 = 127 zeros. There is at least one zero,
    // which completes the byte 0x80.
    hex.append(blocks * kBlockDigits - 16 - hex.size(), '0');
    // The length as two words, high first; the high word is 0 below 2^32 bits.
    hex += HexWord::fromValue(static_cast<std::uint32_t>(bits >> 32)).text();
    hex += HexWord::fromValue(static_cast<std::uint32_t>(bits)).text();
}

}  // namespace

void AppendNonceDigits(std::string& text, std::string_view nonce_text) {
    // Only spaces are skipped, so a minus sign stays; a text of nothing but spaces appends
    // nothing.
    const std::size_t digits = nonce_text.find_first_not_of(' ');
    if (digits != std::string_view::npos) text.append(nonce_text.substr(digits));
}

void AppendNonceDigits(std::string& text, std::uint64_t nonce) {
    // Twenty digits hold 2^64 - 1, so to_chars cannot run out of room.
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, nonce).ptr;
    text.append(digits, end);
}

void PaddedHex(std::string_view message, std::string& out) {
    TextToHex(message, out);
    AppendPadding(message.size(), message.size(), out);
}

std::string PaddedHex(std::string_view message) {
    std::string out;
    PaddedHex(message, out);
    return out;
}

Digest HashPadded(std::string_view padded_hex) {
    CheckPadded(padded_hex);
    Digest state = kInitialHash;
    const single_lane::CompressFn compress = single_lane::ActiveConversions().compress;
    for (std::size_t at = 0; at < padded_hex.size(); at += kBlockDigits)
        compress(padded_hex.substr(at, kBlockDigits), state);
    return state;
}

Digest HashPadded(std::string_view padded_hex, HashTrace& trace) {
    CheckPadded(padded_hex);
    Digest state = kInitialHash;
    Forward forward{trace};
    for (std::size_t at = 0; at < padded_hex.size(); at += kBlockDigits) {
        const std::string_view block = padded_hex.substr(at, kBlockDigits);
        forward.block = at / kBlockDigits + 1;
        trace.block(forward.block, block);
        CompressBlock<HexWordOps>(block, kRoundConstants, state, forward);
        trace.hashed(forward.block, state);
    }
    return state;
}

Digest HashMessage(std::string_view message) { return HashPadded(PaddedHex(message)); }

MessageHasher::MessageHasher(HashTrace* trace) : trace_(trace), state_(kInitialHash) {
    pending_.reserve(kBlockBytes);
    // Room for two blocks, because the padding in finish can spill into a second one.
    digits_.reserve(2 * kBlockDigits);
}

void MessageHasher::compress(std::string_view block_digits) {
    ++blocks_;
    if (!trace_) {
        single_lane::ActiveConversions().compress(block_digits, state_);
        return;
    }
    Forward forward{*trace_, blocks_};
    trace_->block(blocks_, block_digits);
    CompressBlock<HexWordOps>(block_digits, kRoundConstants, state_, forward);
    trace_->hashed(blocks_, state_);
}

void MessageHasher::update(std::string_view bytes) {
    length_ += bytes.size();
    while (!bytes.empty()) {
        const std::size_t take = std::min(kBlockBytes - pending_.size(), bytes.size());
        pending_.append(bytes.substr(0, take));
        bytes.remove_prefix(take);
        // The input ran out before the block filled, so at most 63 bytes wait for the next call.
        // With 60 pending and 10 given, 4 complete a block and 6 are left over.
        if (pending_.size() < kBlockBytes) break;
        TextToHex(pending_, digits_);
        compress(digits_);
        pending_.clear();
    }
}

Digest MessageHasher::finish() {
    TextToHex(pending_, digits_);
    // The length field needs the whole message's size, the zeros just the unhashed tail: after 130
    // bytes two blocks are done, the tail is 2 bytes and the length 1040 bits.
    AppendPadding(length_, pending_.size(), digits_);
    for (std::size_t at = 0; at < digits_.size(); at += kBlockDigits)
        compress(std::string_view(digits_).substr(at, kBlockDigits));
    // Copied before the assignment below resets the state; the trace pointer is carried over.
    const Digest digest = state_;
    *this = MessageHasher(trace_);
    return digest;
}

std::string DigestText(const Digest& digest) {
    std::string out;
    out.reserve(64);
    for (const HexWord& w : digest) out += w.text();
    return out;
}

std::string DigestGeneral(std::string_view padded_hex) {
    CheckPadded(padded_hex);
    std::array<std::string, 64> K;
    for (std::size_t i = 0; i < 64; ++i) K[i] = kRoundConstants[i].str();
    std::array<std::string, 8> state;
    for (std::size_t i = 0; i < 8; ++i) state[i] = kInitialHash[i].str();
    for (std::size_t at = 0; at < padded_hex.size(); at += kBlockDigits)
        CompressBlock<GeneralOps>(padded_hex.substr(at, kBlockDigits), K, state);
    std::string out;
    for (const auto& w : state) out += w;
    return out;
}

}  // namespace talvoren
