// The nonce-search job measured several ways: the hex-word engine, the
// multi-lane engine (each variant the build has), OpenSSL's SHA-256 producing
// the same digest text, and the engine's rounds forced onto the general
// string primitives. Each hash is of "I am Orvantis" followed by the next
// nonce's decimal digits, from message preparation to the 64-digit digest
// text, whose first word is then judged as the search judges it (read as a
// number, kept when it is the lowest yet). The engine's digest words are
// that text already; OpenSSL's bytes are written as digits and the first
// eight read back. A lane engine's call hashes a piece of 512 nonces, as
// `talvoren-cli search` hands its lanes work.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/lanes.h"
#include "engine/message.h"
#include "engine/single_lane.h"
#include "testing/sha256_reference.h"

namespace {

using namespace talvoren;

constexpr std::string_view kMessage = "I am Orvantis";

void NextMessage(std::string& message, std::uint64_t nonce) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, nonce).ptr;
    message.assign(kMessage);
    message.append(digits, end);
}

// The search's judge: the digest's first word against the lowest so far.
struct Judge {
    std::uint32_t lowest = 0xffffffffu;
    std::uint64_t lower = 0;
    void operator()(std::uint32_t first_word) {
        if (first_word < lowest) {
            lowest = first_word;
            ++lower;
        }
    }
};

// The first word of a 64-digit digest text, as the judge reads it.
std::uint32_t FirstWordOfText(const std::string& digest) {
    std::uint32_t w = 0;
    std::from_chars(digest.data(), digest.data() + 8, w, 16);
    return w;
}

// The digest bytes as the 64-digit text the engine produces, so that every
// way pays for the same output.
void DigestHex(const unsigned char* md, std::size_t n, std::string& digest) {
    static constexpr char hex[] = "0123456789abcdef";
    for (std::size_t i = 0; i < n; ++i) {
        digest[2 * i] = hex[md[i] >> 4];
        digest[2 * i + 1] = hex[md[i] & 15];
    }
}

void HexWordEngine(benchmark::State& st) {
    std::string message, padded;
    std::uint64_t nonce = 0;
    Judge judge;
    for (auto _ : st) {
        NextMessage(message, nonce++);
        PaddedHex(message, padded);
        judge(HashPadded(padded)[0].value());
    }
    benchmark::DoNotOptimize(judge.lowest);
    st.SetItemsProcessed(st.iterations());
}

// The single-lane engine on each set of digit conversions the processor has.
void SingleLane(benchmark::State& st, const single_lane::Conversions& conversions) {
    std::string message, padded;
    std::uint64_t nonce = 0;
    Judge judge;
    for (auto _ : st) {
        NextMessage(message, nonce++);
        PaddedHex(message, padded);
        Digest state = kInitialHash;
        for (std::size_t at = 0; at < padded.size(); at += 128)
            conversions.compress(std::string_view(padded).substr(at, 128), state);
        judge(state[0].value());
    }
    benchmark::DoNotOptimize(judge.lowest);
    st.SetItemsProcessed(st.iterations());
}

// One call hashes a piece of nonces, a nonce per lane; each digest is then
// judged.
constexpr std::size_t kPiece = 512;
void LaneEngine(benchmark::State& st, const lanes::Variant& variant) {
    std::vector<Digest> out(kPiece);
    std::uint64_t nonce = 0;
    Judge judge;
    for (auto _ : st) {
        variant.hash(kMessage, nonce, out.size(), out.data());
        nonce += out.size();
        for (const Digest& d : out) judge(d[0].value());
    }
    benchmark::DoNotOptimize(judge.lowest);
    const auto hashes = static_cast<double>(st.iterations() * kPiece);
    st.SetItemsProcessed(static_cast<std::int64_t>(hashes));
    st.counters["per_hash"] = benchmark::Counter(hashes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void OpenSsl(benchmark::State& st) {
    std::string message, digest(64, '0');
    unsigned char md[SHA256_DIGEST_LENGTH];
    std::uint64_t nonce = 0;
    Judge judge;
    for (auto _ : st) {
        NextMessage(message, nonce++);
        SHA256(reinterpret_cast<const unsigned char*>(message.data()), message.size(), md);
        DigestHex(md, sizeof md, digest);
        judge(FirstWordOfText(digest));
    }
    benchmark::DoNotOptimize(judge.lowest);
    st.SetItemsProcessed(st.iterations());
}

// OpenSSL at its fastest: the digest fetched once, one context reused.
void OpenSslEvpReused(benchmark::State& st) {
    EVP_MD* md_type = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    std::string message, digest(64, '0');
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    std::uint64_t nonce = 0;
    Judge judge;
    for (auto _ : st) {
        NextMessage(message, nonce++);
        EVP_DigestInit_ex(ctx, md_type, nullptr);
        EVP_DigestUpdate(ctx, message.data(), message.size());
        EVP_DigestFinal_ex(ctx, md, &len);
        DigestHex(md, len, digest);
        judge(FirstWordOfText(digest));
    }
    benchmark::DoNotOptimize(judge.lowest);
    EVP_MD_CTX_free(ctx);
    EVP_MD_free(md_type);
    st.SetItemsProcessed(st.iterations());
}

void GeneralPrimitives(benchmark::State& st) {
    std::string message, padded, digest;
    std::uint64_t nonce = 0;
    for (auto _ : st) {
        NextMessage(message, nonce++);
        PaddedHex(message, padded);
        digest = DigestGeneral(padded);
        benchmark::DoNotOptimize(digest.data());
    }
    st.SetItemsProcessed(st.iterations());
}

// Mining a block header, one core: block 277316's header with the nonce
// counting up, the block hash judged against 32 zero bits (no hit in these
// runs, so every header is hashed and compared).
constexpr unsigned char kHeader277316[80] = {
    0x02, 0x00, 0x00, 0x00, 0x69, 0x05, 0x4f, 0x28, 0x01, 0x2b, 0x44, 0x74, 0xca, 0xa9, 0xe8, 0x21,
    0x10, 0x26, 0x55, 0xcc, 0x74, 0x03, 0x7c, 0x41, 0x5a, 0xd2, 0xbb, 0xa7, 0x02, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x2e, 0xcf, 0xc7, 0x4c, 0xeb, 0x51, 0x2c, 0x50, 0x55, 0xbc, 0xff, 0x7e,
    0x57, 0x73, 0x5f, 0x73, 0x23, 0xc3, 0x2f, 0x8b, 0xbb, 0x48, 0xf5, 0xe9, 0x63, 0x07, 0xe5, 0x26,
    0x8c, 0x00, 0x1c, 0xc9, 0x3a, 0x09, 0xbe, 0x52, 0x0c, 0xa3, 0x03, 0x19, 0x00, 0x00, 0x00, 0x00};

// The miner's inner loop: the lanes from the midstate, a block of nonces a
// call, each last word compared with the target's top word.
void MineLanes(benchmark::State& st, const lanes::Variant& variant) {
    const lanes::HeaderMidstate midstate = HeaderMidstateOf(kHeader277316);
    std::vector<HexWord> out(1024);
    std::uint32_t nonce = 0;
    std::uint64_t hits = 0;
    for (auto _ : st) {
        variant.headers(midstate, nonce, out.size(), out.data());
        nonce += static_cast<std::uint32_t>(out.size());
        for (const HexWord& w : out) hits += w.value() == 0;
    }
    benchmark::DoNotOptimize(hits);
    st.SetItemsProcessed(st.iterations() * static_cast<std::int64_t>(out.size()));
}

// The plain C way: all 80 bytes through SHA256() for each nonce (no
// midstate), SHA256() again over the digest, the block hash compared with
// the target byte by byte.
void MineOpenSsl(benchmark::State& st) {
    unsigned char header[80];
    std::memcpy(header, kHeader277316, sizeof header);
    unsigned char target[32];
    std::memset(target, 0xff, sizeof target);
    std::memset(target, 0, 4);
    unsigned char first[SHA256_DIGEST_LENGTH], second[SHA256_DIGEST_LENGTH];
    std::uint32_t nonce = 0;
    std::uint64_t hits = 0;
    for (auto _ : st) {
        for (int i = 0; i < 4; ++i) header[76 + i] = static_cast<unsigned char>(nonce >> (8 * i));
        ++nonce;
        SHA256(header, sizeof header, first);
        SHA256(first, sizeof first, second);
        int k = 0;
        while (k < 32 && second[31 - k] == target[k]) ++k;
        hits += k == 32 || second[31 - k] < target[k];
    }
    benchmark::DoNotOptimize(hits);
    st.SetItemsProcessed(st.iterations());
}

BENCHMARK(HexWordEngine);
BENCHMARK(OpenSsl);
BENCHMARK(OpenSslEvpReused);
BENCHMARK(GeneralPrimitives);
BENCHMARK(MineOpenSsl);

// Keeps each benchmark's rate so the ratios can be printed at the end.
class RateReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> rates;
    std::set<std::string> medians;
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const auto it = run.counters.find("items_per_second");
            if (it == run.counters.end()) continue;
            // With repetitions the median stands for the benchmark.
            if (run.run_type == Run::RT_Iteration && !medians.count(run.run_name.function_name))
                rates[run.run_name.function_name] = it->second;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                rates[run.run_name.function_name] = it->second;
                medians.insert(run.run_name.function_name);
            }
        }
    }
};

// Every way must produce the same text, or the rates mean nothing.
bool SameDigests() {
    const std::string message = "I am Orvantis0";
    const std::string openssl = ReferenceSha256Hex(message);
    bool same = DigestText(HashMessage(message)) == openssl && DigestGeneral(PaddedHex(message)) == openssl;
    for (const lanes::Variant& variant : lanes::Variants()) {
        if (!variant.supported()) continue;
        std::vector<Digest> out(variant.lanes);
        variant.hash(kMessage, 0, out.size(), out.data());
        for (std::size_t i = 0; i < out.size(); ++i)
            same = same && DigestText(out[i]) == ReferenceSha256Hex(std::string(kMessage) + std::to_string(i));
    }
    return same;
}

std::string LaneRowName(const lanes::Variant& variant) { return std::string("LaneEngine/") + variant.name; }

}  // namespace

int main(int argc, char** argv) {
    if (!SameDigests()) {
        std::fprintf(stderr, "bench_search: the engine's digest differs from OpenSSL's\n");
        return 1;
    }
    for (const lanes::Variant& variant : lanes::Variants())
        if (variant.supported()) benchmark::RegisterBenchmark(LaneRowName(variant).c_str(), LaneEngine, variant);
    for (const lanes::Variant& variant : lanes::Variants())
        if (variant.supported() && variant.headers)
            benchmark::RegisterBenchmark((std::string("MineLanes/") + variant.name).c_str(), MineLanes, variant);
    for (const single_lane::Conversions& conversions : single_lane::AllConversions())
        if (conversions.supported())
            benchmark::RegisterBenchmark((std::string("SingleLane/") + conversions.name).c_str(), SingleLane,
                                         conversions);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto rate = [&](const std::string& name) {
        const auto it = reporter.rates.find(name);
        return it == reporter.rates.end() ? 0.0 : it->second;
    };
    const double engine = rate("HexWordEngine"), openssl = rate("OpenSsl"), evp = rate("OpenSslEvpReused"),
                 general = rate("GeneralPrimitives");
    std::printf(
        "\nhashes/s: hex-word engine %.0f, OpenSSL SHA256() %.0f, OpenSSL EVP reused %.0f, "
        "general primitives %.0f\n",
        engine, openssl, evp, general);
    if (engine > 0 && openssl > 0)
        std::printf("engine / OpenSSL SHA256()     = 1/%.1f (target at least 1/8)\n", openssl / engine);
    if (engine > 0 && evp > 0) std::printf("engine / OpenSSL EVP reused   = 1/%.1f\n", evp / engine);
    if (engine > 0 && general > 0)
        std::printf("engine / general primitives = %.1fx (target at least 30x)\n", engine / general);

    std::printf("\nns per hash:");
    for (const auto& [name, hashes_per_second] : reporter.rates)
        std::printf(" %s %.0f,", name.c_str(), 1e9 / hashes_per_second);
    std::printf("\n");
    const lanes::Variant& fastest = *lanes::ActiveChoice().variant;
    const double lane_engine = rate(LaneRowName(fastest));
    if (lane_engine > 0 && openssl > 0)
        std::printf("lane engine (%s, %zu lanes) / OpenSSL SHA256() = 1/%.2f (target at least 1/3, aim 1/2)\n",
                    fastest.name, fastest.lanes, openssl / lane_engine);
    if (lane_engine > 0 && evp > 0) std::printf("lane engine / OpenSSL EVP reused = 1/%.2f\n", evp / lane_engine);
    if (lane_engine > 0 && engine > 0) std::printf("lane engine / hex-word engine = %.1fx\n", lane_engine / engine);
    // What processors without vector lanes get: the portable lanes against
    // the single-lane engine on the portable conversions, and on the ones
    // chosen here.
    const double portable = rate("LaneEngine/portable"), swar = rate("SingleLane/shift-and-mask");
    if (portable > 0 && swar > 0)
        std::printf("portable lanes / single-lane shift-and-mask = %.2fx (target at least 1.5x)\n", portable / swar);
    if (portable > 0 && engine > 0)
        std::printf("portable lanes / single-lane engine as chosen (%s) = %.2fx\n",
                    single_lane::ActiveConversions().name, portable / engine);
    const double mine_lanes = rate(std::string("MineLanes/") + fastest.name), mine_openssl = rate("MineOpenSsl");
    if (mine_lanes > 0 && mine_openssl > 0)
        std::printf(
            "mining, one core: lanes (%s, midstate) %.0f headers/s, OpenSSL SHA256() twice %.0f headers/s: %.2fx "
            "(target at least 1.25x)\n",
            fastest.name, mine_lanes, mine_openssl, mine_lanes / mine_openssl);
    return 0;
}
