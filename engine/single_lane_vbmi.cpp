// The single-lane compression with AVX-512 VBMI byte permutes: a word
// operation's text-number-text round trip stays inside one vector register.
// This file alone is compiled for VBMI (engine/CMakeLists.txt); all it
// defines besides its entry point is local to it.

#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "engine/compress.h"
#include "engine/single_lane.h"

namespace talvoren::single_lane {
namespace {

// The value in the lowest 32-bit lane: a lookup gives the digit values, a
// multiply-add joins digit pairs into bytes, a shuffle orders them. Every
// call reads the digits anew (the empty asm), as the portable path does.
__m128i ValueOf(const HexWord& word) {
    std::uint64_t bytes;
    std::memcpy(&bytes, word.data(), 8);
    __m128i digits = _mm_cvtsi64_si128(static_cast<long long>(bytes));
    asm volatile("" : "+x"(digits));
    // Indexed by the low five bits of the character: 'a'..'f' on 1..6,
    // '0'..'9' on 16..25.
    const __m128i letters = _mm_setr_epi8(0, 10, 11, 12, 13, 14, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    const __m128i figures = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 0);
    const __m128i nibbles = _mm_permutex2var_epi8(letters, digits, figures);
    const __m128i pairs = _mm_maddubs_epi16(nibbles, _mm_set1_epi16(0x0110));  // 16 * high + low
    return _mm_shuffle_epi8(pairs, _mm_setr_epi8(6, 4, 2, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
}

// Digits of the value in the lowest lane: byte j takes the bits from
// 28 - 4j, whose low nibble selects the digit character. The zero-masked
// forms spell out every lane (the plain ones leave the compiler guessing
// about an undefined pass-through operand).
HexWord DigitsOf(__m128i value) {
    const __m128i spread = _mm_maskz_multishift_epi64_epi8(0xffff, _mm_set1_epi64x(0x0004080c1014181cLL), value);
    const __m128i chars = _mm_maskz_permutexvar_epi8(
        0xffff, spread, _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'));
    return HexWord::fromDigitBytes(static_cast<std::uint64_t>(_mm_cvtsi128_si64(chars)));
}

struct VbmiOps {
    using Word = HexWord;
    static Word load(std::string_view eight_digits) {
        const auto w = HexWord::parse(eight_digits);
        if (!w) throw std::invalid_argument("message block holds a digit that is not lowercase hex");
        return *w;
    }
    template <unsigned N>
    static Word rotr(const Word& x) {
        return DigitsOf(_mm_ror_epi32(ValueOf(x), N % 32));
    }
    template <unsigned N>
    static Word shr(const Word& x) {
        return DigitsOf(_mm_srli_epi32(ValueOf(x), N));
    }
    static Word xor_(const Word& x, const Word& y) { return DigitsOf(_mm_xor_si128(ValueOf(x), ValueOf(y))); }
    static Word and_(const Word& x, const Word& y) { return DigitsOf(_mm_and_si128(ValueOf(x), ValueOf(y))); }
    static Word not_(const Word& x) { return DigitsOf(_mm_xor_si128(ValueOf(x), _mm_set1_epi32(-1))); }
    static Word add(const Word& x, const Word& y) { return DigitsOf(_mm_add_epi32(ValueOf(x), ValueOf(y))); }
};

}  // namespace

void CompressVbmi(std::string_view block_digits, std::array<HexWord, 8>& state) {
    CompressBlock<VbmiOps>(block_digits, kRoundConstants, state);
}

}  // namespace talvoren::single_lane
