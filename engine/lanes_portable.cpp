// Lanes in the compiler's generic vectors: plain C++ with no instruction set
// named, which GCC and Clang turn into SSE2 on any x86-64 and into NEON on
// arm64. A 16-byte vector holds the digits of two lanes (lane s at bytes
// 8s..8s+7, first digit first); its decode keeps to shifts, masks and
// whole 32-bit moves, which every such instruction set has (SSE2 has no
// byte shuffle). The element views take the first byte as the lowest, as on
// x86-64 and arm64; a big-endian processor would fail the self-check and
// hash one nonce at a time.

#include <cstdint>
#include <cstring>

#include "engine/lanes.h"
#include "engine/lanes_headers.h"
#include "engine/lanes_rounds.h"

namespace talvoren::lanes::portable {
namespace {

using U8 = std::uint8_t __attribute__((vector_size(16)));
using S8 = std::int8_t __attribute__((vector_size(16)));
using U16 = std::uint16_t __attribute__((vector_size(16)));
using U32 = std::uint32_t __attribute__((vector_size(16)));
using U64 = std::uint64_t __attribute__((vector_size(16)));

// Two digit vectors (four lanes) decode into one vector of four values.
constexpr std::size_t kVectors = kLanes / 2;
constexpr std::size_t kValueVectors = kVectors / 2;
static_assert(kVectors % 2 == 0);

struct Word {
    U8 digits[kVectors];
};
struct Values {
    U32 v[kValueVectors];
};

// Every decode starts from a copy the compiler must treat as new text, so
// that two operations never share one decode of a word.
inline U8 OwnCopy(U8 digits) {
#if defined(__x86_64__) || defined(__i386__)
    asm volatile("" : "+x"(digits));
#elif defined(__aarch64__) || defined(__arm__)
    asm volatile("" : "+w"(digits));
#else
    asm volatile("" : "+m"(digits));
#endif
    return digits;
}

// '0'..'9' less '0' is 0..9; 'a'..'f' less 'a' - 10 is 10..15 while figures
// wrap above 200: the smaller is the digit's value.
inline U8 Nibbles(U8 text) {
    const U8 c = OwnCopy(text);
    const U8 figure = c - '0';
    const U8 letter = c - ('a' - 10);
    return figure < letter ? figure : letter;
}
// Values 0..15 to their digits: 39 more past '9'.
inline U8 DigitChars(U8 nibbles) {
    const S8 past_nine = reinterpret_cast<S8>(nibbles) > 9;
    return nibbles + '0' + (reinterpret_cast<U8>(past_nine) & 39);
}

// Each lane's digits to the two halves of its value, high half in the lane's
// first 32 bits: digit pairs to bytes, byte pairs to halves.
inline U32 Halves(U8 text) {
    U16 x = reinterpret_cast<U16>(Nibbles(text));
    x = ((x << 4) | (x >> 8)) & 0x00ff;
    U32 y = reinterpret_cast<U32>(x);
    return ((y << 8) | (y >> 16)) & 0xffff;
}
// The other way: halves to bytes to one digit value a byte.
inline U8 DigitsOfHalves(U32 halves) {
    U32 y = ((halves << 16) | (halves >> 8)) & 0x00ff00ff;
    U16 x = reinterpret_cast<U16>(y);
    x = ((x << 8) | (x >> 4)) & 0x0f0f;
    return DigitChars(reinterpret_cast<U8>(x));
}

// Vectors 2k and 2k + 1 (lanes 4k..4k+3) to one vector of their four values.
inline Values ValuesOf(const Word& w) {
    Values out;
    for (std::size_t k = 0; k < kValueVectors; ++k) {
        const U32 a = Halves(w.digits[2 * k]);
        const U32 b = Halves(w.digits[2 * k + 1]);
        const U32 high = __builtin_shufflevector(a, b, 0, 2, 4, 6);
        const U32 low = __builtin_shufflevector(a, b, 1, 3, 5, 7);
        out.v[k] = (high << 16) | low;
    }
    return out;
}
inline Word DigitsOf(const Values& values) {
    Word out;
    for (std::size_t k = 0; k < kValueVectors; ++k) {
        const U32 high = values.v[k] >> 16;
        const U32 low = values.v[k] & 0xffff;
        out.digits[2 * k] = DigitsOfHalves(__builtin_shufflevector(high, low, 0, 4, 1, 5));
        out.digits[2 * k + 1] = DigitsOfHalves(__builtin_shufflevector(high, low, 2, 6, 3, 7));
    }
    return out;
}

// Bitwise operations work digit by digit: no bit crosses a digit.
template <class Op>
inline Word DigitWise(const Word& x, const Word& y, Op op) {
    Word out;
    for (std::size_t k = 0; k < kVectors; ++k)
        out.digits[k] = DigitChars(op(Nibbles(x.digits[k]), Nibbles(y.digits[k])));
    return out;
}

// Rotations and shifts on the digits' values, a lane a 64-bit element with
// digit i in byte i: by N = 4q + r bits, digit i of the result is the low
// 4 - r bits of digit i - q over the high r bits of digit i - q - 1 (wrapped
// round for a rotation, zero past the first digit for a shift). No full
// decode is needed: bits move between neighbouring digits only.
template <unsigned N, bool Rotate>
inline Word DigitShift(const Word& w) {
    constexpr unsigned q = N / 4;
    constexpr unsigned r = N % 4;
    static_assert(q + 1 < 8);
    // Byte i of the result is byte i - digits of x.
    const auto back = [](U64 x, unsigned digits) -> U64 {
        if (digits == 0) return x;
        if constexpr (Rotate)
            return (x << (8 * digits)) | (x >> (64 - 8 * digits));
        else
            return x << (8 * digits);
    };
    Word out;
    for (std::size_t k = 0; k < kVectors; ++k) {
        const U64 x = reinterpret_cast<U64>(Nibbles(w.digits[k]));
        U64 v = back(x, q);
        if constexpr (r != 0) v = ((v >> r) | (back(x, q + 1) << (4 - r))) & 0x0f0f0f0f0f0f0f0fULL;
        out.digits[k] = DigitChars(reinterpret_cast<U8>(v));
    }
    return out;
}

struct PortableOps {
    static constexpr std::size_t kLanes = portable::kLanes;
    using Word = portable::Word;

    // Counts are the compression's constants, 1 to 31.
    template <unsigned N>
    static Word rotr(const Word& x) {
        return DigitShift<N, true>(x);
    }
    template <unsigned N>
    static Word shr(const Word& x) {
        return DigitShift<N, false>(x);
    }
    static Word add(const Word& x, const Word& y) {
        const Values a = ValuesOf(x);
        const Values b = ValuesOf(y);
        Values r;
        for (std::size_t k = 0; k < kValueVectors; ++k) r.v[k] = a.v[k] + b.v[k];
        return DigitsOf(r);
    }
    static Word xor_(const Word& x, const Word& y) {
        return DigitWise(x, y, [](U8 a, U8 b) { return a ^ b; });
    }
    static Word and_(const Word& x, const Word& y) {
        return DigitWise(x, y, [](U8 a, U8 b) { return a & b; });
    }
    static Word not_(const Word& x) {
        Word out;
        for (std::size_t k = 0; k < kVectors; ++k) out.digits[k] = DigitChars(Nibbles(x.digits[k]) ^ 0x0f);
        return out;
    }

    static Word broadcast(const HexWord& w) {
        Word out;
        for (auto& pair : out.digits) {
            std::memcpy(&pair, w.data(), 8);
            std::memcpy(reinterpret_cast<char*>(&pair) + 8, w.data(), 8);
        }
        return out;
    }
    static void message_words(const unsigned char (&bytes)[kLanes][rounds::kBlockBytes], std::array<Word, 64>& W) {
        const auto at = [&](std::size_t lane, std::size_t t) {
            const unsigned char* b = bytes[lane] + 4 * t;
            return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                   static_cast<std::uint32_t>(b[2]) << 8 | b[3];
        };
        for (std::size_t t = 0; t < 16; ++t) {
            Values v;
            for (std::size_t k = 0; k < kValueVectors; ++k)
                v.v[k] = U32{at(4 * k, t), at(4 * k + 1, t), at(4 * k + 2, t), at(4 * k + 3, t)};
            W[t] = DigitsOf(v);
        }
    }
    static HexWord lane_word(const Word& w, std::size_t lane) {
        char digits[8];
        std::memcpy(digits, reinterpret_cast<const char*>(&w.digits[lane / 2]) + 8 * (lane % 2), 8);
        return *HexWord::parse(std::string_view(digits, 8));
    }
};

}  // namespace

void HashNonces(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out) {
    rounds::HashNonces<PortableOps>(message, first_nonce, count, out);
}
void HashNonceList(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out) {
    rounds::HashNonceList<PortableOps>(message, nonces, count, out);
}

// Mining: block headers from their midstate (engine/lanes_headers.h).
void HashHeaderNonces(const HeaderMidstate& header, std::uint32_t first_nonce, std::size_t count, HexWord* out) {
    rounds::HashHeaderNonces<PortableOps>(header, first_nonce, count, out);
}

}  // namespace talvoren::lanes::portable
