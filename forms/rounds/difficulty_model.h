#pragma once
// The "Difficulty" tab without the toolkit: the hash rate steps and the seed
// as typed (the syntax of `talvoren-cli retarget`), the simulated chain, and
// what the charts and the list below them show of it. The simulation is
// block_header's, the one the command line runs, so a seed and steps give
// the same numbers in both.

#include <cstdint>
#include <string>
#include <vector>

#include "block_header/retarget.h"
#include "forms/statistics/statistics_model.h"

namespace talvoren::forms {

class DifficultyModel {
public:
    static constexpr const char* kDefaultSteps = "1x4032,4x4032";
    static constexpr const char* kDefaultSeed = "1";
    // Block times are noisy one by one (exponential): the chart shows their
    // mean over a day's worth at the target pace, or over more where a long
    // chain would give more points than a chart is wide.
    static constexpr std::uint64_t kBlocksPerDay = 144;
    static constexpr std::uint64_t kMaxTimePoints = 400;

    DifficultyModel();

    void setSteps(std::string text) { steps_ = std::move(text); }
    void setSeed(std::string text) { seed_ = std::move(text); }
    const std::string& steps() const { return steps_; }
    const std::string& seed() const { return seed_; }

    // Simulates the chain of the steps and seed typed; false, with the
    // reason in error() and the chain before kept, when they do not read.
    bool simulate();
    const std::string& error() const { return error_; }
    const RetargetRun& run() const { return run_; }
    // The steps and seed of the chain shown (the last that simulated), for
    // a lesson to keep.
    const std::string& shownSteps() const { return shown_steps_; }
    const std::string& shownSeed() const { return shown_seed_; }

    // Blocks each point of blockMinutes() averages.
    std::uint64_t blocksPerPoint() const;
    // (height, minutes): the mean block time of each stretch of
    // blocksPerPoint() blocks, at the stretch's middle height.
    std::vector<ChartPoint> blockMinutes() const;
    // (height, value) as steps: the difficulty each block ran at, and the
    // hash rate, both relative to the start's 1; a pair of points (first and
    // last height) for each stretch where the value holds.
    std::vector<ChartPoint> difficulty() const;
    std::vector<ChartPoint> hashRate() const;
    // The last height and the largest value a chart must show.
    double lastHeight() const;
    double topMinutes() const;
    double topRelative() const;

    // What happened at each retarget, one sentence each: the lines
    // `talvoren-cli retarget` prints.
    std::vector<std::string> sentences() const { return RetargetSentences(run_); }
    // The whole run in a sentence or two.
    std::string summary() const;
    // Every block, as `talvoren-cli retarget --csv` prints it.
    std::string csv() const { return RetargetCsv(run_); }

private:
    std::string steps_ = kDefaultSteps;
    std::string seed_ = kDefaultSeed;
    std::string error_;
    std::string shown_steps_, shown_seed_;
    RetargetRun run_;
};

}  // namespace talvoren::forms
