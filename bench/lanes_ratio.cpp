// The search's job on every lane variant this processor runs and on the
// single-lane engine as the program chooses it, in alternating rounds, with
// no benchmark library: what runs where Google Benchmark is not at hand (an
// arm64 build under qemu-user, say). Each hash is of "I am Orvantis" and the
// next nonce's digits, message to digest words, as bench_search measures it.
// Usage: bench_lanes_ratio [ROUNDS [SECONDS_PER_RUN]]; prints ns a hash per
// round and the medians' ratios to the single-lane engine.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "engine/lanes.h"
#include "engine/message.h"
#include "engine/single_lane.h"

namespace {

using namespace talvoren;

constexpr std::string_view kMessage = "I am Orvantis";

// This process's CPU time: the machine may be shared.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// ns a hash over at least `seconds` of CPU time; step(nonce) hashes some
// nonces from nonce and says how many.
template <class Step>
double NsPerHash(double seconds, Step step) {
    std::uint64_t nonce = 0;
    const double start = CpuSeconds();
    double now = start;
    while (now - start < seconds) {
        for (int i = 0; i < 16; ++i) nonce += step(nonce);
        now = CpuSeconds();
    }
    return 1e9 * (now - start) / static_cast<double>(nonce);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 1.0;
    if (rounds < 1 || seconds <= 0) {
        std::fprintf(stderr, "usage: bench_lanes_ratio [ROUNDS [SECONDS_PER_RUN]]\n");
        return 2;
    }
    std::vector<const lanes::Variant*> variants;
    for (const lanes::Variant& v : lanes::Variants())
        if (v.supported()) variants.push_back(&v);
    // Every way must give OpenSSL's digest for the same text; the single-lane
    // engine stands for it here (the tests hold it to libcrypto).
    for (const lanes::Variant* v : variants) {
        std::vector<Digest> out(v->lanes);
        v->hash(kMessage, 41, out.size(), out.data());
        for (std::size_t i = 0; i < out.size(); ++i) {
            std::string text(kMessage);
            AppendNonceDigits(text, 41 + i);
            if (out[i] != HashMessage(text)) {
                std::fprintf(stderr, "bench_lanes_ratio: %s differs from the single-lane engine\n", v->name);
                return 1;
            }
        }
    }

    std::string text;
    const auto single = [&](std::uint64_t nonce) {
        text.assign(kMessage);
        AppendNonceDigits(text, nonce);
        const Digest d = HashMessage(text);
        asm volatile("" : : "r"(d.data()) : "memory");
        return std::uint64_t{1};
    };
    std::vector<std::vector<double>> lane_ns(variants.size());
    std::vector<double> single_ns;
    std::printf("ns a hash, CPU time, %d alternating rounds of %.1f s a run\n", rounds, seconds);
    for (int r = 0; r < rounds; ++r) {
        std::printf("round %d:", r + 1);
        single_ns.push_back(NsPerHash(seconds, single));
        std::printf(" single lane (%s) %.0f", single_lane::ActiveConversions().name, single_ns.back());
        for (std::size_t k = 0; k < variants.size(); ++k) {
            const lanes::Variant& v = *variants[k];
            std::vector<Digest> out(v.lanes);
            lane_ns[k].push_back(NsPerHash(seconds, [&](std::uint64_t nonce) {
                v.hash(kMessage, nonce, out.size(), out.data());
                asm volatile("" : : "r"(out.data()) : "memory");
                return std::uint64_t{out.size()};
            }));
            std::printf(", %s %.0f", v.name, lane_ns[k].back());
        }
        std::printf("\n");
    }
    const double single_median = Median(single_ns);
    std::printf("medians: single lane (%s) %.0f ns", single_lane::ActiveConversions().name, single_median);
    for (std::size_t k = 0; k < variants.size(); ++k) {
        const double m = Median(lane_ns[k]);
        std::printf("; %s %.0f ns, %.2fx the single lane", variants[k]->name, m, single_median / m);
    }
    std::printf("\n");
    return 0;
}
