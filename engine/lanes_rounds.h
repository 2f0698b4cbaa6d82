#pragma once
// The compression and the nonce batches over a lane policy; each variant's
// source instantiates them with its own word operations. Internal to the
// lane engine.
//
// A policy Ops has, on Word (one word of every lane as digits), the word
// operations rotr<N>, shr<N>, xor_, and_, not_, add returning their result,
// and:
//   kLanes
//   broadcast(HexWord)                      the same digits in every lane
//   message_words(bytes, W)                 W[0..15] from each lane's 64 bytes
//                                           of the block, two digits a byte
//   lane_word(Word, lane)                   one lane's digits as a HexWord

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/lanes.h"

namespace talvoren::lanes::rounds {

// FIPS 180-4 functions, each primitive its own operation on digits, in the
// single-lane engine's order (engine/compress.h). Counts are template
// arguments, so a variant can shift by immediates.
template <class Ops>
struct Functions {
    using Word = typename Ops::Word;

    template <unsigned N1, unsigned N2, unsigned N3, bool ThirdIsShift>
    static Word sigma(const Word& x) {
        const Word r1 = Ops::template rotr<N1>(x);
        const Word r2 = Ops::template rotr<N2>(x);
        Word r3;
        if constexpr (ThirdIsShift)
            r3 = Ops::template shr<N3>(x);
        else
            r3 = Ops::template rotr<N3>(x);
        const Word t = Ops::xor_(r1, r2);
        return Ops::xor_(r3, t);
    }
    static Word small_sigma0(const Word& x) { return sigma<7, 18, 3, true>(x); }
    static Word small_sigma1(const Word& x) { return sigma<17, 19, 10, true>(x); }
    static Word big_sigma0(const Word& x) { return sigma<2, 13, 22, false>(x); }
    static Word big_sigma1(const Word& x) { return sigma<6, 11, 25, false>(x); }
    static Word ch(const Word& x, const Word& y, const Word& z) {
        const Word xy = Ops::and_(x, y);
        const Word not_x = Ops::not_(x);
        const Word not_x_z = Ops::and_(not_x, z);
        return Ops::xor_(xy, not_x_z);
    }
    static Word maj(const Word& x, const Word& y, const Word& z) {
        const Word xy = Ops::and_(x, y);
        const Word xz = Ops::and_(x, z);
        const Word yz = Ops::and_(y, z);
        const Word t = Ops::xor_(xy, xz);
        return Ops::xor_(yz, t);
    }
};

// Every lane through one block, in the single-lane engine's order
// (CompressBlock): the schedule word W(i+16) alongside round i, and the terms
// of T1 known at the start of a round summed first.
template <class Ops>
void CompressLanes(std::array<typename Ops::Word, 64>& W, const std::array<typename Ops::Word, 64>& K,
                   std::array<typename Ops::Word, 8>& state) {
    using Word = typename Ops::Word;
    using F = Functions<Ops>;
    std::array<Word, 8> v = state;
    for (std::size_t i = 0; i < 64; ++i) {
        if (i < 48) {
            const std::size_t k = i + 16;
            const Word s0 = F::small_sigma0(W[k - 15]);
            const Word s1 = F::small_sigma1(W[k - 2]);
            const Word t = Ops::add(W[k - 16], s0);
            const Word u = Ops::add(W[k - 7], s1);
            W[k] = Ops::add(t, u);
        }
        Word& a = v[0];
        Word& b = v[1];
        Word& c = v[2];
        Word& d = v[3];
        Word& e = v[4];
        Word& f = v[5];
        Word& g = v[6];
        Word& h = v[7];
        const Word hk = Ops::add(h, K[i]);
        const Word hkw = Ops::add(hk, W[i]);
        const Word S1 = F::big_sigma1(e);
        const Word ch = F::ch(e, f, g);
        const Word hkwc = Ops::add(ch, hkw);
        const Word T1 = Ops::add(hkwc, S1);
        const Word S0 = F::big_sigma0(a);
        const Word maj = F::maj(a, b, c);
        const Word T2 = Ops::add(S0, maj);
        h = g;
        g = f;
        f = e;
        e = Ops::add(d, T1);
        d = c;
        c = b;
        b = a;
        a = Ops::add(T1, T2);
    }
    for (std::size_t j = 0; j < 8; ++j) state[j] = Ops::add(state[j], v[j]);
}

inline constexpr std::size_t kBlockBytes = 64;
inline constexpr std::size_t kMaxNonceDigits = 20;  // 2^64 - 1 has twenty

// One lane's message: the shared text, then this lane's nonce digits.
struct LaneMessage {
    char digits[kMaxNonceDigits];
    std::size_t digit_count = 0;
    std::size_t blocks = 0;  // padded length in blocks
};

inline void SetNonce(LaneMessage& lane, std::string_view text, std::uint64_t nonce) {
    lane.digit_count =
        static_cast<std::size_t>(std::to_chars(lane.digits, lane.digits + kMaxNonceDigits, nonce).ptr - lane.digits);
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

template <class Ops>
const std::array<typename Ops::Word, 64>& RoundConstants() {
    static const auto k = [] {
        std::array<typename Ops::Word, 64> words;
        for (std::size_t i = 0; i < 64; ++i) words[i] = Ops::broadcast(kRoundConstants[i]);
        return words;
    }();
    return k;
}

// Up to kLanes nonces; lanes past count repeat the last nonce, so they never
// need a block the counted lanes do not, and their digests are dropped.
template <class Ops>
void HashBatch(std::string_view text, std::uint64_t first_nonce, std::size_t count, Digest* out) {
    constexpr std::size_t L = Ops::kLanes;
    std::array<LaneMessage, L> lane;
    std::size_t blocks = 0;
    for (std::size_t s = 0; s < L; ++s) {
        SetNonce(lane[s], text, first_nonce + std::min(s, count - 1));
        blocks = std::max(blocks, lane[s].blocks);
    }
    const auto& K = RoundConstants<Ops>();
    std::array<typename Ops::Word, 8> hash;
    for (std::size_t j = 0; j < 8; ++j) hash[j] = Ops::broadcast(kInitialHash[j]);
    alignas(64) unsigned char bytes[L][kBlockBytes];
    std::array<typename Ops::Word, 64> W;
    for (std::size_t b = 0; b < blocks; ++b) {
        for (std::size_t s = 0; s < L; ++s) PadBlock(text, lane[s], b, bytes[s]);
        Ops::message_words(bytes, W);
        CompressLanes<Ops>(W, K, hash);
        // A lane whose message ends here is done; later blocks are padding
        // for the longer lanes only.
        for (std::size_t s = 0; s < count; ++s)
            if (lane[s].blocks == b + 1)
                for (std::size_t j = 0; j < 8; ++j) out[s][j] = Ops::lane_word(hash[j], s);
    }
}

template <class Ops>
void HashNonces(std::string_view text, std::uint64_t first_nonce, std::size_t count, Digest* out) {
    while (count > 0) {
        const std::size_t n = std::min(count, Ops::kLanes);
        HashBatch<Ops>(text, first_nonce, n, out);
        first_nonce += n;
        out += n;
        count -= n;
    }
}

}  // namespace talvoren::lanes::rounds
