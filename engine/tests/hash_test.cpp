/*
 * Holds the SHA-256 engine to fixed known digests, to a reference implementation and to the
 * intermediate words a trace reports. Most tests turn a message into padded hex text, 128 digits
 * to a 64-byte block, then hash that text with HashPadded, which can report its progress to a
 * Recorder. The streaming hasher must give the same digests as the reference, and the same trace
 * as hashing the message whole.
 */
#include <gtest/gtest.h>

#include <ostream>

#include <cstdio>
#include <random>
#include <string>

#include "engine/message.h"
#include "testing/sha256_reference.h"

namespace talvoren {
namespace {

// "abcd...zabc..." cut to n characters.
std::string Letters(std::size_t n) {
    std::string s;
    for (std::size_t i = 0; i < n; ++i) s.push_back(static_cast<char>('a' + i % 26));
    return s;
}

std::string EngineDigest(const std::string& message) { return DigestText(HashMessage(message)); }

// Keeps what the trace showed of the last block and counts the rest.
struct Recorder : HashTrace {
    // Nothing resets these totals, so a test that checks them needs a fresh recorder for each
    // message.
    std::size_t blocks = 0, schedules = 0, rounds = 0;
    std::string last_block;
    std::array<HexWord, 64> last_w{};
    RoundWords last_round;
    std::string first_w16;
    Digest after_last_block{};
    void block(std::size_t, std::string_view digits) override {
        ++blocks;
        // Copies the digits into an owned string, so they can still be compared after the callback
        // returns.
        last_block = digits;
    }
    void schedule(std::size_t block, const std::array<HexWord, 64>& W) override {
        ++schedules;
        last_w = W;
        if (block == 1) first_w16 = W[16].str();
    }
    void round(std::size_t, int, const RoundWords& words) override {
        ++rounds;
        last_round = words;
    }
    void hashed(std::size_t, const Digest& state) override { after_last_block = state; }
};

struct KnownAnswer {
    // Also becomes the gtest case name, so it must be unique and hold only letters, digits and
    // underscores.
    const char* name;
    std::string message;
    std::size_t blocks;
    const char* digest;
};
// gtest finds this by argument-dependent lookup, so it has to stay in KnownAnswer's namespace;
// without it a failure would dump the row's raw bytes.
void PrintTo(const KnownAnswer& row, std::ostream* os) { *os << row.name; }

class KnownAnswers : public ::testing::TestWithParam<KnownAnswer> {};

TEST_P(KnownAnswers, DigestAndBlockCount) {
    const KnownAnswer& row = GetParam();
    const std::string padded = PaddedHex(row.message);
    // Padding adds one byte for the 0x80 marker and eight for the length: 55 + 9 = 64 fills one
    // block exactly, while 56 + 9 = 65 needs a second.
    EXPECT_EQ(padded.size(), 128 * row.blocks);
    Recorder trace;
    EXPECT_EQ(DigestText(HashPadded(padded, trace)), row.digest);
    EXPECT_EQ(trace.blocks, row.blocks);
    EXPECT_EQ(trace.last_block, padded.substr(128 * (row.blocks - 1)));
}

// Lengths sit on either side of where the "8" digit and the length field stop
// fitting in the last block.
INSTANTIATE_TEST_SUITE_P(
    Sha256, KnownAnswers,
    ::testing::Values(
        KnownAnswer{"Empty", "", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        KnownAnswer{"Abc", "abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        KnownAnswer{"TwoBlockStandard", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 2,
                    "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        KnownAnswer{"Len55LastOneBlock", Letters(55), 1,
                    "595615dbe4f0f407ae397d08b4c2cb870cb9b0e11937416f950c5160acf9c005"},
        KnownAnswer{"Len56LengthFieldSpills", Letters(56), 2,
                    "784f623b787495078e93ff28a25b581df0584055a7e71d8cd90c454716b92f51"},
        KnownAnswer{"Len63", Letters(63), 2, "5ca3e1ef5207490eac01a795e5cc94d59582a5118bf9534665c8668d87aa647c"},
        KnownAnswer{"Len64WholeBlock", Letters(64), 2,
                    "2fcd5a0d60e4c941381fcc4e00a4bf8be422c3ddfafb93c809e8d1e2bfffae8e"},
        KnownAnswer{"Len119", Letters(119), 2, "faef67da856d6fd9c8d12f9ed0a4fefd3cf0ce085ab43e2907418d457e3c354b"},
        KnownAnswer{"Len120ThirdBlock", Letters(120), 3,
                    "c9512b08619c19fbb503c7da6b46ef20301e5f7a7a5f43989182398536f5c5c8"},
        KnownAnswer{"Len183LastThatFitsThreeBlocks", Letters(183), 3,
                    "b4dceb783020a62e3fee96958a264958e5d50a4f61c0e18bee3f10d893ab7a51"},
        KnownAnswer{"Len184NeedsFourthBlock", Letters(184), 4,
                    "ce9e016b02b4cf47fc1ec992d7313f3742acfa73ed9579cc401e771aaaf242eb"},
        KnownAnswer{"Len1000SixteenBlocks", Letters(1000), 16,
                    "915e53a44c18b19bb06ba5b3f5fcaf1dc4651e8404c63425cfc6174e74659d87"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Padding, ThreeCharactersEndWithBitLength24) {
    const std::string padded = PaddedHex("abc");
    // Six message digits, the "8" and 105 zeros make 112 digits; the 16-digit length brings that
    // to 128. Three bytes are 24 bits, hex 18.
    EXPECT_EQ(padded, "6162638" + std::string(105, '0') + "00000000" + "00000018");
}

TEST(Padding, AllByteValuesBecomeTwoLowercaseDigits) {
    std::string all;
    // The counter is an int because an unsigned char would wrap at 255 and never end the loop.
    for (int c = 0; c < 256; ++c) all.push_back(static_cast<char>(c));
    const std::string padded = PaddedHex(all);
    EXPECT_EQ(padded.substr(0, 8), "00010203");
    // Byte 250 starts at digit 500, and its six bytes run to ff. Where char is signed these are
    // negative, so a sign-extending conversion would show here.
    EXPECT_EQ(padded.substr(2 * 250, 12), "fafbfcfdfeff");
    // 256 bytes are 2048 bits, hex 800.
    EXPECT_EQ(padded.substr(padded.size() - 16), "0000000000000800");
}

// Differential: every length up to five blocks, random bytes of all values.
TEST(Differential, MatchesOpenSslForLengthsUpTo300) {
    // The fixed seed repeats the same messages on every run, so a failing length can be
    // reproduced.
    std::mt19937 rng(20240131);
    std::uniform_int_distribution<int> byte(0, 255);
    for (std::size_t len = 0; len <= 300; ++len) {
        std::string message;
        for (std::size_t i = 0; i < len; ++i) message.push_back(static_cast<char>(byte(rng)));
        ASSERT_EQ(EngineDigest(message), ReferenceSha256Hex(message)) << "length " << len;
    }
}

TEST(Differential, GeneralPrimitivesGiveTheSameDigest) {
    // These pad to one, one and three blocks; 130 + 9 = 139 bytes passes 128.
    for (const std::string& message : {std::string(), std::string("I am Orvantis0"), Letters(130)})
        EXPECT_EQ(DigestGeneral(PaddedHex(message)), ReferenceSha256Hex(message)) << message;
}

TEST(HashState, TraceShowsTheScheduleWorkingWordsAndTermsOfTheLastRound) {
    Recorder trace;
    const Digest digest = HashPadded(PaddedHex("abc"), trace);
    // FIPS 180-4 example: W(16) and the working variables after round 63.
    EXPECT_EQ(trace.last_w[0].text(), "61626380");
    EXPECT_EQ(trace.last_w[15].text(), "00000018");
    // W(16) adds W(0), W(9) and the mixed W(1) and W(14). For "abc" all but W(0) are zero, so it
    // equals W(0).
    EXPECT_EQ(trace.last_w[16].text(), "61626380");
    EXPECT_EQ(trace.last_w[63].text(), "12b1edeb");
    // These are the words before the initial hash is added back: 506e3058 + 6a09e667 = ba7816bf,
    // the digest's first word.
    EXPECT_EQ(trace.last_round.abcdefgh[0].text(), "506e3058");
    EXPECT_EQ(trace.last_round.abcdefgh[7].text(), "961f4894");
    // The terms of round 63 make its a and e: a = T1 + T2, e = d(62) + T1.
    const RoundWords& r = trace.last_round;
    EXPECT_EQ(AddWords(r.T1, r.T2), r.abcdefgh[0]);
    EXPECT_EQ(AddWords(r.S0, r.maj), r.T2);
    EXPECT_EQ(trace.after_last_block, digest);
}

TEST(HashState, MalformedPaddedTextThrows) {
    // A whole block long, so only the uppercase digits can be the reason for refusal.
    const std::string upper(128, 'A');
    for (const std::string& bad : {std::string(), std::string(127, '0'), upper})
        EXPECT_THROW(HashPadded(bad), std::invalid_argument);
}

TEST(HashState, TraceSeesEveryBlockAndRound) {
    Recorder trace;
    // 120 + 9 = 129 bytes, one past two blocks, hence three schedules and 192 rounds.
    const Digest digest = HashPadded(PaddedHex(Letters(120)), trace);
    EXPECT_EQ(trace.schedules, 3u);
    EXPECT_EQ(trace.rounds, 3u * 64);
    EXPECT_EQ(DigestText(digest), ReferenceSha256Hex(Letters(120)));
}

// Pieces of every size from 1 to past two blocks, over lengths that end on
// either side of a block's padding limit.
TEST(MessageHasher, PiecesOfAnySizeGiveTheWholeMessagesDigest) {
    for (std::size_t len : {0, 1, 55, 56, 63, 64, 65, 119, 120, 300}) {
        const std::string message = Letters(len);
        // Steps through every size from 1 to 70, then 99 and 128.
        for (std::size_t piece = 1; piece <= 130; piece += piece < 70 ? 1 : 29) {
            MessageHasher hasher;
            // substr shortens the last piece. For length 0 the loop never runs, so finish()
            // without any update must give the empty message's digest.
            for (std::size_t at = 0; at < message.size(); at += piece) hasher.update(message.substr(at, piece));
            ASSERT_EQ(DigestText(hasher.finish()), ReferenceSha256Hex(message)) << len << " by " << piece;
        }
    }
}

TEST(MessageHasher, TracesTheSameBlocksAsTheWholeMessageAndStartsOverAfterFinish) {
    const std::string message = Letters(200);
    Recorder whole, streamed;
    HashPadded(PaddedHex(message), whole);
    MessageHasher hasher(&streamed);
    // 70 bytes complete one block and leave six to be joined with the next piece.
    hasher.update(message.substr(0, 70));
    hasher.update(message.substr(70));
    hasher.finish();
    EXPECT_EQ(streamed.blocks, whole.blocks);
    EXPECT_EQ(streamed.last_block, whole.last_block);
    EXPECT_EQ(streamed.last_w, whole.last_w);
    EXPECT_EQ(streamed.after_last_block, whole.after_last_block);

    // Bytes or a length left over from the 200 letters would change this digest.
    hasher.update("abc");
    EXPECT_EQ(DigestText(hasher.finish()), ReferenceSha256Hex("abc"));
}

}  // namespace
}  // namespace talvoren
