#pragma once
// One run of the nonce search: hash the control form's message with one nonce
// after another, judge the first digest word, record blocks, yield after every
// hash, return when a stop was asked for or auto mode is off.
//
// The run is split in two: JudgeHash works on numbers only (the run's
// statistics and what one digest did to them); Main around it takes the
// message and limit from its ControlPort, hands every judged hash back to it
// as a ShownHash, and records the blocks.

#include <functional>
#include <string>
#include <string_view>

#include "engine/message.h"
#include "engine/ports.h"
#include "engine/record.h"
#include "engine/run_state.h"

namespace talvoren {

inline constexpr const char* kDataFileName = "Talvoren.Data.txt";

// The largest nonce the search counts exactly (2^53): past it, adding one
// would give the same nonce again.
inline constexpr double kLastExactNonce = 9007199254740992.0;

// What one hash did to the run.
struct HashOutcome {
    bool block = false;        // a new minimum (or the first hash of a sequence)
    bool first_block = false;  // the block that starts a sequence
    BlockFigures figures;      // the block's figures, when block
    bool last_nonce = false;   // the last nonce counted exactly: the run stops after it
};

// One judged hash as its window shows it. The state is the run's after the
// judging: nonce and nonce_text are the hash's own (nonce -1: the message
// alone, and nonce_text empty), the counts and minimum include it.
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

// " " and the nonce's decimal digits, exact for every whole nonce up to
// kLastExactNonce; the number's usual text otherwise.
std::string NonceText(double nonce);

// control gives the message and limit and shows each hash; data_file: where "IO" appends the block records. Batched, an automatic run
// takes its digests from the multi-lane engine a batch of successive nonces
// at a time and judges them one by one exactly as unbatched: whatever a yield
// changes (message, nonce, a reset, a stop) drops the rest of the batch.
void Main(RunState& state, ControlPort& control, ResultPort& results, Host& host, DataFile& data_file,
          bool batched = true);

}  // namespace talvoren
