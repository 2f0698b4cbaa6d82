/*
 * Runs MineModel the way a window would: fields and target are set, start() begins the search, and
 * the status is polled after waiting. The search itself is real, with low targets that end soon;
 * only the clock is replaced, so that the rate can be computed exactly. Results are held against
 * the engine's own Mine and block checks. Bad fields must make start() return false and leave the
 * reason in the polled message.
 */
#include "forms/rounds/mine_model.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/mining.h"

namespace talvoren::forms {
namespace {

// Seconds from a script: each reading the next value.
struct FakeClock {
    // Reading does not advance the time: the value stays until a test assigns another.
    double now = 100;
    double operator()() const { return now; }
};

// Has no time limit of its own, so the caller must have set a target that is met soon, or have
// called stop().
MineStatus RunToEnd(MineModel& model) {
    while (!model.waitFor(50)) {}
    return model.poll();
}

class MineModelTest : public ::testing::Test {
protected:
    // Declared before the model, whose clock function reads it through this: members are destroyed
    // in reverse order, so the clock outlives the model.
    FakeClock clock_;
    MineModel model_{[this] { return clock_(); }};
};

TEST_F(MineModelTest, StartsFromBlock277316WithNonceZero) {
    EXPECT_EQ(model_.field(MineField::Version), "02000000");
    EXPECT_EQ(model_.field(MineField::PreviousHash),
              "0000000000000002a7bbd25a417c0374cc55261021e8a9ca74442b01284f0569");
    EXPECT_EQ(model_.field(MineField::Time), "52be093a");
    EXPECT_EQ(model_.field(MineField::Bits), "1903a30c");
    EXPECT_EQ(model_.field(MineField::Nonce), "0");
    EXPECT_EQ(model_.targetSummary(), "bits 1903a30c: difficulty 1180923195.26, expected hashes 5.072104e+18");
    // One hash in 2^24 = 16,777,216 has 24 leading zero bits, which prints as 1.677722e+07.
    model_.setZeroBits(24);
    EXPECT_EQ(model_.targetSummary(), "24 zero bits: difficulty 0.00390619, expected hashes 1.677722e+07");
}

// A 160-digit check carries its nonce in hex; the field takes it in decimal.
TEST_F(MineModelTest, TakesACheckedHeadersFieldsWithTheNonceInDecimal) {
    model_.takeFields(CheckReferenceBlock());
    EXPECT_EQ(model_.field(MineField::Nonce), "924591752");
    // Clears the nonce the first check left, which would otherwise satisfy the last expectation by
    // itself.
    model_.setField(MineField::Nonce, "0");
    const std::string joined =
        "020000000000000000000002a7bbd25a417c0374cc55261021e8a9ca74442b01284f0569c91c008c26e50763e9f548bb8b2fc323735f73"
        "577effbc55502c51eb4cc7cf2e52be093a1903a30c";
    // The 152 digits above lack the nonce; these eight make 160. Hex 371c2688 is 924591752.
    model_.takeFields(CheckBlock(joined + "371c2688", std::nullopt));
    EXPECT_EQ(model_.field(MineField::Nonce), "924591752");
}

// What the view shows is what the engine's miner finds, checked whole, and
// the rate is hashes over the clock's seconds.
TEST_F(MineModelTest, FindsTheMinersFirstHeaderAndShowsItAsTheCheckDoes) {
    // About one hash in 4,096 meets 12 zero bits, so the run is short.
    model_.setZeroBits(12);
    model_.setThreads(2);
    ASSERT_TRUE(model_.start());
    clock_.now = 102;
    const MineStatus s = RunToEnd(model_);
    ASSERT_FALSE(s.running);
    ASSERT_TRUE(s.found);
    EXPECT_TRUE(s.found->valid) << s.found->reason;
    EXPECT_GE(s.found->leading_zero_bits, 12);
    // The clock went from 100 to 102, so the hashes are spread over 2 seconds.
    EXPECT_DOUBLE_EQ(s.rate, static_cast<double>(s.hashes) / 2);
    EXPECT_EQ(s.time_left, "") << "a found header has no time left to wait";
    EXPECT_EQ(model_.foundBytes().size(), 80u);

    // Mines the same starting header directly: byte i comes from hex digits 2i and 2i+1. The
    // model, with two threads, must report the same nonce.
    MiningJob job;
    const BlockCheckResult start = CheckReferenceBlock("0");
    for (std::size_t i = 0; i < job.header.size(); ++i)
        job.header[i] = static_cast<unsigned char>(std::stoi(start.header_bytes.substr(2 * i, 2), nullptr, 16));
    job.target = ZeroBitsTarget(12);
    const MiningResult expected = Mine(job);
    // The fields stand in header order counted from 0: the time is 3, the nonce 5.
    EXPECT_EQ(s.found->fields[5].text, std::to_string(HeaderNonce(expected.header)));
    EXPECT_TRUE(s.rolls.empty());
}

TEST_F(MineModelTest, TellsWhenTheNoncesRunOutAndMinesTheNextSecond) {
    // This is 1,000 below 2^32, so the nonces run out almost at once and the time has to move on
    // by one second.
    model_.setField(MineField::Nonce, "4294966296");
    model_.setZeroBits(12);
    ASSERT_TRUE(model_.start());
    const MineStatus s = RunToEnd(model_);
    ASSERT_TRUE(s.found);
    ASSERT_EQ(s.rolls.size(), 1u);
    EXPECT_EQ(s.rolls[0], "all 4,294,967,296 nonces tried: time 52be093a \u2192 52be093b");
    EXPECT_EQ(s.found->fields[3].text, "52be093b");
    EXPECT_TRUE(s.found->valid);
}

TEST_F(MineModelTest, StopLeavesNoHeaderAndSaysWhereToGoOn) {
    // One hash in 2^64 would do, so the run is still going when stop() is called.
    model_.setZeroBits(64);
    ASSERT_TRUE(model_.start());
    EXPECT_TRUE(model_.running());
    model_.stop();
    const MineStatus s = RunToEnd(model_);
    EXPECT_FALSE(s.found);
    EXPECT_FALSE(model_.running());
    // Searching backwards from position 0 can only match at the start, which makes this a prefix
    // test.
    EXPECT_EQ(s.message.rfind("stopped after ", 0), 0u) << s.message;
    EXPECT_NE(s.message.find("the next header to try: time 52be093a nonce "), std::string::npos) << s.message;
}

struct BadFieldRow {
    const char* name;
    MineField field;
    const char* text;
    const char* reason_part;
};
class MineModelBadFields : public ::testing::TestWithParam<BadFieldRow> {};

TEST_P(MineModelBadFields, RefuseToStartAndSayWhy) {
    MineModel model([] { return 0.0; });
    model.setField(GetParam().field, GetParam().text);
    EXPECT_FALSE(model.start());
    EXPECT_FALSE(model.running());
    EXPECT_NE(model.poll().message.find(GetParam().reason_part), std::string::npos) << model.poll().message;
}

// The Merkle root keeps its 64 characters, so only the x is wrong. 4294967296 is 2^32, one too
// many. In 04923456 the top bit of 923456 is the sign bit of the compact form.
INSTANTIATE_TEST_SUITE_P(
    Rows, MineModelBadFields,
    ::testing::Values(BadFieldRow{"ShortVersion", MineField::Version, "0200000", "characters"},
                      BadFieldRow{"NotHexInMerkleRoot", MineField::MerkleRoot,
                                  "x91c008c26e50763e9f548bb8b2fc323735f73577effbc55502c51eb4cc7cf2e",
                                  "not a hex digit"},
                      BadFieldRow{"NonceBeyond32Bits", MineField::Nonce, "4294967296", "above 4294967295"},
                      BadFieldRow{"BitsWithoutTarget", MineField::Bits, "04923456", "gives no target"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace talvoren::forms
