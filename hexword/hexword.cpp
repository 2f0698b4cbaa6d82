#include "hexword/hexword.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace talvoren {
namespace {

constexpr double kTwo32 = 4294967296.0;

// Every character has a value: from 'a' (code 97) upward it counts from 10,
// everything else from '0'. Capitals land on 17..22, controls go negative.
inline int DigitValue(char c) {
    const int code = static_cast<unsigned char>(c);
    return code >= 97 ? code - 87 : code - 48;
}

// Digits are always written lowercase.
inline char DigitChar(int v) { return static_cast<char>(v < 10 ? 48 + v : 87 + v); }

// True when view points into the buffer of s: writing s would then change
// the operand while it is being read.
inline bool Overlaps(std::string_view view, const std::string& s) {
    if (view.empty() || s.empty()) return false;
    const std::less<const char*> before;
    const char* b = s.data();
    const char* e = b + s.size();
    return !before(view.data(), b) && before(view.data(), e);
}

inline bool WholeCount0To32(double count) { return count >= 0.0 && count <= 32.0 && count == std::floor(count); }

// 2^count as a double. Whole counts go through ldexp so that the power is
// exact; std::pow covers fractional, huge and non-finite counts.
double PowerOfTwo(double count) {
    if (count == std::floor(count) && std::fabs(count) <= 4096.0) return std::ldexp(1.0, static_cast<int>(count));
    return std::pow(2.0, count);
}

// Bit positions 1..4 (index 1 = weight 1) of a character, by the digit-value
// rule: position 1 keeps the remainder, which is only 0 or 1 for hex digits.
struct Bits {
    int p[5];
};
inline Bits Split(char c) {
    int d = DigitValue(c);
    Bits b{};
    if (d > 7) {
        b.p[4] = 1;
        d -= 8;
    }
    if (d > 3) {
        b.p[3] = 1;
        d -= 4;
    }
    if (d > 1) {
        b.p[2] = 1;
        d -= 2;
    }
    b.p[1] = d;
    return b;
}

// Non-hex operands can push the computed code outside a byte (two codes near
// 255, or two control characters); such a digit is written as '0'.
inline char Join(const int r[5]) {
    const int v = 8 * r[4] + 4 * r[3] + 2 * r[2] + r[1];
    const int code = v < 10 ? 48 + v : 87 + v;
    if (code < 0 || code > 255) return '0';
    return static_cast<char>(code);
}

inline char XorDigit(char c1, char c2) {
    const Bits a = Split(c1), b = Split(c2);
    int r[5] = {};
    for (int i = 1; i <= 4; ++i) {
        r[i] = a.p[i] + b.p[i];
        if (r[i] == 2) r[i] = 0;
    }
    return Join(r);
}

inline char AndDigit(char c1, char c2) {
    const Bits a = Split(c1), b = Split(c2);
    int r[5] = {};
    for (int i = 1; i <= 4; ++i) r[i] = a.p[i] & b.p[i];
    return Join(r);
}

inline char NotDigit(char c) {
    const Bits a = Split(c);
    int r[5] = {};
    for (int i = 1; i <= 4; ++i) r[i] = a.p[i] == 0 ? 1 : 0;
    return Join(r);
}

template <class Op>
void Digitwise(std::string_view in1, std::string_view in2, std::string& result, Op op) {
    if (in1.size() != in2.size()) return;
    std::string out(in1.size(), '0');
    for (std::size_t i = 0; i < in1.size(); ++i) out[i] = op(in1[i], in2[i]);
    result = std::move(out);
}

inline void PutWord(const HexWord& w, std::string& result) { result.assign(w.data(), 8); }

// Two hex words take the word operation; any other operands the exact
// digit-by-digit one.
template <class WordOp, class TextOp>
void Dispatch(std::string_view in1, std::string_view in2, std::string& result, WordOp word_op, TextOp text_op) {
    const auto a = HexWord::parse(in1);
    const auto b = a ? HexWord::parse(in2) : std::nullopt;
    if (!a || !b) return text_op(in1, in2, result);
    PutWord(word_op(*a, *b), result);
}

// A hex word and a whole count from 0 to 32 take the word operation.
template <class WordOp, class TextOp>
void DispatchCount(std::string_view word, double count, std::string& result, WordOp word_op, TextOp text_op) {
    const auto a = HexWord::parse(word);
    if (!a || !WholeCount0To32(count)) return text_op(word, count, result);
    PutWord(word_op(*a, static_cast<unsigned>(count)), result);
}

// ---- Values beyond the double range ---------------------------------------------
// The general path computes in doubles. Where a value leaves their range (an
// operand of some 256 digits, a shift far to the left) the same arithmetic
// goes on with an exponent of its own, so that such inputs get the digits the
// rules give them instead of no result.

// m * 2^e
struct Wide {
    double m;
    double e;
};

// HexToDec without the range limit. From 2^57 on, n * 16 + d rounds to n * 16
// for every digit value d (-48 to 168 is less than half a unit in the last
// place), so the remaining digits only scale the value.
Wide WideHexToDec(std::string_view text) {
    double n = 0.0;
    std::size_t i = 0;
    while (i < text.size() && std::fabs(n) < 0x1p57) n = n * 16.0 + DigitValue(text[i++]);
    return {n, 4.0 * static_cast<double>(text.size() - i)};
}

// m * 2^e as a double that gives the same digits. Magnitudes from 2^1000 up
// all end in ten zero digits, and those below 2^-1000 floor and round like any
// value that close to 0, so the exponent is held between the two.
double Narrow(double m, double e) {
    if (m == 0.0) return 0.0;
    const double lead = std::ilogb(m);
    return std::ldexp(m, static_cast<int>(std::clamp(e, -1000.0 - lead, 1000.0 - lead)));
}

// The operand over 2^count, count not NaN; 2^count is split into a whole
// power, which is exact at any size, and the power of the fraction.
double WideQuotient(std::string_view word, double count) {
    const Wide x = WideHexToDec(word);
    const double whole = std::floor(count);
    const double fraction = std::isinf(count) ? 0.0 : count - whole;
    return Narrow(x.m / std::pow(2.0, fraction), x.e - whole);
}

// The operand over 2^count: the plain quotient while operand, power and
// quotient are in the double range, else the wide one. NaN for a NaN count.
double Quotient(std::string_view word, double count);

}  // namespace

// ---- The general path ---------------------------------------------------------

namespace general {

// Beyond the double range (some 256 digits) IEEE arithmetic takes the value
// to +/-infinity; it never becomes NaN, as an infinite partial value stays
// infinite whatever digit follows.
double HexToDec(std::string_view text) {
    double n = 0.0;
    for (char c : text) n = n * 16.0 + DigitValue(c);
    return n;
}

// A non-finite value has no digits: the result is left as the caller had it.
void DecToHex(double value, std::string& result) {
    if (!std::isfinite(value)) return;
    char buf[10];
    int len = 0;
    while (len < 10) {
        const double q = std::floor(value / 16.0);
        const double r = value - 16.0 * q;
        // Only the lowest digit can carry a fraction; its character code is
        // rounded half to even, so 9 < r <= 9.5 gives '`' and r > 15.5 'g'.
        double code = (r > 9.0 ? 87.0 : 48.0) + r;
        double whole = std::floor(code);
        const double frac = code - whole;
        if (frac > 0.5 || (frac == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
        buf[len++] = (whole >= 0.0 && whole <= 255.0) ? static_cast<char>(static_cast<int>(whole)) : '0';
        value = q;
        if (value == 0.0) break;
    }
    std::string out;
    if (len < 8) out.assign(static_cast<std::size_t>(8 - len), '0');
    for (int i = len - 1; i >= 0; --i) out.push_back(buf[i]);
    result = std::move(out);
}

void XorWords(std::string_view in1, std::string_view in2, std::string& result) {
    Digitwise(in1, in2, result, XorDigit);
}

void AndWords(std::string_view in1, std::string_view in2, std::string& result) {
    Digitwise(in1, in2, result, AndDigit);
}

void NotWord(std::string_view in, std::string& result) {
    std::string out(in.size(), '0');
    for (std::size_t i = 0; i < in.size(); ++i) out[i] = NotDigit(in[i]);
    result = std::move(out);
}

void RightRotate(std::string_view word, double count, std::string& result) {
    const double q = Quotient(word, count);
    const double high = std::floor(q);
    const double low = (q - high) * kTwo32;
    general::DecToHex(high + low, result);
}

void RightShift(std::string_view word, double count, std::string& result) {
    general::DecToHex(std::floor(Quotient(word, count)), result);
}

void AddWords(std::string_view in1, std::string_view in2, std::string& result) {
    double s = general::HexToDec(in1) + general::HexToDec(in2);
    if (!std::isfinite(s)) {
        // Both over the larger exponent: the smaller one then adds as it would,
        // or falls below half a unit in the last place of the larger.
        const Wide a = WideHexToDec(in1), b = WideHexToDec(in2);
        const double e = std::max(a.e, b.e);
        s = Narrow(std::ldexp(a.m, static_cast<int>(std::max(a.e - e, -2000.0))) +
                       std::ldexp(b.m, static_cast<int>(std::max(b.e - e, -2000.0))),
                   e);
    }
    if (s >= kTwo32) s -= kTwo32;
    general::DecToHex(s, result);
}

}  // namespace general

namespace {

double Quotient(std::string_view word, double count) {
    const double p = PowerOfTwo(count);
    const double q = general::HexToDec(word) / p;
    if ((std::isfinite(q) && std::isnormal(p)) || std::isnan(count)) return q;
    return WideQuotient(word, count);
}

}  // namespace

// ---- Conversions with the hex-word fast path -------------------------------------

double HexToDec(std::string_view text) {
    if (auto w = HexWord::parse(text)) return w->value();
    return general::HexToDec(text);
}

void DecToHex(double value, std::string& result) {
    if (value >= 0.0 && value < kTwo32 && value == std::floor(value)) {
        PutWord(HexWord::fromValue(static_cast<std::uint32_t>(value)), result);
        return;
    }
    general::DecToHex(value, result);
}

void HexToBin(std::string_view text, std::string& result) {
    if (text.size() % 2 != 0) return;
    std::string out;
    out.reserve(text.size() * 4);
    for (char c : text) {
        // Values above 15 give 1110, negative ones 0000.
        const Bits b = Split(c);
        for (int i = 4; i >= 1; --i) out.push_back(b.p[i] == 1 ? '1' : '0');
    }
    result = std::move(out);
}

void KeepHexDigits(std::string& text, std::string& result) {
    std::string out = text;
    for (char& c : out) {
        const unsigned char u = static_cast<unsigned char>(c);
        const bool keep = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'F') || (u >= 'a' && u <= 'f');
        if (!keep) c = '0';
    }
    result = out;
    text = std::move(out);
}

// Works on bytes: every char is one code 0..255. Text in a multi-byte
// encoding is refused by the windows before it gets here.
void TextToHex(std::string_view text, std::string& result) {
    std::string local;
    std::string& out = Overlaps(text, result) ? local : result;
    out.resize(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned n = static_cast<unsigned char>(text[i]);
        out[2 * i] = DigitChar(static_cast<int>(n >> 4));
        out[2 * i + 1] = DigitChar(static_cast<int>(n & 15u));
    }
    if (&out == &local) result = std::move(local);
}

// ---- Digit-wise logic ------------------------------------------------------------

void XorWords(std::string_view in1, std::string_view in2, std::string& result) {
    Dispatch(
        in1, in2, result, [](const HexWord& x, const HexWord& y) { return XorWords(x, y); }, general::XorWords);
}

void AndWords(std::string_view in1, std::string_view in2, std::string& result) {
    Dispatch(
        in1, in2, result, [](const HexWord& x, const HexWord& y) { return AndWords(x, y); }, general::AndWords);
}

void NotWord(std::string_view in, std::string& result) {
    if (const auto a = HexWord::parse(in)) {
        PutWord(NotWord(*a), result);
        return;
    }
    general::NotWord(in, result);
}

// ---- Shifts, rotations and addition ----------------------------------------------

void RightRotate(std::string_view word, double count, std::string& result) {
    DispatchCount(
        word, count, result, [](const HexWord& x, unsigned n) { return RightRotate(x, n); }, general::RightRotate);
}

void RightShift(std::string_view word, double count, std::string& result) {
    DispatchCount(
        word, count, result, [](const HexWord& x, unsigned n) { return RightShift(x, n); }, general::RightShift);
}

void AddWords(std::string_view in1, std::string_view in2, std::string& result) {
    Dispatch(
        in1, in2, result, [](const HexWord& x, const HexWord& y) { return AddWords(x, y); }, general::AddWords);
}

}  // namespace talvoren
