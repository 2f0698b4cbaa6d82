#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "hexword/hexword.h"

namespace talvoren {
namespace {

const char* const kInitial[8] = {"6a09e667", "bb67ae85", "3c6ef372", "a54ff53a",
                                 "510e527f", "9b05688c", "1f83d9ab", "5be0cd19"};

// The first 32 bits of a root's fractional part. Long double is enough for
// the first 64 primes' square and cube roots.
std::string RootConstant(long double root) {
    const long double f = root - std::floor(root);
    return HexWord::fromValue(static_cast<std::uint32_t>(std::floor(f * 4294967296.0L))).str();
}

// The constants recomputed: H0 from the square roots of the first eight
// primes, K from the cube roots of the first 64, so a mistyped literal shows.
TEST(Tables, ConstantsEqualTheirRoots) {
    int prime = 1;
    for (std::size_t i = 0; i < 64; ++i) {
        for (++prime;; ++prime) {
            bool is_prime = true;
            for (int d = 2; d * d <= prime; ++d) is_prime = is_prime && prime % d != 0;
            if (is_prime) break;
        }
        const auto p = static_cast<long double>(prime);
        if (i < 8) {
            EXPECT_EQ(RootConstant(std::sqrt(p)), kInitial[i]) << i;
            EXPECT_EQ(kInitialHash[i].text(), kInitial[i]) << i;
        }
        EXPECT_EQ(kRoundConstants[i].text(), RootConstant(std::cbrt(p))) << i;
    }
}

}  // namespace
}  // namespace talvoren
