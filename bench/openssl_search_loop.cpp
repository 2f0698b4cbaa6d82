// The search's job done the plain way, for comparing rates with
// `talvoren-cli search --threads 1`: OpenSSL's one-shot SHA256() over the
// message followed by each nonce's decimal digits, the digest written as 64
// hex digits, its first word read back and judged against a running minimum.
// Usage: bench_openssl_loop [COUNT [MESSAGE]]; prints hashes/s.

#include <openssl/sha.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const unsigned long long count = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 10000000ULL;
    const char* message = argc > 2 ? argv[2] : "I am Orvantis";
    const std::size_t length = std::strlen(message);
    char text[256];
    if (length + 21 > sizeof text) return 2;
    std::memcpy(text, message, length);
    static const char hex[] = "0123456789abcdef";
    unsigned char md[SHA256_DIGEST_LENGTH];
    char digest[65];
    std::uint32_t minimum = 0xffffffffu;
    unsigned long long blocks = 0;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned long long nonce = 0; nonce < count; ++nonce) {
        const int digits = std::snprintf(text + length, 21, "%llu", nonce);
        SHA256(reinterpret_cast<const unsigned char*>(text), length + static_cast<std::size_t>(digits), md);
        for (int i = 0; i < SHA256_DIGEST_LENGTH; ++i) {
            digest[2 * i] = hex[md[i] >> 4];
            digest[2 * i + 1] = hex[md[i] & 15];
        }
        digest[64] = '\0';
        char first[9];
        std::memcpy(first, digest, 8);
        first[8] = '\0';
        const auto word = static_cast<std::uint32_t>(std::strtoul(first, nullptr, 16));
        if (word < minimum) {
            minimum = word;
            ++blocks;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%llu hashes, %.3f s, %.0f hashes/s, %llu blocks, minimum %08x\n", count, seconds,
                static_cast<double>(count) / seconds, blocks, minimum);
    return 0;
}
