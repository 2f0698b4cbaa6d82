#pragma once
// The SHA-256 compression written once over a word policy, so that the same
// rounds run on HexWord (the single-lane engine), on the lanes' words of
// several nonces at once (engine/lanes_rounds.h), and on plain std::string
// through the general text primitives (for comparison in the benchmark).
//
// Every intermediate is a word of the policy: the text form exists between
// every pair of operations, in the order of the rounds below.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "hexword/hexword.h"

namespace talvoren {

// Words as HexWord, through the HexWord overloads of the primitives (the
// portable digit conversions; engine/single_lane*.cpp hold the others).
struct HexWordOps {
    using Word = HexWord;
    static Word load(std::string_view eight_digits) {
        const auto w = HexWord::parse(eight_digits);
        if (!w) throw std::invalid_argument("message block holds a digit that is not lowercase hex");
        return *w;
    }
    template <unsigned N>
    static Word rotr(const Word& x) {
        return RightRotate(x, N);
    }
    template <unsigned N>
    static Word shr(const Word& x) {
        return RightShift(x, N);
    }
    static Word xor_(const Word& x, const Word& y) { return XorWords(x, y); }
    static Word and_(const Word& x, const Word& y) { return AndWords(x, y); }
    static Word not_(const Word& x) { return NotWord(x); }
    static Word add(const Word& x, const Word& y) { return AddWords(x, y); }
};

// Words as std::string, through the exact general primitives.
struct GeneralOps {
    using Word = std::string;
    static Word load(std::string_view eight_digits) { return Word(eight_digits); }
    template <unsigned N>
    static Word rotr(const Word& x) {
        return byText([&](Word& o) { general::RightRotate(x, N, o); });
    }
    template <unsigned N>
    static Word shr(const Word& x) {
        return byText([&](Word& o) { general::RightShift(x, N, o); });
    }
    static Word xor_(const Word& x, const Word& y) {
        return byText([&](Word& o) { general::XorWords(x, y, o); });
    }
    static Word and_(const Word& x, const Word& y) {
        return byText([&](Word& o) { general::AndWords(x, y, o); });
    }
    static Word not_(const Word& x) {
        return byText([&](Word& o) { general::NotWord(x, o); });
    }
    static Word add(const Word& x, const Word& y) {
        return byText([&](Word& o) { general::AddWords(x, y, o); });
    }

private:
    template <class F>
    static Word byText(F&& op) {
        Word out;
        op(out);
        return out;
    }
};

// The words of one round: a..h after it and the terms it computed.
template <class Word>
struct RoundWordsOf {
    std::array<Word, 8> abcdefgh{};
    Word S1{}, ch{}, T1{}, S0{}, maj{}, T2{};
};

// A tracer sees the working variables and terms after each round, then the
// schedule of the block. NoTrace compiles away.
struct NoTrace {
    template <class Word>
    void schedule(const std::array<Word, 64>&) {}
    template <class Word>
    void round(int, const RoundWordsOf<Word>&) {}
};

// FIPS 180-4 functions over a word policy, in the order of primitives the
// test window's calculator uses too. A policy has, besides xor_, and_, not_
// and add, rotr<N> and shr<N>: counts are template arguments, so a vector
// policy shifts by immediates.
template <class Ops>
struct Sha256Functions {
    using Word = typename Ops::Word;

    template <SigmaCounts N>
    static Word sigma(const Word& x) {
        const Word r1 = Ops::template rotr<N.first>(x);
        const Word r2 = Ops::template rotr<N.second>(x);
        Word r3;
        if constexpr (N.third_is_shift)
            r3 = Ops::template shr<N.third>(x);
        else
            r3 = Ops::template rotr<N.third>(x);
        const Word t = Ops::xor_(r1, r2);
        return Ops::xor_(r3, t);
    }
    static Word small_sigma0(const Word& x) { return sigma<kSmallSigma0>(x); }
    static Word small_sigma1(const Word& x) { return sigma<kSmallSigma1>(x); }
    static Word big_sigma0(const Word& x) { return sigma<kBigSigma0>(x); }
    static Word big_sigma1(const Word& x) { return sigma<kBigSigma1>(x); }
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

// Compresses one block into state (the hash words): W(0..15) hold the
// block's words; the rest of the schedule is built here. The single-lane
// engine and every lane variant run these same rounds.
template <class Ops, class Tracer = NoTrace>
void CompressWords(std::array<typename Ops::Word, 64>& W, const std::array<typename Ops::Word, 64>& K,
                   std::array<typename Ops::Word, 8>& state, Tracer&& tracer = {}) {
    using Word = typename Ops::Word;
    using F = Sha256Functions<Ops>;
    RoundWordsOf<Word> r;
    auto& v = r.abcdefgh;
    v = state;
    for (std::size_t i = 0; i < 64; ++i) {
        // The schedule word W(i+16) is computed alongside round i rather than
        // all before the rounds: the two chains are independent, so the
        // processor overlaps them. Every word ends with the same value.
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
        // T1 = h + S1 + ch + K(i) + W(i), four additions, but the terms known
        // at the start of the round are summed first: the sum modulo 2^32 is
        // the same, and the chain through e is one step shorter.
        const Word hk = Ops::add(h, K[i]);
        const Word hkw = Ops::add(hk, W[i]);
        r.S1 = F::big_sigma1(e);
        r.ch = F::ch(e, f, g);
        const Word hkwc = Ops::add(r.ch, hkw);
        r.T1 = Ops::add(hkwc, r.S1);
        r.S0 = F::big_sigma0(a);
        r.maj = F::maj(a, b, c);
        r.T2 = Ops::add(r.S0, r.maj);
        h = g;
        g = f;
        f = e;
        e = Ops::add(d, r.T1);
        d = c;
        c = b;
        b = a;
        a = Ops::add(r.T1, r.T2);
        tracer.round(static_cast<int>(i), r);
    }
    tracer.schedule(W);
    for (std::size_t j = 0; j < 8; ++j) state[j] = Ops::add(state[j], v[j]);
}

// Compresses one block of 128 hex digits into state.
template <class Ops, class Tracer = NoTrace>
void CompressBlock(std::string_view block, const std::array<typename Ops::Word, 64>& K,
                   std::array<typename Ops::Word, 8>& state, Tracer&& tracer = {}) {
    std::array<typename Ops::Word, 64> W;
    for (std::size_t i = 0; i < 16; ++i) W[i] = Ops::load(block.substr(8 * i, 8));
    CompressWords<Ops>(W, K, state, std::forward<Tracer>(tracer));
}

}  // namespace talvoren
