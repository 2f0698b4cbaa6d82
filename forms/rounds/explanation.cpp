/*
 * Turns the recorded values of a SHA-256 block into small pieces of HTML: formulas, tables of
 * words in hex and bits, and short sentences. The public functions get their numbers from the
 * Explain calls or a ConstantRoot and do no hash arithmetic themselves; they only choose order and
 * labels. Row() and Table() lay out the words, and SigmaRows() serves all four sigma functions.
 * Schedule() is shared by the round explanation and the separate schedule one, so both show the
 * same working.
 */
#include "forms/rounds/explanation.h"

#include "forms/rounds/round_terms.h"

namespace talvoren::forms {
namespace {

std::string Hex(const HexWord& w) { return std::string(w.text()); }

// The shift and rotation signs from one font that draws both at full size
// (DejaVu Sans); a fixed-width font without them falls back to a math font
// whose shift sign is a dot beside the rotation's.
std::string WithSignFont(std::string html) {
    for (const std::string sign : {"⋙", "≫"}) {
        const std::string span = "<span style=\"font-family:'DejaVu Sans'\">" + sign + "</span>";
        // The replacement contains the sign itself, so the search resumes after the inserted span;
        // resuming at `at` would find the same sign forever. Sizes count bytes, and each sign is
        // three bytes in UTF-8.
        for (std::size_t at = html.find(sign); at != std::string::npos; at = html.find(sign, at + span.size()))
            html.replace(at, sign.size(), span);
    }
    return html;
}

// One line of a worked formula: a name, its word in hex and in bits.
std::string Row(const std::string& name, const HexWord& w, bool result = false) {
    // The name goes into the HTML unescaped, so callers must pass text without markup characters.
    // Bold marks the row that holds a formula's result, leaving inputs and partial sums plain.
    const std::string open = result ? "<b>" : "", close = result ? "</b>" : "";
    return "<tr><td style=\"white-space:nowrap\">" + name + "&nbsp;&nbsp;</td><td style=\"white-space:nowrap\">" +
           open + Hex(w) + close + "&nbsp;&nbsp;</td><td style=\"white-space:nowrap\">" + open + GroupedBits(w) +
           close + "</td></tr>";
}

std::string Table(const std::string& rows) { return "<table cellspacing=\"0\" cellpadding=\"1\">" + rows + "</table>"; }
std::string Formula(const std::string& f) { return "<p><b>" + f + "</b><br>"; }
std::string Sentence(const std::string& s) { return "<i>" + s + "</i></p>"; }

// Writes the right-hand side of a sigma formula from the recorded counts. With counts 7, 18 and 3
// and third_is_shift set, x gives (x ⋙ 7) ⊕ (x ⋙ 18) ⊕ (x ≫ 3).
std::string Counts(const char* x, const SigmaTerms& s) {
    // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) on
    // the same text joined with operator+.
    std::string text;
    const auto term = [&](const char* op, unsigned count) {
        text.append("(").append(x).append(op).append(std::to_string(count)).append(")");
    };
    term(" ⋙ ", s.counts.first);
    text.append(" ⊕ ");
    term(" ⋙ ", s.counts.second);
    text.append(" ⊕ ");
    term(s.counts.third_is_shift ? " ≫ " : " ⋙ ", s.counts.third);
    return text;
}

// Five rows: the input, its three rotated or shifted forms, and their xor in bold. The labels come
// from the recorded counts, whereas the formulas for Σ0 and Σ1 in ExplainRoundHtml() are fixed
// text, so the two must be kept in agreement.
std::string SigmaRows(const char* x, const char* name, const SigmaTerms& s) {
    const std::string third = s.counts.third_is_shift ? " ≫ " : " ⋙ ";
    return Row(x, s.x) + Row(std::string(x) + " ⋙ " + std::to_string(s.counts.first), s.first) +
           Row(std::string(x) + " ⋙ " + std::to_string(s.counts.second), s.second) +
           Row(std::string(x) + third + std::to_string(s.counts.third), s.third) + Row(name, s.result, true);
}

std::string Schedule(const ScheduleTerms& s) {
    const std::string t = std::to_string(s.t);
    // Names the word `back` places before t. For t = 16, W(2) gives "W(14)", W(7) "W(9)", W(15)
    // "W(1)" and W(16) "W(0)"; a t below 16 would produce negative indices.
    const auto W = [&](int back) { return "W(" + std::to_string(s.t - back) + ")"; };
    std::string html = "<h3>Schedule word W(" + t + ")</h3>";
    html += Formula("W(t) = σ1(W(t−2)) + W(t−7) + σ0(W(t−15)) + W(t−16)");
    html += Sentence("From W(16) on, each schedule word mixes four earlier ones; this round is the first to use W(" +
                     t + "). The four words it reads are marked in the schedule.");
    html += Formula("σ0(x) = " + Counts("x", s.s0) + ", of x = " + W(15));
    html += Table(SigmaRows("x", "σ0", s.s0));
    html += Formula("σ1(x) = " + Counts("x", s.s1) + ", of x = " + W(2));
    html += Table(SigmaRows("x", "σ1", s.s1));
    html += Sentence(
        "⋙ rotates: bits leaving on the right come back on the left. ≫ shifts: they are dropped "
        "and zeros come in.");
    html += Formula("the sum, modulo 2^32");
    // A running total: sums[0] stands after σ1 and W(t−7), sums[1] after σ0 is added, and adding
    // W(t−16) gives the word itself. The rows must keep the order in which those partial sums were
    // formed.
    html += Table(Row("σ1(" + W(2) + ")", s.s1.result) + Row("+ " + W(7), s.w7) + Row("=", s.sums[0]) +
                  Row("+ σ0(" + W(15) + ")", s.s0.result) + Row("=", s.sums[1]) + Row("+ " + W(16), s.w16) +
                  Row("= W(" + t + ")", s.W, true));
    return html;
}

}  // namespace

// Follows the order of the computation: Σ1 and Ch feed T1, Σ0 and Maj feed T2, and both give the
// new a and e. The schedule word comes last although T1 already uses it, so the round reads
// through before that detour.
std::string ExplainRoundHtml(const BlockRecording& block, int round) {
    const RoundTerms t = ExplainRound(block, round);
    const std::string i = std::to_string(round);
    // The eight working words before the round, indexed in order from a = v[0] to h = v[7]; so e,
    // f, g are v[4], v[5], v[6].
    const auto& v = t.before;
    std::string html = "<h3>Round " + i + "</h3>";
    html += Formula("Σ1(e) = (e ⋙ 6) ⊕ (e ⋙ 11) ⊕ (e ⋙ 25)");
    html += Table(SigmaRows("e", "Σ1", t.S1));
    html += Sentence("Three rotations of e xor-ed: each bit of Σ1 depends on three bits of e.");
    html += Formula("Ch(e, f, g) = (e ∧ f) ⊕ (¬e ∧ g)");
    html += Table(Row("e", v[4]) + Row("f", v[5]) + Row("g", v[6]) + Row("e ∧ f", t.e_and_f) + Row("¬e", t.not_e) +
                  Row("¬e ∧ g", t.not_e_and_g) + Row("Ch", t.ch, true));
    html += Sentence("Each bit of e chooses: where it is 1 the bit of f, where it is 0 the bit of g.");
    html += Formula("T1 = h + Σ1 + Ch + K(" + i + ") + W(" + i + ") mod 2^32");
    // Shows each partial sum, so every addition can be checked by itself: t1_sums[0] after Σ1, [1]
    // after Ch, [2] after K, and T1 once W is added.
    html += Table(Row("h", v[7]) + Row("+ Σ1", t.S1.result) + Row("=", t.t1_sums[0]) + Row("+ Ch", t.ch) +
                  Row("=", t.t1_sums[1]) + Row("+ K(" + i + ")", t.K) + Row("=", t.t1_sums[2]) +
                  Row("+ W(" + i + ")", t.W) + Row("= T1", t.T1, true));
    // The cast needs a round that is not negative. Rounds count from 0 and primes from 1, hence
    // round + 1 in the sentence: round 0 uses the first prime, 2, and round 4 the fifth, 11.
    const ConstantRoot k = RoundConstantRoot(static_cast<std::size_t>(round));
    html += Sentence("Additions modulo 2^32: a carry out of the top bit is dropped. K(" + i +
                     ") is the first 32 bits of the fractional part of ∛" + std::to_string(k.prime) + " = " + k.root +
                     " (prime number " + std::to_string(round + 1) + ").");
    html += Formula("Σ0(a) = (a ⋙ 2) ⊕ (a ⋙ 13) ⊕ (a ⋙ 22)");
    html += Table(SigmaRows("a", "Σ0", t.S0));
    html += Formula("Maj(a, b, c) = (a ∧ b) ⊕ (a ∧ c) ⊕ (b ∧ c)");
    html += Table(Row("a", v[0]) + Row("b", v[1]) + Row("c", v[2]) + Row("a ∧ b", t.a_and_b) + Row("a ∧ c", t.a_and_c) +
                  Row("b ∧ c", t.b_and_c) + Row("Maj", t.maj, true));
    html += Sentence("Each bit of Maj is the majority: the value at least two of a, b and c have there.");
    html += Formula("T2 = Σ0 + Maj mod 2^32");
    html += Table(Row("Σ0", t.S0.result) + Row("+ Maj", t.maj) + Row("= T2", t.T2, true));
    html += Formula("new a = T1 + T2, new e = d + T1");
    // Two sums share this table, each ending in a bold row. T1 appears in both, since it goes into
    // the new a together with T2 and into the new e together with d.
    html += Table(Row("T1", t.T1) + Row("+ T2", t.T2) + Row("= a", t.new_a, true) + Row("d", v[3]) + Row("+ T1", t.T1) +
                  Row("= e", t.new_e, true));
    html += Sentence(
        "The other six words move down one place: b, c, d take the old a, b, c and f, g, h the old "
        "e, f, g.");
    // There are no schedule terms for the first sixteen rounds, whose word comes straight from the
    // block; they get a plain sentence instead of a calculation.
    if (const auto s = ExplainSchedule(block, round)) {
        html += Schedule(*s);
    } else {
        html += "<h3>Schedule word W(" + i + ")</h3>";
        html += Sentence("W(0) to W(15) are the block's own sixteen words, read from the padded message; W(" + i +
                         ") is word " + i + " of the block.");
    }
    // Applied once to the finished text, so the signs in the schedule part are covered too and
    // none is wrapped twice.
    return WithSignFont(html);
}

std::string ExplainScheduleHtml(const BlockRecording& block, int t) {
    const auto s = ExplainSchedule(block, t);
    return s ? Schedule(*s) : std::string();
}

std::string ExplainFinalAdditionHtml(const BlockRecording& block, bool last) {
    const FinalAddition f = ExplainFinalAddition(block);
    static const char* const kNames = "abcdefgh";
    std::string html = "<h3>Final addition</h3>";
    html += Formula("H(k) + word k = new H(k) mod 2^32, k = 0..7");
    std::string rows;
    for (std::size_t k = 0; k < 8; ++k) {
        const std::string n = std::to_string(k);
        // The letter is made into a string first, because adding a char to a literal would move a
        // pointer instead of joining text. k stays below 8, so it picks a to h in the order of the
        // words.
        rows += Row("H" + n, f.before[k]) + Row("+ " + std::string(1, kNames[k]), f.words[k]) +
                Row("= H" + n, f.after[k], true);
    }
    html += Table(rows);
    html += Sentence(
        "After round 63 the block's a..h are added to the hash state the block started from. "
        "The sum is the state the next block starts from; after the last block it is the digest.");
    // The caller has to know whether this is the message's last block; for an earlier one the same
    // sums are only an intermediate state.
    if (last) {
        html += Formula("the digest: H0 H1 H2 H3 H4 H5 H6 H7");
        std::string digest;
        for (const HexWord& w : f.after) digest += Hex(w) + " ";
        html += "<p><b>" + digest + "</b></p>";
    }
    return html;
}

// A degree of 2 is named a square root and any other value a cube root. As an example, the prime 2
// with degree 3 has the fraction 0.25992..., which times 2^32 has the whole part 1116352408, or
// 428a2f98 in hex.
std::string ExplainConstantHtml(const std::string& name, const ConstantRoot& c) {
    const char* root = c.degree == 2 ? "square root" : "cube root";
    const HexWord w = HexWord::fromValue(c.word);
    std::string html = "<h3>" + name + " = " + Hex(w) + "</h3>";
    // Written out by hand because Row() accepts only a HexWord, while the root and the fraction
    // are decimal text.
    html += Table("<tr><td>prime</td><td>" + std::to_string(c.prime) + "</td></tr><tr><td>" + root + "</td><td>" +
                  c.root + "</td></tr><tr><td>fractional part</td><td>" + c.fraction +
                  "</td></tr><tr><td>× 2^32, whole part&nbsp;&nbsp;</td><td>" + std::to_string(c.word) + " = " +
                  Hex(w) + "</td></tr><tr><td>bits</td><td>" + GroupedBits(w) + "</td></tr>");
    html += Sentence(
        "H0..H7 are the first 32 bits of the fractional parts of the square roots of the first 8 "
        "primes, K(0)..K(63) those of the cube roots of the first 64 primes: numbers anyone can "
        "recompute, so nobody could have chosen them to hide a weakness.");
    return html;
}

}  // namespace talvoren::forms
