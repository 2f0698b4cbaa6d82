#include "hexword/constant_roots.h"

#include <cstdio>

namespace talvoren {
namespace {

using U128 = unsigned __int128;

// The largest r with r^degree <= n, by bisection: exact, no floating point.
U128 IntegerRoot(U128 n, int degree) {
    U128 lo = 0, hi = U128{1} << (degree == 2 ? 63 : 42);  // hi^degree stays below 2^128
    while (lo < hi) {
        const U128 mid = lo + (hi - lo + 1) / 2;
        U128 p = mid;
        for (int k = 1; k < degree; ++k) p *= mid;
        if (p <= n)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// The root of prime with `bits` binary places: floor(prime^(1/degree) * 2^bits).
U128 ScaledRoot(unsigned prime, int degree, int bits) { return IntegerRoot(U128{prime} << (degree * bits), degree); }

ConstantRoot RootOf(unsigned prime, int degree) {
    ConstantRoot c;
    c.prime = prime;
    c.degree = degree;
    c.word = static_cast<std::uint32_t>(ScaledRoot(prime, degree, 32));
    // Decimal places from as many binary ones as 128 bits hold: square roots
    // (primes up to 19) get 60, cube roots (up to 311) 39.
    const int bits = degree == 2 ? 60 : 39;
    const U128 scaled = ScaledRoot(prime, degree, bits);
    const auto whole = static_cast<unsigned>(scaled >> bits);
    U128 frac = scaled & ((U128{1} << bits) - 1);
    std::string digits;
    const int places = degree == 2 ? 15 : 10;
    for (int i = 0; i < places; ++i) {
        frac *= 10;
        digits += static_cast<char>('0' + static_cast<int>(frac >> bits));
        frac &= (U128{1} << bits) - 1;
    }
    c.root = std::to_string(whole) + "." + digits;
    c.fraction = "0." + digits;
    return c;
}

}  // namespace

unsigned NthPrime(std::size_t i) {
    unsigned n = 1;
    for (std::size_t found = 0; found <= i;) {
        ++n;
        bool prime = true;
        for (unsigned d = 2; d * d <= n; ++d)
            if (n % d == 0) prime = false;
        if (prime) ++found;
    }
    return n;
}

ConstantRoot InitialHashRoot(std::size_t i) { return RootOf(NthPrime(i), 2); }
ConstantRoot RoundConstantRoot(std::size_t i) { return RootOf(NthPrime(i), 3); }

}  // namespace talvoren
