#pragma once
// Where the SHA-256 constants come from: H0..H7 are the first 32 bits of the
// fractional parts of the square roots of the first 8 primes, K(0..63) those
// of the cube roots of the first 64 primes. Computed here in exact integer
// arithmetic, so a learner (and a test) can set them beside the tables.

#include <array>
#include <cstdint>
#include <string>

namespace talvoren {

struct ConstantRoot {
    unsigned prime = 0;
    int degree = 0;          // 2: square root, 3: cube root
    std::uint32_t word = 0;  // the first 32 bits of the root's fractional part
    std::string root;        // the root in decimal: 15 places (square roots) or 10 (cube roots)
    std::string fraction;    // its fractional part, the same digits after "0."
};

// The i-th prime, counted from 0 (2, 3, 5, ...); i up to 63.
unsigned NthPrime(std::size_t i);
// H(i) from the square root of the i-th prime, i = 0..7.
ConstantRoot InitialHashRoot(std::size_t i);
// K(i) from the cube root of the i-th prime, i = 0..63.
ConstantRoot RoundConstantRoot(std::size_t i);

}  // namespace talvoren
