#pragma once
// The Exercises window without a toolkit: a learner's sheet, the answers
// judged as they come, the running score, the worked solutions (the Rounds
// window's own explanations where the words come from a hash) and the
// results as CSV, which nothing writes unless the learner saves them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "exercises/exercises.h"

namespace talvoren::forms {

class ExercisesModel {
public:
    // now: the time an answer is given, as the results file writes it.
    explicit ExercisesModel(std::function<std::string()> now);

    // A new sheet for the student's text and set; the answers and score of
    // the last one are dropped (a text over the limit is cut to it).
    void makeSheet(std::string_view student, std::uint64_t set);
    const std::string& student() const { return student_; }
    std::uint64_t set() const { return set_; }
    const std::vector<exercises::Exercise>& sheet() const { return sheet_; }

    // Judges an answer to exercise index (0-based). A readable answer counts:
    // the exercise's mark is its latest answer's, and it is kept for the results.
    exercises::Judgement answer(std::size_t index, std::string_view typed);
    enum class Mark { Open, Right, Wrong };
    Mark mark(std::size_t index) const { return marks_.at(index); }
    int rightCount() const;
    int wrongCount() const;
    // "Score: 3 right, 1 wrong, 15 open".
    std::string scoreText() const;

    // The inputs as "x = 6a09e667   n = 7".
    static std::string inputsText(const exercises::Exercise& e);
    // The worked solution, rich text; the round topics, the schedule and
    // the final addition show the Rounds window's explanation of the hash
    // their words come from.
    std::string workedSolutionHtml(std::size_t index) const;

    // One line per answer given: name, set, question, answer given, right or
    // wrong, time; with a heading line.
    std::string resultsCsv() const;
    bool hasResults() const { return !attempts_.empty(); }

private:
    struct Attempt {
        std::size_t index;
        std::string typed;
        bool right;
        std::string time;
    };
    std::function<std::string()> now_;
    std::string student_;
    std::uint64_t set_ = 1;
    std::vector<exercises::Exercise> sheet_;
    std::vector<Mark> marks_;
    std::vector<Attempt> attempts_;
};

// A field for a CSV line: quoted where it holds a comma, quote or line break;
// a leading =, +, -, @, tab or CR gets an apostrophe, so it is never a formula.
std::string CsvField(std::string_view text);

}  // namespace talvoren::forms
