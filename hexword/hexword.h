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

namespace talvoren {

namespace detail {

inline constexpr std::uint64_t kNibbles = 0x0f0f0f0f0f0f0f0fULL;
inline constexpr std::uint64_t kOnes = 0x0101010101010101ULL;

// Eight digit bytes (most significant first in memory) to their nibble
// values, one per byte: the low nibble, plus 9 for letters (bit 6 set).
inline std::uint64_t DigitValues(std::uint64_t digits) { return (digits & kNibbles) + ((digits >> 6) & kOnes) * 9; }

// Nibble values, nibble j in byte j, to eight digit bytes in memory order.
inline std::uint64_t DigitBytes(std::uint64_t nibbles) {
    // '0' + n below ten, 'a' + n - 10 from ten: add 39 more where n + 6 carries.
    const std::uint64_t ge10 = ((nibbles + 0x0606060606060606ULL) >> 4) & kOnes;
    return __builtin_bswap64(nibbles + 0x3030303030303030ULL + ge10 * 39);
}

// Packing nibbles with shifts and masks: portable.
inline std::uint32_t ParseDigitsSwar(std::uint64_t digits) {
    std::uint64_t v = __builtin_bswap64(DigitValues(digits));
    v = (v | (v >> 4)) & 0x00ff00ff00ff00ffULL;
    v = (v | (v >> 8)) & 0x0000ffff0000ffffULL;
    v = (v | (v >> 16)) & 0x00000000ffffffffULL;
    return static_cast<std::uint32_t>(v);
}
inline std::uint64_t FormatDigitsSwar(std::uint32_t value) {
    std::uint64_t x = value;
    x = (x | (x << 16)) & 0x0000ffff0000ffffULL;
    x = (x | (x << 8)) & 0x00ff00ff00ff00ffULL;
    x = (x | (x << 4)) & kNibbles;
    return DigitBytes(x);
}

// The instruction-set variants of the single-lane hash (engine/single_lane*.cpp)
// bring conversions of their own; these are the portable ones.
inline std::uint32_t ParseDigits(std::uint64_t digits) { return ParseDigitsSwar(digits); }
inline std::uint64_t FormatDigits(std::uint32_t value) { return FormatDigitsSwar(value); }

}  // namespace detail

// Eight lowercase hex digits, most significant first. The invariant holds by
// construction: fromValue() formats, parse() refuses anything else.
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

    static HexWord fromValue(std::uint32_t v) { return fromDigitBytes(detail::FormatDigits(v)); }

    // Eight digit bytes in memory order as a digit formatter wrote them; the
    // instruction-set variants of the single-lane hash make words this way.
    static HexWord fromDigitBytes(std::uint64_t bytes) {
        HexWord w;
        std::memcpy(w.digits_.data(), &bytes, 8);
        return w;
    }

    // Only eight lowercase hex digits make a word.
    static std::optional<HexWord> parse(std::string_view text) {
        if (!isHexWord(text)) return std::nullopt;
        HexWord w;
        std::memcpy(w.digits_.data(), text.data(), 8);
        return w;
    }

    static bool isHexWord(std::string_view text) {
        if (text.size() != 8) return false;
        std::uint64_t x;
        std::memcpy(&x, text.data(), 8);
        constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
        constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
        if (x & kHigh) return false;
        // With bit 7 clear, c + (0x80 - k) sets bit 7 exactly when c >= k.
        const std::uint64_t ge_0 = x + kOnes * (0x80 - '0');
        const std::uint64_t ge_colon = x + kOnes * (0x80 - '9' - 1);
        const std::uint64_t ge_a = x + kOnes * (0x80 - 'a');
        const std::uint64_t ge_g = x + kOnes * (0x80 - 'f' - 1);
        const std::uint64_t ok = (ge_0 & ~ge_colon) | (ge_a & ~ge_g);
        return (ok & kHigh) == kHigh;
    }

    // Every call reads the digits anew: the empty asm keeps the compiler from
    // sharing one decode between two operations on the same word.
    std::uint32_t value() const {
        std::uint64_t x;
        std::memcpy(&x, digits_.data(), 8);
        asm volatile("" : "+r"(x));
        return detail::ParseDigits(x);
    }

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
inline HexWord XorWords(const HexWord& x, const HexWord& y) { return HexWord::fromValue(x.value() ^ y.value()); }
inline HexWord AndWords(const HexWord& x, const HexWord& y) { return HexWord::fromValue(x.value() & y.value()); }
inline HexWord NotWord(const HexWord& x) { return HexWord::fromValue(~x.value()); }
// Counts are whole numbers 0 to 32 here (the engine's fixed counts).
inline HexWord RightRotate(const HexWord& x, unsigned count) {
    const std::uint32_t v = x.value();
    const unsigned n = count & 31u;
    return HexWord::fromValue(n == 0 ? v : (v >> n) | (v << (32u - n)));
}
inline HexWord RightShift(const HexWord& x, unsigned count) {
    return HexWord::fromValue(count >= 32 ? 0u : x.value() >> count);
}
inline HexWord AddWords(const HexWord& x, const HexWord& y) { return HexWord::fromValue(x.value() + y.value()); }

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
