#pragma once
// The compression and the nonce batches over a lane policy; each variant's
// source instantiates them with its own word operations. Internal to the
// lane engine.
//
// A policy Ops has, on Word (one word of every lane as digits), the word
// operations of engine/compress.h's rounds (rotr<N>, shr<N>, xor_, and_,
// not_, add, each returning its result), and:
//   kLanes
//   broadcast(HexWord)                      the same digits in every lane
//   messageWords(bytes, W)                 W[0..15] from each lane's 64 bytes
//                                           of the block, two digits a byte
//   laneWord(Word, lane)                   one lane's digits as a HexWord

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/compress.h"
#include "engine/lanes.h"

namespace talvoren::lanes::rounds {

inline constexpr std::size_t kBlockBytes = 64;
inline constexpr std::size_t kMaxNonceDigits = 20;  // 2^64 - 1 has twenty

// One lane's message: the shared text, then this lane's nonce digits.
struct LaneMessage {
    char digits[kMaxNonceDigits];
    std::size_t digit_count = 0;
    std::size_t blocks = 0;  // padded length in blocks
};

// Written here rather than by std::to_chars, whose out-of-line helper would
// be a weak function compiled for this file's instruction set, which the
// linker may then pick for every other file. Internal linkage for the same
// reason.
static inline std::size_t NonceDigits(char* out, std::uint64_t nonce) {
    char reversed[kMaxNonceDigits];
    std::size_t n = 0;
    do {
        reversed[n++] = static_cast<char>('0' + nonce % 10);
        nonce /= 10;
    } while (nonce != 0);
    for (std::size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
    return n;
}

inline void SetNonce(LaneMessage& lane, std::string_view text, std::uint64_t nonce) {
    lane.digit_count = NonceDigits(lane.digits, nonce);
    // Room for the 0x80 byte and the 8-byte length, as PaddedHex pads.
    lane.blocks = (text.size() + lane.digit_count + 9 + kBlockBytes - 1) / kBlockBytes;
}

// Bytes of block b of the lane's padded message: the message, 0x80, zeros,
// and the bit length big-endian at the end of the last block. Hex digits of
// these bytes are exactly PaddedHex's text. Blocks after the last are zeros:
// the lane's digest has been taken by then.
inline void PadBlock(std::string_view text, const LaneMessage& lane, std::size_t b, unsigned char* out) {
    std::memset(out, 0, kBlockBytes);
    if (b >= lane.blocks) return;
    const std::size_t start = kBlockBytes * b;
    const auto put = [&](std::size_t from, std::string_view part) {
        const std::size_t lo = std::max(from, start);
        const std::size_t hi = std::min(from + part.size(), start + kBlockBytes);
        if (lo < hi) std::memcpy(out + (lo - start), part.data() + (lo - from), hi - lo);
    };
    put(0, text);
    put(text.size(), std::string_view(lane.digits, lane.digit_count));
    const std::size_t length = text.size() + lane.digit_count;
    if (length >= start && length < start + kBlockBytes) out[length - start] = 0x80;
    if (b + 1 == lane.blocks) {
        const std::uint64_t bits = 8 * static_cast<std::uint64_t>(length);
        for (std::size_t i = 0; i < 8; ++i) out[kBlockBytes - 8 + i] = static_cast<unsigned char>(bits >> (56 - 8 * i));
    }
}

// N batches of Ops side by side, each word operation applied to one batch
// after the other. A round is one long chain of dependent text operations
// (decode, operate, encode, and the next operation decodes that result);
// independent batches give the processor work while it waits on the chain.
template <class Ops, std::size_t N>
struct Interleaved {
    static constexpr std::size_t kLanes = N * Ops::kLanes;
    using Word = std::array<typename Ops::Word, N>;

    template <class F>
    static Word each(F&& f) {
        Word out;
        for (std::size_t k = 0; k < N; ++k) out[k] = f(k);
        return out;
    }
    template <unsigned C>
    static Word rotr(const Word& x) {
        return each([&](std::size_t k) { return Ops::template rotr<C>(x[k]); });
    }
    template <unsigned C>
    static Word shr(const Word& x) {
        return each([&](std::size_t k) { return Ops::template shr<C>(x[k]); });
    }
    static Word add(const Word& x, const Word& y) {
        return each([&](std::size_t k) { return Ops::add(x[k], y[k]); });
    }
    static Word xor_(const Word& x, const Word& y) {
        return each([&](std::size_t k) { return Ops::xor_(x[k], y[k]); });
    }
    static Word and_(const Word& x, const Word& y) {
        return each([&](std::size_t k) { return Ops::and_(x[k], y[k]); });
    }
    static Word not_(const Word& x) {
        return each([&](std::size_t k) { return Ops::not_(x[k]); });
    }
    static Word broadcast(const HexWord& w) {
        return each([&](std::size_t) { return Ops::broadcast(w); });
    }
    static void messageWords(const unsigned char (&bytes)[kLanes][kBlockBytes], std::array<Word, 64>& W) {
        for (std::size_t k = 0; k < N; ++k) {
            unsigned char part[Ops::kLanes][kBlockBytes];
            std::memcpy(part, bytes[k * Ops::kLanes], sizeof part);
            std::array<typename Ops::Word, 64> words;
            Ops::messageWords(part, words);
            for (std::size_t t = 0; t < 16; ++t) W[t][k] = words[t];
        }
    }
    static HexWord laneWord(const Word& w, std::size_t lane) {
        return Ops::laneWord(w[lane / Ops::kLanes], lane % Ops::kLanes);
    }
};

template <class Ops>
const std::array<typename Ops::Word, 64>& RoundConstants() {
    static const auto k = [] {
        std::array<typename Ops::Word, 64> words;
        for (std::size_t i = 0; i < 64; ++i) words[i] = Ops::broadcast(kRoundConstants[i]);
        return words;
    }();
    return k;
}

// Up to kLanes nonces, nonce(s) for lane s; lanes past count repeat the last
// nonce, so they never need a block the counted lanes do not, and their
// digests are dropped.
template <class Ops, class NonceOf>
void HashBatch(std::string_view text, NonceOf nonce, std::size_t count, Digest* out) {
    constexpr std::size_t kLanes = Ops::kLanes;
    std::array<LaneMessage, kLanes> lane;
    std::size_t blocks = 0;
    for (std::size_t s = 0; s < kLanes; ++s) {
        SetNonce(lane[s], text, nonce(std::min(s, count - 1)));
        blocks = std::max(blocks, lane[s].blocks);
    }
    const auto& K = RoundConstants<Ops>();
    std::array<typename Ops::Word, 8> hash;
    for (std::size_t j = 0; j < 8; ++j) hash[j] = Ops::broadcast(kInitialHash[j]);
    alignas(64) unsigned char bytes[kLanes][kBlockBytes];
    std::array<typename Ops::Word, 64> W;
    for (std::size_t b = 0; b < blocks; ++b) {
        for (std::size_t s = 0; s < kLanes; ++s) PadBlock(text, lane[s], b, bytes[s]);
        Ops::messageWords(bytes, W);
        CompressWords<Ops>(W, K, hash);
        // A lane whose message ends here is done; later blocks are padding
        // for the longer lanes only.
        for (std::size_t s = 0; s < count; ++s)
            if (lane[s].blocks == b + 1)
                for (std::size_t j = 0; j < 8; ++j) out[s][j] = Ops::laneWord(hash[j], s);
    }
}

template <class Ops>
void HashNonces(std::string_view text, std::uint64_t first_nonce, std::size_t count, Digest* out) {
    while (count > 0) {
        const std::size_t n = std::min(count, Ops::kLanes);
        HashBatch<Ops>(
            text, [first_nonce](std::size_t s) { return first_nonce + s; }, n, out);
        first_nonce += n;
        out += n;
        count -= n;
    }
}

// Any nonces, not necessarily successive: the data file's records.
template <class Ops>
void HashNonceList(std::string_view text, const std::uint64_t* nonces, std::size_t count, Digest* out) {
    while (count > 0) {
        const std::size_t n = std::min(count, Ops::kLanes);
        HashBatch<Ops>(
            text, [nonces](std::size_t s) { return nonces[s]; }, n, out);
        nonces += n;
        out += n;
        count -= n;
    }
}

}  // namespace talvoren::lanes::rounds
