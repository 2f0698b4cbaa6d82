/*
 * Reads a limit from text in one of two ways. A 0x prefix commits the text to the hex word form;
 * anything else must parse whole as a decimal, which is then rounded and clamped. A refusal sets
 * the error and leaves the value empty.
 */
#include "engine/search_input.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

#include "display/display.h"

namespace talvoren {

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string Quoted(std::string_view text) {
    std::string quoted = "'";
    quoted += text;
    quoted += '\'';
    return quoted;
}

}  // namespace

LimitReading ReadLimit(std::string_view text) {
    LimitReading r;
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        const std::string_view digits = text.substr(2);
        if (digits.empty() || digits.size() > 8 || !std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
            r.error = Quoted(text) + " is not a hex word (0x and 1 to 8 hex digits)";
            return r;
        }
        // At most eight hex digits fit 32 bits, so this parse cannot overflow.
        std::uint32_t v = 0;
        std::from_chars(digits.data(), digits.data() + digits.size(), v, 16);
        r.value = v;
        return r;
    }
    std::string_view number = text;
    // from_chars accepts no leading plus, so it is dropped first.
    if (!number.empty() && number[0] == '+') number.remove_prefix(1);
    double v = 0;
    // When out of range, v stays 0 and end still marks where the number stops, so 1e400x is
    // refused.
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    // A decimal beyond a double (1e400) is beyond the word range like any
    // other, and clamped by the same rule; one too small for it is 0.
    if (ec == std::errc::result_out_of_range && end == number.data() + number.size())
        v = std::strtod(std::string(number).c_str(), nullptr);
    else if (number.empty() || ec != std::errc() || end != number.data() + number.size() || !std::isfinite(v)) {
        r.error = Quoted(text) + " is neither a decimal number nor 0x and a hex word";
        return r;
    }
    // Rounding precedes the clamp: -0.4 becomes zero without a note, while 4294967295.5 rounds to
    // 4294967296 and is clamped with one.
    const double rounded = std::nearbyint(v);
    const double used = std::clamp(rounded, 0.0, static_cast<double>(kLargestLimit));
    if (used != rounded)
        r.note = "The limit " + std::string(text) + " is outside the range 0 to " +
                 PlainNumberText(static_cast<double>(kLargestLimit)) + "; this run uses " + PlainNumberText(used) + ".";
    r.value = static_cast<std::int64_t>(used);
    return r;
}

}  // namespace talvoren
