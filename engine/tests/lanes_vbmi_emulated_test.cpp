// The avx512vbmi lanes' logic on any processor: their source compiled against
// scalar stand-ins for the intrinsics it uses (emulated_avx512/immintrin.h),
// its digests compared with libcrypto's. On a processor with VBMI, lanes_test
// and the self-check run the real instructions; this catches a wrong table,
// shift count or byte order where nothing else would run them.

#include "engine/lanes_avx512vbmi.cpp"

#include <gtest/gtest.h>

#include <charconv>
#include <limits>
#include <random>
#include <vector>

#include "testing/sha256_reference.h"

namespace talvoren::lanes::avx512vbmi {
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

void ExpectDigests(std::string_view message, std::uint64_t first, std::size_t count) {
    std::vector<Digest> out(count);
    HashNonces(message, first, count, out.data());
    for (std::size_t i = 0; i < count; ++i)
        ASSERT_EQ(Text(out[i]), ReferenceSha256Hex(WithNonce(message, first + i)))
            << "length " << message.size() << ", nonce " << first + i;
}

// One, two and three blocks, the length field alone in the last block, and
// the nonce's digits split across blocks; a partial batch too.
TEST(EmulatedVbmiLanes, MessagesOfOneToFourBlocks) {
    std::mt19937_64 rng(200);
    for (const std::size_t length : {0, 13, 45, 54, 55, 56, 63, 64, 110, 119, 120, 200}) {
        std::string message(length, '\0');
        for (char& c : message) c = static_cast<char>(rng() & 0xff);
        ExpectDigests(message, rng() >> (rng() % 64), kLanes + length % 7);
    }
}

TEST(EmulatedVbmiLanes, NoncesAcrossDigitCountBoundariesAndTheWrap) {
    std::uint64_t power = 1;
    for (int digits = 1; digits <= 19; ++digits) {
        power *= 10;
        ExpectDigests("I am Orvantis", power - kLanes / 2, kLanes);
    }
    ExpectDigests("wraps", std::numeric_limits<std::uint64_t>::max() - kLanes / 2, kLanes);
}

TEST(EmulatedVbmiLanes, AnyNoncesALaneEach) {
    std::mt19937_64 rng(3);
    std::vector<std::uint64_t> nonces(kLanes + 5);
    for (std::uint64_t& n : nonces) n = rng() >> (rng() % 64);
    std::vector<Digest> out(nonces.size());
    HashNonceList("records", nonces.data(), nonces.size(), out.data());
    for (std::size_t i = 0; i < nonces.size(); ++i)
        EXPECT_EQ(Text(out[i]), ReferenceSha256Hex(WithNonce("records", nonces[i]))) << "nonce " << nonces[i];
}

std::string BytesOfHex(std::string_view hex) {
    std::string bytes(hex.size() / 2, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
    return bytes;
}

// Mining's words worked out once a header and the rest a nonce each, on
// random headers, against libcrypto's double SHA-256 (its last word).
TEST(EmulatedVbmiLanes, BlockHeadersFromTheirMidstate) {
    std::mt19937_64 rng(28);
    for (int h = 0; h < 2; ++h) {
        std::string header(80, '\0');
        for (char& c : header) c = static_cast<char>(rng() & 0xff);
        HeaderMidstate midstate;
        midstate.midstate = kInitialHash;
        std::string block;
        for (std::size_t i = 0; i < 64; ++i)
            block += HexWord::fromValue(static_cast<unsigned char>(header[i])).text().substr(6);
        CompressBlock<HexWordOps>(block, kRoundConstants, midstate.midstate);
        std::copy(header.begin() + 64, header.begin() + 76, midstate.tail.begin());
        const auto first = static_cast<std::uint32_t>(rng());
        std::vector<HexWord> out(kLanes + 3);
        HashHeaderNonces(midstate, first, out.size(), out.data());
        for (std::size_t i = 0; i < out.size(); ++i) {
            const auto nonce = static_cast<std::uint32_t>(first + i);
            for (std::size_t b = 0; b < 4; ++b) header[76 + b] = static_cast<char>(nonce >> (8 * b));
            const std::string second = ReferenceSha256Hex(BytesOfHex(ReferenceSha256Hex(header)));
            EXPECT_EQ(out[i].text(), second.substr(56)) << "header " << h << ", nonce " << nonce;
        }
    }
}

}  // namespace
}  // namespace talvoren::lanes::avx512vbmi
