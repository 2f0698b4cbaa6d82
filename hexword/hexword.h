#pragma once
// Hex-word arithmetic: 32-bit words carried as text of eight lowercase hex
// digits, and the conversions and word operations the hash is built from.
//
// Every operation exists twice:
//  - on std::string / std::string_view, with the exact digit rules for any
//    text (capitals, odd lengths, negative or fractional counts, ...). A valid
//    hex word takes a fast path that gives identical results.
//  - on HexWord, a fixed-size text that is a valid hex word by construction,
//    used by the hash engine; no validation, no heap allocation.
// The plain general path, without the fast dispatch, sits in
// talvoren::general so that tests and benchmarks can compare the two.

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

// Which conversions this file's HexWord operations use:
//   0  shift-and-mask arithmetic, portable (the default, whatever the flags)
//   1  BMI2 bit gather/scatter
//   2  AVX-512 VBMI byte permutes for the word operations, BMI2 for the rest
// Only the engine's single-lane hash is compiled once per conversion, each
// file with its own processor flags, and picks one at run time
// (engine/single_lane.h); those files keep every HexWord operation inlined, so
// no copy compiled for one instruction set stands in for another's.
#ifndef TALVOREN_HEXWORD_DIGITS
#define TALVOREN_HEXWORD_DIGITS 0
#endif
#if TALVOREN_HEXWORD_DIGITS >= 1 && !defined(__BMI2__)
#error "BMI2 digit conversions need a file compiled with -mbmi2"
#endif
#if TALVOREN_HEXWORD_DIGITS == 2
#if !(defined(__AVX512VBMI__) && defined(__AVX512VL__) && defined(__AVX512BW__))
#error "VBMI digit conversions need a file compiled with -mavx512vbmi -mavx512vl -mavx512bw"
#endif
// Byte permutes keep a word operation's text-number-text round trip inside
// one vector register.
#define TALVOREN_HEXWORD_VBMI 1
#endif

#if TALVOREN_HEXWORD_DIGITS >= 1
#include <immintrin.h>
#endif

namespace talvoren {

namespace detail {

inline constexpr std::uint64_t kNibbles = 0x0f0f0f0f0f0f0f0fULL;
inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Eight digit bytes (most significant first in memory) to their nibble
// values, one per byte: the low nibble, plus 9 for letters (bit 6 set).
inline std::uint64_t digit_values(std::uint64_t digits) { return (digits & kNibbles) + ((digits >> 6) & kOnes) * 9; }

// Nibble values, nibble j in byte j, to eight digit bytes in memory order.
inline std::uint64_t digit_bytes(std::uint64_t nibbles) {
    // '0' + n below ten, 'a' + n - 10 from ten: add 39 more where n + 6 carries.
    const std::uint64_t ge10 = ((nibbles + 0x0606060606060606ULL) >> 4) & kOnes;
    return __builtin_bswap64(nibbles + 0x3030303030303030ULL + ge10 * 39);
}

// Packing nibbles with shifts and masks: portable.
inline std::uint32_t parse_digits_swar(std::uint64_t digits) {
    std::uint64_t v = __builtin_bswap64(digit_values(digits));
    v = (v | (v >> 4)) & 0x00ff00ff00ff00ffULL;
    v = (v | (v >> 8)) & 0x0000ffff0000ffffULL;
    v = (v | (v >> 16)) & 0x00000000ffffffffULL;
    return static_cast<std::uint32_t>(v);
}
inline std::uint64_t format_digits_swar(std::uint32_t value) {
    std::uint64_t x = value;
    x = (x | (x << 16)) & 0x0000ffff0000ffffULL;
    x = (x | (x << 8)) & 0x00ff00ff00ff00ffULL;
    x = (x | (x << 4)) & kNibbles;
    return digit_bytes(x);
}

#if TALVOREN_HEXWORD_DIGITS >= 1
// One gather or scatter instead of three shift-and-mask rounds; this halves
// the cost of a word operation where the processor has them.
inline std::uint32_t parse_digits_bmi2(std::uint64_t digits) {
    // The gather keeps only the low nibbles, so the letters' +9 (which never
    // carries out of the nibble) needs no mask first.
    const std::uint64_t x = __builtin_bswap64(digits);
    return static_cast<std::uint32_t>(_pext_u64(x + ((x >> 6) & kOnes) * 9, kNibbles));
}
inline std::uint64_t format_digits_bmi2(std::uint32_t value) { return digit_bytes(_pdep_u64(value, kNibbles)); }
#endif

// Processors that run gather and scatter in microcode (AMD before Zen 3) take
// longer for one of them than for the whole shift-and-mask round trip; the
// run-time choice of conversions (engine/single_lane.h) knows which.
#if TALVOREN_HEXWORD_DIGITS >= 1
inline std::uint32_t parse_digits(std::uint64_t digits) { return parse_digits_bmi2(digits); }
inline std::uint64_t format_digits(std::uint32_t value) { return format_digits_bmi2(value); }
#else
inline std::uint32_t parse_digits(std::uint64_t digits) { return parse_digits_swar(digits); }
inline std::uint64_t format_digits(std::uint32_t value) { return format_digits_swar(value); }
#endif

}  // namespace detail

// Eight lowercase hex digits, most significant first. The invariant holds by
// construction: from_value() formats, parse() refuses anything else.
class HexWord {
public:
    constexpr HexWord() : digits_{'0', '0', '0', '0', '0', '0', '0', '0'} {}

    // A word written in the source; anything but eight lowercase hex digits
    // fails to compile.
    static consteval HexWord literal(const char (&text)[9]) {
        HexWord w;
        for (std::size_t i = 0; i < 8; ++i) {
            const char c = text[i];
            if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) throw "not a lowercase hex digit";
            w.digits_[i] = c;
        }
        return w;
    }

    static HexWord from_value(std::uint32_t v) {
        const std::uint64_t x = detail::format_digits(v);
        HexWord w;
        std::memcpy(w.digits_.data(), &x, 8);
        return w;
    }

    // Only eight lowercase hex digits make a word.
    static std::optional<HexWord> parse(std::string_view text) {
        if (!is_hex_word(text)) return std::nullopt;
        HexWord w;
        std::memcpy(w.digits_.data(), text.data(), 8);
        return w;
    }

    static bool is_hex_word(std::string_view text) {
        if (text.size() != 8) return false;
        std::uint64_t x;
        std::memcpy(&x, text.data(), 8);
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        constexpr std::uint64_t high = 0x8080808080808080ULL;
        if (x & high) return false;
        // With bit 7 clear, c + (0x80 - k) sets bit 7 exactly when c >= k.
        const std::uint64_t ge_0 = x + ones * (0x80 - '0');
        const std::uint64_t ge_colon = x + ones * (0x80 - '9' - 1);
        const std::uint64_t ge_a = x + ones * (0x80 - 'a');
        const std::uint64_t ge_g = x + ones * (0x80 - 'f' - 1);
        const std::uint64_t ok = (ge_0 & ~ge_colon) | (ge_a & ~ge_g);
        return (ok & high) == high;
    }

    // Every call reads the digits anew: the empty asm keeps the compiler from
    // sharing one decode between two operations on the same word.
    std::uint32_t value() const {
        std::uint64_t x;
        std::memcpy(&x, digits_.data(), 8);
        asm volatile("" : "+r"(x));
        return detail::parse_digits(x);
    }

#if defined(TALVOREN_HEXWORD_VBMI)
    // The value in the lowest 32-bit lane: a lookup gives the digit values,
    // a multiply-add joins digit pairs into bytes, a shuffle orders them.
    __m128i lanes() const {
        __m128i digits = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(digits_.data()));
        asm volatile("" : "+x"(digits));  // a decode of its own, as in value()
        // Indexed by the low five bits of the character: 'a'..'f' on 1..6,
        // '0'..'9' on 16..25.
        const __m128i letters = _mm_setr_epi8(0, 10, 11, 12, 13, 14, 15, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        const __m128i figures = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 0, 0, 0);
        const __m128i nibbles = _mm_permutex2var_epi8(letters, digits, figures);
        const __m128i bytes = _mm_maddubs_epi16(nibbles, _mm_set1_epi16(0x0110));  // 16 * high + low
        return _mm_shuffle_epi8(bytes, _mm_setr_epi8(6, 4, 2, 0, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
    }
    // Digits of the value in the lowest lane: byte j takes the bits from
    // 28 - 4j, whose low nibble selects the digit character.
    static HexWord from_lanes(__m128i v) {
        // The zero-masked forms spell out every lane (the plain ones leave the
        // compiler guessing about an undefined pass-through operand).
        const __m128i spread = _mm_maskz_multishift_epi64_epi8(0xffff, _mm_set1_epi64x(0x0004080c1014181cLL), v);
        const __m128i chars = _mm_maskz_permutexvar_epi8(
            0xffff, spread,
            _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'));
        HexWord w;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(w.digits_.data()), chars);
        return w;
    }
#endif

    std::string_view text() const { return {digits_.data(), digits_.size()}; }
    std::string str() const { return std::string(text()); }
    const char* data() const { return digits_.data(); }

    friend bool operator==(const HexWord&, const HexWord&) = default;

private:
    std::array<char, 8> digits_;
};

// ---- Conversions -----------------------------------------------------------

// Value of a hex text by the digit-value rule ('a'.. count from 10, anything
// else from '0'); exact below 2^53. Texts beyond the double range give
// +/-infinity.
double HexToDec(std::string_view text);
// At least eight lowercase digits, at most the ten lowest; the lowest digit
// carries a fraction, rounded half to even. Non-finite values leave result
// untouched.
void DecToHex(double value, std::string& result);
// Four '0'/'1' per digit; an odd length leaves result untouched.
void HexToBin(std::string_view text, std::string& result);
// Every character outside 0-9, A-F, a-f becomes '0'; written to both.
void KeepHexDigits(std::string& text, std::string& result);
// Two lowercase digits per byte (each char is one byte, 0 to 255).
void TextToHex(std::string_view text, std::string& result);

// ---- Digit-wise logic --------------------------------------------------------

// Digit by digit; a non-hex operand can compute a code outside 0..255, and
// that digit is '0'.
// Unequal lengths leave result untouched (XorWords, AndWords).
void XorWords(std::string_view in1, std::string_view in2, std::string& result);
void AndWords(std::string_view in1, std::string_view in2, std::string& result);
void NotWord(std::string_view in, std::string& result);

// ---- Shifts, rotations and addition ------------------------------------------
// All operands are read before result is written, so result may be an operand.
void RightRotate(std::string_view word, double count, std::string& result);
void RightShift(std::string_view word, double count, std::string& result);
void AddWords(std::string_view in1, std::string_view in2, std::string& result);

// ---- The same operations on HexWord, for the hash engine ---------------------
// Each reads its operands' digits and returns the result as digits.
#if defined(TALVOREN_HEXWORD_VBMI)
inline HexWord XorWords(const HexWord& x, const HexWord& y) {
    return HexWord::from_lanes(_mm_xor_si128(x.lanes(), y.lanes()));
}
inline HexWord AndWords(const HexWord& x, const HexWord& y) {
    return HexWord::from_lanes(_mm_and_si128(x.lanes(), y.lanes()));
}
inline HexWord NotWord(const HexWord& x) { return HexWord::from_lanes(_mm_xor_si128(x.lanes(), _mm_set1_epi32(-1))); }
// Counts are whole numbers 0 to 32 here (the engine's fixed counts); 32 turns
// a word fully round, and shifts of 32 or more leave nothing.
inline HexWord RightRotate(const HexWord& x, unsigned count) {
    return HexWord::from_lanes(_mm_rorv_epi32(x.lanes(), _mm_set1_epi32(static_cast<int>(count & 31u))));
}
inline HexWord RightShift(const HexWord& x, unsigned count) {
    return HexWord::from_lanes(_mm_srl_epi32(x.lanes(), _mm_cvtsi32_si128(static_cast<int>(count))));
}
inline HexWord AddWords(const HexWord& x, const HexWord& y) {
    return HexWord::from_lanes(_mm_add_epi32(x.lanes(), y.lanes()));
}
#else
inline HexWord XorWords(const HexWord& x, const HexWord& y) { return HexWord::from_value(x.value() ^ y.value()); }
inline HexWord AndWords(const HexWord& x, const HexWord& y) { return HexWord::from_value(x.value() & y.value()); }
inline HexWord NotWord(const HexWord& x) { return HexWord::from_value(~x.value()); }
// Counts are whole numbers 0 to 32 here (the engine's fixed counts).
inline HexWord RightRotate(const HexWord& x, unsigned count) {
    const std::uint32_t v = x.value();
    const unsigned n = count & 31u;
    return HexWord::from_value(n == 0 ? v : (v >> n) | (v << (32u - n)));
}
inline HexWord RightShift(const HexWord& x, unsigned count) {
    return HexWord::from_value(count >= 32 ? 0u : x.value() >> count);
}
inline HexWord AddWords(const HexWord& x, const HexWord& y) { return HexWord::from_value(x.value() + y.value()); }
#endif

// ---- The SHA-256 sigma functions' counts --------------------------------------
// Two rotations, then a rotation (the big sigmas) or a shift (the small ones).
struct SigmaCounts {
    unsigned first, second, third;
    bool third_is_shift;
};
inline constexpr SigmaCounts kBigSigma0{2, 13, 22, false};
inline constexpr SigmaCounts kBigSigma1{6, 11, 25, false};
inline constexpr SigmaCounts kSmallSigma0{7, 18, 3, true};
inline constexpr SigmaCounts kSmallSigma1{17, 19, 10, true};

// ---- Constant tables --------------------------------------------------------
// The SHA-256 constants, once: the initial hash value (square roots of the
// first eight primes) and the round constants (cube roots of the first 64).
inline constexpr std::array<HexWord, 8> kInitialHash{HexWord::literal("6a09e667"), HexWord::literal("bb67ae85"),
                                                     HexWord::literal("3c6ef372"), HexWord::literal("a54ff53a"),
                                                     HexWord::literal("510e527f"), HexWord::literal("9b05688c"),
                                                     HexWord::literal("1f83d9ab"), HexWord::literal("5be0cd19")};
inline constexpr std::array<HexWord, 64> kRoundConstants{
    HexWord::literal("428a2f98"), HexWord::literal("71374491"), HexWord::literal("b5c0fbcf"),
    HexWord::literal("e9b5dba5"), HexWord::literal("3956c25b"), HexWord::literal("59f111f1"),
    HexWord::literal("923f82a4"), HexWord::literal("ab1c5ed5"), HexWord::literal("d807aa98"),
    HexWord::literal("12835b01"), HexWord::literal("243185be"), HexWord::literal("550c7dc3"),
    HexWord::literal("72be5d74"), HexWord::literal("80deb1fe"), HexWord::literal("9bdc06a7"),
    HexWord::literal("c19bf174"), HexWord::literal("e49b69c1"), HexWord::literal("efbe4786"),
    HexWord::literal("0fc19dc6"), HexWord::literal("240ca1cc"), HexWord::literal("2de92c6f"),
    HexWord::literal("4a7484aa"), HexWord::literal("5cb0a9dc"), HexWord::literal("76f988da"),
    HexWord::literal("983e5152"), HexWord::literal("a831c66d"), HexWord::literal("b00327c8"),
    HexWord::literal("bf597fc7"), HexWord::literal("c6e00bf3"), HexWord::literal("d5a79147"),
    HexWord::literal("06ca6351"), HexWord::literal("14292967"), HexWord::literal("27b70a85"),
    HexWord::literal("2e1b2138"), HexWord::literal("4d2c6dfc"), HexWord::literal("53380d13"),
    HexWord::literal("650a7354"), HexWord::literal("766a0abb"), HexWord::literal("81c2c92e"),
    HexWord::literal("92722c85"), HexWord::literal("a2bfe8a1"), HexWord::literal("a81a664b"),
    HexWord::literal("c24b8b70"), HexWord::literal("c76c51a3"), HexWord::literal("d192e819"),
    HexWord::literal("d6990624"), HexWord::literal("f40e3585"), HexWord::literal("106aa070"),
    HexWord::literal("19a4c116"), HexWord::literal("1e376c08"), HexWord::literal("2748774c"),
    HexWord::literal("34b0bcb5"), HexWord::literal("391c0cb3"), HexWord::literal("4ed8aa4a"),
    HexWord::literal("5b9cca4f"), HexWord::literal("682e6ff3"), HexWord::literal("748f82ee"),
    HexWord::literal("78a5636f"), HexWord::literal("84c87814"), HexWord::literal("8cc70208"),
    HexWord::literal("90befffa"), HexWord::literal("a4506ceb"), HexWord::literal("bef9a3f7"),
    HexWord::literal("c67178f2")};

// An initial hash word from the square root of a prime, computed rather than
// copied: the fraction of the root, scaled to 32 bits.
void GetH(double prime, std::string& result);

// ---- The exact general path, without the hex-word fast dispatch --------------
namespace general {
double HexToDec(std::string_view text);
void DecToHex(double value, std::string& result);
void XorWords(std::string_view in1, std::string_view in2, std::string& result);
void AndWords(std::string_view in1, std::string_view in2, std::string& result);
void NotWord(std::string_view in, std::string& result);
void RightRotate(std::string_view word, double count, std::string& result);
void RightShift(std::string_view word, double count, std::string& result);
void AddWords(std::string_view in1, std::string_view in2, std::string& result);
}  // namespace general

}  // namespace talvoren
