#include "engine/lanes.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "engine/message.h"
#include "testing/sha256_reference.h"

namespace talvoren::lanes {

void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

namespace {

std::string WithNonce(std::string_view message, std::uint64_t nonce) {
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, nonce).ptr;
    return std::string(message) + std::string(digits, end);
}

std::string Text(const Digest& d) {
    std::string s;
    for (const HexWord& w : d) s += w.text();
    return s;
}

std::size_t Blocks(std::string_view message) { return PaddedHex(message).size() / 128; }

std::string RandomBytes(std::mt19937_64& rng, std::size_t n) {
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
}

// Fills the slot past count: the digest of a message no test hashes.
Digest Sentinel() { return HashPadded(PaddedHex("no lane writes here")); }

class LaneVariants : public ::testing::TestWithParam<Variant> {
protected:
    // Hashes count nonces from first and checks every digest against
    // libcrypto, and that nothing is written past count. The single-lane
    // engine checks every digest, or one lane per batch (a different lane for
    // each message length) where a sweep would spend most of its time there.
    void ExpectDigests(std::string_view message, std::uint64_t first, std::size_t count, bool every_lane = true) {
        std::vector<Digest> out(count + 1, Sentinel());
        GetParam().hash(message, first, count, out.data());
        for (std::size_t i = 0; i < count; ++i) {
            const std::string m = WithNonce(message, first + i);
            ASSERT_EQ(Text(out[i]), ReferenceSha256Hex(m)) << "length " << message.size() << ", nonce " << first + i;
            if (every_lane || i % Lanes() == message.size() % Lanes()) {
                ASSERT_EQ(Text(out[i]), Text(HashPadded(PaddedHex(m))))
                    << "length " << message.size() << ", nonce " << first + i;
            }
        }
        EXPECT_EQ(out[count], Sentinel()) << "written past count " << count;
    }
    std::size_t Lanes() const { return GetParam().lanes; }
};

// Every place the nonce digits, the 0x80 byte and the length field can take
// within and across blocks.
TEST_P(LaneVariants, EveryMessageLengthUpTo300) {
    std::mt19937_64 rng(300);
    for (std::size_t length = 0; length <= 300; ++length)
        ExpectDigests(RandomBytes(rng, length), rng() >> (rng() % 64), Lanes(), false);
}

// Runs of two batches straddling each digit-count boundary up to 10^12; the
// message lengths put the boundary where the padding needs one more block
// (from one to two, from two to three) and where it does not.
TEST_P(LaneVariants, NoncesAcrossDigitCountBoundaries) {
    std::mt19937_64 rng(12);
    std::uint64_t power = 1;
    for (std::size_t digits = 1; digits <= 12; ++digits) {
        power *= 10;
        const std::uint64_t first = power - Lanes() / 2 - 1;
        for (const std::size_t length : {55 - digits, 119 - digits, std::size_t{13}}) {
            SCOPED_TRACE("boundary 10^" + std::to_string(digits) + ", length " + std::to_string(length));
            const std::string message = RandomBytes(rng, length);
            if (length != 13) {
                ASSERT_EQ(Blocks(WithNonce(message, power)), Blocks(WithNonce(message, power - 1)) + 1);
            }
            ExpectDigests(message, first, 2 * Lanes());
        }
    }
}

TEST_P(LaneVariants, LargestNoncesAndWrapToZero) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    ExpectDigests("I am Orvantis", kMax - Lanes() + 1, Lanes());
    ExpectDigests("wraps", kMax - 1, Lanes());
}

// Lanes past count repeat the last counted nonce: here the next nonces would
// need a second block the counted lanes do not have.
TEST_P(LaneVariants, PartialBatchWritesOnlyCount) {
    const std::string message(54, 'x');
    ASSERT_EQ(Blocks(WithNonce(message, 9)), 1u);
    ASSERT_EQ(Blocks(WithNonce(message, 10)), 2u);
    for (std::size_t count = 0; count < Lanes(); ++count) {
        SCOPED_TRACE("count " + std::to_string(count));
        ExpectDigests(message, 10 - count, count);
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, LaneVariants, ::testing::ValuesIn(Variants().begin(), Variants().end()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LaneEngine, DefaultIsTheFastestVariant) {
    EXPECT_EQ(kLanes, Variants().back().lanes);
    std::vector<Digest> fastest(3 * kLanes + 1), chosen(3 * kLanes + 1);
    Variants().back().hash("I am Orvantis", 123456789, fastest.size(), fastest.data());
    HashNonceLanes("I am Orvantis", 123456789, chosen.size(), chosen.data());
    EXPECT_EQ(chosen, fastest);
    EXPECT_EQ(Text(chosen.back()), ReferenceSha256Hex("I am Orvantis" + std::to_string(123456789 + 3 * kLanes)));
}

}  // namespace
}  // namespace talvoren::lanes
