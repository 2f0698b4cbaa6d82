#pragma once
// What a search starts from, shared by the windows and the command line: the
// start-up message and the limit, read from text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talvoren {

// The control form's message at start-up.
inline constexpr const char* kStartMessage = "I am Orvantis";

// The largest limit a hex word can express; as a double, the divisor of a
// block's ratio.
inline constexpr std::int64_t kLargestLimit = 4294967295;
inline constexpr double kMaxWord = 4294967295.0;

// A limit read from text: a decimal number, or "0x" and 1 to 8 hex digits.
// As the windows read their limit field, a decimal number is rounded half to
// even and a value outside 0..kLargestLimit is clamped, with a note saying
// so. Anything else is refused with a reason.
struct LimitReading {
    std::optional<std::int64_t> value;  // none: refused, see error
    std::string note;                   // set when the value was clamped
    std::string error;
};
LimitReading ReadLimit(std::string_view text);

}  // namespace talvoren
