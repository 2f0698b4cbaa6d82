#pragma once
// The words of one step of a recorded hash in a learner's terms: each
// formula, its values in hex and as bits in groups of four, and a sentence on
// what it does. Rich text (a small HTML subset) for the rounds window. No
// toolkit.

#include <string>

#include "engine/hash_recording.h"
#include "hexword/constant_roots.h"

namespace talvoren::forms {

// Round `round` of the block, and where round >= 16 the schedule word it adds.
std::string ExplainRoundHtml(const BlockRecording& block, int round);
// Schedule word W(t), t = 16..63, worked out (empty below 16): the part of
// round t's explanation the exercises show for σ0, σ1 and W(t).
std::string ExplainScheduleHtml(const BlockRecording& block, int t);
// The block's final addition; `last` adds the digest as its eight words.
std::string ExplainFinalAdditionHtml(const BlockRecording& block, bool last);
// Where a constant comes from: "H0", "K(5)"... with its prime and root.
std::string ExplainConstantHtml(const std::string& name, const ConstantRoot& c);

}  // namespace talvoren::forms
