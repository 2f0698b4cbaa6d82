// The constants' origin against the engine's tables and against the roots
// computed in floating point.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "hexword/constant_roots.h"
#include "hexword/hexword.h"

namespace talvoren {
namespace {

TEST(ConstantRootsTest, EveryTableWordComesFromItsPrimesRoot) {
    for (std::size_t i = 0; i < 8; ++i) {
        const ConstantRoot c = InitialHashRoot(i);
        EXPECT_EQ(c.degree, 2);
        EXPECT_EQ(c.word, kInitialHash[i].value()) << "H" << i << " from the square root of " << c.prime;
    }
    for (std::size_t i = 0; i < 64; ++i) {
        const ConstantRoot c = RoundConstantRoot(i);
        EXPECT_EQ(c.degree, 3);
        EXPECT_EQ(c.word, kRoundConstants[i].value()) << "K" << i << " from the cube root of " << c.prime;
    }
}

TEST(ConstantRootsTest, PrimesAreTheFirstSixtyFour) {
    EXPECT_EQ(NthPrime(0), 2u);
    EXPECT_EQ(NthPrime(7), 19u);
    EXPECT_EQ(NthPrime(63), 311u);
    for (std::size_t i = 1; i < 64; ++i) EXPECT_LT(NthPrime(i - 1), NthPrime(i));
}

// The decimal root shown agrees with the library's root to its last place but
// one, and the fractional part is the same digits.
TEST(ConstantRootsTest, DecimalRootMatchesTheLibrarysRoot) {
    for (std::size_t i = 0; i < 64; ++i) {
        for (const ConstantRoot& c : {RoundConstantRoot(i), i < 8 ? InitialHashRoot(i) : RoundConstantRoot(i)}) {
            const long double root = c.degree == 2 ? std::sqrt(static_cast<long double>(c.prime))
                                                   : std::cbrt(static_cast<long double>(c.prime));
            const long double shown = std::stold(c.root);
            EXPECT_NEAR(static_cast<double>(shown), static_cast<double>(root), 1e-10) << c.prime << " " << c.root;
            EXPECT_EQ(c.root.substr(c.root.find('.')), c.fraction.substr(1));
            const long double frac = root - std::floor(root);
            EXPECT_EQ(c.word, static_cast<std::uint32_t>(std::ldexp(frac, 32))) << c.prime;
        }
    }
}

}  // namespace
}  // namespace talvoren
