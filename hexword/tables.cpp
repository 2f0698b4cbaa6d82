#include <cmath>

#include "hexword/hexword.h"

namespace talvoren {

// Fractional part of the prime's square root, scaled to 32 bits. Double
// precision is enough for the first eight primes.
void GetH(double prime, std::string& result) {
    const double s = std::sqrt(prime);
    const double f = s - std::floor(s);
    DecToHex(std::floor(f * 4294967296.0), result);
}

}  // namespace talvoren
