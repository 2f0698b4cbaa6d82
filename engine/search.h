#pragma once
// The judging step of the nonce search: JudgeHash works on numbers only (the
// run's statistics and what one digest did to them); JudgeAndRecord around it
// records the blocks. SearchSession (engine/search_session.h) runs it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/message.h"
#include "engine/ports.h"
#include "engine/record.h"
#include "engine/run_state.h"

namespace talvoren {

inline constexpr const char* kDataFileName = "Talvoren.Data.txt";

// What one hash did to the run.
struct HashOutcome {
    bool block = false;        // a new minimum (or the first hash of a sequence)
    bool first_block = false;  // the block that starts a sequence
    BlockFigures figures;      // the block's figures, when block
    bool last_nonce = false;   // the last nonce counted exactly: the run stops after it
};

// One judged hash as its window shows it. The state is the run's after the
// judging: nonce and nonce_text are the hash's own (for the message alone,
// nonce_text is empty), the counts and minimum include it.
struct ShownHash {
    const RunState& state;
    std::string_view padded;  // the message and nonce as padded hex
    const Digest& digest;
    const HashOutcome& outcome;
};

// The report of a run that does not start: nonce_digits is past the last
// nonce counted exactly.
std::string BeyondExactNoncesReport(std::string_view nonce_digits);

// Counts the hash and, when it is a block, updates the run's statistics.
HashOutcome JudgeHash(RunState& state, const Digest& digest, Host& host);

// The judging step every search shares, the windows' and the headless one:
// judges the hash, lets show see the outcome, records a block (with
// state.nonce_text as its nonce) and reports the last exact nonce.
HashOutcome JudgeAndRecord(RunState& state, const Digest& digest, std::string_view message, DataFile& data_file,
                           ResultPort& results, Host& host, const std::function<void(const HashOutcome&)>& show = {});

// A number read as a nonce in the search's text: " " and the decimal digits,
// exact for every whole nonce up to kLastExactNonce; the number's usual text
// otherwise (-1 included).
std::string NonceText(double nonce);

}  // namespace talvoren
