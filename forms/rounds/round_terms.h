#pragma once
// Every word a learner needs to follow one step of a recorded hash: the parts
// of a round's terms, of a schedule word and of a block's final addition.
// The terms themselves are the words the engine reported through its trace;
// their parts (rotated words, partial sums) come from the same hex-word
// operations the engine runs. No toolkit.

#include <array>
#include <cstddef>
#include <optional>
#include <string>

#include "engine/hash_recording.h"

namespace talvoren::forms {

// x ⋙ n1, x ⋙ n2, x ⋙ n3 (or x ≫ n3) and their xor.
struct SigmaTerms {
    SigmaCounts counts{};
    HexWord x, first, second, third, result;
};

struct RoundTerms {
    int round = 0;
    std::array<HexWord, 8> before{}, after{};  // a..h
    SigmaTerms S1;                             // Σ1(e)
    HexWord e_and_f, not_e, not_e_and_g, ch;   // Ch(e, f, g)
    HexWord K, W;
    // The running sum of T1 = h + Σ1 + Ch + K(i) + W(i): after Σ1, Ch, K, W.
    std::array<HexWord, 4> t1_sums{};
    SigmaTerms S0;                           // Σ0(a)
    HexWord a_and_b, a_and_c, b_and_c, maj;  // Maj(a, b, c)
    HexWord T1, T2, new_a, new_e;            // recorded T1, T2; a and e after
};
RoundTerms ExplainRound(const BlockRecording& block, int round);

// W(t) = σ1(W(t−2)) + W(t−7) + σ0(W(t−15)) + W(t−16), t = 16..63.
struct ScheduleTerms {
    int t = 0;
    SigmaTerms s1, s0;  // σ1 of W(t−2), σ0 of W(t−15)
    HexWord w7, w16;    // W(t−7), W(t−16)
    // The running sum: σ1 + W(t−7), + σ0, + W(t−16) = W(t).
    std::array<HexWord, 3> sums{};
    HexWord W;  // as the engine's schedule holds it
};
// Nothing for t < 16: those are the block's own words.
std::optional<ScheduleTerms> ExplainSchedule(const BlockRecording& block, int t);
// The words W(t) reads: t−2, t−7, t−15, t−16 (none for t < 16).
std::array<int, 4> ScheduleInputs(int t);

// After round 63: H(k) + the block's word k = the new H(k), k = 0..7.
struct FinalAddition {
    Digest before{}, words{}, after{};
};
FinalAddition ExplainFinalAddition(const BlockRecording& block);

// Which part of the padded message a byte is.
enum class PaddingPart { Message, OneBit, ZeroFill, Length };
PaddingPart PaddingPartOf(std::size_t byte, std::size_t message_bytes, std::size_t padded_bytes);

// 32 bits in groups of four: "0110 1010 0000 1001 ...".
std::string GroupedBits(const HexWord& w);

}  // namespace talvoren::forms
