#include <cmath>

#include "hexword/hexword.h"

namespace talvoren {

HashTables& Tables() {
    static HashTables tables;
    return tables;
}

// Fractional part of the prime's square root, scaled to 32 bits. Double
// precision is enough for the first eight primes.
void GetH(double prime, std::string& result) {
    const double s = std::sqrt(prime);
    const double f = s - std::floor(s);
    DecToHex(std::floor(f * 4294967296.0), result);
}

void GetK(HashTables& tables) {
    for (std::size_t i = 0; i < kRoundConstants.size(); ++i) tables.K[i] = kRoundConstants[i].str();
}

// The first eight primes by trial division against the odd primes found so
// far, stopping once the square of the divisor passes the candidate.
void GetHK(HashTables& tables) {
    unsigned primes[8] = {2, 3};
    int found = 2;
    for (unsigned candidate = 5; found < 8; candidate += 2) {
        bool prime = true;
        for (int i = 1; i < found; ++i) {
            const unsigned p = primes[i];
            if (candidate / p * p == candidate) {
                prime = false;
                break;
            }
            if (p * p > candidate) break;
        }
        if (prime) primes[found++] = candidate;
    }
    for (std::size_t j = 0; j < 8; ++j) GetH(primes[j], tables.H0[j]);
    GetK(tables);
}

}  // namespace talvoren
