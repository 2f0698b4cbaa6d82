/*
 * Collects the engine's reports of one hash into a HashRecording, then counts the bits in which
 * two recordings differ. RecordHash pads the text and passes a Recorder to HashPadded, which calls
 * back as it compresses. The Recorder writes straight into the result under construction, so
 * block() must come first for each block, in order from 1.
 */
#include "engine/hash_recording.h"

#include <algorithm>
#include <bit>

namespace talvoren {
namespace {

// Keeps what the engine reports, block by block, up to the cap.
class Recorder : public HashTrace {
public:
    explicit Recorder(HashRecording& out) : out_(out) {}

    // Past the cap only the count still rises, so block_count ends at the last block reported,
    // kept or not.
    void block(std::size_t block, std::string_view digits) override {
        out_.block_count = block;
        if (!keeps(block)) return;
        BlockRecording& b = out_.blocks.emplace_back();
        b.digits.assign(digits);
        // The new entry is already in the vector, so size() - 2 is the block before it, whose
        // hashed() must have arrived by now.
        b.start = out_.blocks.size() > 1 ? out_.blocks[out_.blocks.size() - 2].hashed : kInitialHash;
    }
    void round(std::size_t block, int round, const RoundWords& words) override {
        if (keeps(block)) out_.blocks[block - 1].rounds[static_cast<std::size_t>(round)] = words;
    }
    void schedule(std::size_t block, const std::array<HexWord, 64>& W) override {
        if (keeps(block)) out_.blocks[block - 1].W = W;
    }
    void hashed(std::size_t block, const Digest& state) override {
        if (keeps(block)) out_.blocks[block - 1].hashed = state;
    }

private:
    static bool keeps(std::size_t block) { return block <= kMaxRecordedBlocks; }
    HashRecording& out_;
};

}  // namespace

HashRecording RecordHash(const HashSource& source) {
    HashRecording r;
    r.source = source;
    r.text = HashedText(source);
    r.padded = PaddedHex(r.text);
    r.blocks.reserve(std::min(r.padded.size() / 128, kMaxRecordedBlocks));
    Recorder recorder(r);
    r.digest = HashPadded(r.padded, recorder);
    return r;
}

// The XOR leaves a one wherever the words disagree: 0000000f against 00000003 gives c, two bits.
int DifferingBits(const HexWord& x, const HexWord& y) { return std::popcount(x.value() ^ y.value()); }

int DifferingBits(const Digest& x, const Digest& y) {
    int bits = 0;
    for (std::size_t i = 0; i < x.size(); ++i) bits += DifferingBits(x[i], y[i]);
    return bits;
}

RoundDifference CompareRound(const RoundWords& x, const RoundWords& y) {
    RoundDifference d;
    for (std::size_t i = 0; i < 8; ++i) {
        d.words[i] = DifferingBits(x.abcdefgh[i], y.abcdefgh[i]);
        d.total += d.words[i];
    }
    return d;
}

std::vector<std::array<RoundDifference, 64>> CompareRounds(const HashRecording& x, const HashRecording& y) {
    // Recordings of unequal length are compared over their common blocks; if either has none, the
    // result is empty.
    const std::size_t blocks = std::min(x.blocks.size(), y.blocks.size());
    std::vector<std::array<RoundDifference, 64>> out(blocks);
    for (std::size_t b = 0; b < blocks; ++b)
        for (std::size_t r = 0; r < 64; ++r) out[b][r] = CompareRound(x.blocks[b].rounds[r], y.blocks[b].rounds[r]);
    return out;
}

}  // namespace talvoren
