#include "engine/search.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

#include "display/display.h"
#include "engine/search_input.h"

namespace talvoren {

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

std::optional<std::int64_t> WholeNonce(double nonce) {
    if (nonce == -1) return -1;
    if (!(nonce >= 0 && nonce <= kLastExactNonce && nonce == std::floor(nonce))) return std::nullopt;
    return static_cast<std::int64_t>(nonce);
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
        const LocalTime now = host.now();
        s.start_seconds = now.seconds;
        s.start_day = now.day;
        s.minimum = s.first_word;
        s.volume = s.first_word;
        s.average_volume = s.first_word;
    } else {
        s.blocks_in_sequence += 1;
        const LocalTime now = host.now();
        s.last_seconds = now.seconds;
        s.last_day = now.day;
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
    if (s.hashes == 1) data_file.startStretch();
    ++s.hashes_since_start;
    if (show) show(outcome);
    if (outcome.block) RecordBlock(s, outcome.figures, message, data_file, results, host);
    // Past the last exact nonce adding one would give the same nonce again.
    if (s.nonce != -1 && s.nonce >= kLastExactNonce) {
        host.report("The nonce" + NonceText(s.nonce) +
                    " is the largest nonce the search counts exactly. The run stops here.");
        s.stop_requested = true;
        outcome.last_nonce = true;
    }
    return outcome;
}

}  // namespace talvoren
