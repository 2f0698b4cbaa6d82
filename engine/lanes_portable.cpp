// Lanes in the compiler's generic vectors: plain C++ with no instruction set
// named, which GCC and Clang turn into SSE2 on any x86-64 and into NEON on
// arm64. A 16-byte vector holds the digits of two lanes (lane s at bytes
// 8s..8s+7), each lane's digits last first: byte j holds the digit of 16^j,
// so that a lane is its digit values spread a byte each over one 64-bit
// element. The steps are those of the AVX2 lanes (engine/lanes_avx2.cpp)
// without a byte table: digits to values by subtractions and a minimum,
// values to digits by a comparison and additions, and 64-bit additions,
// shifts and masks, which every such instruction set has. The element views
// take the first byte as the lowest, as on x86-64 and arm64; a big-endian
// processor would fail the self-check and hash one nonce at a time.

#include <cstdint>
#include <cstring>

#include "engine/lanes.h"
#include "engine/lanes_headers.h"
#include "engine/lanes_rounds.h"

namespace talvoren::lanes::portable {
namespace {

using U8 = std::uint8_t __attribute__((vector_size(16)));
using S8 = std::int8_t __attribute__((vector_size(16)));
using U64 = std::uint64_t __attribute__((vector_size(16)));

constexpr std::size_t kVectors = kLanes / 2;

struct Word {
    U8 digits[kVectors];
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
// The value plus 240: the same subtractions less 16; now the letters' wrong
// one wraps below the figures', so the larger is right.
inline U8 BiasedNibbles(U8 text) {
    const U8 c = OwnCopy(text);
    const U8 figure = c - ('0' + 16);
    const U8 letter = c - ('a' - 10 + 16);
    return figure > letter ? figure : letter;
}
// Values 0..15 to their digits: 39 more past '9'.
inline U8 DigitChars(U8 nibbles) {
    const S8 past_nine = reinterpret_cast<S8>(nibbles) > 9;
    return nibbles + '0' + (reinterpret_cast<U8>(past_nine) & 39);
}
inline U8 LowFour(U64 v) { return reinterpret_cast<U8>(v & 0x0f0f0f0f0f0f0f0fULL); }

// Rotated right by N = 4Q + R bits, digit j of the result is the high 4 - R
// bits of digit j + Q over the low R bits of digit j + Q + 1 (counting from
// the last digit, round the word; for a shift, zero past the first digit).
// With each digit's low R bits left at the bottom of its byte and its high
// 4 - R bits moved to the top, the lane moved right by 8Q + 4 + R bits holds
// each result digit's two parts side by side in the low half of a byte, and
// nothing in the high half.
template <unsigned N, bool Rotate>
inline U8 MoveDigits(U8 text) {
    constexpr unsigned kBits = 8 * (N / 4) + 4 + N % 4;
    static_assert(kBits < 64);
    constexpr std::uint8_t kLowBits = (1u << (N % 4)) - 1;
    const U8 n = Nibbles(text);
    const U64 split = reinterpret_cast<U64>((n & kLowBits) | ((n & static_cast<std::uint8_t>(15 & ~kLowBits)) << 4));
    if constexpr (Rotate)
        return DigitChars(reinterpret_cast<U8>((split >> kBits) | (split << (64 - kBits))));
    else
        return DigitChars(reinterpret_cast<U8>(split >> kBits));
}

// Each digit's value (one operand's plus 240) and the 64-bit elements added:
// a digit sum of 16 or more carries out of its byte into the next digit, and
// every byte keeps its digit of the sum in its low four bits.
inline U8 AddDigits(U8 x, U8 y) {
    return DigitChars(LowFour(reinterpret_cast<U64>(BiasedNibbles(x)) + reinterpret_cast<U64>(Nibbles(y))));
}

// Bitwise operations work digit by digit: no bit crosses a digit.
template <class Op>
inline Word DigitWise(const Word& x, const Word& y, Op op) {
    Word out;
    for (std::size_t k = 0; k < kVectors; ++k)
        out.digits[k] = DigitChars(op(Nibbles(x.digits[k]), Nibbles(y.digits[k])));
    return out;
}

template <class F>
inline Word EachVector(F f) {
    Word out;
    for (std::size_t k = 0; k < kVectors; ++k) out.digits[k] = f(k);
    return out;
}

// A 32-bit value's eight digit values, a byte each, the last digit first.
inline std::uint64_t SpreadDigits(std::uint32_t value) {
    std::uint64_t t = value;
    t = (t | t << 16) & 0x0000ffff0000ffffULL;
    t = (t | t << 8) & 0x00ff00ff00ff00ffULL;
    return (t | t << 4) & 0x0f0f0f0f0f0f0f0fULL;
}

struct PortableOps {
    static constexpr std::size_t kLanes = portable::kLanes;
    using Word = portable::Word;

    // Counts are the compression's constants, 1 to 31.
    template <unsigned N>
    static Word rotr(const Word& x) {
        return EachVector([&](std::size_t k) { return MoveDigits<N, true>(x.digits[k]); });
    }
    template <unsigned N>
    static Word shr(const Word& x) {
        return EachVector([&](std::size_t k) { return MoveDigits<N, false>(x.digits[k]); });
    }
    static Word add(const Word& x, const Word& y) {
        return EachVector([&](std::size_t k) { return AddDigits(x.digits[k], y.digits[k]); });
    }
    static Word xor_(const Word& x, const Word& y) {
        return DigitWise(x, y, [](U8 a, U8 b) { return a ^ b; });
    }
    static Word and_(const Word& x, const Word& y) {
        return DigitWise(x, y, [](U8 a, U8 b) { return a & b; });
    }
    static Word not_(const Word& x) {
        return EachVector([&](std::size_t k) { return DigitChars(Nibbles(x.digits[k]) ^ 0x0f); });
    }

    static Word broadcast(const HexWord& w) {
        char reversed[8];
        for (std::size_t j = 0; j < 8; ++j) reversed[j] = w.data()[7 - j];
        Word out;
        for (auto& pair : out.digits) {
            std::memcpy(&pair, reversed, 8);
            std::memcpy(reinterpret_cast<char*>(&pair) + 8, reversed, 8);
        }
        return out;
    }
    static void messageWords(const unsigned char (&bytes)[kLanes][rounds::kBlockBytes], std::array<Word, 64>& W) {
        const auto at = [&](std::size_t lane, std::size_t t) {
            const unsigned char* b = bytes[lane] + 4 * t;
            return SpreadDigits(static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                                static_cast<std::uint32_t>(b[2]) << 8 | b[3]);
        };
        for (std::size_t t = 0; t < 16; ++t)
            W[t] = EachVector([&](std::size_t k) {
                return DigitChars(reinterpret_cast<U8>(U64{at(2 * k, t), at(2 * k + 1, t)}));
            });
    }
    static HexWord laneWord(const Word& w, std::size_t lane) {
        const char* digits = reinterpret_cast<const char*>(&w.digits[lane / 2]) + 8 * (lane % 2);
        char text[8];
        for (std::size_t j = 0; j < 8; ++j) text[j] = digits[7 - j];
        return *HexWord::parse(std::string_view(text, 8));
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
