#include "engine/search.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "display/display.h"
#include "engine/lanes.h"

namespace talvoren {

namespace {

// The leading number of a field, rounded half to even and held to lo..hi: a
// value outside is clamped (never cast out of range) and reported.
template <class Int>
Int ReadWholeNumber(const std::string& text, const char* what, Host& host,
                    double lo = static_cast<double>(std::numeric_limits<Int>::min()),
                    double hi = static_cast<double>(std::numeric_limits<Int>::max())) {
    const double rounded = std::nearbyint(LeadingNumber(text));
    double used = rounded;
    if (std::isnan(rounded))
        used = 0;
    else if (rounded > hi)
        used = hi;
    else if (rounded < lo)
        used = lo;
    if (used != rounded) {
        host.report(std::string("The ") + what + " " + PlainNumberText(rounded) + " is outside the range " +
                    PlainNumberText(lo) + " to " + PlainNumberText(hi) + "; this run uses " + PlainNumberText(used) +
                    ".");
    }
    return static_cast<Int>(used);
}

// The limits are read once, when a run starts.
void ReadLimits(RunState& s, ControlPort& control, Host& host) {
    // Every limit a hex word can express counts, ffffffff included; a
    // negative limit may go down to -2^31.
    s.Limit =
        ReadWholeNumber<std::int64_t>(control.text(Field::Limit), "limit", host,
                                      static_cast<double>(std::numeric_limits<std::int32_t>::min()), 4294967295.0);
    // Kept with the run for display only: a block whose Ratio is below it
    // does not end an automatic run (a whole-number low limit would end every
    // run at once or never).
    s.LowLimit = ReadWholeNumber<std::int16_t>(control.text(Field::LowLimit), "low limit", host);
    s.MaxWord = HexToDec("ffffffff");
}

// The message the next hash takes: the field's text and the nonce's digits.
void AppendNonce(RunState& s, std::string& message) {
    if (s.Nonce == -1) {
        s.NonceText.clear();
        return;
    }
    s.NonceText = NonceText(s.Nonce);
    const std::size_t digits = s.NonceText.find_first_not_of(' ');
    if (digits != std::string::npos) message.append(s.NonceText, digits);
}

// A nonce beyond the exact range would hash a message that some other nonce
// hashes too, so the run stops instead: before a typed nonce past the range,
// and after the last nonce in it.
bool StopBeyondExactNonces(RunState& s, Host& host) {
    if (s.Nonce == -1 || s.Nonce <= kLastExactNonce) return false;
    char digits[400];
    const auto end = std::to_chars(digits, digits + sizeof digits, s.Nonce, std::chars_format::fixed).ptr;
    host.report("The nonce " + std::string(digits, end) + " is beyond " + NonceText(kLastExactNonce).substr(1) +
                ", the largest nonce the search counts exactly. The run stops.");
    s.StopFlag = 1;
    return true;
}
bool StopAtLastExactNonce(RunState& s, Host& host) {
    if (s.Nonce == -1 || s.Nonce < kLastExactNonce) return false;
    host.report("The nonce" + NonceText(s.Nonce) +
                " is the largest nonce the search counts exactly. The run stops here.");
    s.StopFlag = 1;
    return true;
}

// Writes what a judged hash shows, in the fields' fixed order.
void ShowJudgement(ControlPort& control, const RunState& s, const Digest& digest, const HashOutcome& o) {
    control.setText(Field::FirstWordNumber, NumberText(s.HashNumber));
    if (!o.block) return;
    if (!o.first_block) control.setText(Field::BlockNonce, s.NonceText);
    control.setText(Field::Hashes, NumberText(s.CycleCount));
    control.setText(Field::MinimumNumber, NumberText(s.HashNumber));
    control.setText(Field::MinimumWord, digest[0].text());
    control.setText(Field::DeltaTime, MaskFormat(o.figures.dtime, "######.##"));
    control.setText(Field::BlockNumber, NumberText(static_cast<double>(s.MinCount)));
    control.setText(Field::SecondsPerHash, MaskFormat(o.figures.AvgCycle, "###.####"));
    control.setText(Field::SecondsPerBlock, MaskFormat(o.figures.AvgBlock, "###.####"));
    control.setText(Field::Volume, PlainNumberText(s.Volume));
    control.setText(Field::AverageVolume, PlainNumberText(std::floor(s.AverageVolume)));
}

// Digests of successive nonces of one message, hashed ahead a batch at a time.
class Batch {
public:
    // The digest of message + nonce when this batch holds it or can: the
    // nonce must be a whole number the lanes can write exactly.
    const Digest* find(const std::string& message, double nonce) {
        if (!(nonce >= 0 && nonce <= kLastExactNonce && nonce == std::floor(nonce))) return nullptr;
        const auto n = static_cast<std::uint64_t>(nonce);
        if (count_ == 0 || message != message_ || n < first_ || n - first_ >= count_) {
            // Never past the last exact nonce: the run stops there.
            const auto last = static_cast<std::uint64_t>(kLastExactNonce);
            count_ = static_cast<std::size_t>(std::min<std::uint64_t>(digests_.size(), last - n + 1));
            first_ = n;
            message_ = message;
            HashNonceLanes(message_, first_, count_, digests_.data());
        }
        return &digests_[n - first_];
    }

private:
    std::array<Digest, kLanes> digests_{};
    std::string message_;
    std::uint64_t first_ = 0;
    std::size_t count_ = 0;
};

}  // namespace

std::string NonceText(double nonce) {
    if (nonce >= 1e15 && nonce <= kLastExactNonce && nonce == std::floor(nonce)) {
        char digits[24] = {' '};
        const auto end = std::to_chars(digits + 1, digits + sizeof digits, static_cast<std::uint64_t>(nonce)).ptr;
        return std::string(digits, end);
    }
    return NumberText(nonce);
}

HashOutcome JudgeHash(RunState& s, const Digest& digest, Host& host) {
    HashOutcome o;
    s.HashNumber = HexToDec(digest[0].text());
    s.CycleCount += 1;
    if (!(s.MinNumber == 0 || s.HashNumber < s.MinNumber)) return o;

    o.block = true;
    BlockFigures& fig = o.figures;
    fig.first_word = digest[0];
    if (s.MinNumber == 0) {
        o.first_block = true;
        s.BlockCount = 1;
        s.StartTime = host.secondsSinceMidnight();
        s.StartDay = host.today();
        s.MinNumber = s.HashNumber;
        s.Volume = s.HashNumber;
        s.AverageVolume = s.HashNumber;
    } else {
        s.BlockCount += 1;
        s.LastTime = host.secondsSinceMidnight();
        s.LastDay = host.today();
        const double days = static_cast<double>((s.LastDay - s.StartDay).count());
        fig.dtime = (s.LastTime - s.StartTime) + 86400 * days;
        fig.AvgCycle = fig.dtime / s.CycleCount;
        fig.AvgBlock = fig.dtime / s.BlockCount;
        s.Volume = s.CycleCount * s.HashNumber;
        s.AverageVolume = (s.AverageVolume * (s.BlockCount - 1) + s.Volume) / s.BlockCount;
    }
    fig.Ratio = s.HashNumber / s.MaxWord;
    if (s.HashNumber < s.MinNumber) s.MinNumber = s.HashNumber;
    // Limits stay within -2^31..2^32 - 1, so the double holds them exactly.
    const auto limit = static_cast<double>(s.Limit);
    if (s.MinNumber < limit) s.MinNumber = limit;
    s.MinCount += 1;
    return o;
}

void Main(RunState& s, ControlPort& control, ResultPort& results, Host& host, DataFile& data_file, bool batched) {
    ReadLimits(s, control, host);

    Batch batch;
    std::string message, padded;
    for (;;) {
        if (StopBeyondExactNonces(s, host)) return;
        message = control.text(Field::Message);
        const std::string field_text = message;
        AppendNonce(s, message);
        if (s.Nonce != -1) control.setText(Field::Nonce, s.NonceText);
        PaddedHex(message, padded);
        control.setText(Field::PaddedMessage, padded);

        // One hash alone (Auto off) gains nothing from a batch.
        const Digest* ahead = batched && s.AutoFlag == 1 ? batch.find(field_text, s.Nonce) : nullptr;
        const Digest digest = ahead ? *ahead : HashPadded(padded);
        const HashOutcome outcome = JudgeHash(s, digest, host);
        // A count that starts anew (Stop, a reset) starts a new stretch of the
        // file, even when this hash is no block.
        if (s.CycleCount == 1) data_file.StartStretch();
        ++s.RunHashes;
        ShowJudgement(control, s, digest, outcome);
        if (outcome.block) RecordBlock(s, outcome.figures, field_text, data_file, results, host);

        const bool last = StopAtLastExactNonce(s, host);
        if (!last) s.Nonce += 1;
        control.setText(Field::Hash, DigestText(digest));
        if (last) return;
        host.yield();
        if (s.StopFlag == 1 || s.AutoFlag == 0) return;
    }
}

}  // namespace talvoren
