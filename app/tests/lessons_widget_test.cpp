// Lessons on the offscreen platform: a lesson saved from the windows and
// opened again gives the same view; a bad file changes nothing and says
// what is wrong; the shipped lessons open from the guide's links; the
// explanation and the exercise sheet become PDF handouts.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <memory>

#include "app/handouts.h"
#include "app/lessons.h"
#include "app/program.h"
#include "block_header/retarget.h"
#include "forms/rounds/difficulty_model.h"
#include "testing/temp_dir.h"

namespace talvoren::forms {
namespace {

// Gives each test its own Program, run state and scratch directory, so nothing a lesson changes
// carries over into the next test.
class LessonsWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::make_unique<Program>(state);
        program->start();
    }
    QString path(const char* name) const { return QString::fromStdString((dir.path() / name).string()); }
    // ASSERT_TRUE needs a void function and leaves just this helper, so a failed open is recorded
    // while the calling test runs on. The file closes as f goes out of scope, so the bytes are
    // written before the test opens it.
    void write(const char* name, const QByteArray& bytes) {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    template <class W>
    W* rounds(const char* name) {
        return program->roundsWindow().findChild<W*>(QLatin1String(name));
    }

    testing::TempDir dir{"talvoren-lessons"};
    // Declared before program because the Program is built on it; members are destroyed in reverse
    // order, so the program goes first.
    RunState state;
    std::unique_ptr<Program> program;
};

// The lesson several tests start from: round 17 in bits, with two messages that differ in their
// last letter under the same nonce. It names no tab and no retarget chain, which the Difficulty
// test relies on for the return to the defaults.
Lesson Prepared() {
    Lesson l;
    l.title = "Avalanche";
    l.text = "Compare the two.";
    LessonRounds r;
    r.message = "I am Orvantis";
    r.nonce = "5";
    r.compare = true;
    r.compare_message = "I am Orvantiz";
    r.compare_nonce = "5";
    r.round = 17;
    r.bits = true;
    l.rounds = r;
    l.control = LessonControl{"hello", "3", "0000ffff", false, false, true};
    l.windows = {"rounds"};
    return l;
}

TEST_F(LessonsWidgetTest, ALessonPutOnTheWindowsIsTakenBackTheSame) {
    const Lesson l = Prepared();
    ApplyLesson(*program, l);
    EXPECT_TRUE(program->roundsWindow().isVisible());
    EXPECT_EQ(program->roundsWindow().model().step(), 17);
    EXPECT_TRUE(rounds<QCheckBox>("binary")->isChecked());
    EXPECT_EQ(program->model()[ControlId::Message].text(), "hello");
    EXPECT_EQ(program->model()[ControlId::ContinueSwitch].text(), "Yes");
    ASSERT_NE(program->roundsWindow().model().second(), nullptr);
    EXPECT_EQ(program->roundsWindow().model().second()->text, "I am Orvantiz5");
    Lesson back = CaptureLesson(*program);
    // The title and text are copied across before the comparison, so this test checks just what
    // the windows hold.
    back.title = l.title;
    back.text = l.text;
    // The Control Form and Result Form are open as the program starts.
    std::erase(back.windows, std::string("result"));
    // Comparing the written form covers every field WriteLesson puts in a file without listing
    // them here.
    EXPECT_EQ(WriteLesson(back), WriteLesson(l));
}

TEST_F(LessonsWidgetTest, SavedAndOpenedAgainShowsTheSameView) {
    ApplyLesson(*program, Prepared());
    Lesson l = CaptureLesson(*program);
    l.title = "t";
    ASSERT_EQ(SaveLessonFile(l, path("a.talvoren")), "");
    // Moves away from round 17, so that finding 17 again has to be the work of the opened file.
    rounds<QSpinBox>("round")->setValue(3);
    EXPECT_EQ(OpenLessonFile(*program, path("a.talvoren")), "");
    EXPECT_EQ(program->roundsWindow().model().step(), 17);
}

// A lesson on the Difficulty tab keeps its chain: opened again (after the
// learner tried other steps), the same sentences; one without a chain of its
// own puts the tab's defaults back.
TEST_F(LessonsWidgetTest, ALessonOnTheDifficultyTabRepeatsItsChain) {
    Lesson l = Prepared();
    l.rounds->tab = "difficulty";
    l.rounds->retarget_steps = "1x2016,0.25x4032";
    l.rounds->retarget_seed = "12";
    ASSERT_EQ(SaveLessonFile(l, path("d.talvoren")), "");
    EXPECT_EQ(OpenLessonFile(*program, path("d.talvoren")), "");
    auto* tabs = rounds<QTabWidget>("tabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentWidget()->objectName(), "difficultyPage");
    std::string error;
    // The expected sentences come straight from the simulation with seed 12: 2016 blocks at rate 1
    // and 4032 at 0.25, 6048 in all. The parse result is dereferenced at once, so the steps text
    // must be well formed.
    const auto chain = RetargetSentences(SimulateRetargets(12, *ParseHashRateSteps("1x2016,0.25x4032", error)));
    const auto shown = [&] {
        std::vector<std::string> out;
        auto* list = rounds<QListWidget>("retargets");
        for (int i = 0; list && i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
        return out;
    };
    EXPECT_EQ(shown(), chain);

    rounds<QLineEdit>("hashRateSteps")->setText("1x2016");
    rounds<QPushButton>("simulate")->click();
    // Proves that the chain really was replaced; if it were unchanged, opening the lesson again
    // would show nothing.
    ASSERT_NE(shown(), chain);
    EXPECT_EQ(OpenLessonFile(*program, path("d.talvoren")), "");
    EXPECT_EQ(shown(), chain);
    const Lesson back = CaptureLesson(*program);
    EXPECT_EQ(back.rounds->retarget_steps, "1x2016,0.25x4032");
    EXPECT_EQ(back.rounds->retarget_seed, "12");

    ApplyLesson(*program, Prepared());
    EXPECT_EQ(rounds<QLineEdit>("hashRateSteps")->text(), DifficultyModel::kDefaultSteps);
    // The default chain is captured as empty steps, so a lesson without a chain of its own stays
    // that way when captured.
    EXPECT_EQ(CaptureLesson(*program).rounds->retarget_steps, "");
}

struct BadLesson {
    // Becomes the end of the test's name, so it must be unique and hold just letters, digits and
    // underscores.
    const char* fault;
    QByteArray bytes;
    // A part of the message that singles out this fault, so a file refused for another reason
    // fails the test.
    const char* says;
};
class BadLessonTable : public LessonsWidgetTest, public ::testing::WithParamInterface<BadLesson> {};

// The window already stands at round 17, so a file applied in part would show: the "newer" one
// asks for round 2. Comparing the written lessons before and after catches this.
TEST_P(BadLessonTable, OpensNothingChangesNothingAndNamesTheFile) {
    ApplyLesson(*program, Prepared());
    const Lesson before = CaptureLesson(*program);
    write("bad.talvoren", GetParam().bytes);
    const QString problem = OpenLessonFile(*program, path("bad.talvoren"));
    // The message is expected to give the bare file name, not the full path in the scratch
    // directory.
    EXPECT_TRUE(problem.startsWith("Cannot open the lesson bad.talvoren: ")) << problem.toStdString();
    EXPECT_TRUE(problem.contains(QLatin1String(GetParam().says))) << problem.toStdString();
    EXPECT_EQ(WriteLesson(CaptureLesson(*program)), WriteLesson(before));
}
// The 2 MB of spaces is no lesson either, yet it must be reported as too large and not as damaged,
// so the size reason has to win.
INSTANTIATE_TEST_SUITE_P(
    Files, BadLessonTable,
    ::testing::Values(
        BadLesson{"damaged", R"({"format": "talvoren-lesson", "version": 1, "rounds": {)", "damaged"},
        BadLesson{"newer", R"({"format": "talvoren-lesson", "version": 7, "rounds": {"round": 2}})", "newer Talvoren"},
        BadLesson{"out_of_range", R"({"format": "talvoren-lesson", "version": 1, "rounds": {"round": 99}})",
                  "rounds.round"},
        BadLesson{"too_large", QByteArray(2 * 1024 * 1024, ' '), "larger than 1 MB"}),
    [](const ::testing::TestParamInfo<BadLesson>& info) { return std::string(info.param.fault); });

TEST_F(LessonsWidgetTest, MissingFileIsNamedToo) {
    EXPECT_EQ(OpenLessonFile(*program, path("none.talvoren")), "Cannot open the lesson none.talvoren: no such file.");
}

TEST_F(LessonsWidgetTest, TheGuideListsTheShippedLessonsAndTheirLinksOpenThem) {
    program->showGuide();
    auto* guide = static_cast<QTextBrowser*>(program->guideWindow());
    // Markdown keeps link targets, which plain text would drop, so lesson names that appear just
    // in the links are found too.
    const QString markdown = guide->toMarkdown();
    for (const char* lesson :
         {"01-padding-abc", "02-one-block-becomes-two", "03-one-round-in-bits", "04-schedule-from-w16", "05-avalanche",
          "06-final-addition", "07-search-16-zero-bits", "08-block-277316"})
        EXPECT_TRUE(markdown.contains(QLatin1String(lesson))) << lesson;
    // Emitting the signal runs the handler as a click on the link would, without having to find
    // the link on screen.
    emit guide->anchorClicked(QUrl("lesson:03-one-round-in-bits.talvoren"));
    EXPECT_TRUE(program->roundsWindow().isVisible());
    EXPECT_EQ(program->roundsWindow().model().step(), 5);
    EXPECT_TRUE(rounds<QCheckBox>("binary")->isChecked());
    emit guide->anchorClicked(QUrl("lesson:08-block-277316.talvoren"));
    EXPECT_EQ(rounds<QTabWidget>("tabs")->currentWidget()->objectName(), "blockCheckPage");
}

TEST_F(LessonsWidgetTest, TheStepAndTheWholeHashBecomePdfPages) {
    // "abc" pads to a single block, which gives the page count below: 64 rounds plus one final
    // addition make 65.
    program->showRounds(HashSource{"abc", ""});
    const HashRecording& hash = program->roundsWindow().model().first();
    // Steps 0 to 63 are the rounds, so step 64 is the final addition, where the digest is made.
    const QString step = StepHandoutHtml(hash, 0, 64);
    EXPECT_TRUE(step.contains("Final addition"));
    EXPECT_TRUE(step.contains(QString::fromStdString(DigestText(hash.digest))));
    // One page per round and one for the final addition.
    EXPECT_EQ(WholeHashHandoutHtml(hash).count("page-break-before"), 65);
    ASSERT_TRUE(WritePdf(step, path("step.pdf"), "step"));
    QFile pdf(path("step.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_EQ(pdf.read(5), "%PDF-");
    EXPECT_FALSE(WritePdf(step, path("no/such/dir/step.pdf"), "step"));
}

}  // namespace
}  // namespace talvoren::forms
