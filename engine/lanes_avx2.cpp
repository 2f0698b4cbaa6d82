// Eight lanes in 256-bit registers. A word is 64 digit bytes, lane s at bytes
// 8s..8s+7, held in two registers (lanes 0-3, lanes 4-7). Each operation
// decodes its operands' digits and encodes its result's:
//  - add, rotations and shifts decode to 32-bit values: digit characters to
//    nibbles by two subtractions and a minimum, pairs of nibbles to bytes by
//    a multiply-add, bytes to words by a pack and a byte swap; and back by a
//    byte swap, a nibble split, an interleave and a table lookup;
//  - xor, and, not work on the nibbles: no bit crosses a digit.

#include "engine/lanes.h"

#if defined(TALVOREN_X86_64)
#if !defined(__AVX2__)
#error "this file is compiled for its own instruction set (engine/CMakeLists.txt)"
#endif

#include <immintrin.h>

#include "engine/lanes_headers.h"
#include "engine/lanes_rounds.h"

namespace talvoren::lanes::avx2 {
namespace {

// Lanes of one batch; kLanes / kBatch batches run interleaved.
constexpr std::size_t kBatch = 8;

struct Word {
    __m256i lo;  // lanes 0-3
    __m256i hi;  // lanes 4-7
};

// Every decode starts here, from a copy the compiler must treat as new text:
// it may not merge two operations' decodes of one word into one.
inline __m256i OwnCopy(__m256i digits) {
    asm volatile("" : "+x"(digits));
    return digits;
}

inline __m256i Nibbles(__m256i text) {
    // '0'..'9' less '0' is 0..9; 'a'..'f' less '0' is 49..54, less 'a' - 10
    // is 10..15 while digits wrap above 200: the smaller is the value.
    const __m256i c = OwnCopy(text);
    return _mm256_min_epu8(_mm256_sub_epi8(c, _mm256_set1_epi8('0')), _mm256_sub_epi8(c, _mm256_set1_epi8('a' - 10)));
}
inline __m256i DigitChars(__m256i nibbles) {
    const __m256i chars =
        _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', '0', '1', '2',
                         '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f');
    return _mm256_shuffle_epi8(chars, nibbles);
}
inline __m256i ByteSwap32(__m256i v) {
    const __m256i order = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4,
                                           11, 10, 9, 8, 15, 14, 13, 12);
    return _mm256_shuffle_epi8(v, order);
}

// The eight values, in the lane order the pack leaves (it works per 128-bit
// half): 0, 1, 4, 5 | 2, 3, 6, 7. Every operation is lane-wise, and Digits
// undoes the same order.
inline __m256i Values(const Word& w) {
    const __m256i high_low = _mm256_set1_epi16(0x0110);  // 16 * first digit + second
    const __m256i a = _mm256_maddubs_epi16(Nibbles(w.lo), high_low);
    const __m256i b = _mm256_maddubs_epi16(Nibbles(w.hi), high_low);
    return ByteSwap32(_mm256_packus_epi16(a, b));
}
// Bytes most significant first, in the order Values leaves, to digits.
inline Word DigitsOfBytes(__m256i bytes) {
    const __m256i low4 = _mm256_set1_epi8(0x0f);
    const __m256i high = _mm256_and_si256(_mm256_srli_epi16(bytes, 4), low4);
    const __m256i low = _mm256_and_si256(bytes, low4);
    return {DigitChars(_mm256_unpacklo_epi8(high, low)), DigitChars(_mm256_unpackhi_epi8(high, low))};
}
inline Word Digits(__m256i values) { return DigitsOfBytes(ByteSwap32(values)); }

// For the bitwise operations a digit needs only its value in the low four
// bits and bit 7 clear, which is all the table lookup reads: a letter less
// 'a' - 10 is its value, and a figure is already its value plus 0x30 (the
// other one wraps above 200, so the minimum picks them).
inline __m256i LowNibbles(__m256i text) {
    const __m256i c = OwnCopy(text);
    return _mm256_min_epu8(c, _mm256_sub_epi8(c, _mm256_set1_epi8('a' - 10)));
}

template <class Op>
inline Word NibbleWise(const Word& x, const Word& y, Op op) {
    return {DigitChars(op(LowNibbles(x.lo), LowNibbles(y.lo))), DigitChars(op(LowNibbles(x.hi), LowNibbles(y.hi)))};
}

struct Avx2Ops {
    static constexpr std::size_t kLanes = kBatch;
    using Word = avx2::Word;

    // Counts are the compression's constants, 1 to 31.
    template <unsigned N>
    static Word rotr(const Word& x) {
        const __m256i v = Values(x);
        return Digits(_mm256_or_si256(_mm256_srli_epi32(v, N), _mm256_slli_epi32(v, 32 - N)));
    }
    template <unsigned N>
    static Word shr(const Word& x) {
        return Digits(_mm256_srli_epi32(Values(x), N));
    }
    static Word add(const Word& x, const Word& y) { return Digits(_mm256_add_epi32(Values(x), Values(y))); }
    static Word xor_(const Word& x, const Word& y) {
        return NibbleWise(x, y, [](__m256i a, __m256i b) { return _mm256_xor_si256(a, b); });
    }
    static Word and_(const Word& x, const Word& y) {
        return NibbleWise(x, y, [](__m256i a, __m256i b) { return _mm256_and_si256(a, b); });
    }
    static Word not_(const Word& x) {
        const __m256i low4 = _mm256_set1_epi8(0x0f);
        return {DigitChars(_mm256_xor_si256(LowNibbles(x.lo), low4)),
                DigitChars(_mm256_xor_si256(LowNibbles(x.hi), low4))};
    }

    static Word broadcast(const HexWord& w) {
        long long digits;
        std::memcpy(&digits, w.data(), 8);
        const __m256i v = _mm256_set1_epi64x(digits);
        return {v, v};
    }
    // Four bytes of each lane, in the lane order Digits expects.
    static void message_words(const unsigned char (&bytes)[kLanes][rounds::kBlockBytes], std::array<Word, 64>& W) {
        const auto at = [&](std::size_t lane, std::size_t t) {
            int x;
            std::memcpy(&x, bytes[lane] + 4 * t, 4);
            return x;
        };
        for (std::size_t t = 0; t < 16; ++t)
            W[t] = DigitsOfBytes(
                _mm256_setr_epi32(at(0, t), at(1, t), at(4, t), at(5, t), at(2, t), at(3, t), at(6, t), at(7, t)));
    }
    static HexWord lane_word(const Word& w, std::size_t lane) {
        alignas(32) char digits[64];
        _mm256_store_si256(reinterpret_cast<__m256i*>(digits), w.lo);
        _mm256_store_si256(reinterpret_cast<__m256i*>(digits + 32), w.hi);
        return *HexWord::parse(std::string_view(digits + 8 * lane, 8));
    }
};

}  // namespace

void HashNonces(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out) {
    using Ops = rounds::Interleaved<Avx2Ops, kLanes / kBatch>;
    static_assert(Ops::kLanes == kLanes);
    rounds::HashNonces<Ops>(message, first_nonce, count, out);
}
void HashNonceList(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out) {
    rounds::HashNonceList<Avx2Ops>(message, nonces, count, out);
}

// Mining: block headers from their midstate (engine/lanes_headers.h).
void HashHeaderNonces(const HeaderMidstate& header, std::uint32_t first_nonce, std::size_t count, HexWord* out) {
    rounds::HashHeaderNonces<rounds::Interleaved<Avx2Ops, kLanes / kBatch>>(header, first_nonce, count, out);
}

}  // namespace talvoren::lanes::avx2

#endif
