/*
 * Picks the lane variant this process hashes with and sends the search's batches to it. The first
 * call to an entry point at the end reaches ActiveChoice, which reads TALVOREN_LANES and lets
 * Choose try variants from the fastest down until one passes SelfCheck. Each entry point then
 * keeps its function pointer in a static, so later calls go straight to the variant. Where a
 * variant has no list or header function, the single-lane engine does that work one nonce at a
 * time.
 */
#include "engine/lanes.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

#include "engine/processor.h"
#include "engine/single_lane.h"

namespace talvoren::lanes {

namespace {

std::string WithNonce(std::string_view message, std::uint64_t nonce) {
    std::string text(message);
    AppendNonceDigits(text, nonce);
    return text;
}

// The last resort when every variant fails its self-check.
void HashOneByOne(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out) {
    // The sum is unsigned 64-bit, so a batch running past the largest nonce continues at 0, as
    // HashNoncesFn requires.
    for (std::size_t i = 0; i < count; ++i) out[i] = HashMessage(WithNonce(message, first_nonce + i));
}
constexpr char kHexDigits[] = "0123456789abcdef";

void AppendByteDigits(std::string& out, const unsigned char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        // High half first, so the byte 0xa7 becomes "a7".
        out += kHexDigits[bytes[i] >> 4];
        out += kHexDigits[bytes[i] & 15];
    }
}

// Block headers one at a time on the single-lane engine, for a variant
// without its own.
void HashHeadersOneByOne(const HeaderMidstate& header, std::uint32_t first_nonce, std::size_t count, HexWord* out) {
    const auto compress = single_lane::ActiveConversions().compress;
    std::string block;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t nonce = first_nonce + static_cast<std::uint32_t>(i);
        // A header stores its nonce low byte first: 0x01020304 is hashed as the digits 04030201.
        const unsigned char nonce_bytes[4] = {static_cast<unsigned char>(nonce), static_cast<unsigned char>(nonce >> 8),
                                              static_cast<unsigned char>(nonce >> 16),
                                              static_cast<unsigned char>(nonce >> 24)};
        // The header's second block must come to exactly 128 digits: 24 of tail, 8 of nonce, 2 for
        // the 80 marker, 90 zeros and 4 of length.
        block.clear();
        AppendByteDigits(block, header.tail.data(), header.tail.size());
        AppendByteDigits(block, nonce_bytes, 4);
        block += "80";
        block.append(90, '0');
        block += "0280";  // 640 bits
        // compress updates its state in place, so each nonce starts from a fresh copy of the
        // midstate.
        Digest first = header.midstate;
        compress(block, first);
        // The second hash takes the first digest's 64 digits as its message; with 2, 58 and 4
        // more, that again makes 128.
        block.clear();
        for (const HexWord& w : first) block.append(w.data(), 8);
        block += "80";
        block.append(58, '0');
        block += "0100";  // 256 bits
        Digest second = kInitialHash;
        compress(block, second);
        out[i] = second[7];
    }
}

// Stays out of Variants(), so it can't be forced by name. It leaves list and headers null, which
// sends those calls to the one-at-a-time loops.
constexpr Variant kSingleLane{"single", 1, &HashOneByOne, [] { return true; }, "nothing"};

struct KnownDigest {
    std::string_view message;
    std::uint64_t nonce;
    std::string_view digest;
};
// SHA-256 of message + decimal digits of nonce.
constexpr KnownDigest kKnownDigests[] = {
    {"I am Orvantis", 9u, "d859621e1053887472098698f95c338d13d47148e265a7bb3500a241a9f761c9"},
    {"I am Orvantis", 10u, "094750307965492e8d87e15f4656bd85a863114c9f76506502de57fbabbd905c"},
    {"I am Orvantis", 1000000000u, "56053360949f2567ff287c29442779fdde39ec0bd4dd32dcc3c7a50d6b68ad7c"},
    // 55 bytes fill one block; 56 need a second for the length.
    {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 9u,
     "0650464645e9425005f2f2133cc9ba61eb371d2c57f14bb276b4f42b7f2cd3be"},
    {"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", 10u,
     "06873a0994b8fcc75e296c829e3b277d2dfa50e026943145e231989552d0f610"},
    {"The quick brown fox jumps over the lazy dog, then over the lazy cat, and on to the next block", 99999u,
     "3dcc018e32bbabc7f4d1e9da113d1d15cd92e0a683b329e2f2d844b4a7db1609"},
    {"wraps", 18446744073709551615u, "b058b9252f804823c18bfeacc57e6537ab17253b49f659003fe1840715ae793b"},
    {"wraps", 0u, "93d4f8ffc590e140c34764c921262c64c59013d679c66ddd24be20da1c2465f7"},
};

// Joins the names for Choose's error messages, as in "portable, avx2".
std::string Names(std::span<const Variant> variants, bool supported_only) {
    std::string names;
    for (const Variant& v : variants)
        if (!supported_only || v.supported()) names += (names.empty() ? "" : ", ") + std::string(v.name);
    return names;
}

}  // namespace

std::span<const Variant> Variants() {
    // The order is what ranks the variants, since Choose walks this table from its end. It is
    // static because the chosen Variant is kept by pointer for the life of the process.
    static constexpr Variant kVariants[] = {
        {"portable", portable::kLanes, &portable::HashNonces, [] { return true; }, "nothing", &portable::HashNonceList,
         &portable::HashHeaderNonces},
#if defined(TALVOREN_X86_64)
        {"avx2", avx2::kLanes, &avx2::HashNonces, [] { return ThisProcessor().avx2; }, "AVX2", &avx2::HashNonceList,
         &avx2::HashHeaderNonces},
        {"avx512", avx512::kLanes, &avx512::HashNonces, [] { return ThisProcessor().avx512bw; }, "AVX-512 F and BW",
         &avx512::HashNonceList, &avx512::HashHeaderNonces},
        {"avx512vbmi", avx512vbmi::kLanes, &avx512vbmi::HashNonces, [] { return ThisProcessor().avx512vbmi; },
         "AVX-512 VBMI", &avx512vbmi::HashNonceList, &avx512vbmi::HashHeaderNonces},
#endif
    };
    return kVariants;
}

bool SelfCheck(const Variant& variant) {
    std::vector<Digest> out(variant.lanes);
    for (const KnownDigest& known : kKnownDigests) {
        // Each entry once in every lane: the batch starts that many nonces
        // earlier (wrapping below zero, as the nonces do).
        for (std::size_t lane = 0; lane < variant.lanes; ++lane) {
            // Lane n hashes the batch's first nonce plus n, so for nonce 9 in lane 3 the batch
            // starts at 6. For nonce 0 in lane 1 it starts at 2^64 - 1 and wraps within the batch.
            variant.hash(known.message, known.nonce - lane, variant.lanes, out.data());
            if (DigestText(out[lane]) != known.digest) return false;
        }
    }
    return true;
}

Choice Choose(std::span<const Variant> variants, std::string_view forced) {
    Choice choice;
    // One past the first variant to try. The full size means the best one, and also serves below
    // as the mark for a name not found.
    std::size_t start = variants.size();
    if (!forced.empty()) {
        for (std::size_t i = 0; i < variants.size(); ++i)
            if (forced == variants[i].name) start = i;
        if (start == variants.size())
            choice.error = "TALVOREN_LANES=" + std::string(forced) + " names no lane variant; this build has " +
                           Names(variants, false);
        else if (!variants[start].supported()) {
            choice.error = "TALVOREN_LANES=" + std::string(forced) + " needs " + variants[start].needs +
                           ", which this processor lacks; it runs " + Names(variants, true);
            // Back to the full size, so the best supported variant is used and the error is only
            // reported.
            start = variants.size();
        } else {
            // With avx2 forced at index 1, start becomes 2: the loop tries index 1, then 0, and
            // never a faster one.
            ++start;  // the forced one first
        }
    }
    for (std::size_t i = start; i-- > 0;) {
        const Variant& v = variants[i];
        // This must come before SelfCheck, which runs the variant's code and so needs a processor
        // that has its instructions.
        if (!v.supported()) continue;
        if (SelfCheck(v)) {
            choice.variant = &v;
            return choice;
        }
        choice.notes.push_back(std::string("the ") + v.name +
                               " lanes gave a wrong digest in their self-check and are not used");
    }
    if (SelfCheck(kSingleLane)) {
        choice.variant = &kSingleLane;
        choice.notes.push_back("no lane variant passed its self-check: hashing one nonce at a time");
    } else {
        // The variant is set even here, because the entry points dereference it without a test;
        // the note is the only sign of the failure.
        choice.variant = &kSingleLane;
        choice.notes.push_back("the single-lane engine too gives wrong digests: this build is broken");
    }
    return choice;
}

const Choice& ActiveChoice() {
    // A function-local static is initialized once even when several threads arrive together, so
    // the self-checks run once and later changes to the environment have no effect.
    static const Choice choice = [] {
        const char* forced = std::getenv("TALVOREN_LANES");
        return Choose(Variants(), forced ? forced : "");
    }();
    return choice;
}

std::string Describe(const Variant& variant) {
    return std::string(variant.name) + ", " + std::to_string(variant.lanes) + (variant.lanes == 1 ? " lane" : " lanes");
}

}  // namespace talvoren::lanes

namespace talvoren {

void HashNonceLanes(std::string_view message, std::uint64_t first_nonce, std::size_t count, Digest* out) {
    // The first call pays for the choice and its self-checks, unless ActiveChoice has already run.
    static const lanes::HashNoncesFn hash = lanes::ActiveChoice().variant->hash;
    hash(message, first_nonce, count, out);
}

void HashNonceListLanes(std::string_view message, const std::uint64_t* nonces, std::size_t count, Digest* out) {
    static const lanes::HashNonceListFn list = lanes::ActiveChoice().variant->list;
    if (list) {
        list(message, nonces, count, out);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) out[i] = HashMessage(lanes::WithNonce(message, nonces[i]));
}

void HashHeaderNonceLanes(const lanes::HeaderMidstate& header, std::uint32_t first_nonce, std::size_t count,
                          HexWord* out) {
    // The fallback is settled once here, so the call below needs no null test.
    static const lanes::HashHeaderNoncesFn headers = [] {
        const auto fn = lanes::ActiveChoice().variant->headers;
        return fn ? fn : &lanes::HashHeadersOneByOne;
    }();
    headers(header, first_nonce, count, out);
}

lanes::HeaderMidstate HeaderMidstateOf(const unsigned char* header80) {
    lanes::HeaderMidstate out;
    std::string block;
    lanes::AppendByteDigits(block, header80, 64);
    out.midstate = kInitialHash;
    // compress works on 128 digits and updates the state given to it, so midstate must hold the
    // initial hash beforehand.
    single_lane::ActiveConversions().compress(block, out.midstate);
    std::copy(header80 + 64, header80 + 76, out.tail.begin());
    return out;
}

}  // namespace talvoren
