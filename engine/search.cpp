#include "engine/search.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "display/display.h"
#include "engine/search_input.h"

namespace talvoren {

std::string BeyondExactNoncesReport(std::string_view nonce_digits) {
    return "The nonce " + std::string(nonce_digits) + " is beyond " + Nonce::ofWhole(kLastExactNonce).text().substr(1) +
           ", the largest nonce the search counts exactly. The run stops.";
}

std::string NonceText(double nonce) { return nonce == -1 ? NumberText(nonce) : Nonce::fromNumber(nonce).text(); }

HashOutcome JudgeHash(RunState& s, const Digest& digest, Host& host) {
    HashOutcome o;
    s.first_word = static_cast<std::uint32_t>(HexToDec(digest[0].text()));
    s.hashes += 1;
    if (s.minimum && s.first_word >= *s.minimum) return o;

    o.block = true;
    BlockFigures& fig = o.figures;
    fig.first_word = digest[0];
    const double hashes = static_cast<double>(s.hashes);
    if (!s.minimum) {
        o.first_block = true;
        s.blocks_in_sequence = 1;
        const LocalTime now = host.now();
        s.start_seconds = now.seconds;
        s.start_day = now.day;
        s.volume = s.first_word;
        s.average_volume = s.first_word;
    } else {
        s.blocks_in_sequence += 1;
        const auto blocks = static_cast<double>(s.blocks_in_sequence);
        const LocalTime now = host.now();
        s.last_seconds = now.seconds;
        s.last_day = now.day;
        const double days = static_cast<double>((s.last_day - s.start_day).count());
        fig.delta_seconds = (s.last_seconds - s.start_seconds) + 86400 * days;
        fig.seconds_per_hash = fig.delta_seconds / hashes;
        fig.seconds_per_block = fig.delta_seconds / blocks;
        s.volume = hashes * s.first_word;
        s.average_volume = (s.average_volume * (blocks - 1) + s.volume) / blocks;
    }
    fig.ratio = s.first_word / kMaxWord;
    std::uint32_t minimum = std::min(s.minimum.value_or(s.first_word), s.first_word);
    // Limits stay within -2^31..2^32 - 1.
    if (s.limit > minimum) minimum = static_cast<std::uint32_t>(s.limit);
    // A minimum of 0 (a first word of 00000000 at a limit of 0 or below) is
    // no minimum: the next hash starts a new sequence.
    s.minimum = minimum == 0 ? std::nullopt : std::optional<std::uint32_t>(minimum);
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
    if (s.nonce.lastExact()) {
        host.report("The nonce" + s.nonce.text() +
                    " is the largest nonce the search counts exactly. The run stops here.");
        s.stop_requested = true;
        outcome.last_nonce = true;
    }
    return outcome;
}

}  // namespace talvoren
