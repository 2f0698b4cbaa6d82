/*
 * Turns a nonce into one of three kinds, the message alone, an exact integer or a plain double,
 * and every later answer branches on that kind. ofWhole and fromNumber choose the kind, so a whole
 * number from 0 to 2^53 ends up as an integer whichever way it came in. next goes back through
 * them, which lets a step change the kind. Text and columns are written from the integer where
 * there is one, and from the double otherwise.
 */
#include "engine/nonce.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ostream>

#include "display/display.h"

namespace talvoren {

namespace {

std::string Digits(std::uint64_t value) {
    // The longest 64-bit value has 20 digits, so to_chars cannot run out of room; it writes no
    // terminator, hence the end pointer.
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::string(digits, end);
}

}  // namespace

std::optional<std::uint64_t> ExactNonce(double value) {
    // Written as a negation so that NaN, which fails every comparison here, is turned away too.
    // The range is checked before the cast below, which is undefined for a double the integer
    // cannot hold.
    if (!(value >= 0 && value == std::floor(value) && value <= static_cast<double>(kLastExactNonce)))
        return std::nullopt;
    const auto whole = static_cast<std::uint64_t>(value);
    if (!IsExactNonce(whole)) return std::nullopt;
    return whole;
}

Nonce Nonce::ofWhole(std::uint64_t value) {
    Nonce n;
    if (!IsExactNonce(value)) {
        // The nearest double may round down to the last exact nonce; the
        // nonce stays beyond it (2^53 + 2 is the next double).
        n.kind_ = Kind::Typed;
        n.typed_ = std::max(static_cast<double>(value), static_cast<double>(kLastExactNonce) + 2);
        return n;
    }
    n.kind_ = Kind::Whole;
    n.whole_ = value;
    return n;
}

Nonce Nonce::fromNumber(double value) {
    if (value == -1) return {};
    if (const auto whole = ExactNonce(value)) return ofWhole(*whole);
    Nonce n;
    n.kind_ = Kind::Typed;
    n.typed_ = value;
    return n;
}

std::optional<std::uint64_t> Nonce::whole() const {
    if (kind_ != Kind::Whole) return std::nullopt;
    return whole_;
}

double Nonce::number() const {
    switch (kind_) {
    case Kind::Alone: return -1;
    case Kind::Whole: return static_cast<double>(whole_);
    case Kind::Typed: break;
    }
    return typed_;
}

bool Nonce::beyondExact() const { return kind_ == Kind::Typed && typed_ > static_cast<double>(kLastExactNonce); }

Nonce Nonce::next() const {
    switch (kind_) {
    case Kind::Alone: return ofWhole(0);
    // From 2^53 the sum is no longer exact, so ofWhole returns a Typed 2^53 + 2 and beyondExact
    // becomes true.
    case Kind::Whole: return ofWhole(whole_ + 1);
    case Kind::Typed: break;
    }
    return fromNumber(typed_ + 1);
}

std::string Nonce::text() const {
    switch (kind_) {
    case Kind::Alone: return {};
    case Kind::Whole: return ' ' + Digits(whole_);
    case Kind::Typed: break;
    }
    return NumberText(typed_);
}

std::ostream& operator<<(std::ostream& out, const Nonce& nonce) {
    return out << (nonce.alone() ? "(the message alone)" : nonce.text());
}

std::string HashesColumn(const Nonce& nonce) {
    // A double sum would be one short at 2^53 - 1, and a mask writes 15
    // significant digits: whole nonces are counted in integers.
    if (const auto whole = nonce.whole()) {
        std::string digits = Digits(*whole + 2);
        // Nonce 0 gives seven blanks and a 2; longer numbers are never cut.
        if (digits.size() < 8) digits.insert(0, 8 - digits.size(), ' ');
        return digits;
    }
    return MaskFormat(nonce.number() + 2, "########");
}

}  // namespace talvoren
