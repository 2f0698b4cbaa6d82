/*
 * Simulates a chain block by block and, after each full interval, divides the difficulty by the
 * limited ratio of actual to planned time. The two parsers turn text into the seed and steps that
 * SimulateRetargets takes; RetargetSentences and RetargetCsv turn its result into lines and a
 * table. Each sentence is composed during the simulation, while the difficulty before the change
 * is still at hand.
 */
#include "block_header/retarget.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <random>

namespace talvoren {

namespace {

// Uniform in (0, 1] from the generator's top 53 bits: mt19937_64's output is
// fixed by the standard, unlike the library's distributions, so a seed gives
// the same chain everywhere.
double Uniform(std::mt19937_64& rng) { return (static_cast<double>(rng() >> 11) + 1.0) * 0x1.0p-53; }

std::string Days(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f days", seconds / 86400);
    return text;
}

// How far the interval was from two weeks, in the words a learner asks in:
// "4.0x too fast".
std::string Pace(double actual_seconds) {
    const double ratio = actual_seconds / kRetargetSeconds;
    // Within 5% counts as on time. Beyond that the larger quotient is shown: a ratio of 0.25 reads
    // "4.0x too fast", 4 reads "4.0x too slow".
    if (ratio > 0.95 && ratio < 1.05) return "on time";
    char text[48];
    if (ratio < 1)
        std::snprintf(text, sizeof text, "%.1fx too fast", 1 / ratio);
    else
        std::snprintf(text, sizeof text, "%.1fx too slow", ratio);
    return text;
}

std::string Sentence(const RetargetStep& r, double before) {
    char text[360];
    const char* direction = r.applied > 1 ? "goes up" : (r.applied < 1 ? "goes down" : "stays");
    // An exact comparison works here because clamp returns a factor inside the limits unchanged.
    const bool limited = r.applied != r.factor;
    // The strings from Days and Pace are temporaries that live until this call ends, so their
    // c_str() pointers stay valid for it.
    std::snprintf(
        text, sizeof text,
        "block %llu: the last 2,016 blocks took %s instead of 14.0 (%s); the target %s: x%.3g%s, "
        "difficulty %.4g -> %.4g",
        static_cast<unsigned long long>(r.height), Days(r.actual_seconds).c_str(), Pace(r.actual_seconds).c_str(),
        direction, r.applied,
        limited ? (r.factor > 4 ? " (limited to 4; it would be more)" : " (limited to 1/4; it would be less)") : "",
        before, r.difficulty);
    return text;
}

}  // namespace

RetargetRun SimulateRetargets(std::uint64_t seed, const std::vector<HashRateStep>& steps) {
    RetargetRun run;
    std::mt19937_64 rng(seed);
    double difficulty = 1;
    // Kept outside the loop over steps, like height and difficulty, so an interval can span steps:
    // 1x1000,4x1016 retargets once, at block 2016.
    double interval_seconds = 0;
    std::uint64_t height = 0;
    for (const HashRateStep& step : steps) {
        for (std::uint64_t i = 0; i < step.blocks; ++i) {
            ++height;
            // At difficulty 1 and factor 4 the mean is 150 s; once the difficulty has risen to 4
            // it is back at 600 s.
            const double mean = kTargetBlockSeconds * difficulty / step.factor;
            // Inverse transform of the exponential distribution. Uniform excludes 0, so the
            // logarithm stays finite; a draw of 1 gives 0 seconds.
            const double seconds = -mean * std::log(Uniform(rng));
            // Recorded before any retarget, so the last block of an interval carries the
            // difficulty it was found at.
            run.blocks.push_back({height, seconds, difficulty, step.factor});
            interval_seconds += seconds;
            if (height % kRetargetInterval != 0) continue;
            RetargetStep r;
            r.height = height;
            r.actual_seconds = interval_seconds;
            r.factor = interval_seconds / kRetargetSeconds;
            // An interval a tenth as long as planned has factor 0.1 but applies 0.25, so the
            // difficulty rises fourfold, not tenfold.
            r.applied = std::clamp(r.factor, 0.25, 4.0);
            const double before = difficulty;
            // The target is multiplied by the factor; the difficulty is its
            // inverse.
            difficulty /= r.applied;
            r.difficulty = difficulty;
            r.sentence = Sentence(r, before);
            run.retargets.push_back(r);
            interval_seconds = 0;
        }
    }
    return run;
}

std::optional<std::vector<HashRateStep>> ParseHashRateSteps(std::string_view text, std::string& error) {
    std::vector<HashRateStep> steps;
    std::uint64_t total = 0;
    std::size_t at = 0;
    // <= gives an empty text or a trailing comma one more, empty part, which is then refused.
    // After the last real part, at is size + 1 and the loop ends.
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        const std::string_view part = text.substr(at, comma - at);
        const std::size_t x = part.find('x');
        HashRateStep step;
        bool ok = x != std::string_view::npos && x > 0 && x + 1 < part.size();
        if (ok) {
            // from_chars may stop early, so the end pointers are compared too: "1x40a" is refused.
            // It also reads "inf" and "nan", which isfinite turns away.
            const auto [f_end, f_ec] = std::from_chars(part.data(), part.data() + x, step.factor);
            const auto [b_end, b_ec] = std::from_chars(part.data() + x + 1, part.data() + part.size(), step.blocks);
            ok = f_ec == std::errc() && f_end == part.data() + x && b_ec == std::errc() &&
                 b_end == part.data() + part.size() && std::isfinite(step.factor) && step.factor > 0 &&
                 step.blocks > 0 && step.blocks <= kMaxSimulatedBlocks;
        }
        if (!ok) {
            error = std::string("'").append(part) +
                    "' is not a step FACTORxBLOCKS (a hash rate factor above 0, x, 1 to 1000000 blocks), as in 1x4032";
            return std::nullopt;
        }
        // Cannot overflow: the step is at most 1000000 and the total is checked after each
        // addition.
        total += step.blocks;
        if (total > kMaxSimulatedBlocks) {
            error = "the steps add up to more than 1000000 blocks (FACTORxBLOCKS, as in 1x4032)";
            return std::nullopt;
        }
        steps.push_back(step);
        at = comma + 1;
    }
    return steps;
}

std::optional<std::uint64_t> ParseRetargetSeed(std::string_view text) {
    std::uint64_t seed = 0;
    const char* end = text.data() + text.size();
    const bool digits =
        !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    // A value above 2^64 - 1 comes back as an error rather than wrapped. Leading zeros are
    // accepted: "007" is 7.
    const auto [stop, ec] = std::from_chars(text.data(), end, seed);
    if (!digits || ec != std::errc() || stop != end) return std::nullopt;
    return seed;
}

std::vector<std::string> RetargetSentences(const RetargetRun& run) {
    std::vector<std::string> out;
    for (const RetargetStep& r : run.retargets) out.push_back(r.sentence);
    if (out.empty()) out.emplace_back("no retarget: fewer than 2,016 blocks");
    return out;
}

std::string RetargetCsv(const RetargetRun& run) {
    std::string out = "height,block seconds,difficulty,hash rate,target seconds\n";
    char line[128];
    for (const SimulatedBlock& b : run.blocks) {
        std::snprintf(line, sizeof line, "%llu,%.3f,%.6g,%.6g,%.0f\n", static_cast<unsigned long long>(b.height),
                      b.seconds, b.difficulty, b.hash_rate, kTargetBlockSeconds);
        out += line;
    }
    return out;
}

}  // namespace talvoren
