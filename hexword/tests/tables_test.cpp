#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "hexword/hexword.h"

namespace talvoren {
namespace {

const char* const kInitial[8] = {"6a09e667", "bb67ae85", "3c6ef372", "a54ff53a",
                                 "510e527f", "9b05688c", "1f83d9ab", "5be0cd19"};

// The round constants recomputed from the cube roots of the first 64 primes,
// so that a mistyped literal shows.
std::string cube_root_constant(int prime) {
    const long double r = std::cbrt(static_cast<long double>(prime));
    const long double f = r - std::floor(r);
    return HexWord::from_value(static_cast<std::uint32_t>(std::floor(f * 4294967296.0L))).str();
}

// A table of its own, so the result does not depend on which test filled
// the program's tables first.
TEST(Tables, EmptyUntilFilledThenPublishedValues) {
    HashTables t;
    EXPECT_EQ(t.K[0], "");
    EXPECT_EQ(t.H0[0], "");

    GetHK(t);

    for (int i = 0; i < 8; ++i) EXPECT_EQ(t.H0[static_cast<std::size_t>(i)], kInitial[i]) << i;
    EXPECT_EQ(t.H0[8], "");
    int prime = 1;
    for (int i = 0; i < 64; ++i) {
        for (++prime;; ++prime) {
            bool is_prime = true;
            for (int d = 2; d * d <= prime; ++d) is_prime = is_prime && prime % d != 0;
            if (is_prime) break;
        }
        EXPECT_EQ(t.K[static_cast<std::size_t>(i)], cube_root_constant(prime)) << i;
    }
    EXPECT_EQ(t.K[0], "428a2f98");
    EXPECT_EQ(t.K[63], "c67178f2");
    EXPECT_EQ(t.K[64], "");
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(t.H0[i], kInitialHash[i].text()) << i;
    for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(t.K[i], kRoundConstants[i].text()) << i;
}

TEST(Tables, RefillLeavesValuesUnchanged) {
    GetHK();
    const HashTables before = Tables();
    GetHK();
    EXPECT_EQ(Tables().H0, before.H0);
    EXPECT_EQ(Tables().K, before.K);
}

TEST(Tables, InitialValueFromSquareRootOfPrime) {
    std::string out;
    GetH(2, out);
    EXPECT_EQ(out, "6a09e667");
    GetH(19, out);
    EXPECT_EQ(out, "5be0cd19");
}

}  // namespace
}  // namespace talvoren
