#pragma once
// The nonce of the search's next hash, typed: the message alone, a whole
// number the search counts exactly, or a number typed into the nonce field
// that is neither (-5, 1.5), which is hashed and counted on as typed. This is
// the one place that knows how far nonces are counted exactly.

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace talvoren {

// The largest nonce the search counts exactly (2^53): past it, adding one to
// a nonce held as the nonce field reads it would give the same nonce again.
inline constexpr std::uint64_t kLastExactNonce = 9007199254740992;

// Whether the search counts value exactly.
constexpr bool IsExactNonce(std::uint64_t value) { return value <= kLastExactNonce; }

// value as a nonce the search counts exactly: a whole number from 0 to
// kLastExactNonce; none for any other number.
std::optional<std::uint64_t> ExactNonce(double value);

class Nonce {
public:
    // The message alone.
    Nonce() = default;
    // A nonce the search counts exactly; one beyond is kept as a number.
    static Nonce ofWhole(std::uint64_t value);
    // A number as the nonce field reads it: -1 is the message alone, a whole
    // number counted exactly is one; any other is kept as read.
    static Nonce fromNumber(double value);

    bool alone() const { return kind_ == Kind::Alone; }
    std::optional<std::uint64_t> whole() const;
    // The number the nonce field and the data file show for it: -1 for the
    // message alone.
    double number() const;
    // A typed number past the last exact nonce: no run hashes it.
    bool beyondExact() const;
    bool lastExact() const { return kind_ == Kind::Whole && whole_ == kLastExactNonce; }
    // The nonce after this one: the message alone is followed by 0, and a
    // typed number goes on by one (-2 is followed by the message alone).
    Nonce next() const;
    // The search's text for it: empty for the message alone, else the digits
    // with a blank (or the minus sign) in front; exact for every whole nonce.
    std::string text() const;

    friend bool operator==(const Nonce&, const Nonce&) = default;

private:
    enum class Kind : std::uint8_t { Alone, Whole, Typed };
    Kind kind_ = Kind::Alone;
    std::uint64_t whole_ = 0;  // when Whole
    double typed_ = 0;         // when Typed
};

// Its text, or "(the message alone)".
std::ostream& operator<<(std::ostream& out, const Nonce& nonce);

// The hashes column of a block record at nonce: nonce + 2 (1 for the message
// alone), in eight places at least, exact for every whole nonce.
std::string HashesColumn(const Nonce& nonce);

}  // namespace talvoren
