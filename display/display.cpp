#include "display/display.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <system_error>

namespace talvoren {
namespace {

// A line's length is a 16-bit count; padding never goes past it.
constexpr double kMaxLine = 32767.0;

// Magnitude rounded to 15 significant digits: the digits without trailing
// zeros and the decimal exponent of the first one. std::to_chars keeps the
// text independent of the locale.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

Decimal Round15(double magnitude) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
    const std::string_view s(buf, static_cast<std::size_t>(res.ptr - buf));
    Decimal d;
    const std::size_t e = s.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (s[i] != '.') d.digits.push_back(s[i]);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    int exp = 0;
    std::string_view tail = s.substr(e + 1);
    if (!tail.empty() && tail.front() == '+') tail.remove_prefix(1);
    std::from_chars(tail.data(), tail.data() + tail.size(), exp);
    d.exponent = exp;
    return d;
}

std::string ExponentForm(const Decimal& d) {
    std::string t(1, d.digits[0]);
    if (d.digits.size() > 1) {
        t.push_back('.');
        t.append(d.digits, 1);
    }
    t.push_back('E');
    t.push_back(d.exponent < 0 ? '-' : '+');
    const int e = std::abs(d.exponent);
    if (e < 10) t.push_back('0');
    t += std::to_string(e);
    return t;
}

std::string PlainForm(const Decimal& d) {
    const int k = static_cast<int>(d.digits.size());
    if (d.exponent < 0) {
        // No digit before the point below 1: ".25", ".0625".
        std::string t(1, '.');
        t.append(static_cast<std::size_t>(-1 - d.exponent), '0');
        return t + d.digits;
    }
    const int head = d.exponent + 1;
    if (k <= head) return d.digits + std::string(static_cast<std::size_t>(head - k), '0');
    return d.digits.substr(0, static_cast<std::size_t>(head)) + "." + d.digits.substr(static_cast<std::size_t>(head));
}

// The magnitude text of a non-negative value, without the sign position.
// Exponent form for integer parts of 16 digits and more, and below 1E-4
// (0.0001 is ".0001", 0.00001 is "1E-05"); the bounds are judged after the
// rounding to 15 digits.
std::string MagnitudeText(double m) {
    if (std::isnan(m)) return "nan";
    if (std::isinf(m)) return "inf";
    if (m == 0.0) return "0";
    // Whole numbers below 10^15 are their digits; the search shows one per
    // hash, so they skip the rounding.
    if (m < 1e15 && m == std::floor(m)) {
        char digits[16];
        const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<std::uint64_t>(m)).ptr;
        return std::string(digits, end);
    }
    const Decimal d = Round15(m);
    if (d.exponent >= 15 || d.exponent < -4) return ExponentForm(d);
    return PlainForm(d);
}

// Exponent text from NumberText ("2.5E+15", "1E-05") written out in full,
// so the mask can place the digits.
void ExpandExponent(std::string& t) {
    const std::size_t epos = t.find('E');
    if (epos == std::string::npos) return;
    long long e = 0;
    {
        std::string_view ex(t.data() + epos + 1, t.size() - epos - 1);
        bool negative = false;
        if (!ex.empty() && (ex.front() == '+' || ex.front() == '-')) {
            negative = ex.front() == '-';
            ex.remove_prefix(1);
        }
        for (char c : ex) {
            if (c < '0' || c > '9') break;
            if (e < 100000) e = e * 10 + (c - '0');
        }
        if (negative) e = -e;
    }
    std::string digits = t.substr(0, epos);
    if (digits.size() > 1) digits.erase(1, 1);  // the point after the first digit
    const long long k = static_cast<long long>(digits.size());
    if (e > k - 1) {
        t = digits + std::string(static_cast<std::size_t>(e - k + 1), '0');
    } else if (e < 0) {
        t.assign("0.");
        t.append(static_cast<std::size_t>(-1 - e), '0');
        t += digits;
    }
}

}  // namespace

std::string NumberText(double value) {
    if (std::isnan(value)) return " nan";
    // Sign position first, then the magnitude (appended, not inserted).
    std::string t(1, value < 0.0 ? '-' : ' ');
    t += MagnitudeText(std::fabs(value));
    return t;
}

std::string PlainNumberText(double value) {
    std::string t = NumberText(value);
    if (t.front() == ' ') t.erase(0, 1);
    return t;
}

std::string MaskFormat(double value, std::string_view mask) {
    // Zero is not negative.
    const bool neg = value < 0.0;

    std::string t = MagnitudeText(std::fabs(value));

    // The last point of the mask wins.
    const long long length = static_cast<long long>(mask.size());
    long long hmask = length - (neg ? 1 : 0);
    long long trmask = 0;
    for (std::size_t i = 0; i < mask.size(); ++i) {
        if (mask[i] == '.' || mask[i] == ',') {
            hmask = static_cast<long long>(i);
            trmask = length - static_cast<long long>(i) - 1;
        }
    }

    ExpandExponent(t);

    const std::size_t point = t.find('.');
    const std::string head_digits = point == std::string::npos ? t : t.substr(0, point);
    const std::string fraction = point == std::string::npos ? std::string() : t.substr(point + 1);
    const long long lh = static_cast<long long>(head_digits.size());
    const long long lfr = static_cast<long long>(fraction.size());

    // A wide integer widens the head and takes positions from the tail.
    if (lh + (neg ? 1 : 0) > hmask) {
        hmask = lh + (neg ? 1 : 0);
        trmask = length - hmask - 1;
    }
    if (trmask < 0) trmask = 0;

    std::string head = (neg ? "-" : "") + head_digits;
    if (static_cast<long long>(head.size()) < hmask)
        head.insert(0, static_cast<std::size_t>(hmask - static_cast<long long>(head.size())), ' ');

    // The tail is padded with zeros or cut, never rounded.
    std::string tail = fraction;
    if (trmask > lfr)
        tail.append(static_cast<std::size_t>(trmask - lfr), '0');
    else if (trmask < lfr)
        tail.resize(static_cast<std::size_t>(trmask));

    if (tail.empty()) return head;
    return head + "." + tail;
}

void MaskAppend(double value, std::string_view mask, std::string& line) { line += MaskFormat(value, mask); }

void PadToColumn(std::string& line, double column) {
    if (static_cast<double>(line.size()) > column) line.clear();
    const double target = std::min(column - 1.0, kMaxLine);
    if (static_cast<double>(line.size()) < target)
        line.append(static_cast<std::size_t>(std::ceil(target)) - line.size(), ' ');
}

void AppendEndingAtColumn(std::string& line, double column, std::string_view value) {
    const std::size_t blanks = std::min(value.find_first_not_of(' '), value.size());
    const double v = static_cast<double>(value.size() - blanks);
    PadToColumn(line, column - v);
    line.append(value);
}

// Blanks, tabs and line feeds are dropped wherever they stand, the rest is
// read as far as it can continue a number. std::from_chars reads the digits
// the same way in every locale; overflow saturates at the largest double and
// underflow gives 0.
namespace {

// Blanks, tabs and line feeds count for nothing anywhere in a number.
void SkipBlanks(std::string_view text, std::size_t& i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Sign, digits and at most one point from i on; mantissa gets the digits and
// the point. False when there is no digit.
bool ScanMantissa(std::string_view text, std::size_t& i, bool& negative, std::string& mantissa) {
    bool any_digit = false;
    SkipBlanks(text, i);
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool seen_point = false;
    for (;;) {
        SkipBlanks(text, i);
        if (i >= text.size()) break;
        const char c = text[i];
        if (IsDigit(c)) {
            mantissa.push_back(c);
            any_digit = true;
        } else if (c == '.' && !seen_point) {
            mantissa.push_back(c);
            seen_point = true;
        } else {
            break;
        }
        ++i;
    }
    return any_digit;
}

// E or e, optional sign, at least one digit; otherwise the number ends
// before the E and the exponent is 0. Held below a billion.
long long ScanExponent(std::string_view text, std::size_t i) {
    constexpr long long kExpCap = 1000000000LL;
    SkipBlanks(text, i);
    if (i >= text.size() || (text[i] != 'E' && text[i] != 'e')) return 0;
    std::size_t j = i + 1;
    SkipBlanks(text, j);
    bool exp_negative = false;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) {
        exp_negative = text[j] == '-';
        ++j;
    }
    bool exp_digit = false;
    long long e = 0;
    for (;;) {
        SkipBlanks(text, j);
        if (j >= text.size() || !IsDigit(text[j])) break;
        exp_digit = true;
        if (e < kExpCap) e = e * 10 + (text[j] - '0');
        ++j;
    }
    if (!exp_digit) return 0;
    return exp_negative ? -e : e;
}

// Decimal exponent of the first significant digit, which decides the
// direction when the value is out of range; none when every digit is 0.
std::optional<long long> LeadingDigitExponent(const std::string& mantissa, long long exponent) {
    const std::size_t point = mantissa.find('.');
    const long long int_digits = static_cast<long long>(point == std::string::npos ? mantissa.size() : point);
    long long pos = 0;  // index among the digits
    for (char c : mantissa) {
        if (c == '.') continue;
        if (c != '0') return int_digits - pos - 1 + exponent;
        ++pos;
    }
    return std::nullopt;
}

// The value of mantissa * 10^exponent, saturated at the largest double and
// flushed to 0 below the smallest.
double Magnitude(const std::string& mantissa, long long exponent, long long lead) {
    const double max = std::numeric_limits<double>::max();
    if (lead > 400) return max;
    if (lead < -400) return 0.0;
    double magnitude = 0.0;
    const std::string s = mantissa + "e" + std::to_string(exponent);
    const auto res = std::from_chars(s.data(), s.data() + s.size(), magnitude, std::chars_format::general);
    if (res.ec == std::errc::result_out_of_range)
        magnitude = lead > 0 ? max : 0.0;
    else if (res.ec != std::errc())
        magnitude = 0.0;
    if (std::isinf(magnitude)) magnitude = max;
    return magnitude;
}

}  // namespace

double LeadingNumber(std::string_view text) {
    std::string mantissa;
    bool negative = false;
    std::size_t i = 0;
    if (!ScanMantissa(text, i, negative, mantissa)) return 0.0;
    const long long exponent = ScanExponent(text, i);
    const std::optional<long long> lead = LeadingDigitExponent(mantissa, exponent);
    if (!lead) return 0.0;
    const double magnitude = Magnitude(mantissa, exponent, *lead);
    if (magnitude == 0.0) return 0.0;
    return negative ? -magnitude : magnitude;
}

}  // namespace talvoren
