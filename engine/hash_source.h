#pragma once
// What one hash of the search took: a message and a nonce. Kept apart from the
// recording so that the result form can remember it per line cheaply.

#include <optional>
#include <string>
#include <string_view>

namespace talvoren {

struct HashSource {
    std::string message;
    // The nonce as the search writes it (" 123"); empty: the message alone.
    std::string nonce_text;
    friend bool operator==(const HashSource&, const HashSource&) = default;
};

// The bytes the search hashes for it: the message, then the nonce's digits
// without the blank in front.
std::string HashedText(const HashSource& source);

// A typed nonce in the search's text for it: a whole decimal number up to the
// last exact nonce, blanks around it allowed, gives " 123"; an empty or blank
// entry gives "" (no nonce); anything else gives nullopt.
std::optional<std::string> NonceTextOf(std::string_view typed);

}  // namespace talvoren
