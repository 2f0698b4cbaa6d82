// The exercises window on the offscreen platform: opened by Ctrl+E and the
// context menus, a learner's answers judged as typed, the worked solution,
// the rounds the words come from, and the results and sheet written out.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBrowser>
#include <memory>

#include "app/program.h"
#include "testing/temp_dir.h"

namespace talvoren::forms {
namespace {

namespace ex = talvoren::exercises;

// The fixture builds a new RunState and a started Program for each test, so sheets, answers and
// open windows never carry over from one test to the next.
class ExercisesWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::make_unique<Program>(state);
        program->start();
    }
    ExercisesWindow& window() { return program->exercisesWindow(); }
    // The match is on the exact accessible name, so rewording a button for screen readers means
    // changing the tests that press it. A name with no button is recorded as a failure and gives
    // null.
    QPushButton* button(const char* accessible_name) {
        for (auto* b : window().findChildren<QPushButton*>())
            if (b->accessibleName() == QLatin1String(accessible_name)) return b;
        ADD_FAILURE() << "no button " << accessible_name;
        return nullptr;
    }
    // The sheet is asked for as a learner would do it. Name and set must both be filled in before
    // Return, because that key is what makes the sheet from them.
    void makeSheet(const char* name, int set) {
        window().nameField()->setText(name);
        window().setField()->setValue(set);
        QTest::keyClick(window().nameField(), Qt::Key_Return);
    }
    // Gives the first position of the topic in the sheet, or -1 if there is none. The same number
    // serves as the row in the exercise list.
    int indexOf(ex::Topic topic) {
        const auto& sheet = window().model().sheet();
        for (std::size_t i = 0; i < sheet.size(); ++i)
            if (sheet[i].topic == topic) return static_cast<int>(i);
        return -1;
    }
    // setText replaces the previous answer whole, and Return hands it in for judging.
    void type(const QString& answer) {
        window().answerField()->setText(answer);
        QTest::keyClick(window().answerField(), Qt::Key_Return);
    }

    // Declared before program, so it is built first and destroyed last; the program is constructed
    // from it.
    RunState state;
    std::unique_ptr<Program> program;
};

TEST_F(ExercisesWidgetTest, CtrlEAndBothContextMenusOpenIt) {
    EXPECT_FALSE(window().isVisible());
    QTest::keyClick(&program->controlWindow(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(window().windowTitle(), "Exercises");
    for (QWidget* w :
         {static_cast<QWidget*>(&program->controlWindow()), static_cast<QWidget*>(&program->resultWindow())}) {
        // Hidden again on each pass, so that the visible window at the end can only come from this
        // window's own action.
        window().hide();
        QAction* exercises = nullptr;
        for (QAction* a : w->actions())
            if (a->text() == "Exercises") exercises = a;
        ASSERT_NE(exercises, nullptr) << w->windowTitle().toStdString();
        EXPECT_EQ(exercises->shortcut(), QKeySequence("Ctrl+E"));
        // Triggering the action stands for choosing the menu entry, without a popup menu that
        // would have to be driven.
        exercises->trigger();
        EXPECT_TRUE(window().isVisible());
    }
}

TEST_F(ExercisesWidgetTest, AnswersAreJudgedAtOnceAndScored) {
    makeSheet("Ada", 2);
    EXPECT_EQ(window().exerciseList()->count(), 19);
    const int i = indexOf(ex::Topic::Sigma1);
    window().exerciseList()->setCurrentRow(i);
    EXPECT_EQ(window().currentExercise(), i);
    EXPECT_TRUE(window().questionLabel()->text().contains("Sigma1"));
    // The expected answer is read from the model, so the test needs no fixed word of its own.
    const std::string key = window().model().sheet()[static_cast<std::size_t>(i)].answer;
    type("zz");
    EXPECT_TRUE(window().verdictLabel()->text().startsWith("Could not read"))
        << window().verdictLabel()->text().toStdString();
    // The wrong answer must differ in value from the key: "0" would be right for a key of
    // 00000000, so "1" is typed in that case.
    type(key == "00000000" ? "1" : "0");
    EXPECT_TRUE(window().verdictLabel()->text().contains("Wrong"));
    EXPECT_TRUE(window().exerciseList()->item(i)->text().startsWith("✗"));
    // The key in capitals must count as right, so letter case plays no part in the judging.
    type(QString::fromStdString(key).toUpper());
    EXPECT_TRUE(window().verdictLabel()->text().contains("Right"));
    EXPECT_TRUE(window().exerciseList()->item(i)->text().startsWith("✓"));
    // The last answer replaces the earlier ones: after "zz", a wrong word and the right one, the
    // 19 exercises stand at 1 right, 0 wrong and 18 open.
    EXPECT_EQ(window().scoreLabel()->text(), "Score: 1 right, 0 wrong, 18 open");
}

TEST_F(ExercisesWidgetTest, ShowHowAndShowInRoundsUseTheHashTheWordsComeFrom) {
    makeSheet("Ada", 2);
    const int i = indexOf(ex::Topic::T1);
    window().showExercise(i);
    button("Show how it is worked out")->click();
    const ex::Exercise& e = window().model().sheet()[static_cast<std::size_t>(i)];
    EXPECT_TRUE(window().solution()->toPlainText().contains("Round " + QString::number(e.step)));
    button("Show the hash these words come from in the Rounds window")->click();
    EXPECT_TRUE(program->roundsWindow().isVisible());
    ASSERT_TRUE(program->roundsWindow().model().hasHash());
    // The source is optional and is dereferenced here, which needs an exercise made from a hash's
    // round, as T1 is.
    EXPECT_EQ(program->roundsWindow().model().first().source, *e.source);
    EXPECT_EQ(program->roundsWindow().model().step(), e.step);
    // Word operations have no hash behind them.
    window().showExercise(indexOf(ex::Topic::Xor));
    EXPECT_FALSE(button("Show the hash these words come from in the Rounds window")->isEnabled());
}

TEST_F(ExercisesWidgetTest, ResultsAndTheSheetAreWrittenOnlyWhenAsked) {
    testing::TempDir dir("talvoren-exercises");
    makeSheet("Ada", 2);
    window().showExercise(indexOf(ex::Topic::PaddingBlocks));
    type("3");
    const QString csv_path = QString::fromStdString((dir.path() / "results.csv").string());
    ASSERT_TRUE(window().saveResults(csv_path));
    QFile csv(csv_path);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = csv.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3);  // heading, one answer, the empty end
    EXPECT_TRUE(lines[1].startsWith("Ada,2,\"15. padding_blocks:")) << lines[1].toStdString();
    // The directory "no" does not exist, so the file cannot be created and the failure must come
    // back as false.
    EXPECT_FALSE(window().saveResults(QString::fromStdString((dir.path() / "no" / "such.csv").string())));

    const QString pdf_path = QString::fromStdString((dir.path() / "sheet.pdf").string());
    ASSERT_TRUE(window().exportPdf(pdf_path, false));
    QFile pdf(pdf_path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");
    // The flag decides whether answers are printed. The same answer is looked for both ways, so
    // its absence here is not just a difference in format.
    EXPECT_FALSE(window().sheetHtml(false).contains(QString::fromStdString(window().model().sheet()[0].answer)));
    EXPECT_TRUE(window().sheetHtml(true).contains(QString::fromStdString(window().model().sheet()[0].answer)));
}

}  // namespace
}  // namespace talvoren::forms
