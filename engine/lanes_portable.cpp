// Lanes in plain C++: each lane's eight digits are read into a 64-bit integer
// (first digit in the top byte, whatever the byte order) and decoded, and
// each result is encoded back into the lane's digits. The lanes' chains are
// independent, so the processor overlaps their operations.

#include <bit>
#include <cstdint>
#include <cstring>

#include "engine/lanes.h"
#include "engine/lanes_rounds.h"

namespace talvoren::lanes::portable {
namespace {

constexpr std::uint64_t kNibbles = 0x0f0f0f0f0f0f0f0fULL;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

struct Word {
    char digits[kLanes][8];
};

// Every decode reads the digits anew: the empty asm hides where the value
// came from, so the compiler may not merge two operations' decodes of one
// word into one.
inline std::uint64_t LoadDigits(const char* d) {
    std::uint64_t x;
    std::memcpy(&x, d, 8);
    asm volatile("" : "+r"(x));
    if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
    return x;
}
inline void StoreDigits(std::uint64_t x, char* d) {
    if constexpr (std::endian::native == std::endian::little) x = __builtin_bswap64(x);
    std::memcpy(d, &x, 8);
}

// Digit characters to their values, one per byte: letters have bit 6 set
// and count 9 above their low nibble.
inline std::uint64_t NibblesOf(std::uint64_t digits) { return (digits & kNibbles) + ((digits >> 6) & kOnes) * 9; }
// Values 0..15, one per byte, to digit characters: 39 more where n + 6
// carries into the high nibble.
inline std::uint64_t DigitsOf(std::uint64_t nibbles) {
    return nibbles + kOnes * '0' + (((nibbles + kOnes * 6) >> 4) & kOnes) * ('a' - '0' - 10);
}

inline std::uint32_t ValueOf(const char* d) {
    std::uint64_t v = NibblesOf(LoadDigits(d));
    v = (v | (v >> 4)) & 0x00ff00ff00ff00ffULL;
    v = (v | (v >> 8)) & 0x0000ffff0000ffffULL;
    v = (v | (v >> 16)) & 0x00000000ffffffffULL;
    return static_cast<std::uint32_t>(v);
}
inline void PutValue(std::uint32_t value, char* d) {
    std::uint64_t x = value;
    x = (x | (x << 16)) & 0x0000ffff0000ffffULL;
    x = (x | (x << 8)) & 0x00ff00ff00ff00ffULL;
    x = (x | (x << 4)) & kNibbles;
    StoreDigits(DigitsOf(x), d);
}

struct PortableOps {
    static constexpr std::size_t kLanes = portable::kLanes;
    using Word = portable::Word;

    // Counts are the compression's constants, 1 to 31.
    template <unsigned N>
    static Word rotr(const Word& x) {
        Word out;
        for (std::size_t s = 0; s < kLanes; ++s) {
            const std::uint32_t v = ValueOf(x.digits[s]);
            PutValue((v >> N) | (v << (32 - N)), out.digits[s]);
        }
        return out;
    }
    template <unsigned N>
    static Word shr(const Word& x) {
        Word out;
        for (std::size_t s = 0; s < kLanes; ++s) PutValue(ValueOf(x.digits[s]) >> N, out.digits[s]);
        return out;
    }
    static Word add(const Word& x, const Word& y) {
        Word out;
        for (std::size_t s = 0; s < kLanes; ++s) PutValue(ValueOf(x.digits[s]) + ValueOf(y.digits[s]), out.digits[s]);
        return out;
    }
    // Bitwise operations work digit by digit: no bit crosses a digit.
    template <class Op>
    static Word digit_wise(const Word& x, const Word& y, Op op) {
        Word out;
        for (std::size_t s = 0; s < kLanes; ++s)
            StoreDigits(DigitsOf(op(NibblesOf(LoadDigits(x.digits[s])), NibblesOf(LoadDigits(y.digits[s])))),
                        out.digits[s]);
        return out;
    }
    static Word xor_(const Word& x, const Word& y) {
        return digit_wise(x, y, [](std::uint64_t a, std::uint64_t b) { return a ^ b; });
    }
    static Word and_(const Word& x, const Word& y) {
        return digit_wise(x, y, [](std::uint64_t a, std::uint64_t b) { return a & b; });
    }
    static Word not_(const Word& x) {
        Word out;
        for (std::size_t s = 0; s < kLanes; ++s)
            StoreDigits(DigitsOf(NibblesOf(LoadDigits(x.digits[s])) ^ kNibbles), out.digits[s]);
        return out;
    }

    static Word broadcast(const HexWord& w) {
        Word out;
        for (auto& lane : out.digits) std::memcpy(lane, w.data(), 8);
        return out;
    }
    static void message_words(const unsigned char (&bytes)[kLanes][rounds::kBlockBytes], std::array<Word, 64>& W) {
        for (std::size_t t = 0; t < 16; ++t)
            for (std::size_t s = 0; s < kLanes; ++s) {
                const unsigned char* b = bytes[s] + 4 * t;
                PutValue(static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                             static_cast<std::uint32_t>(b[2]) << 8 | b[3],
                         W[t].digits[s]);
            }
    }
    static HexWord lane_word(const Word& w, std::size_t lane) {
        return *HexWord::parse(std::string_view(w.digits[lane], 8));
    }
};

}  // namespace

void HashNonces(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out) {
    rounds::HashNonces<PortableOps>(message, first_nonce, count, out);
}
void HashNonceList(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out) {
    rounds::HashNonceList<PortableOps>(message, nonces, count, out);
}

}  // namespace talvoren::lanes::portable
