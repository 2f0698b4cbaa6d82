#pragma once
// What the status line tells about a run: its hashes, its time and how fast
// it goes. The window samples a counter that the search increments a few
// times per second; nothing here runs per hash.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <utility>

namespace talvoren::forms {

// Digits in groups of three, "1 234 567".
inline std::string GroupedDigits(std::uint64_t n) {
    std::string digits = std::to_string(n);
    for (std::size_t i = digits.size(); i > 3; i -= 3) digits.insert(i - 3, 1, ' ');
    return digits;
}

// Whole numbers grouped; below 100 with one decimal, so a slow run of long
// messages does not read as zero.
inline std::string RateText(double per_second) {
    if (per_second >= 100) return GroupedDigits(static_cast<std::uint64_t>(std::round(per_second)));
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", per_second);
    return text;
}

inline std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, seconds < 10 ? "%.2f s" : "%.1f s", seconds);
    return text;
}

class RunMeter {
public:
    // The rate shown during a run covers about this much of the latest time.
    static constexpr double kWindowSeconds = 2.0;

    // hashes: the search's counter; seconds: a steady clock.
    void start(std::uint64_t hashes, double seconds) {
        running_ = true;
        started_ = true;
        first_hashes_ = hashes;
        first_seconds_ = seconds;
        samples_.assign(1, {seconds, hashes});
        last_ = {seconds, hashes};
    }
    void sample(std::uint64_t hashes, double seconds) {
        if (!running_) return;
        last_ = {seconds, hashes};
        samples_.push_back(last_);
        while (samples_.size() > 2 && seconds - samples_[1].first >= kWindowSeconds) samples_.pop_front();
    }
    void stop(std::uint64_t hashes, double seconds) {
        if (!running_) return;
        sample(hashes, seconds);
        running_ = false;
    }

    // The lane variant the run's hashes go through ("avx2, 16 lanes"),
    // shown after the rate.
    void setLanes(std::string lanes) { lanes_ = std::move(lanes); }

    bool running() const { return running_; }
    std::uint64_t hashes() const { return last_.second - first_hashes_; }
    double seconds() const { return last_.first - first_seconds_; }
    double averageRate() const { return seconds() > 0 ? static_cast<double>(hashes()) / seconds() : 0; }
    // Over the latest samples; the run's average while they hold no hash
    // (a long message may take longer than the window per hash).
    double liveRate() const {
        const auto& [t0, h0] = samples_.front();
        if (last_.second > h0 && last_.first > t0) return static_cast<double>(last_.second - h0) / (last_.first - t0);
        return averageRate();
    }

    std::string text() const {
        if (!started_) return "No run yet: the hash rate shows here during a run.";
        const std::string count = GroupedDigits(hashes()) + (hashes() == 1 ? " hash" : " hashes");
        const std::string lanes = lanes_.empty() ? "" : "; lanes: " + lanes_;
        if (running_)
            return "Running: " + RateText(liveRate()) + " hashes/s, " + count + " in " + SecondsText(seconds()) + lanes;
        std::string text = "Last run: " + count + " in " + SecondsText(seconds());
        if (hashes() > 1 && seconds() > 0) text += ", " + RateText(averageRate()) + " hashes/s on average";
        return text + lanes;
    }

private:
    bool running_ = false;
    bool started_ = false;
    std::uint64_t first_hashes_ = 0;
    double first_seconds_ = 0;
    std::pair<double, std::uint64_t> last_{};
    std::deque<std::pair<double, std::uint64_t>> samples_;
    std::string lanes_;
};

}  // namespace talvoren::forms
