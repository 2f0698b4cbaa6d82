// Eight lanes in a 512-bit register, the AVX2 variant's layout at twice the
// width: a word is 128 digit bytes, lane s at bytes 8s..8s+7, in two
// registers (lanes 0-7, lanes 8-15); within a lane the digits stand last
// first, byte j holding the digit of 16^j. VBMI's vpermb looks a byte up in
// a 64-byte table indexed by its low six bits, which tell the sixteen digit
// characters apart ('0'..'9' are 0x30..0x39, 'a'..'f' 0x21..0x26 there), so
// one lookup decodes a digit into whatever the operation needs:
//  - add: each digit's value (one operand's plus 240), the lanes' 64-bit
//    elements added, so that a digit sum of 16 or more carries into the
//    next digit and every byte keeps its digit of the sum in its low bits;
//  - rotations and shifts: each digit's value split, its low bits at the
//    bottom of its byte and the rest at the top, then one 64-bit rotation or
//    shift puts both parts of each result digit side by side;
//  - xor and and: the values (one operand's by arithmetic, see LowNibbles);
//    not: the complement's digit, in one lookup.
// One more lookup, whose table repeats every 16 bytes, writes the result's
// digits from the low four bits of each byte. The message words come from
// the block's bytes by vpmultishiftqb, which takes each digit's four bits
// from anywhere in its lane. The zero-masked forms name every lane (GCC warns
// about the plain ones' undefined pass-through operand).

#include "engine/lanes.h"

#if defined(TALVOREN_X86_64)
#if !defined(__AVX512VBMI__) || !defined(__AVX512BW__)
#error "this file is compiled for its own instruction set (engine/CMakeLists.txt)"
#endif

#include <immintrin.h>

#include "engine/lanes_headers.h"
#include "engine/lanes_rounds.h"

namespace talvoren::lanes::avx512vbmi {
namespace {

// Lanes of one batch; kLanes / kBatch batches run interleaved.
constexpr std::size_t kBatch = 16;
constexpr __mmask64 kAll = ~__mmask64{0};

struct Word {
    __m512i lo;  // lanes 0-7
    __m512i hi;  // lanes 8-15
};

// Every decode starts from a copy the compiler must treat as new text, so
// that two operations never share one decode of a word.
inline __m512i OwnCopy(__m512i digits) {
#if defined(TALVOREN_EMULATED_AVX512)
    asm volatile("" : "+m"(digits));  // the test's scalar stand-in lives in memory
#else
    asm volatile("" : "+v"(digits));
#endif
    return digits;
}

using ByteTable = std::array<char, 64>;

constexpr char kDigitChars[] = "0123456789abcdef";

// The value of the digit whose character has these low six bits; 0 for
// the indices no digit has.
constexpr unsigned DigitValue(unsigned index) {
    for (unsigned v = 0; v < 16; ++v)
        if ((static_cast<unsigned>(kDigitChars[v]) & 63) == index) return v;
    return 0;
}
// A table of f(value) at every index a digit has.
template <class F>
constexpr ByteTable DecodeTable(F f) {
    ByteTable t{};
    for (unsigned i = 0; i < 64; ++i) t[i] = static_cast<char>(f(DigitValue(i)));
    return t;
}
constexpr ByteTable kCharTable = [] {
    ByteTable t{};
    for (unsigned i = 0; i < 64; ++i) t[i] = kDigitChars[i % 16];
    return t;
}();

inline __m512i Load(const ByteTable& t) {
    __m512i v;
    std::memcpy(&v, t.data(), sizeof v);
    return v;
}
inline __m512i Lookup(const ByteTable& table, __m512i index) {
    return _mm512_maskz_permutexvar_epi8(kAll, index, Load(table));
}
inline __m512i Decode(const ByteTable& table, __m512i text) { return Lookup(table, OwnCopy(text)); }
// Values in the low four bits of each byte to their digits.
inline __m512i DigitChars(__m512i nibbles) { return Lookup(kCharTable, nibbles); }

constexpr ByteTable kValues = DecodeTable([](unsigned v) { return v; });
constexpr ByteTable kBiasedValues = DecodeTable([](unsigned v) { return v + 240; });
constexpr ByteTable kNotChars = DecodeTable([](unsigned v) { return kDigitChars[15 - v]; });

// Rotated right by N = 4Q + R bits, digit j of the result is the high 4 - R
// bits of digit j + Q over the low R bits of digit j + Q + 1 (counting from
// the last digit, round the word; for a shift, zero past the first digit).
// With each digit's low R bits at the bottom of its byte and its high 4 - R
// bits at the top, the lane moved right by 8Q + 4 + R bits holds each
// result digit in the low half of a byte, and nothing in the high half.
template <unsigned N>
inline __m512i SplitDigits(__m512i text) {
    constexpr unsigned kLowBits = (1u << (N % 4)) - 1;
    static constexpr ByteTable kSplit = DecodeTable([](unsigned v) { return (v & kLowBits) | (v & ~kLowBits) << 4; });
    return Decode(kSplit, text);
}
template <unsigned N>
constexpr unsigned kSplitMove = 8 * (N / 4) + 4 + N % 4;

// The other operand of xor and and is decoded by arithmetic, which runs
// beside the lookups (vpermb has one port on most of these processors): a
// letter less 'a' - 10 is its value, and a figure is already its value plus
// 0x30 (the other one wraps above 200, so the minimum picks them); the
// result's lookup ignores bits 4 and 5.
inline __m512i LowNibbles(__m512i text) {
    const __m512i c = OwnCopy(text);
    return _mm512_min_epu8(c, _mm512_sub_epi8(c, _mm512_set1_epi8('a' - 10)));
}

inline __m512i AddDigits(__m512i x, __m512i y) {
    return DigitChars(_mm512_add_epi64(Decode(kBiasedValues, x), Decode(kValues, y)));
}

struct VbmiOps {
    static constexpr std::size_t kLanes = kBatch;
    using Word = avx512vbmi::Word;

    // Counts are the compression's constants, 1 to 31.
    template <unsigned N>
    static Word rotr(const Word& x) {
        static_assert(kSplitMove<N> < 64);
        return {DigitChars(_mm512_maskz_ror_epi64(0xff, SplitDigits<N>(x.lo), kSplitMove<N>)),
                DigitChars(_mm512_maskz_ror_epi64(0xff, SplitDigits<N>(x.hi), kSplitMove<N>))};
    }
    template <unsigned N>
    static Word shr(const Word& x) {
        return {DigitChars(_mm512_maskz_srli_epi64(0xff, SplitDigits<N>(x.lo), kSplitMove<N>)),
                DigitChars(_mm512_maskz_srli_epi64(0xff, SplitDigits<N>(x.hi), kSplitMove<N>))};
    }
    static Word add(const Word& x, const Word& y) { return {AddDigits(x.lo, y.lo), AddDigits(x.hi, y.hi)}; }
    static Word xor_(const Word& x, const Word& y) {
        return {DigitChars(_mm512_xor_si512(Decode(kValues, x.lo), LowNibbles(y.lo))),
                DigitChars(_mm512_xor_si512(Decode(kValues, x.hi), LowNibbles(y.hi)))};
    }
    static Word and_(const Word& x, const Word& y) {
        return {DigitChars(_mm512_and_si512(Decode(kValues, x.lo), LowNibbles(y.lo))),
                DigitChars(_mm512_and_si512(Decode(kValues, x.hi), LowNibbles(y.hi)))};
    }
    static Word not_(const Word& x) { return {Decode(kNotChars, x.lo), Decode(kNotChars, x.hi)}; }

    static Word broadcast(const HexWord& w) {
        char reversed[8];
        for (std::size_t j = 0; j < 8; ++j) reversed[j] = w.data()[7 - j];
        long long digits;
        std::memcpy(&digits, reversed, 8);
        const __m512i v = _mm512_set1_epi64(digits);
        return {v, v};
    }
    // Each lane's four bytes as they stand in the block, most significant
    // first, in the low half of its 64-bit element: digit j (of 16^j) is the
    // four bits at 8 (3 - j / 2) + 4 (j % 2).
    static void messageWords(const unsigned char (&bytes)[kLanes][rounds::kBlockBytes], std::array<Word, 64>& W) {
        const __m512i where = _mm512_set1_epi64(0x04000c0814101c18);
        const auto at = [&](std::size_t lane, std::size_t t) {
            std::uint32_t x;
            std::memcpy(&x, bytes[lane] + 4 * t, 4);
            return static_cast<long long>(x);
        };
        const auto eight = [&](std::size_t first, std::size_t t) {
            return DigitChars(_mm512_maskz_multishift_epi64_epi8(
                kAll, where,
                _mm512_setr_epi64(at(first, t), at(first + 1, t), at(first + 2, t), at(first + 3, t), at(first + 4, t),
                                  at(first + 5, t), at(first + 6, t), at(first + 7, t))));
        };
        for (std::size_t t = 0; t < 16; ++t) W[t] = {eight(0, t), eight(8, t)};
    }
    static HexWord laneWord(const Word& w, std::size_t lane) {
        alignas(64) char digits[128];
        _mm512_store_si512(digits, w.lo);
        _mm512_store_si512(digits + 64, w.hi);
        char text[8];
        for (std::size_t j = 0; j < 8; ++j) text[j] = digits[8 * lane + 7 - j];
        return *HexWord::parse(std::string_view(text, 8));
    }
};

}  // namespace

void HashNonces(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out) {
    using Ops = rounds::Interleaved<VbmiOps, kLanes / kBatch>;
    static_assert(Ops::kLanes == kLanes);
    rounds::HashNonces<Ops>(message, first_nonce, count, out);
}
void HashNonceList(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out) {
    rounds::HashNonceList<VbmiOps>(message, nonces, count, out);
}

// Mining: block headers from their midstate (engine/lanes_headers.h).
void HashHeaderNonces(const HeaderMidstate& header, std::uint32_t first_nonce, std::size_t count, HexWord* out) {
    rounds::HashHeaderNonces<rounds::Interleaved<VbmiOps, kLanes / kBatch>>(header, first_nonce, count, out);
}

}  // namespace talvoren::lanes::avx512vbmi

#endif
