/*
 * Breaks one step of a recorded SHA-256 block into the words it was made of, for display. Round
 * terms such as T1, Ch and Maj are copied from the recording, while the rotations, Ands and
 * partial sums between them are computed here from the recorded a..h and W. The functions keep no
 * state and can be called in any order.
 */
#include "forms/rounds/round_terms.h"

#include "engine/compress.h"

namespace talvoren::forms {
namespace {

using F = Sha256Functions<HexWordOps>;

// The result is handed in, not xor-ed from the three parts here. The third part is a shift in the
// small sigmas and a rotation in the big ones, which third_is_shift tells apart.
SigmaTerms Sigma(const HexWord& x, SigmaCounts n, const HexWord& result) {
    SigmaTerms s;
    s.counts = n;
    s.x = x;
    s.first = RightRotate(x, n.first);
    s.second = RightRotate(x, n.second);
    s.third = n.third_is_shift ? RightShift(x, n.third) : RightRotate(x, n.third);
    s.result = result;
    return s;
}

}  // namespace

// round must be 0 to 63, since it indexes the recording unchecked. Round 0 starts from the block's
// start words, any other from the words the round before left.
RoundTerms ExplainRound(const BlockRecording& block, int round) {
    const auto i = static_cast<std::size_t>(round);
    const RoundWords& w = block.rounds[i];
    RoundTerms t;
    t.round = round;
    t.before = round == 0 ? block.start : block.rounds[i - 1].abcdefgh;
    t.after = w.abcdefgh;
    const auto& [a, b, c, d, e, f, g, h] = t.before;
    t.S1 = Sigma(e, kBigSigma1, w.S1);
    t.e_and_f = AndWords(e, f);
    t.not_e = NotWord(e);
    t.not_e_and_g = AndWords(t.not_e, g);
    t.ch = w.ch;
    t.K = kRoundConstants[i];
    t.W = block.W[i];
    t.t1_sums[0] = AddWords(h, w.S1);
    t.t1_sums[1] = AddWords(t.t1_sums[0], w.ch);
    t.t1_sums[2] = AddWords(t.t1_sums[1], t.K);
    t.t1_sums[3] = AddWords(t.t1_sums[2], t.W);
    t.T1 = w.T1;
    t.S0 = Sigma(a, kBigSigma0, w.S0);
    t.a_and_b = AndWords(a, b);
    t.a_and_c = AndWords(a, c);
    t.b_and_c = AndWords(b, c);
    t.maj = w.maj;
    t.T2 = w.T2;
    t.new_a = w.abcdefgh[0];
    t.new_e = w.abcdefgh[4];
    return t;
}

// -1 stands for no input. W(16), the first computed word, reads W(14), W(9), W(1) and W(0).
std::array<int, 4> ScheduleInputs(int t) {
    if (t < 16) return {-1, -1, -1, -1};
    return {t - 2, t - 7, t - 15, t - 16};
}

std::optional<ScheduleTerms> ExplainSchedule(const BlockRecording& block, int t) {
    // Below 16 the reads of t - 16 would fall before the schedule's start.
    if (t < 16 || t > 63) return std::nullopt;
    const auto at = [&](int k) { return block.W[static_cast<std::size_t>(k)]; };
    ScheduleTerms s;
    s.t = t;
    // Unlike the round terms, the small sigma results are computed here, by the hex-word
    // functions.
    s.s1 = Sigma(at(t - 2), kSmallSigma1, F::small_sigma1(at(t - 2)));
    s.s0 = Sigma(at(t - 15), kSmallSigma0, F::small_sigma0(at(t - 15)));
    s.w7 = at(t - 7);
    s.w16 = at(t - 16);
    s.sums[0] = AddWords(s.s1.result, s.w7);
    s.sums[1] = AddWords(s.sums[0], s.s0.result);
    s.sums[2] = AddWords(s.sums[1], s.w16);
    s.W = at(t);
    return s;
}

FinalAddition ExplainFinalAddition(const BlockRecording& block) {
    return {block.start, block.rounds[63].abcdefgh, block.hashed};
}

// For the 3 bytes "abc" padded to 64: bytes 0 to 2 are message, 3 holds the 1 bit, 4 to 55 are
// zero fill and 56 to 63 the length. Adding 8 to byte, instead of taking it from the unsigned
// size, cannot wrap below zero.
PaddingPart PaddingPartOf(std::size_t byte, std::size_t message_bytes, std::size_t padded_bytes) {
    if (byte < message_bytes) return PaddingPart::Message;
    if (byte == message_bytes) return PaddingPart::OneBit;
    if (byte + 8 >= padded_bytes) return PaddingPart::Length;
    return PaddingPart::ZeroFill;
}

// 32 bits and the 7 blanks between groups make 39 characters.
std::string GroupedBits(const HexWord& w) {
    std::string bits;
    HexToBin(w.text(), bits);
    std::string out;
    for (std::size_t i = 0; i < bits.size(); ++i) {
        if (i > 0 && i % 4 == 0) out += ' ';
        out += bits[i];
    }
    return out;
}

}  // namespace talvoren::forms
