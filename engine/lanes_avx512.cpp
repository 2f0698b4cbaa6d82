// Sixteen lanes in 512-bit registers, the AVX2 variant's steps at twice the
// width: a word is 128 digit bytes, lane s at bytes 8s..8s+7, in two
// registers (lanes 0-7, lanes 8-15). Rotations are one instruction here. The
// zero-masked forms name every lane (GCC warns about the plain ones'
// undefined pass-through operand).

#include "engine/lanes.h"

#if defined(TALVOREN_X86_64)
#if !defined(__AVX512BW__)
#error "this file is compiled for its own instruction set (engine/CMakeLists.txt)"
#endif

#include <immintrin.h>

#include "engine/lanes_headers.h"
#include "engine/lanes_rounds.h"

namespace talvoren::lanes::avx512 {
namespace {

// Lanes of one batch; kLanes / kBatch batches run interleaved.
constexpr std::size_t kBatch = 16;

struct Word {
    __m512i lo;  // lanes 0-7
    __m512i hi;  // lanes 8-15
};

// Every decode starts from a copy the compiler must treat as new text, so
// that two operations never share one decode of a word.
inline __m512i OwnCopy(__m512i digits) {
    asm volatile("" : "+v"(digits));
    return digits;
}

inline __m512i Nibbles(__m512i text) {
    // '0'..'9' less '0' is 0..9; 'a'..'f' less 'a' - 10 is 10..15 while
    // digits wrap above 200: the smaller is the value.
    const __m512i c = OwnCopy(text);
    return _mm512_min_epu8(_mm512_sub_epi8(c, _mm512_set1_epi8('0')), _mm512_sub_epi8(c, _mm512_set1_epi8('a' - 10)));
}
inline __m512i DigitChars(__m512i nibbles) {
    const __m512i chars = _mm512_maskz_broadcast_i32x4(
        0xffff, _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'));
    return _mm512_shuffle_epi8(chars, nibbles);
}
inline __m512i ByteSwap32(__m512i v) {
    const __m512i order =
        _mm512_maskz_broadcast_i32x4(0xffff, _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12));
    return _mm512_shuffle_epi8(v, order);
}

// The pack works per 128-bit quarter: values in the lane order 0, 1, 8, 9 |
// 2, 3, 10, 11 | 4, 5, 12, 13 | 6, 7, 14, 15, which Digits undoes.
inline __m512i Values(const Word& w) {
    const __m512i high_low = _mm512_set1_epi16(0x0110);  // 16 * first digit + second
    const __m512i a = _mm512_maddubs_epi16(Nibbles(w.lo), high_low);
    const __m512i b = _mm512_maddubs_epi16(Nibbles(w.hi), high_low);
    return ByteSwap32(_mm512_packus_epi16(a, b));
}
inline Word DigitsOfBytes(__m512i bytes) {
    const __m512i low4 = _mm512_set1_epi8(0x0f);
    const __m512i high = _mm512_and_si512(_mm512_srli_epi16(bytes, 4), low4);
    const __m512i low = _mm512_and_si512(bytes, low4);
    return {DigitChars(_mm512_unpacklo_epi8(high, low)), DigitChars(_mm512_unpackhi_epi8(high, low))};
}
inline Word Digits(__m512i values) { return DigitsOfBytes(ByteSwap32(values)); }

// For the bitwise operations a digit needs only its value in the low four
// bits and bit 7 clear, which is all the table lookup reads: a letter less
// 'a' - 10 is its value, and a figure is already its value plus 0x30 (the
// other one wraps above 200, so the minimum picks them).
inline __m512i LowNibbles(__m512i text) {
    const __m512i c = OwnCopy(text);
    return _mm512_min_epu8(c, _mm512_sub_epi8(c, _mm512_set1_epi8('a' - 10)));
}

template <class Op>
inline Word NibbleWise(const Word& x, const Word& y, Op op) {
    return {DigitChars(op(LowNibbles(x.lo), LowNibbles(y.lo))), DigitChars(op(LowNibbles(x.hi), LowNibbles(y.hi)))};
}

struct Avx512Ops {
    static constexpr std::size_t kLanes = kBatch;
    using Word = avx512::Word;

    template <unsigned N>
    static Word rotr(const Word& x) {
        return Digits(_mm512_maskz_ror_epi32(0xffff, Values(x), N));
    }
    template <unsigned N>
    static Word shr(const Word& x) {
        return Digits(_mm512_maskz_srli_epi32(0xffff, Values(x), N));
    }
    static Word add(const Word& x, const Word& y) { return Digits(_mm512_add_epi32(Values(x), Values(y))); }
    static Word xor_(const Word& x, const Word& y) {
        return NibbleWise(x, y, [](__m512i a, __m512i b) { return _mm512_xor_si512(a, b); });
    }
    static Word and_(const Word& x, const Word& y) {
        return NibbleWise(x, y, [](__m512i a, __m512i b) { return _mm512_and_si512(a, b); });
    }
    static Word not_(const Word& x) {
        const __m512i low4 = _mm512_set1_epi8(0x0f);
        return {DigitChars(_mm512_xor_si512(LowNibbles(x.lo), low4)),
                DigitChars(_mm512_xor_si512(LowNibbles(x.hi), low4))};
    }

    static Word broadcast(const HexWord& w) {
        long long digits;
        std::memcpy(&digits, w.data(), 8);
        const __m512i v = _mm512_set1_epi64(digits);
        return {v, v};
    }
    static void messageWords(const unsigned char (&bytes)[kLanes][rounds::kBlockBytes], std::array<Word, 64>& W) {
        const auto at = [&](std::size_t lane, std::size_t t) {
            int x;
            std::memcpy(&x, bytes[lane] + 4 * t, 4);
            return x;
        };
        for (std::size_t t = 0; t < 16; ++t)
            W[t] = DigitsOfBytes(_mm512_setr_epi32(at(0, t), at(1, t), at(8, t), at(9, t), at(2, t), at(3, t),
                                                   at(10, t), at(11, t), at(4, t), at(5, t), at(12, t), at(13, t),
                                                   at(6, t), at(7, t), at(14, t), at(15, t)));
    }
    static HexWord laneWord(const Word& w, std::size_t lane) {
        alignas(64) char digits[128];
        _mm512_store_si512(digits, w.lo);
        _mm512_store_si512(digits + 64, w.hi);
        return *HexWord::parse(std::string_view(digits + 8 * lane, 8));
    }
};

}  // namespace

void HashNonces(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out) {
    using Ops = rounds::Interleaved<Avx512Ops, kLanes / kBatch>;
    static_assert(Ops::kLanes == kLanes);
    rounds::HashNonces<Ops>(message, first_nonce, count, out);
}
void HashNonceList(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out) {
    rounds::HashNonceList<Avx512Ops>(message, nonces, count, out);
}

// Mining: block headers from their midstate (engine/lanes_headers.h).
void HashHeaderNonces(const HeaderMidstate& header, std::uint32_t first_nonce, std::size_t count, HexWord* out) {
    rounds::HashHeaderNonces<rounds::Interleaved<Avx512Ops, kLanes / kBatch>>(header, first_nonce, count, out);
}

}  // namespace talvoren::lanes::avx512

#endif
