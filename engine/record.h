#pragma once
// The block record: one aligned line per block for the result window and the
// data file.

#include <string>
#include <string_view>

#include "engine/ports.h"
#include "engine/run_state.h"
#include "hexword/hexword.h"

namespace talvoren {

// The per-block values of a call of Main that the record shows besides the
// run state.
struct BlockFigures {
    HexWord first_word;  // the block's first digest word
    double dtime = 0;
    double AvgCycle = 0;
    double AvgBlock = 0;
    double Ratio = 0;
};

// Built from the run state after the block's statistics are updated.
std::string BlockRecord(const RunState& state, const BlockFigures& figures);

// "Nonce " & NonceText & " Limit" & NumberText(Limit) & " Msg " & message.
std::string DataFileHeader(const RunState& state, std::string_view message);

// Opens name for appending (creating it), writes bytes with one write and
// closes it. Returns the empty text on success, else the reason.
std::string AppendToFile(const std::string& name, std::string_view bytes);

// Shows the record in the result lines and, when IoFlag = 1, appends it (with
// the header line first when CycleCount = 1) to the data file at data_file. A
// file that cannot be written is reported once per run of failures; the
// search goes on.
void RecordBlock(RunState& state, const BlockFigures& figures, std::string_view message,
                 const std::string& data_file, ResultPort& results, Host& host);

}  // namespace talvoren
