#pragma once
// The SHA-256 compression written once over a word policy, so that the same
// rounds run on HexWord (the engine) or on plain std::string through the
// general text primitives (for comparison in the benchmark).
//
// Every intermediate is a word of the policy: the text form exists between
// every pair of operations, in the order of the rounds below.

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hexword/hexword.h"

namespace talvoren {

// Words as HexWord, through the HexWord overloads of the primitives.
struct HexWordOps {
    using Word = HexWord;
    static Word load(std::string_view eight_digits) {
        const auto w = HexWord::parse(eight_digits);
        if (!w) throw std::invalid_argument("message block holds a digit that is not lowercase hex");
        return *w;
    }
    static void rotr(const Word& x, unsigned n, Word& out) { RightRotate(x, n, out); }
    static void shr(const Word& x, unsigned n, Word& out) { RightShift(x, n, out); }
    static void xor_(const Word& x, const Word& y, Word& out) { XORS(x, y, out); }
    static void and_(const Word& x, const Word& y, Word& out) { ANDS(x, y, out); }
    static void not_(const Word& x, Word& out) { NOTS(x, out); }
    static void add(const Word& x, const Word& y, Word& out) { ADDS(x, y, out); }
    static std::string_view text(const Word& w) { return w.text(); }
};

// Words as std::string, through the exact general primitives.
struct GeneralOps {
    using Word = std::string;
    static Word load(std::string_view eight_digits) { return Word(eight_digits); }
    static void rotr(const Word& x, unsigned n, Word& out) { general::RightRotate(x, n, out); }
    static void shr(const Word& x, unsigned n, Word& out) { general::RightShift(x, n, out); }
    static void xor_(const Word& x, const Word& y, Word& out) { general::XORS(x, y, out); }
    static void and_(const Word& x, const Word& y, Word& out) { general::ANDS(x, y, out); }
    static void not_(const Word& x, Word& out) { general::NOTS(x, out); }
    static void add(const Word& x, const Word& y, Word& out) { general::ADDS(x, y, out); }
    static std::string_view text(const Word& w) { return w; }
};

// A tracer sees the schedule of each block and the working variables after
// each round. NoTrace compiles away.
struct NoTrace {
    template <class Word>
    void schedule(const std::array<Word, 64>&) {}
    template <class Word>
    void round(int, const std::array<Word, 8>&) {}
};

// Words of one hash under a policy: the schedule, a..h (in v) and the state.
template <class Ops>
struct HashWork {
    using Word = typename Ops::Word;
    std::array<Word, 64> W{};
    std::array<Word, 8> v{};  // a, b, c, d, e, f, g, h
    std::array<Word, 8> HashWord{};
};

// FIPS 180-4 helpers, each leaving its result in out, in the order of the
// primitives the engine has always used.
template <class Ops>
struct Sha256Steps {
    using Word = typename Ops::Word;
    Word r1, r2, r3, t, u, w;

    void small_sigma0(const Word& x, Word& out) { sigma<true>(x, 7, 18, 3, out); }
    void small_sigma1(const Word& x, Word& out) { sigma<true>(x, 17, 19, 10, out); }
    void big_sigma0(const Word& x, Word& out) { sigma<false>(x, 2, 13, 22, out); }
    void big_sigma1(const Word& x, Word& out) { sigma<false>(x, 6, 11, 25, out); }
    void ch(const Word& x, const Word& y, const Word& z, Word& out) {
        Ops::and_(x, y, r1);
        Ops::not_(x, r2);
        Ops::and_(r2, z, r3);
        Ops::xor_(r1, r3, out);
    }
    void maj(const Word& x, const Word& y, const Word& z, Word& out) {
        Ops::and_(x, y, r1);
        Ops::and_(x, z, r2);
        Ops::and_(y, z, r3);
        xor_r1_r2_r3(out);
    }

private:
    // Two rotations and a third rotation (big) or shift (small), then the
    // exclusive ors.
    template <bool ShiftLast>
    void sigma(const Word& x, unsigned n1, unsigned n2, unsigned n3, Word& out) {
        Ops::rotr(x, n1, r1);
        Ops::rotr(x, n2, r2);
        if constexpr (ShiftLast) Ops::shr(x, n3, r3);
        else Ops::rotr(x, n3, r3);
        xor_r1_r2_r3(out);
    }
    void xor_r1_r2_r3(Word& out) {
        Ops::xor_(r1, r2, t);
        Ops::xor_(r3, t, out);
    }
};

// Compresses one block of 128 hex digits into work.HashWord.
template <class Ops, class Tracer = NoTrace>
void CompressBlock(std::string_view block, const std::array<typename Ops::Word, 64>& K,
                   HashWork<Ops>& work, Tracer&& tracer = {}) {
    using Word = typename Ops::Word;
    Sha256Steps<Ops> st;
    auto& W = work.W;
    for (std::size_t i = 0; i < 16; ++i) W[i] = Ops::load(block.substr(8 * i, 8));
    Word s0, s1;

    auto& v = work.v;
    v = work.HashWord;
    Word S0, S1, ch, maj, T1, T2;
    for (std::size_t i = 0; i < 64; ++i) {
        // The schedule word W(i+16) is computed alongside round i rather than
        // all before the rounds: the two chains are independent, so the
        // processor overlaps them. Every word ends with the same value.
        if (i < 48) {
            const std::size_t k = i + 16;
            st.small_sigma0(W[k - 15], s0);
            st.small_sigma1(W[k - 2], s1);
            Ops::add(W[k - 16], s0, st.t);
            Ops::add(W[k - 7], s1, st.u);
            Ops::add(st.t, st.u, W[k]);
        }
        Word& a = v[0];
        Word& b = v[1];
        Word& c = v[2];
        Word& d = v[3];
        Word& e = v[4];
        Word& f = v[5];
        Word& g = v[6];
        Word& h = v[7];
        // T1 = h + S1 + ch + K(i) + W(i), four additions as always, but the
        // terms known at the start of the round are summed first: the sum
        // modulo 2^32 is the same, and the chain through e is one step shorter.
        Ops::add(h, K[i], st.t);
        Ops::add(st.t, W[i], st.u);
        st.big_sigma1(e, S1);
        st.ch(e, f, g, ch);
        Ops::add(ch, st.u, st.w);
        Ops::add(st.w, S1, T1);
        st.big_sigma0(a, S0);
        st.maj(a, b, c, maj);
        Ops::add(S0, maj, T2);
        h = g;
        g = f;
        f = e;
        Ops::add(d, T1, e);
        d = c;
        c = b;
        b = a;
        Ops::add(T1, T2, a);
        tracer.round(static_cast<int>(i), v);
    }
    tracer.schedule(W);
    for (std::size_t j = 0; j < 8; ++j) Ops::add(work.HashWord[j], v[j], work.HashWord[j]);
}

}  // namespace talvoren
