/*
 * Checks that ReferenceHeader fills in the header and nonce for its one block number and leaves
 * the state alone for others.
 */
#include <gtest/gtest.h>

#include "block_header/reference_header.h"

namespace talvoren {
namespace {

TEST(ReferenceHeader, Block277316GivesTheHeaderAndLoadsItsNonce) {
    RunState state;
    const std::string text = ReferenceHeader(277316, state);
    EXPECT_EQ(text,
              "020000000000000000000002a7bbd25a417c0374cc55261021e8a9ca74442b01284f0569"
              "c91c008c26e50763e9f548bb8b2fc323735f73577effbc55502c51eb4cc7cf2e52be093a1903a30c");
    EXPECT_EQ(text.size(), 152u);
    EXPECT_EQ(state.nonce, Nonce::ofWhole(924591752));
    EXPECT_EQ(state.nonce_text, "924591752");
}

TEST(ReferenceHeader, OtherBlockNumbersChangeNothing) {
    // 277316.5 would pass if the number were truncated, -277316 if its sign were dropped.
    for (double block : {0.0, 277315.0, 277316.5, -277316.0}) {
        RunState state;
        // Values set beforehand, so that a reset to defaults would show too.
        state.nonce = Nonce::ofWhole(7);
        state.nonce_text = " 7";
        EXPECT_EQ(ReferenceHeader(block, state), "") << block;
        EXPECT_EQ(state.nonce, Nonce::ofWhole(7));
        EXPECT_EQ(state.nonce_text, " 7");
    }
}

}  // namespace
}  // namespace talvoren
