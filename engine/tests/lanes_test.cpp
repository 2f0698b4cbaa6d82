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
#include "engine/single_lane.h"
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
    // A variant the processor lacks is reported as skipped, never passed.
    void SetUp() override {
        if (!GetParam().supported())
            GTEST_SKIP() << GetParam().name << " needs " << GetParam().needs << ", which this processor lacks";
    }
    // Hashes count nonces from first and checks every digest against
    // libcrypto, and that nothing is written past count. The single-lane
    // engine checks every digest, or one lane per batch (a different lane for
    // each message length) where a sweep would spend most of its time there.
    void expectDigests(std::string_view message, std::uint64_t first, std::size_t count, bool every_lane = true) {
        std::vector<Digest> out(count + 1, Sentinel());
        GetParam().hash(message, first, count, out.data());
        for (std::size_t i = 0; i < count; ++i) {
            const std::string m = WithNonce(message, first + i);
            ASSERT_EQ(Text(out[i]), ReferenceSha256Hex(m)) << "length " << message.size() << ", nonce " << first + i;
            if (every_lane || i % lanes() == message.size() % lanes()) {
                ASSERT_EQ(Text(out[i]), Text(HashPadded(PaddedHex(m))))
                    << "length " << message.size() << ", nonce " << first + i;
            }
        }
        EXPECT_EQ(out[count], Sentinel()) << "written past count " << count;
    }
    std::size_t lanes() const { return GetParam().lanes; }
};

// Every place the nonce digits, the 0x80 byte and the length field can take
// within and across blocks.
TEST_P(LaneVariants, EveryMessageLengthUpTo300) {
    std::mt19937_64 rng(300);
    for (std::size_t length = 0; length <= 300; ++length)
        expectDigests(RandomBytes(rng, length), rng() >> (rng() % 64), lanes(), false);
}

// Runs of two batches straddling each digit-count boundary up to 10^12; the
// message lengths put the boundary where the padding needs one more block
// (from one to two, from two to three) and where it does not.
TEST_P(LaneVariants, NoncesAcrossDigitCountBoundaries) {
    std::mt19937_64 rng(12);
    std::uint64_t power = 1;
    for (std::size_t digits = 1; digits <= 12; ++digits) {
        power *= 10;
        const std::uint64_t first = power - lanes() / 2 - 1;
        for (const std::size_t length : {55 - digits, 119 - digits, std::size_t{13}}) {
            SCOPED_TRACE("boundary 10^" + std::to_string(digits) + ", length " + std::to_string(length));
            const std::string message = RandomBytes(rng, length);
            if (length != 13) {
                ASSERT_EQ(Blocks(WithNonce(message, power)), Blocks(WithNonce(message, power - 1)) + 1);
            }
            expectDigests(message, first, 2 * lanes());
        }
    }
}

TEST_P(LaneVariants, LargestNoncesAndWrapToZero) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    expectDigests("I am Orvantis", kMax - lanes() + 1, lanes());
    expectDigests("wraps", kMax - 1, lanes());
}

// Lanes past count repeat the last counted nonce: here the next nonces would
// need a second block the counted lanes do not have.
TEST_P(LaneVariants, PartialBatchWritesOnlyCount) {
    const std::string message(54, 'x');
    ASSERT_EQ(Blocks(WithNonce(message, 9)), 1u);
    ASSERT_EQ(Blocks(WithNonce(message, 10)), 2u);
    for (std::size_t count = 0; count < lanes(); ++count) {
        SCOPED_TRACE("count " + std::to_string(count));
        expectDigests(message, 10 - count, count);
    }
}

INSTANTIATE_TEST_SUITE_P(Lanes, LaneVariants, ::testing::ValuesIn(Variants().begin(), Variants().end()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(LaneVariants, ReproducesTheKnownDigests) { EXPECT_TRUE(SelfCheck(GetParam())); }

TEST(LaneEngine, HashesOnTheChosenVariant) {
    const Choice& choice = ActiveChoice();
    ASSERT_NE(choice.variant, nullptr);
    EXPECT_TRUE(choice.notes.empty()) << choice.notes.front();
    std::vector<Digest> expected(3 * kLanes + 1), chosen(3 * kLanes + 1);
    choice.variant->hash("I am Orvantis", 123456789, expected.size(), expected.data());
    HashNonceLanes("I am Orvantis", 123456789, chosen.size(), chosen.data());
    EXPECT_EQ(chosen, expected);
    EXPECT_EQ(Text(chosen.back()), ReferenceSha256Hex("I am Orvantis" + std::to_string(123456789 + 3 * kLanes)));
}

TEST(LaneEngine, EveryLaneCountDividesTheCommonMultiple) {
    for (const Variant& v : Variants()) EXPECT_EQ(kLanes % v.lanes, 0u) << v.name;
}

// ---- Choosing a variant ------------------------------------------------------
// Stand-ins over the portable lanes, so that every row runs on any processor.

void Right(std::string_view m, std::uint64_t first, std::size_t count, Digest* out) {
    portable::HashNonces(m, first, count, out);
}
// Correct but in lane 3 of each batch of 8, where one flipped bit hides from
// a check of the first lane only.
void WrongInLane3(std::string_view m, std::uint64_t first, std::size_t count, Digest* out) {
    portable::HashNonces(m, first, count, out);
    for (std::size_t i = 3; i < count; i += 8) out[i][7] = HexWord::fromValue(out[i][7].value() ^ 1u);
}
void WrongEverywhere(std::string_view m, std::uint64_t first, std::size_t count, Digest* out) {
    portable::HashNonces(m, first, count, out);
    for (std::size_t i = 0; i < count; ++i) out[i][0] = HexWord::fromValue(out[i][0].value() + 1u);
}
bool Yes() { return true; }
bool No() { return false; }

constexpr Variant kSlow{"slow", 8, &Right, &Yes, "nothing"};
constexpr Variant kBroken{"broken", 8, &WrongInLane3, &Yes, "nothing"};
constexpr Variant kMissing{"missing", 8, &Right, &No, "a future processor"};
constexpr Variant kAllWrong{"wrong", 8, &WrongEverywhere, &Yes, "nothing"};

struct ChoiceRow {
    const char* name;
    std::vector<Variant> variants;  // slowest first
    const char* forced;
    const char* chosen;
    bool error;
    std::size_t notes;
};

class Choosing : public ::testing::TestWithParam<ChoiceRow> {};

TEST_P(Choosing, PicksTheBestThatRunsAndChecksOut) {
    const ChoiceRow& row = GetParam();
    const Choice choice = Choose(row.variants, row.forced);
    ASSERT_NE(choice.variant, nullptr);
    EXPECT_STREQ(choice.variant->name, row.chosen);
    EXPECT_EQ(!choice.error.empty(), row.error) << choice.error;
    EXPECT_EQ(choice.notes.size(), row.notes);
    // Whatever was chosen hashes right.
    std::vector<Digest> out(9);
    choice.variant->hash("abc", 7, out.size(), out.data());
    for (std::size_t i = 0; i < out.size(); ++i) EXPECT_EQ(Text(out[i]), ReferenceSha256Hex(WithNonce("abc", 7 + i)));
}

INSTANTIATE_TEST_SUITE_P(
    Lanes, Choosing,
    ::testing::Values(ChoiceRow{"BestSupported", {kSlow, kMissing}, "", "slow", false, 0},
                      ChoiceRow{"WrongLaneFallsBackToNext", {kSlow, kBroken}, "", "slow", false, 1},
                      ChoiceRow{"ForcedWrongLaneFallsBack", {kSlow, kBroken}, "broken", "slow", false, 1},
                      ChoiceRow{"ForcedSlowerIsUsed", {kSlow, kBroken}, "slow", "slow", false, 0},
                      ChoiceRow{"ForcedUnknownNameIsAnError", {kSlow}, "avx1024", "slow", true, 0},
                      ChoiceRow{"ForcedMissingIsAnError", {kSlow, kMissing}, "missing", "slow", true, 0},
                      ChoiceRow{"AllWrongHashOneAtATime", {kAllWrong, kBroken}, "", "single", false, 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LaneEngine, ErrorsNameTheVariantAndTheAlternatives) {
    const Choice unknown = Choose(std::vector<Variant>{kSlow, kMissing}, "fast");
    EXPECT_EQ(unknown.error, "TALVOREN_LANES=fast names no lane variant; this build has slow, missing");
    const Choice missing = Choose(std::vector<Variant>{kSlow, kMissing}, "missing");
    EXPECT_EQ(missing.error,
              "TALVOREN_LANES=missing needs a future processor, which this processor lacks; it runs slow");
    EXPECT_EQ(Describe(kSlow), "slow, 8 lanes");
}

// ---- The single-lane engine's digit conversions --------------------------------

class Conversions : public ::testing::TestWithParam<single_lane::Conversions> {};

TEST_P(Conversions, EveryMessageLengthEqualsLibcrypto) {
    if (!GetParam().supported()) GTEST_SKIP() << GetParam().name << ": this processor lacks the instructions";
    std::mt19937_64 rng(5);
    for (std::size_t length = 0; length <= 200; ++length) {
        const std::string message = RandomBytes(rng, length);
        const std::string padded = PaddedHex(message);
        Digest state = kInitialHash;
        for (std::size_t at = 0; at < padded.size(); at += 128)
            GetParam().compress(std::string_view(padded).substr(at, 128), state);
        ASSERT_EQ(Text(state), ReferenceSha256Hex(message)) << "length " << length;
    }
}

TEST_P(Conversions, RefusesDigitsThatAreNotLowercaseHex) {
    if (!GetParam().supported()) GTEST_SKIP() << GetParam().name << ": this processor lacks the instructions";
    std::string block = PaddedHex("abc");
    block[17] = 'A';
    Digest state = kInitialHash;
    EXPECT_THROW(GetParam().compress(block, state), std::invalid_argument);
}

INSTANTIATE_TEST_SUITE_P(SingleLane, Conversions,
                         ::testing::ValuesIn(single_lane::AllConversions().begin(),
                                             single_lane::AllConversions().end()),
                         [](const auto& info) {
                             std::string name = info.param.name;
                             std::erase(name, '-');
                             return name;
                         });

}  // namespace
}  // namespace talvoren::lanes
