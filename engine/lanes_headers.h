#pragma once
// A block header's double SHA-256 over a lane policy (engine/lanes_rounds.h),
// a nonce per lane, for mining. The header's first 64 bytes are the same for
// every nonce: their compression (the midstate) is done once by the caller
// and given here as words. Each lane then compresses the second block of the
// first hash (the header's last 16 bytes and padding) from the midstate, and
// the first digest's words, still digits, become the message of the second
// hash. Internal to the lane engine; every variant instantiates it with its
// own word operations.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/compress.h"
#include "engine/lanes.h"
#include "engine/lanes_rounds.h"

namespace talvoren::lanes::rounds {

// out[i] receives the last word of the second digest for nonce first_nonce +
// i, i < count (first_nonce + count at most 2^32).
template <class Ops>
void HashHeaderNonces(const HeaderMidstate& header, std::uint32_t first_nonce, std::size_t count, HexWord* out) {
    using Word = typename Ops::Word;
    constexpr std::size_t L = Ops::kLanes;
    const auto& K = RoundConstants<Ops>();

    // Bytes 64..79 of the header, then 0x80, zeros and the length, 640 bits.
    unsigned char block[kBlockBytes] = {};
    std::memcpy(block, header.tail.data(), header.tail.size());
    block[16] = 0x80;
    block[62] = 0x02;
    block[63] = 0x80;
    alignas(64) unsigned char bytes[L][kBlockBytes];
    for (auto& lane : bytes) std::memcpy(lane, block, kBlockBytes);

    std::array<Word, 8> midstate;
    std::array<Word, 8> initial;
    for (std::size_t j = 0; j < 8; ++j) {
        midstate[j] = Ops::broadcast(header.midstate[j]);
        initial[j] = Ops::broadcast(kInitialHash[j]);
    }
    // The second hash's block: the 32-byte digest, 0x80, zeros, 256 bits.
    std::array<Word, 64> second_block;
    second_block[8] = Ops::broadcast(HexWord::literal("80000000"));
    for (std::size_t t = 9; t < 15; ++t) second_block[t] = Ops::broadcast(HexWord::literal("00000000"));
    second_block[15] = Ops::broadcast(HexWord::literal("00000100"));

    std::array<Word, 64> W;
    while (count > 0) {
        const std::size_t n = std::min(count, L);
        // Lanes past count repeat the last nonce; their words are dropped.
        for (std::size_t s = 0; s < L; ++s) {
            const std::uint32_t nonce = first_nonce + static_cast<std::uint32_t>(std::min(s, n - 1));
            for (std::size_t i = 0; i < 4; ++i) bytes[s][12 + i] = static_cast<unsigned char>(nonce >> (8 * i));
        }
        Ops::message_words(bytes, W);
        std::array<Word, 8> first = midstate;
        CompressWords<Ops>(W, K, first);
        for (std::size_t j = 0; j < 8; ++j) second_block[j] = first[j];
        std::array<Word, 8> second = initial;
        CompressWords<Ops>(second_block, K, second);
        for (std::size_t s = 0; s < n; ++s) out[s] = Ops::lane_word(second[7], s);
        first_nonce += static_cast<std::uint32_t>(n);
        out += n;
        count -= n;
    }
}

}  // namespace talvoren::lanes::rounds
