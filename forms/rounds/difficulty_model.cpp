/*
 * Parses the typed steps and seed, runs the simulation and derives the chart points, axis limits
 * and summary from its result. simulate is the one place that replaces the run; the other methods
 * read it and compute their answer anew on each call. Typed text therefore has no effect on the
 * charts until simulate succeeds.
 */
#include "forms/rounds/difficulty_model.h"

#include <algorithm>
#include <cstdio>

namespace talvoren::forms {

namespace {

// A blank at either end of a field is not seen: it does not make the text
// wrong.
std::string Trimmed(const std::string& text) {
    // Once a first character is found a last one exists too, so the length below cannot go wrong:
    // " 1 " gives first 1, last 1, length 1.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A pair of points for each stretch of blocks where value(block) holds.
template <class Value>
std::vector<ChartPoint> Stretches(const std::vector<SimulatedBlock>& blocks, Value value) {
    // Values 1, 1, 4 at heights 1, 2, 3 give (1,1), (2,1), (3,4), (3,4): a stretch of one block
    // adds its point twice. Doubles are compared exactly, so the slightest change starts a new
    // stretch.
    std::vector<ChartPoint> out;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const double v = value(blocks[i]);
        if (i == 0 || v != value(blocks[i - 1])) out.push_back({static_cast<double>(blocks[i].height), v});
        if (i + 1 == blocks.size() || v != value(blocks[i + 1]))
            out.push_back({static_cast<double>(blocks[i].height), v});
    }
    return out;
}

std::string Thousands(std::uint64_t n) {
    const std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: 1234567 gets one before i
        // = 1 and i = 4.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

}  // namespace

DifficultyModel::DifficultyModel() { simulate(); }

// Both texts are parsed before any result is touched, so a failure changes only error_. With both
// wrong, the steps are reported.
bool DifficultyModel::simulate() {
    std::string error;
    const std::string steps_text = Trimmed(steps_), seed_text = Trimmed(seed_);
    const auto steps = ParseHashRateSteps(steps_text, error);
    if (!steps) {
        error_ = "Hash rate steps: " + error;
        return false;
    }
    const auto seed = ParseRetargetSeed(seed_text);
    if (!seed) {
        error_ = "Seed: '" + seed_ + "' is not a whole number from 0 to 18446744073709551615";
        return false;
    }
    error_.clear();
    // Stored together with the run, and trimmed, so they describe the chain on display even after
    // further typing.
    shown_steps_ = steps_text;
    shown_seed_ = seed_text;
    run_ = SimulateRetargets(*seed, *steps);
    return true;
}

std::uint64_t DifficultyModel::blocksPerPoint() const {
    // Rounds up: 57600 blocks (144 * 400) fit at one day per point, while 57601 need two days, 288
    // blocks per point.
    const std::uint64_t days =
        (run_.blocks.size() + kBlocksPerDay * kMaxTimePoints - 1) / (kBlocksPerDay * kMaxTimePoints);
    // At least one day, also for an empty run, as blockMinutes steps by this number and would not
    // advance on zero.
    return kBlocksPerDay * std::max<std::uint64_t>(days, 1);
}

std::vector<ChartPoint> DifficultyModel::blockMinutes() const {
    std::vector<ChartPoint> out;
    const std::size_t per = blocksPerPoint();
    for (std::size_t first = 0; first < run_.blocks.size(); first += per) {
        // The last stretch may be shorter; its mean is taken over its own length.
        const std::size_t end = std::min(first + per, run_.blocks.size());
        double seconds = 0;
        for (std::size_t i = first; i < end; ++i) seconds += run_.blocks[i].seconds;
        const double middle = static_cast<double>(run_.blocks[first].height + run_.blocks[end - 1].height) / 2;
        out.push_back({middle, seconds / static_cast<double>(end - first) / 60});
    }
    return out;
}

std::vector<ChartPoint> DifficultyModel::difficulty() const {
    return Stretches(run_.blocks, [](const SimulatedBlock& b) { return b.difficulty; });
}

std::vector<ChartPoint> DifficultyModel::hashRate() const {
    return Stretches(run_.blocks, [](const SimulatedBlock& b) { return b.hash_rate; });
}

double DifficultyModel::lastHeight() const {
    // An empty run gives 1, so the axis still has a length.
    return run_.blocks.empty() ? 1 : static_cast<double>(run_.blocks.back().height);
}

double DifficultyModel::topMinutes() const {
    // Starting from the target keeps it within the chart when all the means are lower.
    double top = kTargetBlockSeconds / 60;
    for (const ChartPoint& p : blockMinutes()) top = std::max(top, p.y);
    return top;
}

double DifficultyModel::topRelative() const {
    double top = 1;
    for (const SimulatedBlock& b : run_.blocks) top = std::max({top, b.difficulty, b.hash_rate});
    return top;
}

// Takes the block count from the last height, which relies on heights counted from 1. At ten
// minutes each, 144 blocks would take 1.0 day.
std::string DifficultyModel::summary() const {
    if (run_.blocks.empty()) return {};
    double seconds = 0;
    for (const SimulatedBlock& b : run_.blocks) seconds += b.seconds;
    const SimulatedBlock& last = run_.blocks.back();
    char text[320];
    std::snprintf(text, sizeof text,
                  "%s blocks in %.1f days (at 10 minutes a block they would take %.1f); %zu retarget%s; "
                  "the last block ran at difficulty %.4g with the hash rate at x%.3g.",
                  Thousands(last.height).c_str(), seconds / 86400,
                  static_cast<double>(last.height) * kTargetBlockSeconds / 86400, run_.retargets.size(),
                  run_.retargets.size() == 1 ? "" : "s", last.difficulty, last.hash_rate);
    return text;
}

}  // namespace talvoren::forms
