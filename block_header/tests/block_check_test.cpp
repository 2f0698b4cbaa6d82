/*
 * Checks header decoding, double hashing and the comparison with the target, mostly on one real
 * block whose hash, bytes and target are written out as constants. CheckReferenceBlock runs that
 * block with its own or another nonce, while CheckBlock takes edited copies of its header text.
 * Digests are compared with a separate SHA-256 helper, and refused input by its exact reason. The
 * last two tests call CompactTarget and LeadingZeroBits directly with edge values.
 */
#include <gtest/gtest.h>

#include <string>

#include "block_header/block_check.h"
#include "block_header/reference_header.h"
#include "engine/run_state.h"
#include "testing/sha256_reference.h"

namespace talvoren {
namespace {

// Block 277316 as block explorers show it and as the chain serialises it.
constexpr char kBlockHash[] = "0000000000000001b6b9a13b095e96db41c4a928b97ef2d944a9b31b2cc7bdc4";
// One field a line, each with its bytes reversed from the header text: time 52be093a becomes
// 3a09be52, and nonce 924591752, which is 371c2688 in hex, becomes 88261c37.
constexpr char kHeaderBytes[] =
    "02000000"
    "69054f28012b4474caa9e821102655cc74037c415ad2bba70200000000000000"
    "2ecfc74ceb512c5055bcff7e57735f7323c32f8bbb48f5e96307e5268c001cc9"
    "3a09be52"
    "0ca30319"
    "88261c37";
// From bits 1903a30c: exponent 0x19 is 25 bytes, so mantissa 03a30c is followed by 22 zero bytes
// (44 digits) and preceded by 14 zero digits.
constexpr char kTarget[] = "0000000000000003a30c00000000000000000000000000000000000000000000";

// The nonce loaded into the local state is dropped with it; tests pass the nonce to CheckBlock
// themselves.
std::string Reference152() {
    RunState state;
    return ReferenceHeader(277316, state);
}

// Two hex digits make one byte, because the hash runs over raw bytes and not over their text. The
// input needs an even number of digits.
std::string Bytes(const std::string& hex) {
    std::string out;
    for (std::size_t i = 0; i < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

TEST(BlockCheck, ReferenceHeaderWithItsNonceIsTheRealBlock) {
    const BlockCheckResult r = CheckReferenceBlock();
    ASSERT_TRUE(r.decoded) << r.reason;
    EXPECT_EQ(r.header_bytes, kHeaderBytes);
    EXPECT_EQ(r.block_hash, kBlockHash);
    EXPECT_EQ(r.target, kTarget);
    // Fifteen zero digits give 60 bits, and the digit 1 after them adds 3.
    EXPECT_EQ(r.leading_zero_bits, 63);
    EXPECT_TRUE(r.valid);
    EXPECT_EQ(r.reason, "valid");
}

TEST(BlockCheck, DigestsAreOpenSslDoubleSha256OfTheSameBytes) {
    const BlockCheckResult r = CheckReferenceBlock();
    ASSERT_TRUE(r.decoded) << r.reason;
    EXPECT_EQ(r.first_digest, ReferenceSha256Hex(Bytes(r.header_bytes)));
    // The second round hashes the 32 bytes of the first digest, not its 64 hex characters.
    EXPECT_EQ(r.second_digest, ReferenceSha256Hex(Bytes(r.first_digest)));
}

// Each field in the byte order the chain hashes: a missed or an extra
// reversal shows in exactly one row.
TEST(BlockCheck, FieldsCarryTheirTextAndChainByteOrder) {
    const BlockCheckResult r = CheckReferenceBlock();
    // Must stop the test on failure, since the loop below indexes six fields.
    ASSERT_EQ(r.fields.size(), 6u);
    const struct {
        const char* name;
        const char* text;
        const char* bytes;
    } want[] = {
        {"version", "02000000", "02000000"},
        {"previous block hash", "0000000000000002a7bbd25a417c0374cc55261021e8a9ca74442b01284f0569",
         "69054f28012b4474caa9e821102655cc74037c415ad2bba70200000000000000"},
        {"merkle root", "c91c008c26e50763e9f548bb8b2fc323735f73577effbc55502c51eb4cc7cf2e",
         "2ecfc74ceb512c5055bcff7e57735f7323c32f8bbb48f5e96307e5268c001cc9"},
        {"time", "52be093a", "3a09be52"},
        {"bits", "1903a30c", "0ca30319"},
        {"nonce", "924591752", "88261c37"},
    };
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(r.fields[i].name, want[i].name) << i;
        EXPECT_EQ(r.fields[i].text, want[i].text) << want[i].name;
        EXPECT_EQ(r.fields[i].bytes, want[i].bytes) << want[i].name;
    }
}

TEST(BlockCheck, WrongNonceIsNotValidAndSaysWhy) {
    // The neighbours on both sides of the right nonce, then both ends of the 32-bit range.
    for (const char* nonce : {"924591753", "924591751", "0", "4294967295"}) {
        const BlockCheckResult r = CheckReferenceBlock(nonce);
        ASSERT_TRUE(r.decoded) << nonce << ": " << r.reason;
        EXPECT_FALSE(r.valid) << nonce;
        EXPECT_NE(r.block_hash, kBlockHash) << nonce;
        EXPECT_EQ(r.target, kTarget) << nonce;
        EXPECT_EQ(r.reason, "not valid: the block hash " + r.block_hash + " is above the target " + kTarget) << nonce;
        // The target has 62 leading zero bits itself (fifteen zero digits, then a 3), so a hash
        // above it has at most 62; these four have fewer still.
        EXPECT_LT(r.leading_zero_bits, 62) << nonce;
        // Still the engine's true double hash, only of another header.
        EXPECT_EQ(r.second_digest, ReferenceSha256Hex(Bytes(r.first_digest))) << nonce;
    }
}

TEST(BlockCheck, NonceInTheHeaderDecodesLikeASeparateNonce) {
    const BlockCheckResult separate = CheckBlock(Reference152(), "924591752");
    // 371c2688 is 924591752 in hex, appended in the text's byte order; decoding reverses it like
    // the other fields.
    const BlockCheckResult joined = CheckBlock(Reference152() + "371c2688", std::nullopt);
    ASSERT_TRUE(joined.decoded) << joined.reason;
    EXPECT_EQ(joined.header_bytes, separate.header_bytes);
    EXPECT_EQ(joined.block_hash, kBlockHash);
    EXPECT_TRUE(joined.valid);
    // The text stays as it was given, here hex, where a separate nonce shows its decimal digits.
    EXPECT_EQ(joined.fields.back().text, "371c2688");
    EXPECT_EQ(joined.fields.back().bytes, "88261c37");
}

TEST(BlockCheck, UpperCaseDigitsAndBlanksAroundTheNonceDecodeTheSame) {
    std::string upper = Reference152();
    // The cast to unsigned char is needed because toupper is undefined for negative values other
    // than EOF.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const BlockCheckResult r = CheckBlock(upper, " 924591752");
    ASSERT_TRUE(r.decoded) << r.reason;
    EXPECT_EQ(r.header_bytes, kHeaderBytes);
    EXPECT_TRUE(r.valid);
    // The previous block hash starts after the 8 version digits and is 64 digits long.
    EXPECT_EQ(r.fields[1].text, upper.substr(8, 64));  // as given
}

TEST(BlockCheck, UndecodableInputSaysWhyAndDecodesNothing) {
    const std::string h = Reference152();
    std::string bad_digit = h;
    // Index 16 is reported as character 17, since the messages count from 1.
    bad_digit[16] = 'g';
    std::string nul_byte = h;
    // std::string keeps its length across a zero byte, so the header still has 152 characters and
    // reaches the digit check; the message then shows the byte's value instead of the character.
    nul_byte[0] = '\0';
    const struct {
        const char* fault;
        std::string header;
        std::optional<std::string> nonce;
        std::string reason;
    } rows[] = {
        {"one digit short", h.substr(1), "1",
         "the header has 151 characters; it needs 152 hex digits and a nonce, or 160 hex digits"},
        {"one digit over", h + "0", "1",
         "the header has 153 characters; it needs 152 hex digits and a nonce, or 160 hex digits"},
        {"empty header", "", "1",
         "the header has 0 characters; it needs 152 hex digits and a nonce, or 160 hex digits"},
        {"nonce digits over", h + "371c26880", std::nullopt,
         "the header has 161 characters; it needs 152 hex digits and a nonce, or 160 hex digits"},
        {"letter past f", bad_digit, "1", "the header's character 17 ('g') is not a hex digit"},
        {"unprintable byte", nul_byte, "1", "the header's character 1 (byte 00) is not a hex digit"},
        {"152 digits, no nonce", h, std::nullopt, "a 152-digit header needs a nonce from 0 to 4294967295"},
        {"two nonces", h + "371c2688", "924591752",
         "a 160-digit header carries its own nonce; give a separate nonce only with 152 digits"},
        {"nonce one past the top", h, "4294967296", "the nonce 4294967296 is above 4294967295"},
        {"nonce too long for 64 bits", h, "123456789012345678901234567890",
         "the nonce 123456789012345678901234567890 is above 4294967295"},
        {"negative nonce", h, "-1", "the nonce '-1' is not a whole number from 0 to 4294967295"},
        {"hex nonce", h, "0x10", "the nonce '0x10' is not a whole number from 0 to 4294967295"},
        {"fractional nonce", h, "1.5", "the nonce '1.5' is not a whole number from 0 to 4294967295"},
        {"empty nonce", h, "", "the nonce '' is not a whole number from 0 to 4294967295"},
        {"blank nonce", h, "  ", "the nonce '  ' is not a whole number from 0 to 4294967295"},
    };
    for (const auto& row : rows) {
        // An empty nonce is not the same as none: "" is passed on and refused as a number, while
        // nullopt means the header must carry its own. The view points into row, which outlives
        // the call.
        const BlockCheckResult r =
            row.nonce ? CheckBlock(row.header, std::string_view(*row.nonce)) : CheckBlock(row.header, std::nullopt);
        EXPECT_FALSE(r.decoded) << row.fault;
        EXPECT_FALSE(r.valid) << row.fault;
        EXPECT_EQ(r.reason, row.reason) << row.fault;
        // A refusal leaves no partial result, even when only the nonce was at fault.
        EXPECT_TRUE(r.fields.empty() && r.header_bytes.empty() && r.block_hash.empty()) << row.fault;
    }
}

TEST(BlockCheck, TopNonceAndLeadingZerosInTheNonceAreAccepted) {
    const BlockCheckResult top = CheckReferenceBlock("4294967295");
    ASSERT_TRUE(top.decoded) << top.reason;
    EXPECT_EQ(top.fields.back().bytes, "ffffffff");
    // 21 digits, more than the ten of 4294967295: the value is limited, not the length.
    const BlockCheckResult padded = CheckReferenceBlock("000000000000924591752");
    ASSERT_TRUE(padded.decoded) << padded.reason;
    EXPECT_TRUE(padded.valid);
}

// A bits field without a 256-bit target still hashes, but nothing meets it.
TEST(BlockCheck, BitsWithoutATargetIsNotValid) {
    std::string h = Reference152();
    // Offset 144 is 8 + 64 + 64 + 8, the start of the bits field. Exponent 0x22 shifts ffff up by
    // 31 bytes, so its upper byte would be the 33rd.
    h.replace(144, 8, "2200ffff");
    const BlockCheckResult r = CheckBlock(h, "924591752");
    ASSERT_TRUE(r.decoded) << r.reason;
    EXPECT_FALSE(r.valid);
    EXPECT_TRUE(r.target.empty());
    EXPECT_EQ(r.reason, "not valid: the bits field 2200ffff gives no target (negative or beyond 256 bits)");
}

// An easy target lets a header with an arbitrary nonce through: validity
// follows the target of the header's own bits field.
TEST(BlockCheck, EasiestTargetTakesAHashWithFewZeros) {
    std::string h = Reference152();
    // One exponent lower than 2200ffff: ffff now fills the top two of the 32 bytes.
    h.replace(144, 8, "2100ffff");
    for (int nonce = 0;; ++nonce) {
        const BlockCheckResult r = CheckBlock(h, std::to_string(nonce));
        ASSERT_TRUE(r.decoded) << r.reason;
        EXPECT_EQ(r.target, "ffff" + std::string(60, '0'));
        // Comparing the strings compares the numbers, as both are 64 lower-case hex digits.
        EXPECT_EQ(r.valid, r.block_hash <= r.target) << nonce;
        if (r.valid) {
            EXPECT_EQ(r.reason, "valid");
            EXPECT_LT(r.leading_zero_bits, 16);
            break;
        }
        // Reached only after a nonce that failed, so it bounds the loop. About one hash in 65,536
        // lies above this target.
        ASSERT_LT(nonce, 100) << "no nonce below 100 meets a target of almost 2^256";
    }
}

TEST(CompactTarget, ExpandsMantissaTimes256ToTheExponentLessThree) {
    // In 0x1d00ffff the exponent 29 puts 26 zero bytes (52 digits) after 00ffff. Below exponent 3
    // the shift goes right: 0x02123456 loses 56. The sign bit matters only if mantissa is left:
    // 0x01803456 shifts down to zero and gives a zero target, while 0x02800100 keeps a 1 and gives
    // none.
    const struct {
        const char* fault;
        std::uint32_t bits;
        std::optional<std::string> target;
    } rows[] = {
        {"reference block", 0x1903a30c, kTarget},
        {"first block's difficulty", 0x1d00ffff, "00000000ffff" + std::string(52, '0')},
        {"exponent 3 shifts nothing", 0x03123456, std::string(58, '0') + "123456"},
        {"exponent below 3 drops low bytes", 0x02123456, std::string(60, '0') + "1234"},
        {"exponent 0 drops all", 0x00123456, std::string(64, '0')},
        {"top byte at the very top", 0x207fffff, "7fffff" + std::string(58, '0')},
        {"zero high byte may go one past", 0x2100ffff, "ffff" + std::string(60, '0')},
        {"nonzero byte beyond 256 bits", 0x21010000, std::nullopt},
        {"far beyond 256 bits", 0xff123456, std::nullopt},
        {"sign bit with a mantissa is negative", 0x1d800001, std::nullopt},
        {"sign bit alone is zero", 0x1d800000, std::string(64, '0')},
        {"sign bit tested before the shift drops the mantissa", 0x01803456, std::string(64, '0')},
        {"sign bit with a mantissa byte kept by the shift", 0x02800100, std::nullopt},
    };
    // Optionals compare whole: nullopt equals only nullopt, so a zero target and no target stay
    // distinct.
    for (const auto& row : rows) EXPECT_EQ(CompactTarget(row.bits), row.target) << row.fault;
}

TEST(LeadingZeroBits, CountsFourPerZeroDigitThenTheFirstDigitsBits) {
    // The count stops at the first nonzero digit: 0800 has 4 from its 0 and none from the 8. All
    // zeros count in full, and the empty text gives 0.
    const struct {
        const char* hex;
        int zeros;
    } rows[] = {
        {"8000", 0},  {"7fff", 1},  {"3000", 2}, {"1000", 3},      {"0800", 4},
        {"0001", 15}, {"0000", 16}, {"", 0},     {kBlockHash, 63},
    };
    for (const auto& row : rows) EXPECT_EQ(LeadingZeroBits(row.hex), row.zeros) << row.hex;
}

}  // namespace
}  // namespace talvoren
