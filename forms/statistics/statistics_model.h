#pragma once
// "Search Statistics": what the search found against what chance makes of it.
// The model keeps the series the charts draw, fed from the block records and
// the hash count of a live run (or from one stretch of a data file), the
// expectation curves, and the figures shown beside the charts in words.
// Nothing here runs per hash: blocks and a few samples a second only.

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "analysis/data_file_reader.h"

namespace talvoren::forms {

struct ChartPoint {
    double x = 0;
    double y = 0;
};

enum class StatisticsChart { Lowest, Below, Rate };

class StatisticsModel {
public:
    // Series longer than this lose every second point (their ends stay), so a
    // run of any length keeps the charts small.
    static constexpr std::size_t kMaxPoints = 4096;

    // A new sequence: every series starts again.
    void reset();
    // A block of the live run: the hashes of the sequence so far, including
    // this one, its first word and the run's limit.
    void block(double hashes, std::uint32_t first_word, std::int64_t limit);
    // A sample of the live run: hashes of the sequence, seconds since the run
    // began and the hashes per second now.
    void sample(double hashes, double seconds, double rate);

    // Hashes of the sequence after a single "Calc": no sample, no rate.
    void advance(double hashes);
    // The limit the next run takes, shown before any block of it.
    void setLimit(std::int64_t limit);

    // One stretch of a data file in place of the live run.
    void showStretch(const analysis::StretchHeader& header, const std::vector<analysis::CheckedRecord>& records);

    const std::vector<ChartPoint>& lowest() const { return lowest_; }  // (hashes, lowest word so far)
    const std::vector<ChartPoint>& below() const { return below_; }    // (hashes, blocks below the limit)
    const std::vector<ChartPoint>& rate() const { return rate_; }      // (seconds, hashes per second)
    double hashes() const { return hashes_; }
    std::int64_t limit() const { return limit_; }
    std::uint64_t belowCount() const { return below_count_; }
    // The minimum has come down to the limit: the second chart has data.
    bool limitReached() const { return below_count_ > 0; }
    // Bumped on every change, so a view redraws only what changed.
    std::uint64_t revision() const { return revision_; }

    // Curves over 1..hashes(), log-spaced: the expected lowest word and its
    // 10-90 % band; the expected count below the limit and its Poisson 90 %
    // band (x, low, high as a band's points use y for low and high below).
    std::vector<ChartPoint> expectedLowest(int points = 64) const;
    std::vector<ChartPoint> lowestBand(double q, int points = 64) const;
    std::vector<ChartPoint> expectedBelow(int points = 64) const;
    std::vector<ChartPoint> belowBand(double q, int points = 64) const;

    // The figures beside the charts, one line each.
    std::vector<std::string> facts() const;

    // A chart's data and its expectation as CSV with a header row.
    std::string csv(StatisticsChart chart) const;

private:
    void thin(std::vector<ChartPoint>& series);
    // The latest rate of a running search; a pause (rate 0) keeps the one before.
    double lastRate() const;

    std::vector<ChartPoint> lowest_, below_, rate_;
    double hashes_ = 0;
    std::optional<std::uint32_t> lowest_word_;
    std::int64_t limit_ = 0;
    std::uint64_t below_count_ = 0;
    std::uint64_t revision_ = 0;
};

// A chart is a few hundred pixels wide: thousands of points draw the same
// picture as a few hundred at many times the cost. Each of columns equal
// slices of the x axis (from the first point to x_end, on a log scale if
// log_x) keeps its first, lowest, highest and last point, so steps, peaks and
// both ends stay. points are sorted by x.
std::vector<ChartPoint> ThinnedForChart(const std::vector<ChartPoint>& points, double x_end, bool log_x,
                                        std::size_t columns = 300);

// A labelled tick of a chart axis; `at` is where it goes on the axis (for a
// log axis, the logarithm of its value).
struct AxisTick {
    double at = 0;
    std::string label;
};

// A count in a few characters: 999, 1k, 2.5k, 10k, 1M, 1.5G.
std::string CountLabel(double value);
// Ticks at 1, 2 or 5 x 10^k across lo..hi, at most `most` of them; `whole`
// keeps the step at 1 or more (counted blocks).
std::vector<AxisTick> LinearTicks(double lo, double hi, int most, bool whole = false);
// Ticks at powers of ten across lo..hi (lo > 0), at log10 of each; every
// second or third power where all would be more than `most`.
std::vector<AxisTick> DecadeTicks(double lo, double hi, int most);
// Ticks at powers of two across lo..hi (lo > 0), labelled 2^k, at log2 of
// each; the exponent steps by 1, 2, 4 or 8 to keep at most `most`.
std::vector<AxisTick> PowerOfTwoTicks(double lo, double hi, int most);

// A data file read off the window thread: every stretch and record, the
// findings and the summary. progress gets the bytes read so far; cancel ends
// the reading early (the result then says so).
struct LoadedDataFile {
    std::vector<analysis::CheckedStretch> stretches;
    std::vector<analysis::CheckedRecord> records;
    std::vector<analysis::Finding> findings;
    std::string summary;
    std::string error;  // the file could not be read at all
    bool cancelled = false;
};
LoadedDataFile LoadDataFile(const std::string& path, const std::function<void(std::uint64_t bytes)>& progress,
                            const std::atomic<bool>& cancel);

// The records of one stretch (1-based index) of a loaded file.
std::vector<analysis::CheckedRecord> StretchRecords(const LoadedDataFile& file, std::uint64_t stretch);

}  // namespace talvoren::forms
