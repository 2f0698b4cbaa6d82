#include "engine/search.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "display/display.h"
#include "engine/lanes.h"
#include "engine/search_input.h"

namespace talvoren {

namespace {

// The message the next hash takes: the field's text and the nonce's digits.
void AppendNonce(RunState& s, std::string& message) {
    if (s.nonce == -1) {
        s.nonce_text.clear();
        return;
    }
    s.nonce_text = NonceText(s.nonce);
    const std::size_t digits = s.nonce_text.find_first_not_of(' ');
    if (digits != std::string::npos) message.append(s.nonce_text, digits);
}

// A nonce beyond the exact range would hash a message that some other nonce
// hashes too, so the run stops instead: before a typed nonce past the range,
// and after the last nonce in it.
bool StopBeyondExactNonces(RunState& s, Host& host) {
    if (s.nonce == -1 || s.nonce <= kLastExactNonce) return false;
    char digits[400];
    const auto end = std::to_chars(digits, digits + sizeof digits, s.nonce, std::chars_format::fixed).ptr;
    host.report(BeyondExactNoncesReport(std::string_view(digits, static_cast<std::size_t>(end - digits))));
    s.stop_requested = true;
    return true;
}
bool StopAtLastExactNonce(RunState& s, Host& host) {
    if (s.nonce == -1 || s.nonce < kLastExactNonce) return false;
    host.report("The nonce" + NonceText(s.nonce) +
                " is the largest nonce the search counts exactly. The run stops here.");
    s.stop_requested = true;
    return true;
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

std::string BeyondExactNoncesReport(std::string_view nonce_digits) {
    return "The nonce " + std::string(nonce_digits) + " is beyond " + NonceText(kLastExactNonce).substr(1) +
           ", the largest nonce the search counts exactly. The run stops.";
}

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
    s.first_word = HexToDec(digest[0].text());
    s.hashes += 1;
    if (!(s.minimum == 0 || s.first_word < s.minimum)) return o;

    o.block = true;
    BlockFigures& fig = o.figures;
    fig.first_word = digest[0];
    if (s.minimum == 0) {
        o.first_block = true;
        s.blocks_in_sequence = 1;
        s.start_seconds = host.secondsSinceMidnight();
        s.start_day = host.today();
        s.minimum = s.first_word;
        s.volume = s.first_word;
        s.average_volume = s.first_word;
    } else {
        s.blocks_in_sequence += 1;
        s.last_seconds = host.secondsSinceMidnight();
        s.last_day = host.today();
        const double days = static_cast<double>((s.last_day - s.start_day).count());
        fig.delta_seconds = (s.last_seconds - s.start_seconds) + 86400 * days;
        fig.seconds_per_hash = fig.delta_seconds / s.hashes;
        fig.seconds_per_block = fig.delta_seconds / s.blocks_in_sequence;
        s.volume = s.hashes * s.first_word;
        s.average_volume = (s.average_volume * (s.blocks_in_sequence - 1) + s.volume) / s.blocks_in_sequence;
    }
    fig.ratio = s.first_word / kMaxWord;
    if (s.first_word < s.minimum) s.minimum = s.first_word;
    // Limits stay within -2^31..2^32 - 1, so the double holds them exactly.
    const auto limit = static_cast<double>(s.limit);
    if (s.minimum < limit) s.minimum = limit;
    s.block_number += 1;
    return o;
}

HashOutcome JudgeAndRecord(RunState& s, const Digest& digest, std::string_view message, DataFile& data_file,
                           ResultPort& results, Host& host, const std::function<void(const HashOutcome&)>& show) {
    HashOutcome outcome = JudgeHash(s, digest, host);
    // A count that starts anew (Stop, a reset) starts a new stretch of the
    // file, even when this hash is no block.
    if (s.hashes == 1) data_file.StartStretch();
    ++s.hashes_since_start;
    if (show) show(outcome);
    if (outcome.block) RecordBlock(s, outcome.figures, message, data_file, results, host);
    outcome.last_nonce = StopAtLastExactNonce(s, host);
    return outcome;
}

void Main(RunState& s, ControlPort& control, ResultPort& results, Host& host, DataFile& data_file, bool batched) {
    // The limits are read once, when a run starts.
    s.limit = control.limit(host);

    Batch batch;
    std::string message, padded;
    for (;;) {
        if (StopBeyondExactNonces(s, host)) return;
        const std::string typed = control.message();
        message = typed;
        AppendNonce(s, message);
        PaddedHex(message, padded);

        // One hash alone (Auto off) gains nothing from a batch.
        const Digest* ahead = batched && s.auto_on ? batch.find(typed, s.nonce) : nullptr;
        const Digest digest = ahead ? *ahead : HashPadded(padded);
        const HashOutcome outcome =
            JudgeAndRecord(s, digest, typed, data_file, results, host, [&](const HashOutcome& judged) {
                control.showHash(ShownHash{s, padded, digest, judged});
            });
        if (outcome.last_nonce) return;
        s.nonce += 1;
        host.yield();
        if (s.stop_requested || !s.auto_on) return;
    }
}

}  // namespace talvoren
