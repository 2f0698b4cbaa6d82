/*
 * Checks the exercise sheet's model: marking and scoring answers, exporting them as CSV and
 * writing worked solutions. Each test starts from a sheet made for one name and set number, finds
 * an exercise by topic and takes the right answer from the sheet itself, so no answer is written
 * down here. The model asks a clock function for the time, which the tests control through a plain
 * string. Worked solutions are compared with the explanations built directly from a recording of
 * the same hash.
 */
#include "forms/exercises/exercises_model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/hash_recording.h"
#include "forms/rounds/explanation.h"

namespace talvoren::forms {
namespace {

namespace ex = talvoren::exercises;

// A clock the test sets: each answer takes the time in hand.
struct Sheet : testing::Test {
    std::string time = "10:00:00";
    // The function captures the fixture and reads `time` at each call, so a test moves the clock
    // by assigning to the string between two answers.
    ExercisesModel model{[this] { return time; }};
    // The comma and the quotes in the name make every result row need CSV quoting; the 4 is the
    // set number that appears in those rows.
    void SetUp() override { model.makeSheet("Ada, \"the first\"", 4); }
    std::size_t indexOf(ex::Topic topic) const {
        for (std::size_t i = 0; i < model.sheet().size(); ++i)
            if (model.sheet()[i].topic == topic) return i;
        // An absent topic ends the test with this message rather than returning an index past the
        // end of the sheet.
        throw std::logic_error("topic missing");
    }
};

TEST_F(Sheet, ScoreFollowsTheLatestAnswerAndIgnoresUnreadableOnes) {
    const std::size_t xor_at = indexOf(ex::Topic::Xor);
    const std::string key = model.sheet()[xor_at].answer;
    EXPECT_EQ(model.scoreText(), "Score: 0 right, 0 wrong, 19 open");
    // Text that cannot be read is no attempt: the exercise stays open and no result row is kept,
    // so a typing slip costs nothing.
    EXPECT_EQ(model.answer(xor_at, "not hex").verdict, ex::Verdict::Unreadable);
    EXPECT_EQ(model.mark(xor_at), ExercisesModel::Mark::Open);
    EXPECT_FALSE(model.hasResults());
    // Picks a readable answer that is sure to be wrong whatever the key is: "0" normally, "1" when
    // the key is itself zero.
    EXPECT_EQ(model.answer(xor_at, key == "00000000" ? "1" : "0").verdict, ex::Verdict::Wrong);
    EXPECT_EQ(model.scoreText(), "Score: 0 right, 1 wrong, 18 open");
    // Corrected: the exercise counts once, as right.
    EXPECT_EQ(model.answer(xor_at, key).verdict, ex::Verdict::Right);
    EXPECT_EQ(model.scoreText(), "Score: 1 right, 0 wrong, 18 open");
    // A new sheet starts over.
    model.makeSheet("Ada", 5);
    EXPECT_EQ(model.scoreText(), "Score: 0 right, 0 wrong, 19 open");
    EXPECT_FALSE(model.hasResults());
}

TEST_F(Sheet, ALongNameIsCutWhereACharacterStarts) {
    // One byte short of the limit, so the first byte of the next character would still fit and its
    // second would not. The whole character has to go, which leaves the name one byte under the
    // limit.
    std::string name(ex::kMaxStudentBytes - 1, 'a');
    name += "é and more";  // é is two bytes: it would straddle the limit
    model.makeSheet(name, 1);
    EXPECT_EQ(model.student(), std::string(ex::kMaxStudentBytes - 1, 'a'));
}

TEST_F(Sheet, ResultsKeepEveryAnswerWithItsTimeAndQuoteWhatNeedsIt) {
    const std::size_t i = indexOf(ex::Topic::PaddingBlocks);
    model.answer(i, "7");
    time = "10:01:30";
    model.answer(i, model.sheet()[i].answer);
    const std::string csv = model.resultsCsv();
    const std::string name = "\"Ada, \"\"the first\"\"\"";
    EXPECT_TRUE(csv.starts_with("name,set,question,answer given,right or wrong,time\n")) << csv;
    // The set number follows the quoted name, then the question with its number and topic.
    EXPECT_NE(csv.find(name + ",4,\"15. padding_blocks: A message of `bytes` bytes"), std::string::npos) << csv;
    EXPECT_NE(csv.find(",7,wrong,10:00:00\n"), std::string::npos) << csv;
    EXPECT_NE(csv.find("," + model.sheet()[i].answer + ",right,10:01:30\n"), std::string::npos) << csv;
    // The heading and two answers. The wrong first attempt keeps its own row and time even though
    // the score counts only the latest answer.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 3);
}

struct CsvRow {
    const char* fault;
    std::string text, field;
};
class CsvTable : public testing::TestWithParam<CsvRow> {};
TEST_P(CsvTable, Quotes) { EXPECT_EQ(CsvField(GetParam().text), GetParam().field); }
// Text starting with =, @ or - gets an apostrophe in front, so that a spreadsheet shows it instead
// of calculating it. The apostrophe goes on before the quoting and so ends up inside the quotes:
// -1+2,3 becomes "'-1+2,3".
INSTANTIATE_TEST_SUITE_P(Fields, CsvTable,
                         testing::Values(CsvRow{"plain_left_alone", "abc", "abc"},
                                         CsvRow{"comma_quoted", "a,b", "\"a,b\""},
                                         CsvRow{"quote_doubled", "say \"hi\"", "\"say \"\"hi\"\"\""},
                                         CsvRow{"line_break_quoted", "a\nb", "\"a\nb\""},
                                         CsvRow{"formula_kept_as_text", "=HYPERLINK(1)", "'=HYPERLINK(1)"},
                                         CsvRow{"at_sign_kept_as_text", "@SUM(A1)", "'@SUM(A1)"},
                                         CsvRow{"minus_formula_quoted_too", "-1+2,3", "\"'-1+2,3\""}),
                         [](const testing::TestParamInfo<CsvRow>& info) { return std::string(info.param.fault); });

// "Show how" for a round's words is the Rounds window's explanation of the
// very hash and round they come from.
TEST_F(Sheet, WorkedSolutionOfARoundTermIsTheRoundsWindowsExplanation) {
    for (const ex::Topic topic : {ex::Topic::T1, ex::Topic::Schedule, ex::Topic::FinalAddition}) {
        const std::size_t i = indexOf(topic);
        const ex::Exercise& e = model.sheet()[i];
        // The source is dereferenced next, so an exercise without one has to stop the test here.
        ASSERT_TRUE(e.source);
        const HashRecording r = RecordHash(*e.source);
        const std::string expected = topic == ex::Topic::T1         ? ExplainRoundHtml(r.blocks[0], e.step)
                                     : topic == ex::Topic::Schedule ? ExplainScheduleHtml(r.blocks[0], e.step)
                                                                    : ExplainFinalAdditionHtml(r.blocks[0], true);
        const std::string html = model.workedSolutionHtml(i);
        EXPECT_NE(html.find(expected), std::string::npos) << ex::TopicName(topic);
        EXPECT_NE(html.find(e.answer), std::string::npos);
    }
}

TEST_F(Sheet, EveryWorkedSolutionNamesTheAnswer) {
    for (std::size_t i = 0; i < model.sheet().size(); ++i)
        EXPECT_NE(model.workedSolutionHtml(i).find("the answer is " + model.sheet()[i].answer), std::string::npos) << i;
    // The name is escaped where it is shown as rich text.
    model.makeSheet("<b>x</b>", 1);
    // Looks for the tag together with the x, since the solution may use bold tags of its own.
    EXPECT_EQ(model.workedSolutionHtml(indexOf(ex::Topic::FindNonce)).find("<b>x"), std::string::npos);
}

}  // namespace
}  // namespace talvoren::forms
