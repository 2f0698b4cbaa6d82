// What a learner and a screen reader get from the windows: fields that show
// their whole content, names for every control, toggles on the keyboard, a
// visible focus, the whole form and the guide on demand, the result heading.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/program.h"
#include "engine/message.h"

namespace talvoren::forms {
namespace {

// Each test starts with a new state and program and with all three designed forms open. The
// Rounds, statistics, exercises and guide windows are opened by the tests that need them.
class LearnerTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::make_unique<Program>(state);
        program->start();
        QTest::mouseClick(program->controlWindow().widget("Command1"), Qt::LeftButton);  // the Test Form too
    }

    // Only the windows laid out from a designed form are listed, since they share FormView and its
    // focusChain. The windows built from widgets are checked separately.
    std::vector<FormView*> forms() {
        return {&program->controlWindow(), &program->resultWindow(), &program->testWindow()};
    }
    // The cast is unchecked, so the name must be that of a line edit on the control window;
    // captions and buttons have to be fetched through widget() instead.
    QLineEdit* field(const char* name) { return static_cast<QLineEdit*>(program->controlWindow().widget(name)); }

    // It must stay declared before program, which is built on it and must be destroyed first.
    // Tests also write and read it directly, so it is the same state the program works on.
    RunState state;
    std::unique_ptr<Program> program;
};

// ---- designed content fits our font ----

struct LongestRow {
    // Used as the name of the generated test, so it must be unique within the suite and hold only
    // letters, digits and underscores.
    const char* fault;
    bool test_form;
    const char* field;
    // A leading blank is part of the text and takes up width like any other character, so it must
    // be kept in the rows.
    const char* text;
};

class LongestTextTest : public LearnerTest, public ::testing::WithParamInterface<LongestRow> {};

// The caret at the end while the first character still shows: the line edit
// did not scroll, so nothing of the text is cut off.
TEST_P(LongestTextTest, ShowsWhole) {
    const LongestRow& row = GetParam();
    // The cast on the first branch gives both branches the common type FormView&; the two window
    // classes would not otherwise agree in the conditional.
    FormView& window = row.test_form ? static_cast<FormView&>(program->testWindow()) : program->controlWindow();
    auto* e = static_cast<QLineEdit*>(window.widget(row.field));
    e->setText(QString::fromLatin1(row.text));
    e->setCursorPosition(static_cast<int>(e->text().size()));
    (void)e->grab();  // lays the text out, as painting does
    // The position under the left edge is the index of the first character still showing. Had the
    // edit scrolled by three characters to keep the caret in view, this would be about 3 instead
    // of 0.
    EXPECT_EQ(e->cursorPositionAt(QPoint(0, e->height() / 2)), 0) << e->width() << " px";
    // A text may be made to fit by a smaller font, but not below the smallest size the forms
    // allow.
    EXPECT_GE(e->font().pointSizeF(), FormView::kSmallestPointSize);
    // Grown to the right only: the designed place stays.
    const Control& c = *window.form().find(row.field);
    EXPECT_EQ(e->pos(), QPoint(Px(c.layout().left), Px(c.layout().top)));
}

// The rows hold the widest content for each field. 4294967295 is the largest 32-bit value, ten
// digits and a blank in front; 32767 is the largest signed 16-bit value. The digest appears once
// in f and once in 0, because the two characters need not be equally wide in a proportional font.
INSTANTIATE_TEST_SUITE_P(
    Rows, LongestTextTest,
    ::testing::Values(LongestRow{"DigestEndedMidDigest", false, "THash",
                                 "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff"},
                      LongestRow{"DigestOfWideDigits", false, "THash",
                                 "0000000000000000000000000000000000000000000000000000000000000000"},
                      LongestRow{"HexWordOfMinimum", false, "TMin1", "ffffffff"},
                      LongestRow{"TenDigitNonceWithItsBlank", false, "TNonce", " 2083236893"},
                      LongestRow{"FirstWordAsNumber", false, "TNumber", " 4294967295"},
                      LongestRow{"HashesCount", false, "Tcycle", " 4294967295"},
                      LongestRow{"MinimumNumber", false, "TMin", " 4294967295"},
                      LongestRow{"BlockNonce", false, "TNonce1", " 4294967295"},
                      LongestRow{"DeltaTimeMask", false, "TDtime", " 999999.99"},
                      LongestRow{"SecondsPerHashMask", false, "TAvgCycle", " 999.9999"},
                      LongestRow{"SecondsPerBlockMask", false, "TAvgCnt", " 999.9999"},
                      LongestRow{"VolumeTwelveDigits", false, "TVolume", "999999999999"},
                      LongestRow{"AverageVolumeTwelveDigits", false, "TAverage", "999999999999"},
                      LongestRow{"VolumeLostItsThirteenthDigit", false, "TVolume", " 3298534883328"},
                      LongestRow{"VolumeFifteenDigits", false, "TVolume", "999999999999999"},
                      LongestRow{"AverageVolumeFifteenDigits", false, "TAverage", "999999999999999"},
                      LongestRow{"LimitHexWord", false, "THLimit", "ffffffff"},
                      LongestRow{"LimitDecimal", false, "Tlimit", " 4294967295"},
                      LongestRow{"LimitFraction", false, "TLowLimit", " 1.000000000"},
                      LongestRow{"BlocksFound", false, "TMincnt", " 32767"},
                      LongestRow{"ToggleYes", false, "Tauto", "Yes"}, LongestRow{"TestCaseNumber", false, "TTest", "5"},
                      LongestRow{"NegativeCount", true, "Tn", "-32"},
                      LongestRow{"InputBitsLostTheRotatedBit", true, "Tinbin(0)", "11111111111111111111111111111111"},
                      LongestRow{"SecondInputBits", true, "Tinbin(1)", "00000000000000000000000000000000"},
                      LongestRow{"ThirdInputBits", true, "Tinbin(2)", "10101010101010101010101010101010"},
                      LongestRow{"ResultBits", true, "ToutBin", "11111111111111111111111111111111"},
                      LongestRow{"InputWord", true, "Tin(0)", "ffffffff"},
                      LongestRow{"ResultWord", true, "Tout", "ffffffff"},
                      LongestRow{"AddShowsDecimalInBitField", true, "ToutBin", "4294967295"}),
    [](const auto& info) { return std::string(info.param.fault); });

// Widening must not run a field into its neighbour; the designed layout's
// own overlaps (a caption reaching under its field) stay as they are.
TEST_F(LearnerTest, WidenedFieldsCoverNoOtherControl) {
    // The result window is left out; only the control window and the Test Form are searched for
    // widened controls.
    for (FormView* window :
         {static_cast<FormView*>(&program->controlWindow()), static_cast<FormView*>(&program->testWindow())}) {
        for (const Control& c : window->form().controls()) {
            QWidget* w = window->widget(c.layout().name);
            const int designed = Px(c.layout().width);
            // Controls still at their designed width, or narrower, have no added strip to test.
            if (w->width() <= designed) continue;
            // Only the added strip is tested. A field at x 10, designed 100 wide and now 130,
            // gives a strip from x 110 that is 30 wide, so overlaps inside the designed width do
            // not count.
            const QRect grown(w->x() + designed, w->y(), w->width() - designed, w->height());
            for (const Control& other : window->form().controls()) {
                QWidget* o = window->widget(other.layout().name);
                if (o != w) {
                    EXPECT_FALSE(grown.intersects(o->geometry()))
                        << c.layout().name << " grew over " << other.layout().name;
                }
            }
            // The designed client width is the limit on the right, where there may be no neighbour
            // to run into.
            EXPECT_LE(grown.right(), Px(window->form().geometry().client_width)) << c.layout().name;
        }
    }
}

// A select-all and copy in a field that shows its text shortened copies the
// whole text, not the marker.
TEST_F(LearnerTest, ShortenedFieldCopiesItsWholeText) {
    // The length only has to be enough for the padded field to shorten its text; the assertion on
    // the marker stops the test if it ever is not.
    const std::string message(2100, 'm');
    program->model()[ControlId::Message].setText(message);
    // The message was set in the model, so the widgets must be brought up to date before the
    // padded field is read.
    program->syncAll();
    QLineEdit* padded = field("TMsg1");
    ASSERT_TRUE(padded->text().contains("characters not shown"));
    // Emptied first, so that text left by an earlier copy cannot make the comparison pass.
    QApplication::clipboard()->clear();
    padded->setFocus();
    padded->selectAll();
    QTest::keySequence(padded, QKeySequence::Copy);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), PaddedHex(message));
    // A selection inside the shown start copies just that.
    padded->setSelection(0, 10);
    QTest::keySequence(padded, QKeySequence::Copy);
    // These ten characters lie before the marker, so the shown text and the whole text agree
    // there.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), PaddedHex(message).substr(0, 10));
    // Cut from the message field takes the whole text out of the model too.
    QLineEdit* msg = field("TMsg");
    msg->setFocus();
    msg->selectAll();
    QTest::keySequence(msg, QKeySequence::Cut);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), message);
    // Cutting has to empty the model and not only the widget, or the next sync would bring the
    // message back.
    EXPECT_EQ(program->model()[ControlId::Message].text(), "");
}

// ---- keyboard and assistive technology ----

TEST_F(LearnerTest, EveryFocusableControlAndWindowHasAnAccessibleName) {
    for (FormView* window : forms()) {
        // The text is asked for through the accessibility interface rather than the widget's
        // property, so this is what a screen reader would be told.
        QAccessibleInterface* w = QAccessible::queryAccessibleInterface(window);
        EXPECT_FALSE(w->text(QAccessible::Name).isEmpty()) << window->windowTitle().toStdString();
        EXPECT_FALSE(w->text(QAccessible::Description).isEmpty()) << window->windowTitle().toStdString();
        // The list starts empty for each window: two controls of one window may not share a
        // description, while controls of different windows may. Empty descriptions are not
        // compared.
        QStringList descriptions;
        for (QWidget* focusable : window->focusChain()) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(focusable);
            ASSERT_NE(a, nullptr);
            EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty()) << focusable->objectName().toStdString();
            const QString d = a->text(QAccessible::Description);
            if (!d.isEmpty()) {
                EXPECT_FALSE(descriptions.contains(d)) << "shared description: " << d.toStdString();
                descriptions << d;
            }
        }
    }
    // Names say what a field is, not its caption's abbreviation.
    EXPECT_EQ(field("THash")->accessibleName(), "Digest of the latest hash");
    EXPECT_EQ(field("TMincnt")->accessibleName(), "Blocks found");
    EXPECT_EQ(field("Tauto")->accessibleName(), "Auto mode");
}

// The windows built from widgets rather than designed forms: every control
// that takes focus, on every tab, is named, and so is each window; where the
// accessibility bridge cannot run this is what still checks them.
TEST_F(LearnerTest, RoundsStatisticsAndGuideControlsAreNamed) {
    // The windows are opened before they are examined, and the latest hash is handed to the Rounds
    // window. The guide is held by pointer and has to be shown before it can be looked at.
    program->showRounds(program->model().latestHash());
    program->showStatistics();
    program->showGuide();
    const std::vector<QWidget*> windows = {&program->roundsWindow(), &program->statisticsWindow(),
                                           program->guideWindow()};
    for (QWidget* window : windows) {
        ASSERT_NE(window, nullptr);
        EXPECT_FALSE(window->accessibleName().isEmpty()) << window->windowTitle().toStdString();
        EXPECT_FALSE(window->accessibleDescription().isEmpty()) << window->windowTitle().toStdString();
        QList<QWidget*> widgets = window->findChildren<QWidget*>();
        // findChildren returns descendants only, so the window itself is added; the guide is a
        // text browser and takes focus itself.
        widgets.prepend(window);
        // Widgets without focus are passed over, and so are descendants that live in a window of
        // their own, such as a popup list. Hidden tab pages are not passed over, so every tab is
        // covered without switching.
        for (QWidget* w : widgets) {
            // A scroll area's viewport and a spin box's line edit are parts of
            // the control a screen reader reads.
            if (w->focusPolicy() == Qt::NoFocus || w->window() != window) continue;
            if (qobject_cast<QAbstractSpinBox*>(w->parentWidget())) continue;
            // Being a child of a scroll area is not enough to be skipped: only its viewport is,
            // and any other focusable child must still have a name.
            if (qobject_cast<QAbstractScrollArea*>(w->parentWidget()) &&
                static_cast<QAbstractScrollArea*>(w->parentWidget())->viewport() == w)
                continue;
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(a, nullptr);
            EXPECT_FALSE(a->text(QAccessible::Name).trimmed().isEmpty())
                << window->windowTitle().toStdString() << ": " << w->metaObject()->className() << " "
                << w->objectName().toStdString();
        }
    }
}

TEST_F(LearnerTest, CaptionsAreTheBuddiesOfTheirFields) {
    // The buddy is what ties a caption to its field for Qt's accessibility. LLowLimit stands
    // before several limit fields and must lead to the hexadecimal one, THLimit.
    const std::pair<const char*, const char*> pairs[] = {
        {"LMsg", "TMsg"}, {"LHash", "THash"}, {"Lauto", "Tauto"}, {"LLowLimit", "THLimit"}, {"LTest", "TTest"}};
    for (const auto& [label, buddy] : pairs)
        EXPECT_EQ(static_cast<QLabel*>(program->controlWindow().widget(label))->buddy(), field(buddy)) << label;
    EXPECT_EQ(static_cast<QLabel*>(program->testWindow().widget("Ln"))->buddy(), program->testWindow().widget("Tn"));
}

// One key press on a toggle that starts at "No", with the text expected afterwards.
struct ToggleKeyRow {
    const char* fault;
    const char* field;
    Qt::Key key;
    const char* after;
};

class ToggleKeyTest : public LearnerTest, public ::testing::WithParamInterface<ToggleKeyRow> {};

// Each press is checked in the widget and in the model. For Tauto the run state is checked as
// well, since its click does more than change the text.
TEST_P(ToggleKeyTest, SwitchesLikeAClick) {
    const ToggleKeyRow& row = GetParam();
    QLineEdit* toggle = field(row.field);
    toggle->setFocus();
    // The caret goes to the end with nothing selected, so that a typed letter is added: X gives
    // "Nox" and does not replace the "No".
    toggle->end(false);
    // Any count other than 0 will do; it makes the reset to 0 below something that can be seen to
    // happen.
    state.hashes = 5;
    QTest::keyClick(toggle, row.key);
    EXPECT_EQ(toggle->text().toStdString(), row.after);
    EXPECT_EQ(program->model()[row.field].text(), row.after);
    if (std::string(row.field) == "Tauto") {
        EXPECT_EQ(state.auto_on, std::string(row.after) == "Yes");
        EXPECT_EQ(state.hashes, 0);  // the reset of Auto's click
    }
}

// Space, Return and keypad Enter are three different Qt keys, and each needs its own row. X is
// sent without Shift and so arrives as a small x.
INSTANTIATE_TEST_SUITE_P(Rows, ToggleKeyTest,
                         ::testing::Values(ToggleKeyRow{"SpaceReplacedNoByABlank", "Tauto", Qt::Key_Space, "Yes"},
                                           ToggleKeyRow{"EnterDidNothing", "Tauto", Qt::Key_Return, "Yes"},
                                           ToggleKeyRow{"KeypadEnterDidNothing", "Tio", Qt::Key_Enter, "Yes"},
                                           ToggleKeyRow{"ContinueOnlyByMouse", "TContinue", Qt::Key_Space, "Yes"},
                                           // Typing stays as designed.
                                           ToggleKeyRow{"TypingStillTypes", "Tio", Qt::Key_X, "Nox"}),
                         [](const auto& info) { return std::string(info.param.fault); });

TEST_F(LearnerTest, TogglesOfferThePressActionAndOtherFieldsDoNot) {
    for (const char* name : {"Tauto", "Tio", "TContinue"}) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(field(name));
        ASSERT_NE(a->actionInterface(), nullptr) << name;
        EXPECT_TRUE(a->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction())) << name;
        // Read before the press, this shows that the toggle's state is offered as its value and
        // that the "Yes" below comes from the action.
        EXPECT_EQ(a->text(QAccessible::Value), "No");
        // The action is called as assistive technology would call it, with no key or mouse event,
        // and must still reach the model.
        a->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_EQ(program->model()[name].text(), "Yes") << name;
    }
    QAccessibleInterface* msg = QAccessible::queryAccessibleInterface(field("TMsg"));
    // A plain field may have no action interface at all, or one without the press action; the null
    // check lets both pass.
    EXPECT_FALSE(msg->actionInterface() &&
                 msg->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

// The focused control must look different from the same control unfocused.
TEST_F(LearnerTest, FocusIsVisibleOnEveryControl) {
    for (FormView* window :
         {static_cast<FormView*>(&program->controlWindow()), static_cast<FormView*>(&program->testWindow())}) {
        window->activateWindow();
        // A widget only has the keyboard focus while its window is active, so without this the
        // hasFocus assertion below would fail.
        QApplication::setActiveWindow(window);
        for (QWidget* w : window->focusChain()) {
            // The focus is moved to the window first, so that the plain picture is not taken of a
            // control still focused.
            window->setFocus();
            const QImage plain = w->grab().toImage();
            w->setFocus();
            ASSERT_TRUE(w->hasFocus()) << w->objectName().toStdString();
            const QImage focused = w->grab().toImage();
            // The pictures are compared pixel by pixel, so one changed pixel is enough. The style
            // is named in the message because it draws much of the focus mark.
            EXPECT_TRUE(plain != focused)
                << w->objectName().toStdString() << " " << QApplication::style()->name().toStdString();
        }
    }
}

// ---- Tab through every window ----

// Pressing Tab from the first control must visit every control that takes
// focus and come back round, never staying in one (a table that walks its
// cells on Tab holds the keyboard there).
std::vector<QWidget*> TabStops(QWidget* window) {
    std::vector<QWidget*> stops;
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    // The window is added because findChildren leaves it out, though the check further down keeps
    // it only when it has no child widgets.
    widgets.prepend(window);
    for (QWidget* w : widgets) {
        // Left out are widgets Tab does not stop at, disabled ones, those that pass their focus on
        // to a proxy, and those hidden within the window. Pages of a tab widget that are not
        // current are hidden, so a caller must switch tabs and call again.
        if (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisibleTo(window) || !w->isEnabled() || w->focusProxy())
            continue;
        // Parts of a control: a spin box's or list's own line edit.
        if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget())) continue;
        if (w == window && !window->findChildren<QWidget*>().isEmpty()) continue;
        // The order is that of the object tree and need not be the Tab order; callers may only
        // rely on which widgets are in the list.
        stops.push_back(w);
    }
    return stops;
}

// Walks the window with real Tab presses and compares the widgets reached with those TabStops
// lists. A failed ASSERT leaves only this function, so a caller's loop goes on to its next window.
void ExpectTabWalksRound(QWidget* window, const std::string& what) {
    SCOPED_TRACE(what);
    window->show();
    window->raise();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    // Tab moves the focus only within the active window, and activation may take a moment even
    // after it was asked for.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const std::vector<QWidget*> stops = TabStops(window);
    if (stops.empty()) return;  // the Result Form: lines of text only
    QWidget* first = stops.front();
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != nullptr; }, 1000));
    // Read again because the focus may have landed on another widget than the one asked for; the
    // walk must end where it really began.
    first = QApplication::focusWidget();
    std::set<QWidget*> visited{first};
    bool round = false;
    // Twice the number of stops and four more leaves room for focusable widgets TabStops leaves
    // out, and still ends a walk that never closes. Five stops allow 14 presses.
    const int presses = 2 * static_cast<int>(stops.size()) + 4;
    for (int i = 0; i < presses && !round; ++i) {
        QWidget* before = QApplication::focusWidget();
        QTest::keyClick(before, Qt::Key_Tab);
        QWidget* after = QApplication::focusWidget();
        ASSERT_NE(after, nullptr);
        EXPECT_NE(after, before) << "Tab stays in " << before->metaObject()->className() << " "
                                 << before->objectName().toStdString();
        // Further presses would only repeat the same failure, so the walk ends at the first widget
        // that keeps the focus.
        if (after == before) return;
        round = after == first;
        visited.insert(after);
    }
    EXPECT_TRUE(round) << "Tab did not come back round in " << presses << " presses";
    // Coming back round is not enough, as a short cycle can pass some controls by; each listed
    // stop must have been visited.
    for (QWidget* w : stops)
        EXPECT_TRUE(visited.count(w)) << "Tab never reaches " << w->metaObject()->className() << " "
                                      << w->objectName().toStdString() << " (" << w->accessibleName().toStdString()
                                      << ")";
}

TEST_F(LearnerTest, TabLeavesEveryTableAndReachesEveryControl) {
    for (FormView* window : forms()) ExpectTabWalksRound(window, window->windowTitle().toStdString());
    program->showRounds(program->model().latestHash());
    RoundsWindow& rounds = program->roundsWindow();
    // The comparison is switched on before the walk, so that controls depending on it are shown
    // and enabled and are counted as stops.
    rounds.findChild<QCheckBox*>(QStringLiteral("compare"))->setChecked(true);
    auto* tabs = rounds.findChild<QTabWidget*>(QStringLiteral("tabs"));
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        // Only the current page's widgets are visible to TabStops, so each page is made current
        // and walked by itself.
        tabs->setCurrentIndex(i);
        ExpectTabWalksRound(&rounds, "Rounds, " + tabs->tabText(i).toStdString());
    }
    program->showStatistics();
    ExpectTabWalksRound(&program->statisticsWindow(), "Search Statistics");
    // An exercise of a round's words, its worked solution shown: every button on.
    program->showExercises();
    ExercisesWindow& exercises = program->exercisesWindow();
    const auto& sheet = exercises.model().sheet();
    // Finds the first exercise with a source. Without one, the button that leads to the Rounds
    // window stays disabled and would drop out of the walk.
    const auto round_words =
        std::find_if(sheet.begin(), sheet.end(), [](const auto& e) { return e.source.has_value(); });
    ASSERT_NE(round_words, sheet.end());
    // The distance from the start of the sheet is the exercise's index, which is what showExercise
    // takes.
    exercises.showExercise(static_cast<int>(round_words - sheet.begin()));
    exercises.showHow();
    ExpectTabWalksRound(&exercises, "Exercises");
}

// Enter on a focused push button presses it, as Space does.
TEST_F(LearnerTest, EnterPressesTheFocusedButton) {
    QWidget* calc = program->controlWindow().widget("CommandMain");
    // Copied before the key press; a reference into the state would change along with it and the
    // comparison would say nothing.
    const auto blocks_before = program->model().state().block_number;
    calc->setFocus();
    QTest::keyClick(calc, Qt::Key_Return);
    EXPECT_GT(program->model().state().block_number, blocks_before) << "Enter on Calc made no hash";
    program->showRounds(program->model().latestHash());
    auto* forward = program->roundsWindow().findChild<QPushButton*>(QStringLiteral("forward"));
    ASSERT_NE(forward, nullptr);
    const int round = program->roundsWindow().model().round();
    // Return and keypad Enter are separate keys in Qt. Calc is pressed with the first and this
    // button with the second, so both are covered across the two windows.
    QTest::keyClick(forward, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(program->roundsWindow().model().round(), round + 1);
}

// "New sequence" resets the counters as a message change does, and keeps
// the message; the statistics window starts again with it.
TEST_F(LearnerTest, NewSequenceResetsTheCountersAndKeepsTheMessage) {
    ControlWindow& control = program->controlWindow();
    EXPECT_TRUE(control.actions().contains(control.newSequenceAction()));
    EXPECT_EQ(control.newSequenceAction()->shortcut(), QKeySequence("Ctrl+N"));
    // Three hashes give the counters something to lose, and the assertions below make sure they
    // are above 0 before the reset.
    for (int i = 0; i < 3; ++i) QTest::mouseClick(control.widget("CommandMain"), Qt::LeftButton);
    program->showStatistics();
    ASSERT_GT(program->model().state().block_number, 0);
    ASSERT_GT(program->statisticsWindow().live().hashes(), 0);
    const std::string message = program->model()[ControlId::Message].text();
    control.newSequenceAction()->trigger();
    EXPECT_EQ(program->model().state().block_number, 0);
    EXPECT_EQ(program->model().state().hashes, 0);
    EXPECT_EQ(program->model()[ControlId::Message].text(), message);
    EXPECT_EQ(program->model().result().lineText(9), " ");
    EXPECT_EQ(program->statisticsWindow().live().hashes(), 0) << "the charts kept the old sequence";
    // The next Calc starts the sequence again from the message alone.
    QTest::mouseClick(control.widget("CommandMain"), Qt::LeftButton);
    // Three hashes were made before the reset, so a counter that was not really restarted would
    // show 4 here.
    EXPECT_EQ(program->model().state().block_number, 1);
}

// The statistics window tells the limit the next run takes as it opens.
TEST_F(LearnerTest, StatisticsShowTheLimitBeforeAnyRun) {
    QLineEdit* hex = field("THLimit");
    // The old limit is cleared directly, then the new one is typed key by key, so that it arrives
    // as a learner's input would.
    hex->setText(QString());
    QTest::keyClicks(hex, "000fffff");
    program->showStatistics();
    // The limit must already lead the facts although no hash has been made in this test.
    EXPECT_TRUE(program->statisticsWindow().factsText().startsWith("limit 000fffff"))
        << program->statisticsWindow().factsText().toStdString();
}

// Ctrl++ in one of our windows zooms the text of all three, Ctrl+0 undoes
// it, and a window opened later (the guide) takes the zoom of the session.
TEST_F(LearnerTest, TextZoomFollowsTheKeysForTheSession) {
    program->showRounds(program->model().latestHash());
    RoundsWindow& rounds = program->roundsWindow();
    auto* explanation = rounds.findChild<QTextBrowser*>(QStringLiteral("explanation"));
    auto* schedule = rounds.findChild<QWidget*>(QStringLiteral("schedule"));
    ASSERT_NE(explanation, nullptr);
    // The sizes are measured before any zoom, and the later checks are relative to them, so the
    // test does not depend on the platform's font.
    const double base = explanation->font().pointSizeF();
    const int schedule_height = schedule->height();
    rounds.activateWindow();
    QApplication::setActiveWindow(&rounds);
    // The zoom keys are sent to a window that must be active first, and activation can lag behind
    // the request.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&rounds));
    QTest::keyClick(&rounds, Qt::Key_Plus, Qt::ControlModifier);
    // Ctrl+=: the key of Ctrl++ without Shift, also a zoom in.
    QTest::keyClick(&rounds, Qt::Key_Equal, Qt::ControlModifier);
    // The two presses add 0.1 each to 1.0. Multiplying by 1.1 twice would give 1.21 and fail here.
    EXPECT_DOUBLE_EQ(program->zoom().factor(), 1.2);
    EXPECT_NEAR(explanation->font().pointSizeF(), base * 1.2, 0.01);
    // Table rows do not grow by themselves when the font does, so the height is checked apart from
    // the font size.
    EXPECT_GT(schedule->height(), schedule_height) << "the table kept its rows while its font grew";
    // The statistics window follows, and the guide opens zoomed.
    program->showStatistics();
    auto* facts = program->statisticsWindow().findChild<QLabel*>(QStringLiteral("Facts"));
    ASSERT_NE(facts, nullptr);
    // Taken while the zoom is at 1.2, as is the guide's size below; both must shrink by that
    // factor later.
    const double facts_size = facts->font().pointSizeF();
    // Hidden before the zoom is undone, so the last check shows that a window out of sight follows
    // the zoom too.
    rounds.hide();
    program->showGuide();
    const double guide_size = program->guideWindow()->font().pointSizeF();
    QApplication::setActiveWindow(program->guideWindow());
    ASSERT_TRUE(QTest::qWaitForWindowActive(program->guideWindow()));
    QTest::keyClick(program->guideWindow(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_DOUBLE_EQ(program->zoom().factor(), 1.0);
    // The zoomed size is compared with 1.2 times the present one: 12 points must have gone back to
    // 10. This also proves that the guide had opened zoomed.
    EXPECT_NEAR(program->guideWindow()->font().pointSizeF() * 1.2, guide_size, 0.01);
    EXPECT_NEAR(facts->font().pointSizeF() * 1.2, facts_size, 0.01);
    EXPECT_NEAR(explanation->font().pointSizeF(), base, 0.01);
}

// ---- the whole form on demand, the guide on F1 ----

TEST_F(LearnerTest, ShowAllControlsGivesTheDesignedAreaWithTheResultWindowDocked) {
    ControlWindow& control = program->controlWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return program->placedAtStart(); }, 60000));  // later sizes are the test's
    // The action must have something to reveal; if the window already had the full width, the size
    // check below would pass without it.
    ASSERT_LT(control.width(), Px(8775));  // the designed start size hides the right-hand column
    EXPECT_TRUE(control.actions().contains(control.showAllAction()));
    EXPECT_EQ(control.contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(control.showAllAction()->text(), "Show all controls");
    EXPECT_EQ(control.showAllAction()->shortcut(), QKeySequence("Ctrl+Shift+A"));
    control.showAllAction()->trigger();
    EXPECT_EQ(control.size(), QSize(Px(8775), Px(5520)));
    // At the control window's right edge where the screen has room there;
    // on the screen in any case.
    const QRect area = control.screen()->availableGeometry();
    // Measured anew on each call, because the windows may still be moving while the wait below
    // polls it.
    const auto docked = [&] {
        // Frames are used rather than client areas, so that title bar and borders count. The left
        // edge plus the width is the first free pixel: left 0 and width 600 give 600, where
        // QRect::right() would give 599.
        const QRect c = control.frameGeometry();
        const QRect r = program->resultWindow().frameGeometry();
        const QRect beside(QPoint(c.left() + c.width(), c.top()), r.size());
        // If the result window fits whole beside the control window it must stand exactly there;
        // otherwise any place wholly on the screen will do.
        return area.contains(beside) ? r.topLeft() == beside.topLeft() : area.contains(r);
    };
    EXPECT_TRUE(QTest::qWaitFor(docked, 60000));  // a condition, not a delay
}

TEST_F(LearnerTest, F1OpensTheGuideFromEveryWindow) {
    for (QWidget* window : std::vector<QWidget*>{&program->controlWindow(), &program->resultWindow(),
                                                 &program->testWindow(), &program->roundsWindow()}) {
        // The pointer is null until the guide has been opened once. Hiding it on later rounds
        // makes sure that this window's F1 is what shows it.
        if (program->guideWindow()) program->guideWindow()->hide();
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        QTest::keyClick(window, Qt::Key_F1);
        ASSERT_NE(program->guideWindow(), nullptr) << window->windowTitle().toStdString();
        EXPECT_TRUE(program->guideWindow()->isVisible()) << window->windowTitle().toStdString();
    }
    const QString guide = static_cast<QTextBrowser*>(program->guideWindow())->toPlainText();
    // The topics are looked for in the plain text, so markup within a name cannot hide it; a guide
    // that opened empty would fail on each of them.
    for (const char* topic : {"Avg/Cycle", "0.0000", "Ctrl+Shift+A", "Talvoren.Data.txt", "Cycle", "Test Form"})
        EXPECT_TRUE(guide.contains(QLatin1String(topic))) << topic;
}

// Each figure's tooltip says in one line what the guide's table says it
// shows, so the two cannot drift apart. Rows whose guide line covers two or
// three fields name the words those fields share.
TEST_F(LearnerTest, FigureTooltipsSayWhatTheGuideSays) {
    // The guide is read from the resources built into the program, so the test needs no file
    // beside it.
    QFile file(QStringLiteral(":/talvoren/guide.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::map<QString, QString> shows;  // the guide's "What it shows", by field
    bool in_table = false;
    // Splitting "| Calc | text |" at the bars gives an empty first piece, then the field, its text
    // and an empty end. That is why a table row has at least four pieces and the useful ones are 1
    // and 2. The next "## " heading ends the table.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("## "))) in_table = line.contains(QLatin1String("Control Form's figures"));
        const QStringList cells = line.split(QLatin1Char('|'));
        if (in_table && cells.size() >= 4 && !cells[1].contains(QLatin1String("---")))
            shows[cells[1].trimmed()] = cells[2].trimmed();
    }
    // The table's heading row was read like the others and is taken out here; the row of dashes
    // was already skipped.
    shows.erase(QStringLiteral("Field"));
    // Each key is the field's name exactly as the guide's table writes it, with the controls it
    // stands for. A new row in the guide needs an entry here.
    const std::map<QString, std::vector<const char*>> fields = {{"Calc", {"CommandMain"}},
                                                                {"End", {"CommandEnd"}},
                                                                {"Auto", {"Tauto"}},
                                                                {"block #", {"TMincnt"}},
                                                                {"Msg", {"TMsg"}},
                                                                {"Nonce", {"TNonce"}},
                                                                {"(padded)", {"TMsg1"}},
                                                                {"Hash", {"THash"}},
                                                                {"Number", {"TNumber"}},
                                                                {"Cycle", {"Tcycle"}},
                                                                {"Nonce (lower)", {"TNonce1"}},
                                                                {"Delta time", {"TDtime"}},
                                                                {"Avg/Cycle", {"TAvgCycle"}},
                                                                {"Avg/block", {"TAvgCnt"}},
                                                                {"Volume", {"TVolume"}},
                                                                {"Average", {"TAverage"}},
                                                                {"IO", {"Tio"}},
                                                                {"Msg Test", {"TTest"}},
                                                                {"Continue", {"TContinue"}},
                                                                {"Minimum / Hexadecimal", {"TMin", "TMin1"}},
                                                                {"Low Limit", {"THLimit", "Tlimit", "TLowLimit"}}};
    // Only rows that stand for several controls are listed; for the others the guide's whole text
    // must be in the tooltip.
    const std::map<QString, QString> shared = {{"Minimum / Hexadecimal", "first word of the latest block"},
                                               {"Low Limit", "the limit as a"}};
    // Equal sizes, together with the lookup of each guide row below, mean that the two lists name
    // the same figures with none left over on either side.
    EXPECT_EQ(shows.size(), fields.size()) << "a figure of the guide without a field here, or the other way";
    for (const auto& [figure, what] : shows) {
        SCOPED_TRACE(figure.toStdString());
        const auto names = fields.find(figure);
        ASSERT_NE(names, fields.end());
        const QString words = shared.count(figure) ? shared.at(figure) : what;
        for (const char* name : names->second) {
            const QString tip = program->controlWindow().widget(name)->toolTip();
            // Letter case is ignored, so the same words may start a sentence in one place and
            // stand inside one in the other.
            EXPECT_TRUE(tip.contains(words, Qt::CaseInsensitive)) << name << ": " << tip.toStdString();
            EXPECT_FALSE(tip.contains(QLatin1Char('\n'))) << name;
        }
    }
}

// ---- the result heading ----

TEST_F(LearnerTest, ResultHeadingNamesTheColumnsAboveTheRecords) {
    ResultWindow& result = program->resultWindow();
    auto* first = static_cast<QLabel*>(result.widget("LMsg(0)"));
    QWidget* heading = result.heading();
    EXPECT_LE(heading->geometry().bottom(), first->y());
    EXPECT_FALSE(heading->toolTip().isEmpty());
    const auto names = heading->findChildren<QLabel*>();
    ASSERT_EQ(names.size(), 11);
    // The heading is lined up with the records by text widths, which only holds if both are drawn
    // in the same font.
    for (QLabel* name : names) EXPECT_EQ(name->font(), first->font());

    QTest::mouseClick(program->controlWindow().widget("CommandMain"), Qt::LeftButton);
    // The hash changes the model; the sync makes sure the label read next shows the new record.
    program->syncAll();
    auto* newest = static_cast<QLabel*>(result.widget("LMsg(9)"));
    const QString record = newest->text();
    // Guards the measurement below: a blank line would have no 21 characters to measure.
    ASSERT_GT(record.size(), 100);
    EXPECT_EQ(record.toStdString(), result.form().controls()[9].text());  // records unchanged
    // The hex word's name starts where the record's word starts (column 22).
    QLabel* word = nullptr;
    for (QLabel* name : names)
        if (name->text() == "word") word = name;
    ASSERT_NE(word, nullptr);
    // The 21 characters before column 22 are measured in the record's own font. The name's x
    // counts from the heading's left edge, so the heading's x is added before the two are
    // compared.
    EXPECT_EQ(heading->x() + word->x(), newest->x() + newest->fontMetrics().horizontalAdvance(record.left(21)));
    // Narrow columns of blanks still keep their names apart.
    for (qsizetype i = 1; i < names.size(); ++i)
        EXPECT_LT(names[i - 1]->geometry().right(), names[i]->x()) << names[i]->text().toStdString();
}

}  // namespace
}  // namespace talvoren::forms
