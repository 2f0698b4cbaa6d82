#include "engine/mining.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace talvoren {
namespace {

// Block 277316's header as hashed, with its own nonce 924591752.
constexpr std::string_view kBlock277316 =
    "0200000069054f28012b4474caa9e821102655cc74037c415ad2bba702000000000000002ecfc74ceb512c5055bcff7e57735f7323c32f8b"
    "bb48f5e96307e5268c001cc93a09be520ca3031988261c37";
constexpr std::uint32_t kBlockNonce = 924591752;
constexpr std::uint32_t kBlockTime = 0x52be093a;

HeaderBytes FromHex(std::string_view hex) {
    HeaderBytes h{};
    for (std::size_t i = 0; i < h.size(); ++i)
        h[i] = static_cast<unsigned char>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
    return h;
}

HeaderBytes WithNonce(HeaderBytes h, std::uint32_t nonce) {
    for (std::size_t i = 0; i < 4; ++i) h[76 + i] = static_cast<unsigned char>(nonce >> (8 * i));
    return h;
}

// libcrypto's double SHA-256 as the block hash, most significant byte first.
Target ReferenceBlockHash(const HeaderBytes& h) {
    unsigned char first[SHA256_DIGEST_LENGTH];
    unsigned char second[SHA256_DIGEST_LENGTH];
    SHA256(h.data(), h.size(), first);
    SHA256(first, sizeof first, second);
    Target out;
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = second[31 - k];
    return out;
}

// The first position from start at most target, by libcrypto, looking at
// most `limit` positions.
std::optional<std::uint64_t> ReferenceFirst(const HeaderBytes& start, const Target& target, std::uint64_t limit) {
    for (std::uint64_t p = 0; p < limit; ++p)
        if (ReferenceBlockHash(HeaderAt(start, p)) <= target) return p;
    return std::nullopt;
}

Target TargetOfBits1903a30c() {
    Target t{};
    t[32 - 0x19] = 0x03;
    t[32 - 0x19 + 1] = 0xa3;
    t[32 - 0x19 + 2] = 0x0c;
    return t;
}

std::uint32_t LastWordOf(const Target& block_hash) {
    // The digest's last word is the block hash's first four bytes reversed.
    return static_cast<std::uint32_t>(block_hash[3]) << 24 | static_cast<std::uint32_t>(block_hash[2]) << 16 |
           static_cast<std::uint32_t>(block_hash[1]) << 8 | block_hash[0];
}

}  // namespace

namespace lanes {
void PrintTo(const Variant& v, std::ostream* os);
}

namespace {

class HeaderLanes : public ::testing::TestWithParam<lanes::Variant> {
protected:
    void SetUp() override {
        if (!GetParam().supported()) GTEST_SKIP() << GetParam().name << " needs " << GetParam().needs;
        ASSERT_NE(GetParam().headers, nullptr) << GetParam().name << " has no header entry";
    }
};

// Every lane's word against libcrypto: a batch and a half (a lane keeping a
// previous batch's nonce shows), and the last nonces of the space (a nonce
// carried into the wrong byte shows).
TEST_P(HeaderLanes, EveryLaneMatchesLibcryptoUpToTheLastNonce) {
    const HeaderBytes header = FromHex(kBlock277316);
    const lanes::HeaderMidstate midstate = HeaderMidstateOf(header.data());
    for (const std::uint32_t first : {kBlockNonce - 7, 0xffffffffu - 3 * 16 - 4}) {
        const std::size_t count = first == kBlockNonce - 7 ? GetParam().lanes * 3 / 2 + 1 : 0xffffffffu - first + 1;
        std::vector<HexWord> out(count + 1, HexWord::literal("deadbeef"));
        GetParam().headers(midstate, first, count, out.data());
        for (std::size_t i = 0; i < count; ++i) {
            const auto nonce = static_cast<std::uint32_t>(first + i);
            ASSERT_EQ(out[i].value(), LastWordOf(ReferenceBlockHash(WithNonce(header, nonce)))) << "nonce " << nonce;
        }
        EXPECT_EQ(out[count].text(), "deadbeef") << "written past count";
    }
}

// What the lanes work out once a header (the words before and after the
// nonce, the rounds before it enters, the schedule's fixed sums) comes from
// that header's bytes: random headers, every byte different from block
// 277316's, and a batch and a half of nonces from a random one.
TEST_P(HeaderLanes, AnyHeaderMatchesLibcrypto) {
    std::mt19937 rng(28);
    for (int h = 0; h < 6; ++h) {
        HeaderBytes header;
        for (unsigned char& b : header) b = static_cast<unsigned char>(rng());
        const lanes::HeaderMidstate midstate = HeaderMidstateOf(header.data());
        const std::uint32_t first = rng() >> 1;
        const std::size_t count = GetParam().lanes * 3 / 2 + 1;
        std::vector<HexWord> out(count);
        GetParam().headers(midstate, first, count, out.data());
        for (std::size_t i = 0; i < count; ++i) {
            const auto nonce = static_cast<std::uint32_t>(first + i);
            ASSERT_EQ(out[i].value(), LastWordOf(ReferenceBlockHash(WithNonce(header, nonce))))
                << "header " << h << ", nonce " << nonce;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Variants, HeaderLanes, ::testing::ValuesIn(lanes::Variants().begin(), lanes::Variants().end()),
                         [](const auto& info) { return std::string(info.param.name); });

struct ZeroBitsRow {
    const char* name;
    int zero_bits;
    std::string_view first_bytes;  // as hex; every later byte is ff
};
class ZeroBitsTargets : public ::testing::TestWithParam<ZeroBitsRow> {};

TEST_P(ZeroBitsTargets, HaveExactlyThatManyZeroBitsThenOnes) {
    const Target t = ZeroBitsTarget(GetParam().zero_bits);
    std::string hex;
    for (unsigned char b : t) {
        static constexpr char kDigits[] = "0123456789abcdef";
        hex += kDigits[b >> 4];
        hex += kDigits[b & 15];
    }
    std::string expected(GetParam().first_bytes);
    expected += std::string(64 - expected.size(), 'f');
    EXPECT_EQ(hex, expected);
}

INSTANTIATE_TEST_SUITE_P(Rows, ZeroBitsTargets,
                         ::testing::Values(ZeroBitsRow{"OneBitKeepsTheRestOfTheFirstByte", 1, "7f"},
                                           ZeroBitsRow{"WholeByteIsZero", 8, "00"},
                                           ZeroBitsRow{"BitsInsideTheSecondByte", 12, "000f"},
                                           ZeroBitsRow{"SixtyFourBitsIsEightBytes", 64, "0000000000000000"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The real block is found at its real nonce: the target from its bits field,
// mined from 300 nonces before.
TEST(Mining, FindsBlock277316AtItsOwnNonce) {
    MiningJob job;
    job.header = WithNonce(FromHex(kBlock277316), kBlockNonce - 300);
    job.target = TargetOfBits1903a30c();
    job.threads = 2;
    const MiningResult r = Mine(job);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(HeaderNonce(r.header), kBlockNonce);
    EXPECT_EQ(HeaderTime(r.header), kBlockTime);
    EXPECT_EQ(r.position, 300u);
    EXPECT_EQ(r.header, FromHex(kBlock277316));
}

// Threads take the nonces in pieces and may find later ones first; any
// thread count reports the first header, the one libcrypto finds first.
class ThreadCounts : public ::testing::TestWithParam<unsigned> {};

TEST_P(ThreadCounts, FindTheSameFirstHeaderAsLibcrypto) {
    MiningJob job;
    // A start just before a piece boundary, so the first hit lies in another
    // thread's piece than the first.
    job.header = WithNonce(FromHex(kBlock277316), (1u << 16) - 900);
    job.target = ZeroBitsTarget(13);
    job.threads = GetParam();
    const auto expected = ReferenceFirst(job.header, job.target, 200000);
    ASSERT_TRUE(expected);
    ASSERT_GT(*expected, 900u) << "the case no longer crosses a piece boundary";
    const MiningResult r = Mine(job);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.position, *expected);
    EXPECT_EQ(r.header, HeaderAt(job.header, *expected));
    EXPECT_LE(ReferenceBlockHash(r.header), job.target);
}

INSTANTIATE_TEST_SUITE_P(Counts, ThreadCounts, ::testing::Values(1u, 2u, 3u, 8u));

// After nonce ffffffff the time goes up a second and the nonce starts at 0.
TEST(Mining, RunsOutOfNoncesThenRaisesTheTimeAndStartsAtZero) {
    MiningJob job;
    job.header = WithNonce(FromHex(kBlock277316), 0xffffffffu - 999);
    job.target = ZeroBitsTarget(12);
    job.threads = 3;
    const auto expected = ReferenceFirst(job.header, job.target, 100000);
    ASSERT_TRUE(expected);
    ASSERT_GE(*expected, 1000u) << "the case no longer needs the roll";
    const MiningResult r = Mine(job);
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.position, *expected);
    EXPECT_EQ(HeaderTime(r.header), kBlockTime + 1);
    EXPECT_EQ(HeaderNonce(r.header), *expected - 1000);
    EXPECT_LE(ReferenceBlockHash(r.header), job.target);
}

TEST(Mining, HeaderAtCarriesTheNonceIntoTheTime) {
    const HeaderBytes start = WithNonce(FromHex(kBlock277316), 0xfffffffeu);
    EXPECT_EQ(HeaderNonce(HeaderAt(start, 1)), 0xffffffffu);
    EXPECT_EQ(HeaderTime(HeaderAt(start, 1)), kBlockTime);
    EXPECT_EQ(HeaderNonce(HeaderAt(start, 2)), 0u);
    EXPECT_EQ(HeaderTime(HeaderAt(start, 2)), kBlockTime + 1);
    EXPECT_EQ(HeaderTime(HeaderAt(start, 2 + kNonceSpace)), kBlockTime + 2);
}

// The check of a candidate: equal to the target is valid, one above is not.
TEST(Mining, MeetsTargetIncludesTheTargetItself) {
    const HeaderBytes header = FromHex(kBlock277316);
    Target hash = ReferenceBlockHash(header);
    EXPECT_TRUE(MeetsTarget(header, hash));
    Target below = hash;
    for (std::size_t k = below.size(); k-- > 0;) {
        if (below[k]-- != 0) break;
    }
    EXPECT_FALSE(MeetsTarget(header, below));
}

// A stop leaves no header found, and the position it reports was not
// passed over: every one before it was tried.
TEST(Mining, StopReportsTheFirstHeaderNotTried) {
    MiningJob job;
    job.header = FromHex(kBlock277316);
    job.target = Target{};  // only a hash of zero would do
    job.threads = 2;
    Miner miner(job);
    miner.start();
    while (miner.progress().hashes == 0) miner.waitFor(std::chrono::milliseconds(1));
    miner.requestStop();
    const MiningResult r = miner.result();
    EXPECT_FALSE(r.found);
    EXPECT_LE(r.position, r.hashes);
    EXPECT_EQ(r.header, HeaderAt(job.header, r.position));
    EXPECT_TRUE(miner.waitFor(std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace talvoren
