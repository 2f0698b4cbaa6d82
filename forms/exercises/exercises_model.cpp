/*
 * Holds one student's exercise sheet, judges typed answers and writes worked solutions as HTML and
 * the attempts as CSV. makeSheet() comes first and resets everything; answer() then updates
 * marks_, which runs parallel to sheet_, and appends to attempts_, whose entries refer to the
 * sheet by index. The score is counted from the marks, the CSV from the attempts. A worked
 * solution is rebuilt from the exercise on every call, with a helper chosen by topic, and changes
 * no state.
 */
#include "forms/exercises/exercises_model.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/expectation.h"
#include "engine/hash_recording.h"
#include "forms/rounds/explanation.h"
#include "forms/rounds/round_terms.h"

namespace talvoren::forms {
namespace {

namespace ex = talvoren::exercises;

// For raw text, and just once: a second pass would turn the ampersand of an entity into another
// entity and show the code instead of the character.
std::string Escaped(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string Row(const std::string& name, const HexWord& w, bool result = false) {
    const std::string open = result ? "<b>" : "", close = result ? "</b>" : "";
    return "<tr><td style=\"white-space:nowrap\">" + name + "&nbsp;&nbsp;</td><td>" + open + w.str() + close +
           "&nbsp;&nbsp;</td><td style=\"white-space:nowrap\">" + open + GroupedBits(w) + close + "</td></tr>";
}
std::string Table(const std::string& rows) { return "<table cellspacing=\"0\" cellpadding=\"1\">" + rows + "</table>"; }
std::string Para(const std::string& text) { return "<p>" + text + "</p>"; }

// A missing name or an unreadable value gives a default HexWord instead of an error, so the names
// here must match those the exercise uses.
HexWord WordInput(const ex::Exercise& e, std::string_view name) {
    for (const ex::Input& in : e.inputs)
        if (in.name == name) return HexWord::parse(in.value).value_or(HexWord{});
    return {};
}
// A missing name gives 0, but a value that doesn't start with a number makes std::stoull throw.
std::uint64_t NumberInput(const ex::Exercise& e, std::string_view name) {
    for (const ex::Input& in : e.inputs)
        if (in.name == name) return std::stoull(in.value);
    return 0;
}
HexWord Answer(const ex::Exercise& e) { return HexWord::parse(e.answer).value_or(HexWord{}); }

std::string WordOperationHtml(const ex::Exercise& e) {
    const HexWord x = WordInput(e, "x");
    switch (e.topic) {
    case ex::Topic::Rotr:
    case ex::Topic::Shr: {
        const std::string n = std::to_string(NumberInput(e, "n"));
        const bool rotate = e.topic == ex::Topic::Rotr;
        return Table(Row("x", x) + Row(std::string(rotate ? "x ⋙ " : "x ≫ ") + n, Answer(e), true)) +
               Para(rotate ? "Every bit moves " + n + " places to the right; the " + n +
                                 " bits leaving on the right come back on the left."
                           : "Every bit moves " + n + " places to the right; the " + n +
                                 " bits leaving on the right are dropped and zeros come in on the left.") +
               Para(
                   "In hex: a move by 4 bits is one digit, so write the bits, move them, and read them back in "
                   "groups of four.");
    }
    case ex::Topic::Xor:
        return Table(Row("x", x) + Row("y", WordInput(e, "y")) + Row("x ⊕ y", Answer(e), true)) +
               Para("Bit by bit: 1 where the two bits differ, 0 where they are the same.");
    case ex::Topic::And:
        return Table(Row("x", x) + Row("y", WordInput(e, "y")) + Row("x ∧ y", Answer(e), true)) +
               Para("Bit by bit: 1 only where both bits are 1.");
    // Reached by Add alone, as workedSolutionHtml() sends just five topics here and the other four
    // have their own cases.
    default:
        return Table(Row("x", x) + Row("+ y", WordInput(e, "y")) + Row("= x + y", Answer(e), true)) +
               Para(
                   "Add as with decimal numbers, digit by digit from the right, carrying 1 when a column reaches "
                   "16; a carry out of the leftmost digit is dropped (modulo 2^32).");
    }
}

std::string PaddingHtml(const ex::Exercise& e) {
    const std::uint64_t bytes = NumberInput(e, "bytes");
    // The 9 is the byte 80 plus the 8 length bytes, and adding 63 before the division rounds up to
    // whole blocks. 55 bytes give 127 / 64 * 64 = 64 with 0 zeros; 56 give 128 / 64 * 64 = 128
    // with 63 zeros.
    const std::uint64_t padded = (bytes + 9 + 63) / 64 * 64;
    const std::uint64_t zeros = padded - bytes - 9;
    const unsigned long long bits = bytes * 8;
    // Sixteen hex digits for the 64-bit length and the terminating null.
    char length[17];
    std::snprintf(length, sizeof length, "%016llx", bits);
    return Para("The message's " + std::to_string(bytes) + " bytes, then the byte 80 (the 1 bit), then " +
                std::to_string(zeros) + " zero bytes, then 8 bytes of length: " + std::to_string(bytes) + " + 1 + " +
                std::to_string(zeros) + " + 8 = " + std::to_string(padded) + " bytes, " + std::to_string(padded / 64) +
                " block" + (padded == 64 ? "" : "s") + " of 64 bytes (512 bits).") +
           Para(
               "The zeros fill up to 8 bytes short of a multiple of 64, so a message of 55 bytes still fits one "
               "block and one of 56 needs two.") +
           Para("The last 64 bits hold the message's length in bits: " + std::to_string(bytes) +
                " × 8 = " + std::to_string(bytes * 8) + ", in hex " + length + ".");
}

std::string SearchHtml(const ex::Exercise& e) {
    const double per_block = analysis::HashesPerBlock(e.limit);
    const std::string limit = HexWord::fromValue(e.limit).str();
    std::string html = Para("A first word below " + limit + " is one of " + std::to_string(e.limit) + " values of " +
                            "2^32 = 4294967296, so each hash has the chance " + std::to_string(e.limit) +
                            " / 2^32 and one such word costs on average 2^32 / " + std::to_string(e.limit) + " = " +
                            analysis::GroupedNumber(per_block) + " hashes (" + analysis::LimitText(e.limit) + ").");
    if (e.topic == ex::Topic::FindNonce) {
        // The answer serves twice: as a number for FirstWord() and, below, as the decimal text
        // joined directly to the message, which is the string the solution names as hashed.
        const std::uint64_t nonce = std::stoull(e.answer);
        const std::string first = HexWord::fromValue(ex::FirstWord(e.message, nonce)).str();
        html += Para("In the Control Form: type the message “" + Escaped(e.message) + "”, set the limit to " + limit +
                     " and run the search from nonce 0. The first nonce that works is " + e.answer + ": the hash of “" +
                     Escaped(e.message + e.answer) + "” starts with " + first + ", below " + limit +
                     ". Any other nonce whose hash starts below the limit is right too.");
    }
    return html;
}

std::string RecordedHtml(const ex::Exercise& e) {
    // The hash is computed again here, so e.source must be set for every topic that ends up in
    // this function. Only the first block is explained, however many the message fills.
    const HashRecording recording = RecordHash(*e.source);
    const BlockRecording& block = recording.blocks.front();
    std::string where = "These words come from the hash of “" + Escaped(recording.text) + "” (message “" +
                        Escaped(e.source->message) + "”, nonce" + Escaped(e.source->nonce_text) + "), block 1";
    if (e.topic == ex::Topic::FinalAddition) {
        // The flag tells the explanation whether this block is the only one, in which case its
        // sums are already the final hash.
        return Para(where + ", after round 63. “Show in Rounds” opens that hash.") +
               ExplainFinalAdditionHtml(block, recording.block_count == 1);
    }
    // For these topics e.step is the index of a schedule word; for those that fall through to the
    // end it is a round number.
    if (e.topic == ex::Topic::SmallSigma0 || e.topic == ex::Topic::SmallSigma1 || e.topic == ex::Topic::Schedule) {
        return Para(where + ", schedule word W(" + std::to_string(e.step) + ").") + ExplainScheduleHtml(block, e.step);
    }
    return Para(where + ", round " + std::to_string(e.step) + ". The Rounds window explains the whole round:") +
           ExplainRoundHtml(block, e.step);
}

}  // namespace

ExercisesModel::ExercisesModel(std::function<std::string()> now) : now_(std::move(now)) {}

void ExercisesModel::makeSheet(std::string_view student, std::uint64_t set) {
    // Cut to the limit at a character's start, so the name stays UTF-8.
    std::size_t keep = std::min(student.size(), ex::kMaxStudentBytes);
    while (keep < student.size() && keep > 0 && (static_cast<unsigned char>(student[keep]) & 0xc0) == 0x80) --keep;
    student_ = std::string(student.substr(0, keep));
    set_ = set;
    sheet_ = ex::MakeSheet(student_, set_, ex::DefaultCount());
    // Marks and attempts belong to the sheet just replaced. One mark per exercise lets answer()
    // index both alike, and an attempt left over would point at a different question.
    marks_.assign(sheet_.size(), Mark::Open);
    attempts_.clear();
}

exercises::Judgement ExercisesModel::answer(std::size_t index, std::string_view typed) {
    // at() throws for an index outside the sheet before anything is changed, which also covers the
    // unchecked marks_[index] below.
    const ex::Judgement judgement = ex::Judge(sheet_.at(index), typed);
    // An answer that can't be read costs nothing: the mark stays as it was and no attempt is
    // recorded.
    if (judgement.verdict == ex::Verdict::Unreadable) return judgement;
    const bool right = judgement.verdict == ex::Verdict::Right;
    // The latest answer decides the mark, while attempts_ keeps each judged one. Wrong and then
    // right scores as 1 right, 0 wrong, yet gives two rows in the CSV.
    marks_[index] = right ? Mark::Right : Mark::Wrong;
    attempts_.push_back({index, std::string(typed), right, now_ ? now_() : std::string()});
    return judgement;
}

int ExercisesModel::rightCount() const { return static_cast<int>(std::ranges::count(marks_, Mark::Right)); }
int ExercisesModel::wrongCount() const { return static_cast<int>(std::ranges::count(marks_, Mark::Wrong)); }

std::string ExercisesModel::scoreText() const {
    // Open is what remains: 10 exercises with 4 right and 1 wrong leave 5.
    const int open = static_cast<int>(marks_.size()) - rightCount() - wrongCount();
    return "Score: " + std::to_string(rightCount()) + " right, " + std::to_string(wrongCount()) + " wrong, " +
           std::to_string(open) + " open";
}

// Plain text without HTML escaping, as resultsCsv() needs it.
std::string ExercisesModel::inputsText(const exercises::Exercise& e) {
    std::string text;
    for (const ex::Input& in : e.inputs) {
        if (!text.empty()) text += "   ";
        text += in.name + " = " + (in.kind == ex::Input::Kind::Text ? "“" + in.value + "”" : in.value);
    }
    return text;
}

std::string ExercisesModel::workedSolutionHtml(std::size_t index) const {
    const ex::Exercise& e = sheet_.at(index);
    std::string html = "<h3>" + std::to_string(e.number) + ". " + std::string(ex::TopicName(e.topic)) +
                       ": the answer is " + e.answer + "</h3>";
    switch (e.topic) {
    case ex::Topic::Rotr:
    case ex::Topic::Shr:
    case ex::Topic::Xor:
    case ex::Topic::And:
    case ex::Topic::Add: return html + WordOperationHtml(e);
    case ex::Topic::PaddingBlocks:
    case ex::Topic::PaddingLength: return html + PaddingHtml(e);
    case ex::Topic::ExpectedHashes:
    case ex::Topic::FindNonce: return html + SearchHtml(e);
    // The remaining topics are explained from a recorded hash, so a new topic without a case of
    // its own must carry a source.
    default: return html + RecordedHtml(e);
    }
}

std::string ExercisesModel::resultsCsv() const {
    std::string csv = "name,set,question,answer given,right or wrong,time\n";
    for (const Attempt& a : attempts_) {
        // The index needs no check: answer() has tested it against this sheet, and makeSheet()
        // empties the attempts whenever the sheet changes.
        const ex::Exercise& e = sheet_[a.index];
        const std::string question = std::to_string(e.number) + ". " + std::string(ex::TopicName(e.topic)) + ": " +
                                     e.question + " " + inputsText(e);
        csv += CsvField(student_) + "," + std::to_string(set_) + "," + CsvField(question) + "," + CsvField(a.typed) +
               "," + (a.right ? "right" : "wrong") + "," + CsvField(a.time) + "\n";
    }
    return csv;
}

std::string CsvField(std::string_view text) {
    // A typed answer or name a spreadsheet would run as a formula is kept as
    // text: a leading apostrophe, as spreadsheets themselves write it.
    std::string field;
    // The empty test comes first because front() on an empty view is undefined.
    if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos) field = "'";
    field += text;
    // Tested after the apostrophe is added, so it ends up inside the quotes: =1,2 becomes "'=1,2".
    if (field.find_first_of(",\"\n\r") == std::string::npos) return field;
    std::string out = "\"";
    for (const char c : field) {
        // A quote inside a quoted field is doubled, so a"b is written as "a""b" and doesn't end
        // the field early.
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace talvoren::forms
