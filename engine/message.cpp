#include "engine/message.h"

#include <cstdint>
#include <stdexcept>

#include "engine/compress.h"

namespace talvoren {

namespace {

constexpr std::size_t kBlockDigits = 128;

// Parsed copies of the text tables, made on the first hash so that no later
// hash parses or checks them again.
struct ParsedTables {
    std::array<HexWord, 8> H0{};
    std::array<HexWord, 64> K{};
};

const ParsedTables& LoadedTables() {
    static const ParsedTables parsed = [] {
        HashTables& tables = Tables();
        if (tables.K[0].empty()) GetHK();
        ParsedTables p;
        for (std::size_t i = 0; i < 8; ++i) p.H0[i] = HexWordOps::load(tables.H0[i]);
        for (std::size_t i = 0; i < 64; ++i) p.K[i] = HexWordOps::load(tables.K[i]);
        return p;
    }();
    return parsed;
}

void CheckPadded(std::string_view padded_hex) {
    if (padded_hex.empty() || padded_hex.size() % kBlockDigits != 0)
        throw std::invalid_argument("padded message is not a whole number of 128-digit blocks");
}

void SplitBlocks(RunState& state, std::string_view padded_hex) {
    const std::size_t n = padded_hex.size() / kBlockDigits;
    state.MsgBlock.resize(n + 1);
    state.MsgBlock[0].clear();
    for (std::size_t i = 1; i <= n; ++i)
        state.MsgBlock[i].assign(padded_hex.substr((i - 1) * kBlockDigits, kBlockDigits));
}

void StoreWork(RunState& state, const HashWork<HexWordOps>& work) {
    for (std::size_t i = 0; i < 64; ++i) state.W[i] = work.W[i];
    state.a = work.v[0];
    state.b = work.v[1];
    state.c = work.v[2];
    state.d = work.v[3];
    state.e = work.v[4];
    state.f = work.v[5];
    state.g = work.v[6];
    state.h = work.v[7];
    for (std::size_t i = 0; i < 8; ++i) state.HashWord[i] = work.HashWord[i];
}

// Hashes into a local work area first, so a block that fails to parse leaves
// the state's words untouched.
template <class Tracer>
void HashInto(RunState& state, std::string_view padded_hex, Tracer&& tracer) {
    CheckPadded(padded_hex);
    const ParsedTables& tables = LoadedTables();
    SplitBlocks(state, padded_hex);
    HashWork<HexWordOps> work;
    work.HashWord = tables.H0;
    for (std::size_t n = 1; n < state.MsgBlock.size(); ++n) {
        tracer.block = n;
        CompressBlock<HexWordOps>(state.MsgBlock[n], tables.K, work, tracer);
    }
    StoreWork(state, work);
}

struct Untraced : NoTrace {
    std::size_t block = 0;
};

struct Forward {
    HashTrace& sink;
    std::size_t block = 0;
    void schedule(const std::array<HexWord, 64>& W) { sink.schedule(block, W); }
    void round(int i, const std::array<HexWord, 8>& v) { sink.round(block, i, v); }
};

}  // namespace

void PaddedHex(std::string_view message, std::string& out) {
    TextToHex(message, out);
    const std::uint64_t bits = 8 * static_cast<std::uint64_t>(message.size());
    out.push_back('8');
    // 64 N >= m + 9 bytes: the "8" digit and the 16-digit length must fit.
    const std::size_t blocks = (message.size() + 9 + 63) / 64;
    out.append(blocks * kBlockDigits - 16 - out.size(), '0');
    // The length as two words, high first; the high word is 0 below 2^32 bits.
    out += HexWord::from_value(static_cast<std::uint32_t>(bits >> 32)).text();
    out += HexWord::from_value(static_cast<std::uint32_t>(bits)).text();
}

std::string PaddedHex(std::string_view message) {
    std::string out;
    PaddedHex(message, out);
    return out;
}

void HashPadded(RunState& state, std::string_view padded_hex) {
    HashInto(state, padded_hex, Untraced{});
}

void HashPadded(RunState& state, std::string_view padded_hex, HashTrace& trace) {
    HashInto(state, padded_hex, Forward{trace});
}

std::string DigestText(const RunState& state) {
    std::string out;
    out.reserve(64);
    for (std::size_t i = 0; i < 8; ++i) out += state.HashWord[i].text();
    return out;
}

std::string DigestGeneral(std::string_view padded_hex) {
    CheckPadded(padded_hex);
    LoadedTables();
    const HashTables& tables = Tables();
    std::array<std::string, 64> K;
    for (std::size_t i = 0; i < 64; ++i) K[i] = tables.K[i];
    HashWork<GeneralOps> work;
    for (std::size_t i = 0; i < 8; ++i) work.HashWord[i] = tables.H0[i];
    for (std::size_t n = 0; n < padded_hex.size() / kBlockDigits; ++n)
        CompressBlock<GeneralOps>(padded_hex.substr(n * kBlockDigits, kBlockDigits), K, work);
    std::string out;
    for (const auto& w : work.HashWord) out += w;
    return out;
}

}  // namespace talvoren
