#pragma once
// A block header's double SHA-256 over a lane policy (engine/lanes_rounds.h),
// a nonce per lane, for mining. The header's first 64 bytes are the same for
// every nonce: their compression (the midstate) is done once by the caller
// and given here as words. Each lane then compresses the second block of the
// first hash (the header's last 16 bytes and padding) from the midstate, and
// the first digest's words, still digits, become the message of the second
// hash. Internal to the lane engine; every variant instantiates it with its
// own word operations.
//
// Like the midstate, whatever does not depend on the nonce is worked out once
// a header, as words in every lane, by the same word operations: in the
// first hash the message words but the nonce, the rounds before the nonce's
// word enters, and the schedule words and partial sums made of fixed words
// only; in the second hash the padding words' share of the schedule. Each
// lane's work per nonce is the rest, every word still digits between
// operations, and every round of both compressions still runs, from its
// fixed part. Ch and Maj take their shorter forms, g ^ (e & (f ^ g)) and
// b ^ ((a ^ b) & (b ^ c)), the last term being the round before's a ^ b.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/compress.h"
#include "engine/lanes.h"
#include "engine/lanes_rounds.h"

namespace talvoren::lanes::rounds {

// One compression of a message whose words are partly the same for every
// nonce (fixed) and partly the lane's own (free), split into what is done once
// and what each nonce does.
template <class Ops>
struct FixedCompression {
    using Word = typename Ops::Word;
    using F = Sha256Functions<Ops>;

    std::array<bool, 64> fixed{};  // W(i) the same for every nonce
    std::array<Word, 64> W;        // the fixed words
    // For a free schedule word: the sum of its fixed terms, if it has any.
    std::array<bool, 64> has_partial{};
    std::array<Word, 64> partial;
    std::array<Word, 64> kw;  // K(i) + W(i) for a fixed W(i)
    std::size_t first_free_round = 0;
    // The working variables before the first round with a free word, and in
    // that round everything but W(i): e and a become W(i) + e_rest and
    // W(i) + a_rest.
    std::array<Word, 8> before;
    Word e_rest, a_rest;
    Word next_bc;  // b ^ c of the round after it (its a ^ b)

    // words[i] for the fixed words; initial, the working variables' start.
    void prepare(const std::array<bool, 16>& fixed_words, const std::array<Word, 16>& words,
                 const std::array<Word, 8>& initial) {
        const auto& K = RoundConstants<Ops>();
        for (std::size_t i = 0; i < 16; ++i) {
            fixed[i] = fixed_words[i];
            if (fixed[i]) W[i] = words[i];
        }
        for (std::size_t k = 16; k < 64; ++k) {
            fixed[k] = fixed[k - 16] && fixed[k - 15] && fixed[k - 7] && fixed[k - 2];
            if (fixed[k]) {
                const Word t = Ops::add(W[k - 16], F::small_sigma0(W[k - 15]));
                const Word u = Ops::add(W[k - 7], F::small_sigma1(W[k - 2]));
                W[k] = Ops::add(t, u);
                continue;
            }
            Sum sum;
            if (fixed[k - 16]) sum.take(W[k - 16]);
            if (fixed[k - 15]) sum.take(F::small_sigma0(W[k - 15]));
            if (fixed[k - 7]) sum.take(W[k - 7]);
            if (fixed[k - 2]) sum.take(F::small_sigma1(W[k - 2]));
            has_partial[k] = sum.any;
            if (sum.any) partial[k] = sum.value;
        }
        for (std::size_t i = 0; i < 64; ++i)
            if (fixed[i]) kw[i] = Ops::add(K[i], W[i]);

        // Rounds of fixed words on fixed variables are the same for every
        // nonce.
        std::array<Word, 8> v = initial;
        std::size_t i = 0;
        for (; i < 64 && fixed[i]; ++i) {
            const Word hkw = Ops::add(v[7], kw[i]);
            const Word T1 = Ops::add(Ops::add(F::ch(v[4], v[5], v[6]), hkw), F::big_sigma1(v[4]));
            const Word T2 = Ops::add(F::big_sigma0(v[0]), F::maj(v[0], v[1], v[2]));
            v = {Ops::add(T1, T2), v[0], v[1], v[2], Ops::add(v[3], T1), v[4], v[5], v[6]};
        }
        first_free_round = i;
        before = v;
        if (i == 64) return;
        const Word hk = Ops::add(v[7], K[i]);
        const Word rest = Ops::add(Ops::add(F::ch(v[4], v[5], v[6]), hk), F::big_sigma1(v[4]));
        const Word T2 = Ops::add(F::big_sigma0(v[0]), F::maj(v[0], v[1], v[2]));
        e_rest = Ops::add(v[3], rest);
        a_rest = Ops::add(rest, T2);
        next_bc = Ops::xor_(v[0], v[1]);
    }

    // Compresses into state, from `initial` as prepare() was given it: w
    // holds the free words of W(0..15), and receives the free schedule words
    // (a fixed word is read from W, never from w).
    void compress(std::array<Word, 64>& w, const std::array<Word, 8>& initial, std::array<Word, 8>& state) const {
        const auto& K = RoundConstants<Ops>();
        // The fixed variables shift through the free round unchanged; the
        // schedule words of the rounds done once are built with it.
        const std::size_t r = first_free_round;
        std::array<Word, 8> v = before;
        Word bc = next_bc;
        if (r < 64) {
            for (std::size_t k = 16; k <= std::min<std::size_t>(r + 16, 63); ++k) schedule(w, k);
            v = {Ops::add(w[r], a_rest), before[0], before[1], before[2],
                 Ops::add(w[r], e_rest), before[4], before[5], before[6]};
        }
        for (std::size_t i = r + 1; i < 64; ++i) {
            if (i + 16 < 64) schedule(w, i + 16);
            Word& a = v[0];
            Word& b = v[1];
            Word& c = v[2];
            Word& d = v[3];
            Word& e = v[4];
            Word& f = v[5];
            Word& g = v[6];
            Word& h = v[7];
            const Word hkw = fixed[i] ? Ops::add(h, kw[i]) : Ops::add(Ops::add(h, K[i]), w[i]);
            const Word S1 = F::big_sigma1(e);
            const Word ch = Ops::xor_(g, Ops::and_(e, Ops::xor_(f, g)));
            const Word T1 = Ops::add(Ops::add(ch, hkw), S1);
            const Word S0 = F::big_sigma0(a);
            const Word ab = Ops::xor_(a, b);
            const Word maj = Ops::xor_(b, Ops::and_(ab, bc));
            bc = ab;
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
        for (std::size_t j = 0; j < 8; ++j) state[j] = Ops::add(initial[j], v[j]);
    }

private:
    // Adds up to four terms pairwise; an empty sum has no value.
    struct Sum {
        Word value;
        bool any = false;
        void take(const Word& x) {
            value = any ? Ops::add(value, x) : x;
            any = true;
        }
    };

    // W(k) from its free terms and the partial sum of its fixed ones.
    void schedule(std::array<Word, 64>& w, std::size_t k) const {
        if (fixed[k]) return;
        Sum low, high;
        if (!fixed[k - 16]) low.take(w[k - 16]);
        if (!fixed[k - 15]) low.take(F::small_sigma0(w[k - 15]));
        if (!fixed[k - 7]) high.take(w[k - 7]);
        if (!fixed[k - 2]) high.take(F::small_sigma1(w[k - 2]));
        if (high.any) low.take(high.value);
        if (has_partial[k]) low.take(partial[k]);
        w[k] = low.value;
    }
};

// out[i] receives the last word of the second digest for nonce first_nonce +
// i, i < count (first_nonce + count at most 2^32).
template <class Ops>
void HashHeaderNonces(const HeaderMidstate& header, std::uint32_t first_nonce, std::size_t count, HexWord* out) {
    using Word = typename Ops::Word;
    constexpr std::size_t kLanes = Ops::kLanes;

    // Bytes 64..79 of the header, then 0x80, zeros and the length, 640 bits.
    unsigned char block[kBlockBytes] = {};
    std::memcpy(block, header.tail.data(), header.tail.size());
    block[16] = 0x80;
    block[62] = 0x02;
    block[63] = 0x80;
    alignas(64) unsigned char bytes[kLanes][kBlockBytes];
    for (auto& lane : bytes) std::memcpy(lane, block, kBlockBytes);

    std::array<Word, 8> midstate;
    std::array<Word, 8> initial;
    for (std::size_t j = 0; j < 8; ++j) {
        midstate[j] = Ops::broadcast(header.midstate[j]);
        initial[j] = Ops::broadcast(kInitialHash[j]);
    }
    // The first hash's second block: every word but the nonce's (word 3).
    std::array<bool, 16> fixed_words;
    std::array<Word, 16> words;
    for (std::size_t t = 0; t < 16; ++t) {
        fixed_words[t] = t != 3;
        const std::uint32_t value = static_cast<std::uint32_t>(block[4 * t]) << 24 |
                                    static_cast<std::uint32_t>(block[4 * t + 1]) << 16 |
                                    static_cast<std::uint32_t>(block[4 * t + 2]) << 8 | block[4 * t + 3];
        words[t] = Ops::broadcast(HexWord::fromValue(value));
    }
    FixedCompression<Ops> first_part;
    first_part.prepare(fixed_words, words, midstate);
    // The second hash's block: the 32-byte digest, 0x80, zeros, 256 bits.
    for (std::size_t t = 0; t < 16; ++t) fixed_words[t] = t >= 8;
    words[8] = Ops::broadcast(HexWord::literal("80000000"));
    for (std::size_t t = 9; t < 15; ++t) words[t] = Ops::broadcast(HexWord::literal("00000000"));
    words[15] = Ops::broadcast(HexWord::literal("00000100"));
    FixedCompression<Ops> second_part;
    second_part.prepare(fixed_words, words, initial);

    std::array<Word, 64> W;
    std::array<Word, 64> second_block;
    while (count > 0) {
        const std::size_t n = std::min(count, kLanes);
        // Lanes past count repeat the last nonce; their words are dropped.
        for (std::size_t s = 0; s < kLanes; ++s) {
            const std::uint32_t nonce = first_nonce + static_cast<std::uint32_t>(std::min(s, n - 1));
            for (std::size_t i = 0; i < 4; ++i) bytes[s][12 + i] = static_cast<unsigned char>(nonce >> (8 * i));
        }
        Ops::messageWords(bytes, W);
        std::array<Word, 8> first;
        first_part.compress(W, midstate, first);
        for (std::size_t j = 0; j < 8; ++j) second_block[j] = first[j];
        std::array<Word, 8> second;
        second_part.compress(second_block, initial, second);
        for (std::size_t s = 0; s < n; ++s) out[s] = Ops::laneWord(second[7], s);
        first_nonce += static_cast<std::uint32_t>(n);
        out += n;
        count -= n;
    }
}

}  // namespace talvoren::lanes::rounds
