// The single-lane compression with BMI2's bit gather and scatter for the
// digit conversions. This file alone is compiled for BMI2
// (engine/CMakeLists.txt); all it defines besides its entry point is local to
// it, so no code built for BMI2 can stand in for a portable caller's.

#include <immintrin.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string_view>

#include "engine/compress.h"
#include "engine/single_lane.h"

namespace talvoren::single_lane {
namespace {

constexpr std::uint64_t kNibbles = 0x0f0f0f0f0f0f0f0fULL;
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// One gather instead of three shift-and-mask rounds. The gather keeps only
// the low nibbles, so the letters' +9 (which never carries out of the
// nibble) needs no mask first. Every call reads the digits anew: the empty
// asm keeps the compiler from sharing one decode between two operations.
std::uint32_t ValueOf(const HexWord& word) {
    std::uint64_t x;
    std::memcpy(&x, word.data(), 8);
    asm volatile("" : "+r"(x));
    x = __builtin_bswap64(x);
    return static_cast<std::uint32_t>(_pext_u64(x + ((x >> 6) & kOnes) * 9, kNibbles));
}

// One scatter, then '0' + n below ten and 'a' + n - 10 from ten.
HexWord DigitsOf(std::uint32_t value) {
    const std::uint64_t nibbles = _pdep_u64(value, kNibbles);
    const std::uint64_t ge10 = ((nibbles + 0x0606060606060606ULL) >> 4) & kOnes;
    return HexWord::fromDigitBytes(__builtin_bswap64(nibbles + 0x3030303030303030ULL + ge10 * 39));
}

struct Bmi2Ops {
    using Word = HexWord;
    static Word load(std::string_view eight_digits) {
        const auto w = HexWord::parse(eight_digits);
        if (!w) throw std::invalid_argument("message block holds a digit that is not lowercase hex");
        return *w;
    }
    template <unsigned N>
    static Word rotr(const Word& x) {
        const std::uint32_t v = ValueOf(x);
        return DigitsOf(N % 32 == 0 ? v : (v >> (N % 32)) | (v << (32 - N % 32)));
    }
    template <unsigned N>
    static Word shr(const Word& x) {
        return DigitsOf(N >= 32 ? 0u : ValueOf(x) >> N);
    }
    static Word xor_(const Word& x, const Word& y) { return DigitsOf(ValueOf(x) ^ ValueOf(y)); }
    static Word and_(const Word& x, const Word& y) { return DigitsOf(ValueOf(x) & ValueOf(y)); }
    static Word not_(const Word& x) { return DigitsOf(~ValueOf(x)); }
    static Word add(const Word& x, const Word& y) { return DigitsOf(ValueOf(x) + ValueOf(y)); }
};

}  // namespace

void CompressBmi2(std::string_view block_digits, std::array<HexWord, 8>& state) {
    CompressBlock<Bmi2Ops>(block_digits, kRoundConstants, state);
}

}  // namespace talvoren::single_lane
