/*
 * Joins a message and its nonce into the bytes to hash, and turns a typed nonce into the search's
 * spelling by way of its number.
 */
#include "engine/hash_source.h"

#include <charconv>
#include <cstdint>

#include "engine/message.h"
#include "engine/nonce.h"

namespace talvoren {

std::string HashedText(const HashSource& source) {
    std::string text = source.message;
    AppendNonceDigits(text, source.nonce_text);
    return text;
}

std::optional<std::string> NonceTextOf(std::string_view typed) {
    const std::size_t first = typed.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::string();
    const std::string_view digits = typed.substr(first, typed.find_last_not_of(' ') + 1 - first);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Parsing must consume every digit: "12x" stops early, and an overflowing number or a sign
    // sets the error.
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (!IsExactNonce(value)) return std::nullopt;
    return Nonce::ofWhole(value).text();
}

}  // namespace talvoren
