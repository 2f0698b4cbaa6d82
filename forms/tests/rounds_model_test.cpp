// The rounds window's model without a display: the recording against a plain
// 32-bit computation of the same rounds, stepping, the changed-word flags,
// the comparison counts, and the message and nonce the forms hand over.

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/message.h"
#include "forms/control/control_form.h"
#include "forms/rounds/round_terms.h"
#include "forms/rounds/rounds_model.h"
#include "testing/recording_shell.h"
#include "testing/scripted_host.h"
#include "testing/sha256_reference.h"

namespace talvoren::forms {
namespace {

// The rounds on native 32-bit words: what every recorded word must equal.
struct NativeRound {
    // The eight words after the round. Those a round starts from are the previous round's, or the
    // block's start for round 0.
    std::array<std::uint32_t, 8> abcdefgh;
    std::uint32_t S1, ch, T1, S0, maj, T2;
};
struct NativeBlock {
    std::array<std::uint32_t, 8> start, hashed;  // the hash words before and after the block
    std::array<std::uint32_t, 64> W;
    std::array<NativeRound, 64> rounds;
};

// Pads the message, cuts it into 64-byte blocks and runs the 64 rounds on each, keeping the
// intermediate words. The initial hash and round constants come from the engine, so this
// comparison can't show an error in them; the digest comparisons with ReferenceSha256Hex do that.
std::vector<NativeBlock> NativeRounds(const std::string& message) {
    // Unsigned bytes matter: a char may be signed, and a byte such as e9 would then spread its
    // sign over the word built from it.
    std::vector<std::uint8_t> bytes(message.begin(), message.end());
    // Taken before padding, since the length field counts only the message's own bits.
    const std::uint64_t bits = 8 * static_cast<std::uint64_t>(bytes.size());
    // The fill stops 8 bytes short of a block's end to leave room for the length. A 55-byte
    // message becomes 56 with this byte and fits one block; one of 56 bytes becomes 57 and is
    // filled up to 120, which makes two blocks.
    bytes.push_back(0x80);
    while (bytes.size() % 64 != 56) bytes.push_back(0);
    // The length goes in with its highest byte first: i = 7 takes the top eight bits.
    for (int i = 7; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    std::array<std::uint32_t, 8> h;
    for (std::size_t i = 0; i < 8; ++i) h[i] = kInitialHash[i].value();
    std::vector<NativeBlock> out;
    for (std::size_t at = 0; at < bytes.size(); at += 64) {
        // The reference holds for this pass only, since the next emplace_back may move the blocks.
        NativeBlock& b = out.emplace_back();
        b.start = h;
        // Four bytes make a word, the first one highest: 61 62 63 80 gives 61626380.
        for (std::size_t i = 0; i < 16; ++i)
            b.W[i] = std::uint32_t{bytes[at + 4 * i]} << 24 | std::uint32_t{bytes[at + 4 * i + 1]} << 16 |
                     std::uint32_t{bytes[at + 4 * i + 2]} << 8 | bytes[at + 4 * i + 3];
        // Going upwards is required: word i reads words i - 2, i - 7, i - 15 and i - 16, which are
        // then already filled. The sums wrap at 2^32, as SHA-256 demands.
        for (std::size_t i = 16; i < 64; ++i) {
            const std::uint32_t s0 = std::rotr(b.W[i - 15], 7) ^ std::rotr(b.W[i - 15], 18) ^ (b.W[i - 15] >> 3);
            const std::uint32_t s1 = std::rotr(b.W[i - 2], 17) ^ std::rotr(b.W[i - 2], 19) ^ (b.W[i - 2] >> 10);
            b.W[i] = b.W[i - 16] + s0 + b.W[i - 7] + s1;
        }
        // The rounds work on a copy, because the hash words from before the block are still needed
        // for the addition at its end.
        auto v = h;
        for (std::size_t i = 0; i < 64; ++i) {
            NativeRound& r = b.rounds[i];
            r.S1 = std::rotr(v[4], 6) ^ std::rotr(v[4], 11) ^ std::rotr(v[4], 25);
            r.ch = (v[4] & v[5]) ^ (~v[4] & v[6]);
            r.T1 = v[7] + r.S1 + r.ch + kRoundConstants[i].value() + b.W[i];
            r.S0 = std::rotr(v[0], 2) ^ std::rotr(v[0], 13) ^ std::rotr(v[0], 22);
            r.maj = (v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]);
            r.T2 = r.S0 + r.maj;
            // The list on the right is built in full from the old words before it is assigned, so
            // shifting in place loses nothing. Only the first and fifth words are computed; the
            // others move over by one.
            v = {r.T1 + r.T2, v[0], v[1], v[2], v[3] + r.T1, v[4], v[5], v[6]};
            r.abcdefgh = v;
        }
        // Adding the block's starting words gives both this block's result and the next block's
        // start.
        for (std::size_t j = 0; j < 8; ++j) h[j] += v[j];
        b.hashed = h;
    }
    return out;
}

// Rows of this type feed two suites, the recorded words and the explained terms.
struct RecordRow {
    const char* fault;
    HashSource source;
};

class RecordHashTest : public ::testing::TestWithParam<RecordRow> {};

TEST_P(RecordHashTest, EveryWordIsTheRoundsWord) {
    const HashRecording r = RecordHash(GetParam().source);
    // Works on the text the recording says it hashed. How message and nonce are joined into that
    // text is tested separately in HashSourceTest.
    const std::vector<NativeBlock> native = NativeRounds(r.text);
    EXPECT_EQ(DigestText(r.digest), ReferenceSha256Hex(r.text));
    EXPECT_EQ(r.padded, PaddedHex(r.text));
    // The loop below indexes both lists by the native count, so unequal sizes must end the test
    // here.
    ASSERT_EQ(r.blocks.size(), native.size());
    EXPECT_EQ(r.block_count, native.size());
    for (std::size_t b = 0; b < native.size(); ++b) {
        const BlockRecording& got = r.blocks[b];
        // A block is 64 bytes, or 128 hex digits, so block 1 begins at digit 128.
        EXPECT_EQ(got.digits, r.padded.substr(128 * b, 128)) << "block " << b;
        EXPECT_EQ(got.start, b == 0 ? kInitialHash : r.blocks[b - 1].hashed) << "block " << b;
        // Stops at the first wrong word: later words are computed from earlier ones, and one fault
        // would otherwise be reported many times.
        for (std::size_t i = 0; i < 64; ++i) ASSERT_EQ(got.W[i].value(), native[b].W[i]) << "block " << b << " W " << i;
        for (std::size_t i = 0; i < 64; ++i) {
            const RoundWords& w = got.rounds[i];
            const NativeRound& n = native[b].rounds[i];
            for (std::size_t j = 0; j < 8; ++j)
                ASSERT_EQ(w.abcdefgh[j].value(), n.abcdefgh[j]) << "block " << b << " round " << i << " word " << j;
            // Both arrays must list the six words in the same order. The outer parentheses keep
            // the commas inside the braces from splitting the macro's arguments.
            ASSERT_EQ((std::array{w.S1.value(), w.ch.value(), w.T1.value(), w.S0.value(), w.maj.value(), w.T2.value()}),
                      (std::array{n.S1, n.ch, n.T1, n.S0, n.maj, n.T2}))
                << "block " << b << " round " << i;
        }
    }
    EXPECT_EQ(r.blocks.back().hashed, r.digest);
}

// Lengths decide the block count. 55 letters and the nonce digit make 56 bytes, one too many for a
// single block. 130 letters and two digits make 132, which with the 9 bytes of marker and length
// need three blocks. The last row has bytes that are negative where char is signed.
INSTANTIATE_TEST_SUITE_P(Rows, RecordHashTest,
                         ::testing::Values(RecordRow{"MessageAlone", {"I am Orvantis", ""}},
                                           RecordRow{"NonceDigitsWithoutTheBlank", {"I am Orvantis", " 2083236893"}},
                                           RecordRow{"EmptyMessage", {"", ""}},
                                           RecordRow{"LengthNoLongerFitsTheFirstBlock", {std::string(55, 'x'), " 7"}},
                                           RecordRow{"SecondBlockStartsFromTheFirstsHash",
                                                     {std::string(130, 'q'), " 12"}},
                                           RecordRow{"BytesAbove127", {"\xe9\xff", " 1"}}),
                         [](const auto& info) { return std::string(info.param.fault); });

// 64 * 300 bytes fill 300 blocks exactly, so the padding takes a block of its own, the 301st. The
// recording stops at its limit, but the block count and digest must still cover the whole text.
TEST(RecordHashTest, LongMessageKeepsTheFirstBlocksAndTheWholeDigest) {
    const std::string text(64 * 300, 'z');
    const HashRecording r = RecordHash({text, ""});
    EXPECT_EQ(r.blocks.size(), kMaxRecordedBlocks);
    EXPECT_EQ(r.block_count, 301u);
    EXPECT_EQ(DigestText(r.digest), ReferenceSha256Hex(text));
}

// A typed nonce becomes one blank and its digits without leading zeros, so 007 gives " 7". Blank
// input gives an empty text, meaning no nonce, while nullopt means refused. The largest number
// taken is 2^53 = 9007199254740992; one more is refused.
TEST(HashSourceTest, TypedNoncesAndTheTextHashed) {
    struct Row {
        const char* typed;
        std::optional<std::string> nonce_text;
    };
    for (const Row& row :
         {Row{"", ""}, Row{"   ", ""}, Row{"5", " 5"}, Row{" 42 ", " 42"}, Row{"007", " 7"},
          Row{"9007199254740992", " 9007199254740992"}, Row{"9007199254740993", std::nullopt}, Row{"-1", std::nullopt},
          Row{"1.5", std::nullopt}, Row{"12x", std::nullopt}, Row{"1 2", std::nullopt}})
        EXPECT_EQ(NonceTextOf(row.typed), row.nonce_text) << "typed '" << row.typed << "'";
    EXPECT_EQ(HashedText({"I am Orvantis", " 5"}), "I am Orvantis5");
    EXPECT_EQ(HashedText({"I am Orvantis", ""}), "I am Orvantis");
    EXPECT_EQ(HashedText({"msg ", "  12"}), "msg 12");  // only the nonce's blanks go
}

// Every explained word against the native rounds: the parts of each round's
// terms, of each schedule word and of each final addition, for one and two
// blocks; the last addition gives OpenSSL's digest.
class ExplainedTermsTest : public ::testing::TestWithParam<RecordRow> {};

// Takes the recording's blocks through ExplainRound, ExplainSchedule and ExplainFinalAddition, and
// computes each expected part here from the native words, so a wrong part shows even where the
// final sum happens to be right.
TEST_P(ExplainedTermsTest, EveryShownWordIsTheNativeWord) {
    const HashRecording r = RecordHash(GetParam().source);
    const std::vector<NativeBlock> native = NativeRounds(r.text);
    ASSERT_EQ(r.blocks.size(), native.size());
    const auto v = [](const HexWord& w) { return w.value(); };
    for (std::size_t bi = 0; bi < native.size(); ++bi) {
        const NativeBlock& n = native[bi];
        const BlockRecording& b = r.blocks[bi];
        for (int i = 0; i < 64; ++i) {
            const auto at = static_cast<std::size_t>(i);
            const RoundTerms t = ExplainRound(b, i);
            // Round 0 starts from the hash words before the block, later rounds from what the
            // round before left.
            const auto before = i == 0 ? n.start : n.rounds[at - 1].abcdefgh;
            // The second word is called bb because b is already the block.
            const auto [a, bb, c, d, e, f, g, h] = before;
            const NativeRound& nr = n.rounds[at];
            SCOPED_TRACE("block " + std::to_string(bi + 1) + " round " + std::to_string(i));
            for (std::size_t k = 0; k < 8; ++k) {
                EXPECT_EQ(v(t.before[k]), before[k]);
                EXPECT_EQ(v(t.after[k]), nr.abcdefgh[k]);
            }
            EXPECT_EQ(v(t.S1.x), e);
            EXPECT_EQ(v(t.S1.first), std::rotr(e, 6));
            EXPECT_EQ(v(t.S1.second), std::rotr(e, 11));
            EXPECT_EQ(v(t.S1.third), std::rotr(e, 25));
            EXPECT_EQ(v(t.S1.result), nr.S1);
            EXPECT_EQ(v(t.e_and_f), e & f);
            EXPECT_EQ(v(t.not_e), ~e);
            EXPECT_EQ(v(t.not_e_and_g), ~e & g);
            EXPECT_EQ(v(t.ch), nr.ch);
            EXPECT_EQ(v(t.K), kRoundConstants[at].value());
            EXPECT_EQ(v(t.W), n.W[at]);
            // The sums run from left to right, h + S1, then + ch, + K and + W. The last of them is
            // T1 itself.
            EXPECT_EQ(v(t.t1_sums[0]), h + nr.S1);
            EXPECT_EQ(v(t.t1_sums[1]), h + nr.S1 + nr.ch);
            EXPECT_EQ(v(t.t1_sums[2]), h + nr.S1 + nr.ch + kRoundConstants[at].value());
            EXPECT_EQ(v(t.t1_sums[3]), nr.T1);
            EXPECT_EQ(v(t.T1), nr.T1);
            EXPECT_EQ(v(t.S0.first), std::rotr(a, 2));
            EXPECT_EQ(v(t.S0.second), std::rotr(a, 13));
            EXPECT_EQ(v(t.S0.third), std::rotr(a, 22));
            EXPECT_EQ(v(t.S0.result), nr.S0);
            EXPECT_EQ(v(t.a_and_b), a & bb);
            EXPECT_EQ(v(t.a_and_c), a & c);
            EXPECT_EQ(v(t.b_and_c), bb & c);
            EXPECT_EQ(v(t.maj), nr.maj);
            EXPECT_EQ(v(t.T2), nr.T2);
            EXPECT_EQ(v(t.new_a), nr.T1 + nr.T2);
            EXPECT_EQ(v(t.new_e), d + nr.T1);
        }
        for (int t = 0; t < 64; ++t) {
            const auto s = ExplainSchedule(b, t);
            // Words 0 to 15 are read straight from the message, so there is nothing to explain and
            // no value comes back.
            ASSERT_EQ(s.has_value(), t >= 16) << "W(" << t << ")";
            if (!s) continue;
            SCOPED_TRACE("block " + std::to_string(bi + 1) + " W(" + std::to_string(t) + ")");
            // Takes an int, so that t - 16 can be worked out signed; t is at least 16 here, so the
            // index is 0 or more.
            const auto W = [&](int k) { return n.W[static_cast<std::size_t>(k)]; };
            // The third part is a plain shift and not a rotation: the low 10 bits are lost.
            const std::uint32_t s1 = std::rotr(W(t - 2), 17) ^ std::rotr(W(t - 2), 19) ^ (W(t - 2) >> 10);
            const std::uint32_t s0 = std::rotr(W(t - 15), 7) ^ std::rotr(W(t - 15), 18) ^ (W(t - 15) >> 3);
            EXPECT_EQ(v(s->s1.x), W(t - 2));
            EXPECT_EQ(v(s->s1.first), std::rotr(W(t - 2), 17));
            EXPECT_EQ(v(s->s1.second), std::rotr(W(t - 2), 19));
            EXPECT_EQ(v(s->s1.third), W(t - 2) >> 10);
            EXPECT_EQ(v(s->s1.result), s1);
            EXPECT_EQ(v(s->s0.x), W(t - 15));
            EXPECT_EQ(v(s->s0.first), std::rotr(W(t - 15), 7));
            EXPECT_EQ(v(s->s0.second), std::rotr(W(t - 15), 18));
            EXPECT_EQ(v(s->s0.third), W(t - 15) >> 3);
            EXPECT_EQ(v(s->s0.result), s0);
            EXPECT_EQ(v(s->w7), W(t - 7));
            EXPECT_EQ(v(s->w16), W(t - 16));
            // The order of adding is s1, W(t-7), s0, W(t-16); the third sum is therefore the
            // finished word.
            EXPECT_EQ(v(s->sums[0]), s1 + W(t - 7));
            EXPECT_EQ(v(s->sums[1]), s1 + W(t - 7) + s0);
            EXPECT_EQ(v(s->sums[2]), W(t));
            EXPECT_EQ(v(s->W), W(t));
        }
        // The hash before the block plus the words after round 63 gives the hash after it.
        const FinalAddition fa = ExplainFinalAddition(b);
        for (std::size_t k = 0; k < 8; ++k) {
            EXPECT_EQ(v(fa.before[k]), n.start[k]) << "H" << k << " before block " << bi + 1;
            EXPECT_EQ(v(fa.words[k]), n.rounds[63].abcdefgh[k]) << "word " << k << " of block " << bi + 1;
            EXPECT_EQ(v(fa.after[k]), n.hashed[k]) << "H" << k << " after block " << bi + 1;
        }
    }
    EXPECT_EQ(DigestText(ExplainFinalAddition(r.blocks.back()).after), ReferenceSha256Hex(r.text));
}

// 60 letters and the digit 3 are 61 bytes. With the marker byte and 8 length bytes that is 70,
// more than 64, hence two blocks.
INSTANTIATE_TEST_SUITE_P(Rows, ExplainedTermsTest,
                         ::testing::Values(RecordRow{"OneBlock", {"abc", ""}},
                                           RecordRow{"TwoBlocksSecondStartsFromTheFirstsHash",
                                                     {std::string(60, 'm'), " 3"}}),
                         [](const auto& info) { return std::string(info.param.fault); });

TEST(ScheduleInputsTest, TheFourWordsAScheduleWordReads) {
    // The inputs come in the order t - 2, t - 7, t - 15, t - 16, so 16 reads words 14, 9, 1 and 0.
    EXPECT_EQ(ScheduleInputs(16), (std::array<int, 4>{14, 9, 1, 0}));
    EXPECT_EQ(ScheduleInputs(63), (std::array<int, 4>{61, 56, 48, 47}));
    EXPECT_EQ(ScheduleInputs(15), (std::array<int, 4>{-1, -1, -1, -1}));  // a block's own word
}

// The parts of the padded message, checked against the engine's padding: the
// 0x80 byte, the zero fill, and the length that reads back as the bit count.
TEST(PaddingPartsTest, EachByteIsTheEnginesPaddingPart) {
    // The lengths lie around the block limits. 55 + 1 + 8 = 64 fills one block exactly and 119 + 9
    // = 128 fills two, while 56 already needs a second block for the length.
    for (const std::size_t length : {0u, 3u, 55u, 56u, 63u, 64u, 119u}) {
        // The letter p is byte 70, which can't be mistaken for the marker 80 or the fill 00.
        const std::string padded = PaddedHex(std::string(length, 'p'));
        const std::size_t bytes = padded.size() / 2;
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < bytes; ++i) {
            const std::string byte = padded.substr(2 * i, 2);
            const PaddingPart part = PaddingPartOf(i, length, bytes);
            SCOPED_TRACE("length " + std::to_string(length) + " byte " + std::to_string(i));
            switch (part) {
            case PaddingPart::Message: EXPECT_EQ(byte, "70"); break;
            case PaddingPart::OneBit: EXPECT_EQ(byte, "80"); break;
            case PaddingPart::ZeroFill: EXPECT_EQ(byte, "00"); break;
            // Collects the length with its highest byte first. For 3 bytes the last one is 18 in
            // hex, 24 bits.
            case PaddingPart::Length: bits = bits << 8 | std::stoul(byte, nullptr, 16); break;
            }
            // Works both ways: the byte just after the message must be the marker, and no other
            // byte may be called that.
            EXPECT_EQ(part == PaddingPart::OneBit, i == length);
        }
        EXPECT_EQ(bits, 8 * length) << "length " << length;
    }
}

TEST(DisplayedWordsTest, BitsInGroupsOfFourAndHexBytesTyped) {
    EXPECT_EQ(GroupedBits(HexWord::literal("6a09e667")), "0110 1010 0000 1001 1110 0110 0110 0111");
    EXPECT_EQ(GroupedBits(HexWord::literal("00000001")), "0000 0000 0000 0000 0000 0000 0000 0001");
    struct Row {
        const char* fault;
        const char* typed;
        // An empty string is a valid, empty message; nullopt means the text was refused.
        std::optional<std::string> bytes;
    };
    // The bytes FF 00 are built with an explicit length, because a plain literal would end at the
    // zero byte.
    for (const Row& row : {
             Row{"PairsRead", "616263", std::string("abc")},
             Row{"BlanksBetweenPairs", " 61 62\t63 ", std::string("abc")},
             Row{"CapitalDigits", "FF00", std::string("\xff\x00", 2)},
             Row{"NothingIsTheEmptyMessage", "", std::string()},
             Row{"OddDigitCountRefused", "616", std::nullopt},
             Row{"BlankInsideAPairRefused", "6 1", std::nullopt},
             Row{"NonDigitRefused", "6g", std::nullopt},
             Row{"PrefixRefused", "0x61", std::nullopt},
         })
        EXPECT_EQ(BytesOfHex(row.typed), row.bytes) << row.fault;
    EXPECT_EQ(HexOfBytes(std::string("a\xff\x00", 3)), "61 ff 00");
    // HexOfBytes puts blanks between its pairs, and BytesOfHex must accept that form.
    EXPECT_EQ(BytesOfHex(HexOfBytes("any text")), "any text");
}

// Two blocks, so stepping crosses a block boundary.
class RoundsModelTest : public ::testing::Test {
protected:
    // The text is 61 bytes long, which padding takes to two blocks. Each block is walked as 64
    // rounds followed by its final addition.
    void SetUp() override { model.show({std::string(60, 'm'), " 3"}); }
    RoundsModel model;
};

// Walks over the boundary in both directions. A step that can't be taken returns false and leaves
// the position where it was.
TEST_F(RoundsModelTest, StepsAcrossBlocksThroughTheFinalAdditionAndStopsAtTheEnds) {
    ASSERT_EQ(model.blockCount(), 2u);
    EXPECT_FALSE(model.back());  // nothing before round 0 of block 1
    EXPECT_EQ(model.round(), 0);
    model.jump(63);
    EXPECT_FALSE(model.atEnd());
    EXPECT_TRUE(model.forward());  // round 63 is followed by the block's final addition
    EXPECT_TRUE(model.atFinalAddition());
    EXPECT_EQ(model.block(), 0u);
    // At the final addition round() still gives 63, so it stays a valid index into the block's
    // rounds.
    EXPECT_EQ(model.round(), 63);
    EXPECT_FALSE(model.atEnd());
    EXPECT_TRUE(model.forward());
    EXPECT_EQ(model.block(), 1u);
    EXPECT_EQ(model.step(), 0);
    EXPECT_TRUE(model.back());
    EXPECT_EQ(model.block(), 0u);
    EXPECT_TRUE(model.atFinalAddition());
    EXPECT_TRUE(model.back());
    EXPECT_EQ(model.step(), 63);
    model.nextBlock();
    model.jump(63);
    EXPECT_FALSE(model.atEnd());  // the last block's final addition makes the digest
    // Needs its own call, since jump() goes no further than round 63.
    model.toFinalAddition();
    EXPECT_TRUE(model.atEnd());
    EXPECT_FALSE(model.forward());
    EXPECT_TRUE(model.atFinalAddition());
    model.nextBlock();  // from the last block round to the first
    EXPECT_EQ(model.block(), 0u);
    EXPECT_EQ(model.round(), 0);
}

// Targets outside the block are held to its first or last round, -5 to 0 and 64 to 63. They do not
// run on into a neighbouring block.
TEST_F(RoundsModelTest, JumpHoldsToTheBlocksRounds) {
    model.nextBlock();
    for (const auto& [to, at] : {std::pair{-5, 0}, {17, 17}, {64, 63}, {1000, 63}}) {
        model.jump(to);
        EXPECT_EQ(model.step(), at) << "jump to " << to;
        EXPECT_EQ(model.block(), 1u) << "jump to " << to;
    }
    model.show({"new", ""});  // a new hash starts at its beginning
    EXPECT_EQ(model.block(), 0u);
    EXPECT_EQ(model.round(), 0);
}

TEST_F(RoundsModelTest, WordsAreTheRecordedRoundsWords) {
    const HashRecording& r = model.first();
    model.jump(20);
    EXPECT_EQ(model.words().abcdefgh, r.blocks[0].rounds[20].abcdefgh);
    // The words before round 20 are those that round 19 left.
    EXPECT_EQ(model.before(), r.blocks[0].rounds[19].abcdefgh);
    // Goes to round 0 of the next block, even though the model stood at round 20.
    model.nextBlock();
    EXPECT_EQ(model.before(), r.blocks[0].hashed);  // round 0 of block 2 starts from block 1's hash
    EXPECT_EQ(model.words().T1, r.blocks[1].rounds[0].T1);
}

// The rule the rows pin down: a word equal to its own old value is Same; otherwise one equal to
// its left neighbour's old value is Moved; otherwise it is New. Same is tested first. The first
// word has no left neighbour, so taking over the last word's old value still makes it New.
TEST(WordChangesTest, SameMovedOrNew) {
    const auto w = [](std::uint32_t v) { return HexWord::fromValue(v); };
    // The eight values differ, so a match can come from one place only.
    const std::array<HexWord, 8> before{w(1), w(2), w(3), w(4), w(5), w(6), w(7), w(8)};
    using C = WordChange;
    struct Row {
        const char* fault;
        std::array<HexWord, 8> after;
        std::array<WordChange, 8> expected;
    };
    for (const Row& row : {
             Row{"NothingChanged", before, {C::Same, C::Same, C::Same, C::Same, C::Same, C::Same, C::Same, C::Same}},
             Row{"ARoundShiftsAndComputesAAndE",
                 {w(90), w(1), w(2), w(3), w(91), w(5), w(6), w(7)},
                 {C::New, C::Moved, C::Moved, C::Moved, C::New, C::Moved, C::Moved, C::Moved}},
             Row{"AShiftedEqualValueIsSame",
                 {w(1), w(1), w(2), w(3), w(5), w(5), w(6), w(7)},
                 {C::Same, C::Moved, C::Moved, C::Moved, C::Same, C::Moved, C::Moved, C::Moved}},
             Row{"AIsNeverMovedFromH",
                 {w(8), w(1), w(2), w(3), w(4), w(5), w(6), w(7)},
                 {C::New, C::Moved, C::Moved, C::Moved, C::Moved, C::Moved, C::Moved, C::Moved}},
         })
        EXPECT_EQ(WordChanges(before, row.after), row.expected) << row.fault;
}

// In every round of a real hash a and e are computed and the rest move over;
// a wrong "before" (the round's own words, or the block's start) breaks this.
TEST_F(RoundsModelTest, EveryRoundComputesAAndEAndMovesTheRest) {
    // The body runs before the first step, so round 0 is included. The walk also stops at both
    // final additions, where the flags must still be those of round 63.
    do {
        const auto c = model.changes();
        for (std::size_t i = 0; i < 8; ++i)
            ASSERT_EQ(c[i], i == 0 || i == 4 ? WordChange::New : WordChange::Moved)
                << "block " << model.block() << " round " << model.round() << " word " << i;
    } while (model.forward());
}

// Bits counted one by one from the engine's own bit strings.
int BitStringDifference(const HexWord& x, const HexWord& y) {
    std::string a, b;
    HexToBin(x.text(), a);
    HexToBin(y.text(), b);
    int n = 0;
    // Both strings come from eight-digit words and so have the same length. The comparison adds 1
    // for a differing bit and 0 for an equal one.
    for (std::size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

TEST_F(RoundsModelTest, ComparisonCountsEveryDifferingBit) {
    // Only the nonce digit differs, 3 against 4, so both texts have the same length and the same
    // two blocks.
    model.compareWith({std::string(60, 'm'), " 4"});
    const HashRecording& x = model.first();
    const HashRecording& y = *model.second();
    int digest_bits = 0;
    for (std::size_t i = 0; i < 8; ++i) digest_bits += BitStringDifference(x.digest[i], y.digest[i]);
    EXPECT_EQ(model.digestDifference(), digest_bits);
    // Two counts of zero would agree as well, so the digests must really differ.
    EXPECT_GT(digest_bits, 0);
    const Digest xored = model.digestXor().value();
    for (std::size_t i = 0; i < 8; ++i)
        EXPECT_EQ(xored[i].value(), x.digest[i].value() ^ y.digest[i].value()) << "digest word " << i;
    // Counts the rounds visited, to show that the walk below covered both blocks completely.
    std::size_t rounds = 0;
    do {
        const auto d = model.difference();
        ASSERT_TRUE(d);
        int total = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            const int bits =
                BitStringDifference(model.words().abcdefgh[i],
                                    model.secondBlock()->rounds[static_cast<std::size_t>(model.round())].abcdefgh[i]);
            EXPECT_EQ(d->words[i], bits) << "block " << model.block() << " round " << model.round() << " word " << i;
            total += bits;
        }
        EXPECT_EQ(d->total, total);
        // The table for the whole block must agree with the difference worked out for the single
        // round.
        EXPECT_EQ((*model.blockDifferences())[static_cast<std::size_t>(model.round())].total, total);
        // Final additions are left out of the count, since round() is still 63 there and the round
        // would count twice. Two blocks of 64 rounds make 128.
        rounds += !model.atFinalAddition();
    } while (model.forward());
    EXPECT_EQ(rounds, 128u);
}

TEST_F(RoundsModelTest, ComparisonFollowsANewFirstHashAndStops) {
    // Comparing a hash with itself is a comparison with difference 0, not the absence of one.
    model.compareWith({std::string(60, 'm'), " 3"});
    EXPECT_EQ(model.digestDifference(), 0);
    // A new first hash keeps the second one, so the differences must be worked out again from the
    // new words.
    model.show({"short", ""});  // one block against two
    model.jump(5);
    EXPECT_EQ(model.difference()->total, CompareRound(model.words(), model.second()->blocks[0].rounds[5]).total);
    EXPECT_GT(model.difference()->total, 0);
    model.stopComparing();
    EXPECT_FALSE(model.difference());
    EXPECT_EQ(model.second(), nullptr);
}

// The second message takes one block and the first takes two. In block 2 there is nothing to set
// against the first hash, so the round differences are absent.
TEST_F(RoundsModelTest, NoComparisonWhereTheSecondHashHasNoBlock) {
    model.compareWith({"short", ""});
    EXPECT_TRUE(model.difference());
    model.nextBlock();
    EXPECT_EQ(model.secondBlock(), nullptr);
    EXPECT_FALSE(model.difference());
    EXPECT_EQ(model.blockDifferences(), nullptr);
    // The digests can still be compared, since each hash has one whatever its block count.
    EXPECT_TRUE(model.digestDifference());
}

// The forms hand the rounds window the message and nonce a hash took.
class HashSourceFormTest : public ::testing::Test {
protected:
    void SetUp() override { form.load(); }

    // The hash a source stands for, checked against a digest text.
    static std::string digestOf(const HashSource& s) { return DigestText(HashMessage(HashedText(s))); }

    RunState state;
    testing::ScriptedHost host;
    testing::RecordingShell shell;
    // Built from the three members above, which must therefore be declared before it.
    ControlForm form{state, host, shell};
};

// Two clicks from a typed 41 end on nonce 42. The form has to remember the message and nonce that
// were hashed, because the input fields may have changed since.
TEST_F(HashSourceFormTest, LatestHashIsTheOneTheDigestFieldShows) {
    form[ControlId::Nonce].setText("41");
    form.onCalcClicked();
    form.onCalcClicked();
    EXPECT_EQ(form.latestHash(), (HashSource{"I am Orvantis", " 42"}));
    EXPECT_EQ(digestOf(form.latestHash()), form[ControlId::Digest].text());
    // A nonce typed afterwards is not what the digest shown took.
    form[ControlId::Nonce].setText("99");
    EXPECT_EQ(digestOf(form.latestHash()), form[ControlId::Digest].text());
    // A new message clears the digest: then the message as it stands.
    form[ControlId::Message].setText("other");
    // No hash of this message exists yet, so its source is the message with an empty nonce text.
    EXPECT_EQ(form.latestHash(), (HashSource{"other", ""}));
}

// Runs the automatic search until a yield asks it to stop, then takes the hash remembered for each
// line, computes it again and looks for it in the line's text.
TEST_F(HashSourceFormTest, EveryResultLineKeepsItsHashsMessageAndNonce) {
    form.onAutoClicked();  // the run hashes the message alone, then nonces 0, 1, 2 ...
    // Must be set before the click: the run happens inside onCalcClicked, and this callback is
    // what ends it.
    host.on_yield = [&](int n) {
        if (n >= 300) state.stop_requested = true;
    };
    form.onCalcClicked();
    ResultForm& results = form.result();
    int lines = 0;
    for (int i = 0; i < kResultLines; ++i) {
        const std::string& record = results.lineText(i);
        // A line without a record is empty or a single blank, and must have no hash attached.
        if (record.empty() || record == " ") {
            EXPECT_FALSE(results.lineSource(i)) << "line " << i;
            continue;
        }
        ++lines;
        ASSERT_TRUE(results.lineSource(i)) << "line " << i;
        const HashSource& s = *results.lineSource(i);
        EXPECT_EQ(s.message, "I am Orvantis");
        // The record starts with the block number and the nonce text, and
        // shows the first digest word in hex.
        const std::size_t nonce_at = record.find(' ', 1) + 1;
        // The search for the blank starts at 1 to pass over one that may lead the record. The
        // nonce text carries its own leading blank, so it is compared as it stands. For the
        // message hashed alone it is empty, and a single blank is expected.
        EXPECT_EQ(record.substr(nonce_at, s.nonce_text.size() + 1), s.nonce_text + " ") << record;
        const std::string digest = digestOf(s);
        EXPECT_NE(record.find(digest.substr(0, 8)), std::string::npos) << record << " / " << digest;
    }
    ASSERT_GE(lines, 3);
    // With fewer records than lines, nothing has scrolled off, so the first hash of the run is
    // still shown.
    ASSERT_LT(lines, kResultLines);
    EXPECT_EQ(results.lineSource(kResultLines - lines)->nonce_text, "");  // the run's first hash
    // Clearing the lines forgets their hashes.
    form.resetSequence();
    for (int i = 0; i < kResultLines; ++i) EXPECT_FALSE(results.lineSource(i)) << "line " << i;
}

}  // namespace
}  // namespace talvoren::forms
