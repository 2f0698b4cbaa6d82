#pragma once
// Why the target moves: a chain of blocks simulated under the retarget
// rule. The network's hash rate follows steps the learner sets; each block
// takes a time drawn from the exponential distribution with mean 600 s times
// the difficulty over the hash rate (every hash a fresh chance); every 2,016
// blocks the target is multiplied by the time those blocks took over two
// weeks, the factor limited to 1/4 .. 4. Seeded, so a lesson can repeat a run.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvoren {

inline constexpr int kRetargetInterval = 2016;
inline constexpr double kTargetBlockSeconds = 600;
inline constexpr double kRetargetSeconds = kRetargetInterval * kTargetBlockSeconds;  // two weeks
// A chain of blocks to simulate in all: a window draws it at once, and a
// typo of three more zeros does not fill the memory.
inline constexpr std::uint64_t kMaxSimulatedBlocks = 1000000;

struct HashRateStep {
    double factor = 1;  // times the starting hash rate
    std::uint64_t blocks = 0;
};

struct SimulatedBlock {
    std::uint64_t height = 0;  // from 1
    double seconds = 0;        // since the block before
    double difficulty = 0;     // relative to the start's 1
    double hash_rate = 0;      // relative to the start's 1
};

struct RetargetStep {
    std::uint64_t height = 0;  // the last block of the interval
    double actual_seconds = 0;
    double factor = 0;      // actual over two weeks, before the limit
    double applied = 0;     // the target's factor, limited to 1/4 .. 4
    double difficulty = 0;  // from the next block on
    std::string sentence;
};

struct RetargetRun {
    std::vector<SimulatedBlock> blocks;
    std::vector<RetargetStep> retargets;
};

RetargetRun SimulateRetargets(std::uint64_t seed, const std::vector<HashRateStep>& steps);

// "1x4032,4x4032" (factor x blocks, comma-separated, at most
// kMaxSimulatedBlocks in all); nullopt with a reason in error for anything
// else.
std::optional<std::vector<HashRateStep>> ParseHashRateSteps(std::string_view text, std::string& error);

// A seed as decimal digits, 0 to 2^64 - 1; nullopt for anything else.
std::optional<std::uint64_t> ParseRetargetSeed(std::string_view text);

// What happened, one sentence a retarget (or that there was none): the
// lines the command line prints and the window lists.
std::vector<std::string> RetargetSentences(const RetargetRun& run);

// height,block seconds,difficulty,hash rate,target seconds: one line a block
// after a heading.
std::string RetargetCsv(const RetargetRun& run);

}  // namespace talvoren
