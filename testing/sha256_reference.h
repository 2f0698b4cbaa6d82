#pragma once
// SHA-256 from libcrypto as lowercase hex: the reference the hex-word engine
// is checked and measured against. For tests and benchmarks only; the
// program itself does not link libcrypto.

#include <openssl/sha.h>

#include <string>
#include <string_view>

namespace talvoren {

inline std::string ReferenceSha256Hex(std::string_view message) {
    static constexpr char kDigits[] = "0123456789abcdef";
    unsigned char md[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(message.data()), message.size(), md);
    std::string hex(2 * sizeof md, '0');
    for (std::size_t i = 0; i < sizeof md; ++i) {
        hex[2 * i] = kDigits[md[i] >> 4];
        hex[2 * i + 1] = kDigits[md[i] & 15];
    }
    return hex;
}

}  // namespace talvoren
