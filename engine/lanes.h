#pragma once
// The search's hashes several at a time: one lane per message, each message
// the same text followed by the decimal digits of its own nonce. Every lane
// keeps the single-lane engine's rule: each word the compression names or
// produces is eight lowercase hex digits, and each word operation reads its
// operands from their digits (a decode of its own, never shared with another
// operation) and writes its result as digits. Lanes share nothing but the
// instruction stream: every hash compresses every block of its own message.
//
// Every x86-64 build holds every variant, each compiled for its own
// instruction set; the program picks one once, at its first use: the best
// the processor and operating system support, or the one TALVOREN_LANES
// names, after it has reproduced a table of known digests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/message.h"  // Digest

namespace talvoren {
namespace lanes {

// Every variant has this form: out[i] receives the digest of message followed
// by the digits of first_nonce + i (modulo 2^64), for i < count. Any count;
// the variant works through it in batches of its lane count.
using HashNoncesFn = void (*)(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out);
// out[i] receives the digest of message followed by the digits of nonces[i].
using HashNonceListFn = void (*)(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out);

// A block header for mining: the compression of its first 64 bytes from the
// initial hash (the midstate, the same for every nonce) and its bytes 64..75
// (the merkle root's last four, time, bits), the nonce following them.
struct HeaderMidstate {
    Digest midstate;
    std::array<unsigned char, 12> tail{};
};
// out[i] receives the last word of the double SHA-256 (the block hash's most
// significant 32 bits, bytes reversed) of the header with nonce first_nonce +
// i, for i < count; first_nonce + count is at most 2^32.
using HashHeaderNoncesFn = void (*)(const HeaderMidstate& header, std::uint32_t first_nonce, std::size_t count,
                                    HexWord* out);

struct Variant {
    const char* name;
    std::size_t lanes;
    HashNoncesFn hash;
    bool (*supported)();                   // by this processor and operating system
    const char* needs;                     // what supported() asks for, for messages
    HashNonceListFn list = nullptr;        // any nonces, a lane each; none: one at a time
    HashHeaderNoncesFn headers = nullptr;  // block headers; none: one at a time
};

// Plain C++ on the compiler's generic vectors (SSE2 on any x86-64, NEON on
// arm64), two lanes' digits a 16-byte vector. Builds everywhere; what arm64
// and older processors get.
namespace portable {
inline constexpr std::size_t kLanes = 8;
void HashNonces(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out);
void HashNonceList(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out);
void HashHeaderNonces(const HeaderMidstate& header, std::uint32_t first_nonce, std::size_t count, HexWord* out);
}  // namespace portable

#if defined(TALVOREN_X86_64)
// One word of eight lanes is 64 digit bytes, two 256-bit registers, each
// lane's digits last first (engine/lanes_avx2.cpp).
namespace avx2 {
inline constexpr std::size_t kLanes = 8;
void HashNonces(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out);
void HashNonceList(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out);
void HashHeaderNonces(const HeaderMidstate& header, std::uint32_t first_nonce, std::size_t count, HexWord* out);
}  // namespace avx2

// One word of sixteen lanes is 128 digit bytes, two 512-bit registers; two
// such batches interleaved.
namespace avx512 {
inline constexpr std::size_t kLanes = 32;
void HashNonces(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out);
void HashNonceList(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out);
void HashHeaderNonces(const HeaderMidstate& header, std::uint32_t first_nonce, std::size_t count, HexWord* out);
}  // namespace avx512

// The avx2 layout at twice the width, each digit decoded and written by
// VBMI's byte lookups (vpermb) instead of arithmetic: one word of sixteen
// lanes in two 512-bit registers, two such batches interleaved.
namespace avx512vbmi {
inline constexpr std::size_t kLanes = 32;
void HashNonces(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out);
void HashNonceList(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out);
void HashHeaderNonces(const HeaderMidstate& header, std::uint32_t first_nonce, std::size_t count, HexWord* out);
}  // namespace avx512vbmi
#endif

// Every variant this build contains, the slowest first.
std::span<const Variant> Variants();

// Whether the variant reproduces the fixed table of known digests (one and
// two blocks, nonces across digit-count boundaries and the wrap to zero),
// with each entry in every lane.
bool SelfCheck(const Variant& variant);

// What Choose decided. error: the forced name is unknown or the processor
// lacks it (the best variant is used all the same); notes: variants that
// failed the self-check and were passed over.
struct Choice {
    const Variant* variant = nullptr;
    std::string error;
    std::vector<std::string> notes;
};
// forced: a variant's name, or empty for the best supported one. A variant
// that fails its self-check gives way to the next slower supported one; if
// every one fails, the single-lane engine hashes one nonce at a time.
Choice Choose(std::span<const Variant> variants, std::string_view forced);

// The choice of this process, made once from TALVOREN_LANES.
const Choice& ActiveChoice();
// "avx2, 8 lanes"
std::string Describe(const Variant& variant);

}  // namespace lanes

// A multiple of every variant's lane count: a count that is a multiple of it
// leaves no lane of any variant idle.
inline constexpr std::size_t kLanes = 32;

// Digests of message + digits of first_nonce + i (modulo 2^64) into out[i],
// for i < count, on the chosen variant.
void HashNonceLanes(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out);

// Digests of message + digits of nonces[i] into out[i], for i < count: any
// nonces, a lane each, on the chosen variant.
void HashNonceListLanes(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out);

// The last words of block headers' double SHA-256, a nonce per lane, on the
// chosen variant (lanes::HashHeaderNoncesFn).
void HashHeaderNonceLanes(const lanes::HeaderMidstate& header, std::uint32_t first_nonce, std::size_t count,
                          HexWord* out);
// The header's midstate: its first 64 bytes compressed by the single-lane
// engine. header80 holds the 80 bytes; the nonce's four are not read.
lanes::HeaderMidstate HeaderMidstateOf(const unsigned char* header80);

}  // namespace talvoren
