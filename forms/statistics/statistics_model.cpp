/*
 * Holds the numbers behind the statistics charts and turns them into curves, facts, CSV text and
 * axis ticks. Live data comes in through block, sample and advance, while showStretch replays a
 * checked file's records through block, so both fill the same series. Changes to the model raise
 * revision_, by which a view can tell that its picture is old. The expected curves are not stored
 * but worked out from hashes_ and limit_ when asked for. The free functions below serve the
 * drawing and the reading of a data file, and touch no model state.
 */
#include "forms/statistics/statistics_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ranges>

#include "analysis/expectation.h"

namespace talvoren::forms {

using analysis::GroupedNumber;

// The limit stays as it was, and revision_ goes on counting instead of returning to 0, so a reset
// also shows as a change.
void StatisticsModel::reset() {
    lowest_.clear();
    below_.clear();
    rate_.clear();
    hashes_ = 0;
    lowest_word_.reset();
    below_count_ = 0;
    ++revision_;
}

// Works in place once a series exceeds kMaxPoints: every second point stays, and the newest is put
// back if it was dropped. Six points with x = 0 to 5 become 0, 2, 4, 5. After repeated passes
// older stretches are sparser than recent ones.
void StatisticsModel::thin(std::vector<ChartPoint>& series) {
    if (series.size() <= kMaxPoints) return;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < series.size(); i += 2) series[kept++] = series[i];
    if (series[kept - 1].x != series.back().x) series[kept++] = series.back();
    series.resize(kept);
}

// The count of hashes never moves back, even if a block is reported late. An equal first word is
// no new lowest, so lowest_ falls strictly from point to point.
void StatisticsModel::block(double hashes, std::uint32_t first_word, std::int64_t limit) {
    hashes_ = std::max(hashes_, hashes);
    limit_ = limit;
    if (!lowest_word_ || first_word < *lowest_word_) {
        lowest_word_ = first_word;
        lowest_.push_back({hashes, static_cast<double>(first_word)});
        thin(lowest_);
    }
    // Compared in signed 64 bits, so a limit of 4294967296 admits every 32-bit word and a limit of
    // 0 admits none; in 32 bits the first would wrap to 0.
    if (static_cast<std::int64_t>(first_word) < limit) {
        ++below_count_;
        below_.push_back({hashes, static_cast<double>(below_count_)});
        thin(below_);
    }
    ++revision_;
}

void StatisticsModel::sample(double hashes, double seconds, double rate) {
    hashes_ = std::max(hashes_, hashes);
    rate_.push_back({seconds, rate});
    thin(rate_);
    // The count stays flat between blocks: the chart shows it up to now.
    if (below_count_ > 0 && (below_.empty() || below_.back().x < hashes_))
        below_.push_back({hashes_, static_cast<double>(below_count_)});
    thin(below_);
    ++revision_;
}

void StatisticsModel::advance(double hashes) {
    if (hashes <= hashes_) return;
    hashes_ = hashes;
    ++revision_;
}

// Searches from the newest sample back to one above 0, so a sample taken while nothing ran does
// not hide the last real speed. Without such a sample the result is 0, which facts takes as
// unknown.
double StatisticsModel::lastRate() const {
    // Reverse iterators, not a reverse view: clang-tidy's clang cannot read
    // libstdc++ 12's ranges.
    const auto last = std::find_if(rate_.rbegin(), rate_.rend(), [](const ChartPoint& p) { return p.y > 0; });
    return last == rate_.rend() ? 0 : last->y;
}

void StatisticsModel::setLimit(std::int64_t limit) {
    if (limit == limit_) return;
    limit_ = limit;
    ++revision_;
}

void StatisticsModel::showStretch(const analysis::StretchHeader& header,
                                  const std::vector<analysis::CheckedRecord>& records) {
    reset();
    limit_ = header.limit;
    // Hashes since the stretch began: the nonce + 2 column counts from the
    // message alone (nonce -1).
    const double start = header.nonce ? static_cast<double>(*header.nonce) + 2 : 1;
    // Turns the file's running count into one that starts at 1 for the stretch. With nonce 99
    // start is 101, so a record at 101 hashes is drawn at x = 1 and one at 150 at x = 50.
    for (const auto& r : records) block(static_cast<double>(r.columns.hashes) - start + 1, r.columns.word, limit_);
}

namespace {

// points values from 1 to end, evenly on a log scale.
std::vector<double> LogSpaced(double end, int points) {
    std::vector<double> xs;
    // An end of at least 2 keeps the curve from shrinking to a single x when there are no hashes
    // yet. For end 100 and 3 points the values are 1, 10 and 100; points must be at least 2, as
    // the step divides by points - 1.
    end = std::max(end, 2.0);
    for (int i = 0; i < points; ++i) xs.push_back(std::exp(std::log(end) * i / (points - 1)));
    return xs;
}

}  // namespace

std::vector<ChartPoint> StatisticsModel::expectedLowest(int points) const {
    std::vector<ChartPoint> out;
    for (double n : LogSpaced(hashes_, points)) out.push_back({n, analysis::ExpectedLowest(n)});
    return out;
}

// One call gives one edge of the band, the quantile q at each x; two calls, such as 0.1 and 0.9,
// enclose it.
std::vector<ChartPoint> StatisticsModel::lowestBand(double q, int points) const {
    std::vector<ChartPoint> out;
    for (double n : LogSpaced(hashes_, points)) out.push_back({n, analysis::LowestQuantile(n, q)});
    return out;
}

std::vector<ChartPoint> StatisticsModel::expectedBelow(int points) const {
    std::vector<ChartPoint> out;
    for (double n : LogSpaced(hashes_, points))
        out.push_back({n, analysis::ExpectedBelow(n, static_cast<double>(limit_))});
    return out;
}

// The expected count at each x serves as the mean of a Poisson distribution, whose quantile q is
// the band's edge.
std::vector<ChartPoint> StatisticsModel::belowBand(double q, int points) const {
    std::vector<ChartPoint> out;
    for (double n : LogSpaced(hashes_, points))
        out.push_back({n, analysis::PoissonQuantile(analysis::ExpectedBelow(n, static_cast<double>(limit_)), q)});
    return out;
}

std::vector<std::string> StatisticsModel::facts() const {
    std::vector<std::string> out;
    // Clamped before the cast, since 4294967296 would otherwise wrap to 0 and read as a limit no
    // hash can meet.
    const auto limit = static_cast<std::uint32_t>(std::clamp<std::int64_t>(limit_, 0, 4294967295));
    out.push_back(analysis::LimitText(limit));
    const double per_block = analysis::HashesPerBlock(static_cast<double>(limit));
    if (std::isinf(per_block)) {
        out.push_back("no hash is below the limit 0");
    } else {
        out.push_back("expected: one block below the limit per " + GroupedNumber(per_block) + " hashes");
        const double rate = lastRate();
        if (rate > 0)
            out.push_back("at " + GroupedNumber(rate) + " hashes/s: one block per " +
                          analysis::DurationText(per_block / rate));
    }
    if (below_count_ > 0)
        out.push_back("so far: " + GroupedNumber(hashes_ / static_cast<double>(below_count_)) +
                      " hashes per block below the limit (" + GroupedNumber(static_cast<double>(below_count_)) +
                      " in " + GroupedNumber(hashes_) + ")");
    else
        out.push_back("so far: no block below the limit in " + GroupedNumber(hashes_) + " hashes");
    if (lowest_word_) {
        // Both in hex and in decimal, so that the two compare in either base.
        const double expected = std::min(std::floor(analysis::ExpectedLowest(hashes_) + 0.5), 4294967295.0);
        char text[128];
        std::snprintf(text, sizeof text, "lowest first word %08x = %s, expected about %08x = %s", *lowest_word_,
                      GroupedNumber(*lowest_word_).c_str(), static_cast<std::uint32_t>(expected),
                      GroupedNumber(expected).c_str());
        out.push_back(text);
    }
    return out;
}

// Writes the points still held after thinning, with the expectation and band worked out afresh at
// each point's x. The blocks chart uses the present limit_ for all its rows.
std::string StatisticsModel::csv(StatisticsChart chart) const {
    std::string out;
    char line[160];
    switch (chart) {
    case StatisticsChart::Lowest:
        out = "hashes,lowest first word,expected lowest,10 %,90 %\n";
        for (const auto& p : lowest_) {
            std::snprintf(line, sizeof line, "%.0f,%.0f,%.1f,%.1f,%.1f\n", p.x, p.y, analysis::ExpectedLowest(p.x),
                          analysis::LowestQuantile(p.x, 0.1), analysis::LowestQuantile(p.x, 0.9));
            out += line;
        }
        break;
    case StatisticsChart::Below:
        out = "hashes,blocks below the limit,expected,5 %,95 %\n";
        for (const auto& p : below_) {
            const double lambda = analysis::ExpectedBelow(p.x, static_cast<double>(limit_));
            std::snprintf(line, sizeof line, "%.0f,%.0f,%.3f,%.0f,%.0f\n", p.x, p.y, lambda,
                          analysis::PoissonQuantile(lambda, 0.05), analysis::PoissonQuantile(lambda, 0.95));
            out += line;
        }
        break;
    case StatisticsChart::Rate:
        out = "seconds,hashes per second\n";
        for (const auto& p : rate_) {
            std::snprintf(line, sizeof line, "%.3f,%.0f\n", p.x, p.y);
            out += line;
        }
        break;
    }
    return out;
}

std::string CountLabel(double value) {
    static constexpr struct {
        double size;
        const char* suffix;
    } kSuffixes[] = {{1e12, "T"}, {1e9, "G"}, {1e6, "M"}, {1e3, "k"}};
    char text[32];
    // Runs from the largest suffix down, so the first match is the right one: 1500000 gives 1.5M,
    // 999 stays 999. The size is tested without its sign, so -2500 gives -2.5k.
    for (const auto& s : kSuffixes) {
        if (std::fabs(value) >= s.size) {
            std::snprintf(text, sizeof text, "%g%s", value / s.size, s.suffix);
            return text;
        }
    }
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::vector<AxisTick> LinearTicks(double lo, double hi, int most, bool whole) {
    std::vector<AxisTick> out;
    if (!(hi > lo) || most < 1) return out;
    // The step is the smallest of 1, 2, 5 or 10 times a power of ten that is not below the rough
    // one. For 0 to 70 with most 4, rough is 17.5 and the step 20, giving 0, 20, 40 and 60.
    const double rough = (hi - lo) / most;
    const double decade = std::pow(10.0, std::floor(std::log10(rough)));
    double step = decade * 10;
    for (double m : {1.0, 2.0, 5.0})
        if (decade * m >= rough) {
            step = decade * m;
            break;
        }
    // Counts have no fractions: for 0 to 2 with most 5 the step of 0.5 is raised to 1.
    if (whole) step = std::max(step, 1.0);
    // Ticks are multiples of the step, not a running sum, so rounding errors do not pile up. The
    // small tolerances keep a tick that falls right on lo or hi.
    for (double k = std::ceil(lo / step - 1e-9); k * step <= hi * (1 + 1e-12); ++k) {
        const double v = k * step;
        // With lo = 0 the first k is -0.0, which would be printed as "-0"; values this close to
        // zero are labelled 0.
        out.push_back({v, CountLabel(std::fabs(v) < step * 1e-9 ? 0 : v)});
    }
    return out;
}

// A tick's value is the exponent, its label the number itself. From 1 to 1e9 with most 4, every is
// (9 + 2) / 3 = 3, which gives 1, 1k, 1M and 1G. A range without a power of ten, such as 2 to 9,
// gives none.
std::vector<AxisTick> DecadeTicks(double lo, double hi, int most) {
    std::vector<AxisTick> out;
    if (!(lo > 0) || !(hi > lo) || most < 1) return out;
    const int first = static_cast<int>(std::ceil(std::log10(lo) - 1e-9));
    const int last = static_cast<int>(std::floor(std::log10(hi) + 1e-9));
    const int every = most > 1 ? std::max(1, (last - first + most - 2) / (most - 1)) : std::max(1, last - first);
    for (int k = first; k <= last; ++k)
        if ((k - first) % every == 0) out.push_back({static_cast<double>(k), CountLabel(std::pow(10.0, k))});
    return out;
}

std::vector<AxisTick> PowerOfTwoTicks(double lo, double hi, int most) {
    std::vector<AxisTick> out;
    if (!(lo > 0) || !(hi > lo) || most < 1) return out;
    const int first = static_cast<int>(std::ceil(std::log2(lo) - 1e-9));
    const int last = static_cast<int>(std::floor(std::log2(hi) + 1e-9));
    // The spacing doubles until the ticks fit: for exponents 0 to 32 and most 9 it goes from 1 to
    // 2 to 4. The check above for most < 1 matters here, since the count never drops below 1 and
    // the loop would not end.
    int every = 1;
    while ((last - first) / every + 1 > most) every *= 2;
    for (int k = (first + every - 1) / every * every; k <= last; k += every)
        out.push_back({static_cast<double>(k), k == 0 ? std::string("1") : "2^" + std::to_string(k)});
    return out;
}

// Reduces each run of points in one column to its first, lowest, highest and last, so peaks
// survive. The points must be in order of x. Up to 4 points per column pass unchanged, 2000 for
// 500 columns.
std::vector<ChartPoint> ThinnedForChart(const std::vector<ChartPoint>& points, double x_end, bool log_x,
                                        std::size_t columns) {
    if (columns == 0 || points.size() <= 4 * columns) return points;
    const auto pos = [log_x](double x) { return log_x ? std::log(std::max(x, 1.0)) : x; };
    const double start = pos(points.front().x);
    // Reckoned to x_end, so the columns match the chart's even where the data stops early. The
    // lower bound avoids a division by zero when all points share one x.
    const double span = std::max(pos(std::max(x_end, points.back().x)) - start, 1e-9);
    const double last_column = static_cast<double>(columns - 1);
    const auto column = [&](const ChartPoint& p) {
        return static_cast<std::size_t>(
            std::clamp((pos(p.x) - start) / span * static_cast<double>(columns), 0.0, last_column));
    };
    std::vector<ChartPoint> out;
    out.reserve(4 * columns);
    for (std::size_t i = 0; i < points.size();) {
        const std::size_t col = column(points[i]);
        std::size_t last = i, low = i, high = i;
        while (last + 1 < points.size() && column(points[last + 1]) == col) {
            ++last;
            if (points[last].y < points[low].y) low = last;
            if (points[last].y > points[high].y) high = last;
        }
        // The four indices are in rising order, so comparing neighbours is enough to drop repeats:
        // 10, 12, 15, 19 are all kept, while a column with one point yields it once.
        const std::size_t kept[] = {i, std::min(low, high), std::max(low, high), last};
        for (std::size_t k = 0; k < 4; ++k)
            if (k == 0 || kept[k] != kept[k - 1]) out.push_back(points[kept[k]]);
        i = last + 1;
    }
    return out;
}

LoadedDataFile LoadDataFile(const std::string& path, const std::function<void(std::uint64_t)>& progress,
                            const std::atomic<bool>& cancel) {
    LoadedDataFile out;
    // O_NONBLOCK: a FIFO in the file's place must not hold the reader in open().
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        out.error = "Cannot open " + path + ": " + std::strerror(errno);
        return out;
    }
    struct stat st {};
    // Checked on the open descriptor, not the path, so the file tested is the one that is read. If
    // fstat fails, st is still zero and the message says it is not a regular file.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        out.error =
            path + (S_ISDIR(st.st_mode) ? " is a directory" : " is not a regular file") + ": choose a data file.";
        ::close(fd);
        return out;
    }
    // The callbacks write straight into out, which is declared before the verifier and so outlives
    // it.
    analysis::DataFileVerifier verifier({[&out](const analysis::Finding& f) { out.findings.push_back(f); },
                                         [&out](const analysis::CheckedStretch& s) { out.stretches.push_back(s); },
                                         [&out](const analysis::CheckedRecord& r) { out.records.push_back(r); }});
    std::vector<char> buffer(1 << 20);
    std::uint64_t read_so_far = 0;
    for (;;) {
        // Asked before each read, so a cancel waits for at most one piece of 1 MiB to be read and
        // checked.
        if (cancel.load(std::memory_order_relaxed)) {
            out.cancelled = true;
            break;
        }
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            // A signal interrupted the read before any data came; trying again loses nothing.
            if (errno == EINTR) continue;
            out.error = "Cannot read " + path + ": " + std::strerror(errno);
            break;
        }
        verifier.feed(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
        read_so_far += static_cast<std::uint64_t>(n);
        if (progress) progress(read_so_far);
    }
    ::close(fd);
    // Runs after a cancel or a read error too, so out keeps the findings and records up to that
    // point, and a caller must look at error and cancelled as well.
    verifier.finish();
    out.summary = verifier.summary();
    if (out.cancelled) out.summary = "cancelled after " + out.summary;
    return out;
}

// Needs the records sorted by stretch, as the search is binary. For stretches 1, 1, 2, 2, 4 asking
// for 2 gives two records; asking for 3 lands on the 4 and gives none.
std::vector<analysis::CheckedRecord> StretchRecords(const LoadedDataFile& file, std::uint64_t stretch) {
    std::vector<analysis::CheckedRecord> out;
    const auto first =
        std::lower_bound(file.records.begin(), file.records.end(), stretch,
                         [](const analysis::CheckedRecord& r, std::uint64_t s) { return r.stretch < s; });
    for (auto it = first; it != file.records.end() && it->stretch == stretch; ++it) out.push_back(*it);
    return out;
}

}  // namespace talvoren::forms
