#pragma once
// The search's hashes several at a time: one lane per message, each message
// the same text followed by the decimal digits of its own nonce. Every lane
// keeps the single-lane engine's rule: each word the compression names or
// produces is eight lowercase hex digits, and each word operation reads its
// operands from their digits (a decode of its own, never shared with another
// operation) and writes its result as digits. Lanes share nothing but the
// instruction stream: every hash compresses every block of its own message.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/message.h"  // Digest
#include "hexword/hexword.h"

#if defined(__AVX2__)
#define TALVOREN_LANES_AVX2 1
#endif
#if defined(__AVX512F__) && defined(__AVX512BW__)
#define TALVOREN_LANES_AVX512 1
#endif

namespace talvoren {
namespace lanes {

// Every variant has this form: out[i] receives the digest of message followed
// by the digits of first_nonce + i (modulo 2^64), for i < count. Any count;
// the variant works through it in batches of its lane count.
using HashNoncesFn = void (*)(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out);

// Plain C++: words decoded and encoded eight digits at a time in 64-bit
// integers. Builds everywhere.
namespace portable {
inline constexpr std::size_t kLanes = 4;
void HashNonces(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out);
void HashNonceList(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out);
}  // namespace portable

#if defined(TALVOREN_LANES_AVX2)
// One word of eight lanes is 64 digit bytes, two 256-bit registers.
namespace avx2 {
inline constexpr std::size_t kLanes = 8;
void HashNonces(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out);
void HashNonceList(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out);
}  // namespace avx2
#endif

#if defined(TALVOREN_LANES_AVX512)
// One word of sixteen lanes is 128 digit bytes, two 512-bit registers.
namespace avx512 {
inline constexpr std::size_t kLanes = 16;
void HashNonces(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out);
void HashNonceList(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out);
}  // namespace avx512
#endif

struct Variant {
    const char* name;
    std::size_t lanes;
    HashNoncesFn hash;
};
// Every variant this build contains, the fastest last.
std::span<const Variant> Variants();

#if defined(TALVOREN_LANES_AVX512)
namespace best = avx512;
#elif defined(TALVOREN_LANES_AVX2)
namespace best = avx2;
#else
namespace best = portable;
#endif

}  // namespace lanes

// Lane count of the build's fastest variant: a count that is a multiple of it
// leaves no lane idle.
inline constexpr std::size_t kLanes = lanes::best::kLanes;

// Digests of message + digits of first_nonce + i (modulo 2^64) into out[i],
// for i < count, on the build's fastest variant.
inline void HashNonceLanes(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out) {
    lanes::best::HashNonces(message, first_nonce, count, out);
}

// Digests of message + digits of nonces[i] into out[i], for i < count: any
// nonces, a lane each, on the build's fastest variant.
inline void HashNonceListLanes(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out) {
    lanes::best::HashNonceList(message, nonces, count, out);
}

}  // namespace talvoren
