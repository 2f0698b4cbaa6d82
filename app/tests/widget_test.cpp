// The Qt windows on the offscreen platform: what the user types and clicks
// reaches the models, and what the models hold reaches the widgets.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/program.h"
#include "display/display.h"
#include "engine/message.h"

namespace talvoren::forms {
namespace {

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::make_unique<Program>(state);
        program->start();
    }

    QLineEdit* field(const char* name) { return static_cast<QLineEdit*>(program->controlWindow().widget(name)); }

    // The control window's Ctrl+R; F1 is a shortcut there too.
    QShortcut* showResults() {
        for (QShortcut* s : program->controlWindow().findChildren<QShortcut*>())
            if (s->key() == QKeySequence(Qt::CTRL | Qt::Key_R)) return s;
        return nullptr;
    }

    // A key press carrying text that no plain key makes.
    static void type(QWidget* w, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QApplication::sendEvent(w, &press);
    }

    RunState state;
    std::unique_ptr<Program> program;
};

TEST_F(WidgetTest, TypingMessagePreviewsPaddedMessage) {
    QLineEdit* msg = field("TMsg");
    msg->selectAll();
    QTest::keyClicks(msg, "abcd");
    EXPECT_EQ(program->model()[ControlId::Message].text(), "abcd");
    EXPECT_EQ(field("TMsg1")->text().toStdString(), PaddedHex("abcd"));
}

TEST_F(WidgetTest, MessageRefusesCharactersOutsideLatin1) {
    QLineEdit* msg = field("TMsg");
    msg->end(false);
    type(msg, QString::fromUtf8("\xc3\xa9"));  // é is Latin-1: taken
    EXPECT_EQ(program->model()[ControlId::Message].text(), "I am Orvantis\xe9");
    type(msg, QString::fromUtf8("\xe2\x82\xac"));  // the euro sign is not
    EXPECT_EQ(program->model()[ControlId::Message].text(), "I am Orvantis\xe9");
    EXPECT_EQ(msg->text(), QString::fromLatin1("I am Orvantis\xe9"));
}

TEST_F(WidgetTest, CalcWithAutoOffHashesOnce) {
    QTest::mouseClick(program->controlWindow().widget("CommandMain"), Qt::LeftButton);
    EXPECT_EQ(state.hashes, 1);
    EXPECT_EQ(state.nonce, Nonce::ofWhole(0));
    EXPECT_EQ(field("THash")->text().size(), 64);
    EXPECT_EQ(field("THash")->text().toStdString(), program->model()[ControlId::Digest].text());
    EXPECT_EQ(static_cast<QPushButton*>(program->controlWindow().widget("CommandEnd"))->text(), "End");
    auto* last_line = static_cast<QLabel*>(program->resultWindow().widget("LMsg(9)"));
    EXPECT_EQ(last_line->text().toStdString(), program->model().result().lineText(9));
    EXPECT_NE(last_line->text(), " ");
}

TEST_F(WidgetTest, ClickOnAutoFieldToggles) {
    QTest::mouseClick(field("Tauto"), Qt::LeftButton);
    EXPECT_EQ(field("Tauto")->text(), "Yes");
    EXPECT_TRUE(state.auto_on);
}

// A double-click is one click and a double-click, not two clicks: it must
// not flip a toggle there and straight back.
TEST_F(WidgetTest, DoubleClickOnAutoFieldTogglesOnce) {
    QWidget* w = field("Tauto");
    const QPoint at = w->rect().center();
    QTest::mousePress(w, Qt::LeftButton, {}, at);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &dbl);
    QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    EXPECT_EQ(field("Tauto")->text(), "Yes");
    EXPECT_TRUE(state.auto_on);
    QTest::mouseClick(w, Qt::LeftButton, {}, at);
    EXPECT_EQ(field("Tauto")->text(), "No");
}

TEST_F(WidgetTest, HexLimitBackgroundFollowsModel) {
    QLineEdit* limit = field("THLimit");
    limit->selectAll();
    QTest::keyClicks(limit, "0010000");
    EXPECT_EQ(limit->palette().color(QPalette::Base), QColor(255, 255, 0));
    QTest::keyClicks(limit, "0");
    EXPECT_EQ(limit->palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(field("Tlimit")->text(), " 1048576");
}

TEST_F(WidgetTest, ResultWindowOpensAtRightEdgeOfControlWindow) {
    const QRect control = program->controlWindow().frameGeometry();
    const QRect result = program->resultWindow().frameGeometry();
    EXPECT_TRUE(program->resultWindow().isVisible());
    EXPECT_EQ(result.left(), control.left() + control.width());
    EXPECT_EQ(result.top(), control.top());
    EXPECT_EQ(control.width(), Px(5220));
    EXPECT_EQ(control.height(), Px(5310));
    EXPECT_EQ(result.width(), Px(6900));
    EXPECT_EQ(program->controlWindow().windowTitle(), "Control Form");
    EXPECT_EQ(program->resultWindow().windowTitle(), "Result Form");
}

// Walks the Tab chain from its first widget and back round to it.
void ExpectTabOrder(const FormView& window, const std::vector<const char*>& expected) {
    QWidget* w = window.widget(expected.front());
    for (const char* name : expected) {
        EXPECT_EQ(w->objectName().toStdString(), name);
        do {
            w = w->nextInFocusChain();
        } while (!(w->focusPolicy() & Qt::TabFocus) || w->isWindow());
    }
    EXPECT_EQ(w->objectName().toStdString(), expected.front());  // wraps around
}

TEST_F(WidgetTest, TabOrderFollowsTabIndex) {
    ExpectTabOrder(
        program->controlWindow(),
        {"Command1", "CommandEnd", "TMsg",    "CommandMain", "THash",     "TNonce",    "TNumber", "TMin",  "TMin1",
         "TMsg1",    "TDtime",     "TNonce1", "TMincnt",     "TAvgCycle", "TAvgCnt",   "Tio",     "Tauto", "Tlimit",
         "TAverage", "TVolume",    "Tcycle",  "TTest",       "TContinue", "TLowLimit", "THLimit"});
}

TEST_F(WidgetTest, TestWindowTabOrderStartsAtTheList) {
    QTest::mouseClick(program->controlWindow().widget("Command1"), Qt::LeftButton);
    ExpectTabOrder(program->testWindow(), {"Combo1", "Tin(0)", "Tin(1)", "Tinbin(2)", "Tinbin(0)", "Tout", "ToutBin",
                                           "CommandCalc", "CommandEnd", "Tn", "Tinbin(1)", "Tin(2)"});
}

TEST_F(WidgetTest, TestButtonShowsTestWindowWithUnselectedList) {
    QTest::mouseClick(program->controlWindow().widget("Command1"), Qt::LeftButton);
    EXPECT_TRUE(program->testWindow().isVisible());
    EXPECT_EQ(program->testWindow().windowTitle(), "Test Form");
    EXPECT_EQ(program->model().test().selected(), -1);
    auto* list = static_cast<QComboBox*>(program->testWindow().widget("Combo1"));
    EXPECT_EQ(list->count(), 9);
    EXPECT_EQ(list->currentIndex(), -1);
    EXPECT_FALSE(list->isEditable());
    list->setCurrentIndex(4);
    EXPECT_EQ(program->model().test().selected(), 4);
}

TEST_F(WidgetTest, ClosingControlWindowEndsProgram) {
    program->controlWindow().close();
    EXPECT_TRUE(program->quitRequested());
    EXPECT_TRUE(program->model().ending());
    EXPECT_FALSE(program->controlWindow().isVisible());
    EXPECT_FALSE(program->resultWindow().isVisible());
}

TEST_F(WidgetTest, EndDuringAutoRunLeavesTheEventLoop) {
    QTest::mouseClick(field("Tauto"), Qt::LeftButton);
    QWidget* calc = program->controlWindow().widget("CommandMain");
    QWidget* end = program->controlWindow().widget("CommandEnd");
    bool run_returned = false;
    QTimer::singleShot(0, [&] {
        // Both clicks wait for the run's first pass over the events: Stop, then End.
        QMetaObject::invokeMethod(end, "click", Qt::QueuedConnection);
        QMetaObject::invokeMethod(end, "click", Qt::QueuedConnection);
        static_cast<QPushButton*>(calc)->click();
        run_returned = true;
    });
    QTimer guard;  // a broken unwind must fail, not hang
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(20000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_TRUE(run_returned);
    EXPECT_TRUE(program->quitRequested());
    EXPECT_EQ(program->model().runDepth(), 0);
    EXPECT_FALSE(state.searching);
}

TEST_F(WidgetTest, ClosedResultWindowComesBackWithCtrlR) {
    program->resultWindow().close();
    EXPECT_FALSE(program->resultWindow().isVisible());
    EXPECT_FALSE(program->quitRequested());
    QShortcut* shortcut = showResults();
    ASSERT_NE(shortcut, nullptr);
    emit shortcut->activated();
    EXPECT_TRUE(program->resultWindow().isVisible());
    EXPECT_TRUE(program->model().result().visible());
}

// A second report must not hide the first: the one box lists them, newest last.
TEST_F(WidgetTest, ReportsReuseOneNonModalBoxAndStayReadable) {
    program->host().report("first");
    program->host().report("second");
    QMessageBox* box = program->host().reportBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->text(), "first\n\nsecond");
    EXPECT_EQ(program->controlWindow().findChildren<QMessageBox*>().size(), 1);
}

// One "Calc" with a decimal limit of 1e20 clamps the limit and the low limit.
TEST_F(WidgetTest, BothClampsOfOneCalcAreShown) {
    QLineEdit* limit = field("Tlimit");
    limit->selectAll();
    QTest::keyClicks(limit, "1e20");
    QTest::mouseClick(program->controlWindow().widget("CommandMain"), Qt::LeftButton);
    const QString text = program->host().reportBox()->text();
    const qsizetype limit_at = text.indexOf("The limit 1E+20 is outside");
    const qsizetype low_at = text.indexOf("The low limit ");
    EXPECT_GE(limit_at, 0) << text.toStdString();
    EXPECT_GT(low_at, limit_at) << text.toStdString();
}

// The windows' search asks after every hash whether events are due and
// readies the fields only then: an answer must hold until the events have
// run, and asking must run nothing.
TEST(QtHostEvents, DueStaysDueUntilYieldRunsThemAndAskingRunsNothing) {
    QtHost every_call(std::chrono::microseconds(0));
    bool ran = false;
    QTimer::singleShot(0, [&ran] { ran = true; });
    EXPECT_TRUE(every_call.eventsDue());
    EXPECT_TRUE(every_call.eventsDue());
    EXPECT_FALSE(ran);
    every_call.yield();
    EXPECT_TRUE(ran);

    // A slice far longer than the test: after one pass nothing is due.
    QtHost seldom(std::chrono::hours(1));
    EXPECT_TRUE(seldom.eventsDue());  // never passed yet
    seldom.yield();
    bool ran_again = false;
    QTimer::singleShot(0, [&ran_again] { ran_again = true; });
    for (int i = 0; i < 10000; ++i) {
        EXPECT_FALSE(seldom.eventsDue()) << "call " << i;
        seldom.yield();
    }
    EXPECT_FALSE(ran_again);
    QCoreApplication::processEvents();
}

TEST_F(WidgetTest, ReportListKeepsTheNewestAndStartsAfreshWhenClosed) {
    const int reports = QtHost::kKeptReports + 4;
    for (int i = 1; i <= reports; ++i) program->host().report("report " + std::to_string(i));
    QMessageBox* box = program->host().reportBox();
    const QString text = box->text();
    EXPECT_TRUE(text.startsWith("(4 earlier reports are not shown.)")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("report %1").arg(reports))) << text.toStdString();
    EXPECT_TRUE(text.contains("report 5\n")) << text.toStdString();
    EXPECT_FALSE(text.contains("report 4\n")) << text.toStdString();
    QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(box->isVisible());
    program->host().report("after closing");
    EXPECT_EQ(box->text(), "after closing");
}

// The box must leave the control window's fields (and the other windows)
// readable, and be on screen.
TEST_F(WidgetTest, ReportBoxOpensOffTheWindowsOnScreen) {
    program->host().report(
        "The limit 100000000000000000000 is outside the range -2147483648 to 4294967295; this "
        "run uses 4294967295.");
    QMessageBox* box = program->host().reportBox();
    const QRect frame = box->frameGeometry();
    EXPECT_FALSE(frame.intersects(program->controlWindow().frameGeometry()));
    EXPECT_FALSE(frame.intersects(program->resultWindow().frameGeometry()));
    EXPECT_TRUE(box->screen()->availableGeometry().contains(frame));
}

// A report names files with the system's bytes for them, not in the fields'
// Latin-1.
TEST_F(WidgetTest, ReportShowsFileNamesAsTheSystemDecodesThem) {
    const QByteArray dir = QFile::encodeName(QStringLiteral("/tmp/d\u00e4t\u00e4-\u03a9"));
    program->host().report(("Cannot write the data file in " + dir + ": Is a directory.").toStdString());
    EXPECT_EQ(
        program->host().reportBox()->text().toStdString(),
        QStringLiteral("Cannot write the data file in /tmp/d\u00e4t\u00e4-\u03a9: Is a directory.").toStdString());
}

TEST_F(WidgetTest, ResultLinesUseTheirOwnFontAndClip) {
    auto* line = static_cast<QLabel*>(program->resultWindow().widget("LMsg(0)"));
    EXPECT_EQ(line->font().family(), "MS Sans Serif");
    EXPECT_DOUBLE_EQ(line->font().pointSizeF(), 8.25);
    EXPECT_EQ(line->width(), Px(7700));
    EXPECT_FALSE(line->wordWrap());
    EXPECT_DOUBLE_EQ(program->resultWindow().font().pointSizeF(), 9.75);
}

// During a run the result lines follow the records a few times a second, not
// on every record. Whenever they are shown they are ten successive records as
// the data file got them, a double-click opens the record the line shows
// (the form may hold newer ones by then), and once the run stops they are the
// ten latest.
TEST_F(WidgetTest, ResultLinesAreTheLatestRecordsWhenShownAndOnceTheRunStops) {
    const auto dir = std::filesystem::temp_directory_path() / ("talvoren_lines_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto path = dir / "data.txt";
    program->model().setDataFile(path.string());
    program->model()[ControlId::IoSwitch].click();
    program->model()[ControlId::Limit].setText("4294967295");  // every hash is a block
    QTest::mouseClick(field("Tauto"), Qt::LeftButton);
    ResultWindow& window = program->resultWindow();
    ResultForm& form = program->model().result();
    const auto file_records = [&] {
        std::vector<std::string> records;
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (!line.starts_with("Nonce ")) records.push_back(line);
        }
        return records;
    };
    const auto shown = [&] {
        std::vector<std::string> lines;
        for (int i = 0; i < kResultLines; ++i)
            lines.push_back(
                static_cast<QLabel*>(window.widget(QStringLiteral("LMsg(%1)").arg(i).toLatin1().constData()))
                    ->text()
                    .toStdString());
        return lines;
    };
    const auto ten_up_to = [](const std::vector<std::string>& records, std::uint64_t count) {
        if (count < kResultLines || count > records.size()) return std::vector<std::string>{};
        return std::vector<std::string>(records.begin() + static_cast<std::ptrdiff_t>(count - kResultLines),
                                        records.begin() + static_cast<std::ptrdiff_t>(count));
    };
    int shown_checked = 0, behind_clicked = 0;
    std::uint64_t last_shown = 0, last_clicked = 0;
    bool stopping = false;
    QTimer watch;
    // Every tick comes in a yield after a hash, and every hash is a block: the
    // form runs ahead of the lines between two updates of the window, so the
    // run goes on until a line has been opened while it was behind.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const std::uint64_t at = window.shownRecords();
        if (at < kResultLines) return;
        if (at != last_shown) {
            last_shown = at;
            ++shown_checked;
            EXPECT_EQ(shown(), ten_up_to(file_records(), at)) << "lines shown at record " << at;
        }
        if (at != last_clicked && form.recordsAdded() > at) {
            last_clicked = at;
            ++behind_clicked;
            auto* line = static_cast<QLabel*>(window.widget("LMsg(9)"));
            std::istringstream record(line->text().toStdString());
            std::string number, nonce;
            record >> number >> nonce;
            QTest::mouseDClick(line, Qt::LeftButton, {}, QPoint(5, line->height() / 2));
            EXPECT_EQ(program->roundsWindow().findChild<QLineEdit*>("nonce")->text().toStdString(), nonce);
        }
        if (shown_checked >= 3 && behind_clicked > 0 && !stopping) {
            stopping = true;
            QMetaObject::invokeMethod(program->controlWindow().widget("CommandEnd"), "click", Qt::QueuedConnection);
        }
    });
    QTimer::singleShot(0, [&] {
        watch.start(5);
        static_cast<QPushButton*>(program->controlWindow().widget("CommandMain"))->click();
        watch.stop();
        QCoreApplication::exit(0);
    });
    QTimer guard;  // a run that is never stopped must fail, not hang
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(60000);
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_GE(shown_checked, 3);
    EXPECT_GT(behind_clicked, 0) << "the form never ran ahead of the window";
    const std::vector<std::string> records = file_records();
    EXPECT_EQ(form.recordsAdded(), records.size());
    EXPECT_EQ(window.shownRecords(), records.size());
    EXPECT_EQ(shown(), ten_up_to(records, records.size()));
    for (int i = 0; i < kResultLines; ++i) EXPECT_EQ(form.lineText(i), shown()[static_cast<std::size_t>(i)]);
    std::filesystem::remove_all(dir);
}

// A condition the event loop brings about; the long time-out only keeps a
// broken build from hanging on a loaded machine.
bool Eventually(const std::function<bool()>& done) { return QTest::qWaitFor(done, 60000); }

// Enlarging the control window to reach its right-hand column must not put
// that column under the result window.
TEST_F(WidgetTest, ResultWindowFollowsTheControlWindowUntilTheUserMovesIt) {
    ASSERT_TRUE(Eventually([&] { return program->placedAtStart(); }));  // later moves are the test's
    FormView& control = program->controlWindow();
    FormView& result = program->resultWindow();
    const auto at_right_edge = [&] {
        const QRect c = control.frameGeometry();
        return result.frameGeometry().topLeft() == QPoint(c.left() + c.width(), c.top());
    };
    control.resize(Px(8775), Px(5520));  // the whole designed form
    EXPECT_TRUE(Eventually(at_right_edge));
    control.move(40, 30);
    EXPECT_TRUE(Eventually(at_right_edge));
    EXPECT_TRUE(program->resultDock().docked());

    result.move(300, 420);  // the user's own place for it
    EXPECT_TRUE(Eventually([&] { return !program->resultDock().docked(); }));
    control.move(10, 10);
    control.resize(Px(5000), Px(5000));
    QTest::qWait(100);
    EXPECT_EQ(result.frameGeometry().topLeft(), QPoint(300, 420));
}

TEST_F(WidgetTest, ClosedResultWindowComesBackAtTheMovedControlWindowsEdge) {
    ASSERT_TRUE(Eventually([&] { return program->placedAtStart(); }));  // later moves are the test's
    program->resultWindow().close();
    program->controlWindow().move(60, 20);
    QTest::qWait(50);
    emit showResults()->activated();
    const QRect c = program->controlWindow().frameGeometry();
    EXPECT_TRUE(Eventually(
        [&] { return program->resultWindow().frameGeometry().topLeft() == QPoint(c.left() + c.width(), c.top()); }));
}

// The end of every record (the hash count and the ratio) shows once the
// window is wide enough.
TEST_F(WidgetTest, ResultLinesWidenWithTheWindow) {
    QTest::mouseClick(program->controlWindow().widget("CommandMain"), Qt::LeftButton);
    ResultWindow& result = program->resultWindow();
    auto* line = static_cast<QLabel*>(result.widget("LMsg(9)"));
    const int needed = line->fontMetrics().horizontalAdvance(line->text());
    result.resize(line->x() + needed + 20, result.height());
    EXPECT_GE(line->width(), needed);
    EXPECT_EQ(line->x() + line->width(), result.width());
    EXPECT_EQ(line->pos(), QPoint(Px(120), Px(480 + 360 * 9)));  // still at its designed place
    // A new record keeps the width the window gives.
    QTest::mouseClick(program->controlWindow().widget("CommandMain"), Qt::LeftButton);
    EXPECT_EQ(line->x() + line->width(), result.width());
    result.resize(Px(3000), result.height());  // narrower than designed: the designed width stays
    EXPECT_EQ(line->width(), Px(7700));
}

TEST_F(WidgetTest, TestButtonBringsTheOpenTestWindowToTheFront) {
    QWidget* test_button = program->controlWindow().widget("Command1");
    QTest::mouseClick(test_button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program->testWindow()));
    program->controlWindow().activateWindow();  // the control window now covers it
    ASSERT_TRUE(QTest::qWaitForWindowActive(&program->controlWindow()));
    QTest::mouseClick(test_button, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&program->testWindow()));
}

TEST_F(WidgetTest, CtrlRBringsBackAMinimisedResultWindow) {
    ResultWindow& result = program->resultWindow();
    result.showMinimized();
    ASSERT_TRUE(Eventually([&] { return result.isMinimized(); }));
    emit showResults()->activated();
    EXPECT_TRUE(Eventually([&] { return !result.isMinimized(); }));
    EXPECT_TRUE(result.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&result));
}

// "Minimum" must not read "Minimun", nor a list entry "0 RightRo".
TEST_F(WidgetTest, NoCaptionOrListEntryIsClipped) {
    QTest::mouseClick(program->controlWindow().widget("Command1"), Qt::LeftButton);
    for (FormView* window :
         {static_cast<FormView*>(&program->controlWindow()), static_cast<FormView*>(&program->testWindow())}) {
        for (const Control& c : window->form().controls()) {
            auto* label = qobject_cast<QLabel*>(window->widget(c.layout().name));
            if (!label) continue;
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << c.layout().name;
            EXPECT_EQ(label->pos(), QPoint(Px(c.layout().left), Px(c.layout().top))) << c.layout().name;
        }
    }
    auto* list = static_cast<QComboBox*>(program->testWindow().widget("Combo1"));
    EXPECT_GE(list->width(), list->sizeHint().width());  // the longest entry shows whole in the field
    EXPECT_EQ(list->pos(), QPoint(Px(360), Px(1680)));
    for (int i = 0; i < list->count(); ++i)
        EXPECT_LT(list->view()->fontMetrics().horizontalAdvance(list->itemText(i)), list->view()->minimumWidth());
}

TEST_F(WidgetTest, StatusLineSitsBelowTheLinesAndTellsTheRun) {
    ResultWindow& result = program->resultWindow();
    QLabel* status = result.statusLine();
    EXPECT_EQ(status->text(), "No run yet: the hash rate shows here during a run.");
    EXPECT_GE(status->y(), Px(4080));  // below the designed area, which keeps its size
    EXPECT_EQ(result.height(), Px(4080) + status->height());
    EXPECT_EQ(status->y() + status->height(), result.height());

    QTest::mouseClick(program->controlWindow().widget("CommandMain"), Qt::LeftButton);
    EXPECT_TRUE(status->text().startsWith("Last run: 1 hash in ")) << status->text().toStdString();
    EXPECT_FALSE(status->text().contains("average"));  // no rate from a single hash

    QTest::mouseClick(field("Tauto"), Qt::LeftButton);
    QString during;
    std::uint64_t hashes_before = 0;
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(700, [&] {
            during = status->text();
            QMetaObject::invokeMethod(program->controlWindow().widget("CommandEnd"), "click", Qt::QueuedConnection);
        });
        hashes_before = state.hashes_since_start;
        static_cast<QPushButton*>(program->controlWindow().widget("CommandMain"))->click();
        QCoreApplication::exit(0);
    });
    QCoreApplication::exec();
    EXPECT_TRUE(during.startsWith("Running: ")) << during.toStdString();
    EXPECT_TRUE(during.contains(" hashes/s, ")) << during.toStdString();
    // Kept after the run, with the run's own count.
    const std::string run_hashes = GroupedDigits(state.hashes_since_start - hashes_before);
    EXPECT_TRUE(status->text().startsWith(QString::fromStdString("Last run: " + run_hashes + " hashes in ")))
        << status->text().toStdString() << " / " << run_hashes;
}

// A long message costs a QLineEdit far more than a hash, so the fields show
// its start and end; typing still changes the whole text.
TEST_F(WidgetTest, LongTextsShowShortenedAndEditsReachTheWholeText) {
    const std::string long_message = "START" + std::string(100000, 'x') + "END";
    ControlForm& model = program->model();
    model[ControlId::Message].setText(long_message);
    program->syncAll();
    QLineEdit* msg = field("TMsg");
    EXPECT_LT(msg->text().size(), 5000);
    EXPECT_TRUE(msg->text().startsWith("STARTxxx"));
    EXPECT_TRUE(msg->text().endsWith("xxxEND"));
    EXPECT_TRUE(msg->text().contains(QStringLiteral("%1 characters not shown").arg(100008 - kShownHead - kShownTail)));
    EXPECT_LT(field("TMsg1")->text().size(), 5000);
    EXPECT_EQ(model[ControlId::PaddedMessage].text(), PaddedHex(long_message));  // the model keeps it whole

    msg->end(false);
    QTest::keyClicks(msg, "!");
    EXPECT_EQ(model[ControlId::Message].text(), long_message + "!");
    msg->home(false);
    QTest::keyClick(msg, Qt::Key_Delete);
    EXPECT_EQ(model[ControlId::Message].text(), long_message.substr(1) + "!");
    type(msg, QString::fromUtf8("\xe2\x82\xac"));  // not Latin-1: refused
    EXPECT_EQ(model[ControlId::Message].text(), long_message.substr(1) + "!");
    msg->selectAll();
    QTest::keyClicks(msg, "short");
    EXPECT_EQ(model[ControlId::Message].text(), "short");
    EXPECT_EQ(msg->text(), "short");
}

// The clock is read once per block, date and time together: blocks at
// 23:59:59.9 and 00:00:00.2 the next day are 0.3 s apart, not a day.
TEST_F(WidgetTest, BlocksAcrossMidnightAreATenthOfASecondApart) {
    const std::vector<QDateTime> readings{QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 900)),
                                          QDateTime(QDate(2025, 1, 1), QTime(0, 0, 0, 200))};
    std::size_t next = 0;
    program->host().setClock([&] { return readings[std::min(next++, readings.size() - 1)]; });
    ControlForm& model = program->model();
    model[ControlId::Message].setText("abc");  // "abc" and "abc0" are the first two blocks
    model[ControlId::CalcButton].click();
    model[ControlId::CalcButton].click();
    EXPECT_EQ(next, 2u);
    EXPECT_EQ(state.start_day, std::chrono::sys_days(std::chrono::year{2024} / 12 / 31));
    EXPECT_EQ(state.last_day, std::chrono::sys_days(std::chrono::year{2025} / 1 / 1));
    EXPECT_EQ(model[ControlId::DeltaTime].text(), MaskFormat(0.3, "######.##"));
    program->host().setClock(&QDateTime::currentDateTime);
}

// "Hashing threads" in the control window's context menu: one choice per
// count up to the cores, the current one checked; a choice is kept by the
// form and taken up by the next run.
TEST_F(WidgetTest, ThreadsChosenInTheContextMenuAreUsedByTheNextRun) {
    ControlWindow& window = program->controlWindow();
    ASSERT_TRUE(window.actions().contains(window.threadsAction()));
    QMenu* menu = window.threadsAction()->menu();
    ASSERT_NE(menu, nullptr);
    program->model().setThreads(1);
    QMetaObject::invokeMethod(menu, "aboutToShow");
    const QList<QAction*> choices = menu->actions();
    ASSERT_EQ(static_cast<unsigned>(choices.size()), DefaultSearchThreads());
    EXPECT_TRUE(choices.front()->isChecked());
    choices.back()->trigger();
    EXPECT_EQ(program->model().threads(), DefaultSearchThreads());
    // A count beyond the cores (from --threads) is offered too, checked.
    program->model().setThreads(DefaultSearchThreads() + 5);
    QMetaObject::invokeMethod(menu, "aboutToShow");
    EXPECT_EQ(static_cast<unsigned>(menu->actions().size()), DefaultSearchThreads() + 1);
    EXPECT_TRUE(menu->actions().back()->isChecked());
    EXPECT_EQ(menu->actions().back()->text(), QString::number(DefaultSearchThreads() + 5));
}

struct CommandLineRow {
    const char* fault;
    QStringList arguments;  // after the program name
    int exit_code;
    const char* says;       // in the output or the error
    std::string data_file;  // when it runs
    unsigned threads = 0;   // when it runs: 0 none given
};

class CommandLineTest : public ::testing::TestWithParam<CommandLineRow> {};

TEST_P(CommandLineTest, RunsOrAnswers) {
    const CommandLineRow& row = GetParam();
    const CommandLine line = ReadCommandLine(QStringList{"talvoren"} + row.arguments);
    EXPECT_EQ(line.exit_code, row.exit_code);
    EXPECT_TRUE((line.output + line.error).contains(QString::fromUtf8(row.says)))
        << (line.output + line.error).toStdString();
    ASSERT_EQ(line.options.has_value(), !row.data_file.empty());
    if (line.options) {
        EXPECT_EQ(line.options->data_file, row.data_file);
        EXPECT_EQ(line.options->threads.value_or(0), row.threads);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CommandLineTest,
    ::testing::Values(CommandLineRow{"NoOptionsWritesInTheCurrentDirectory", {}, 0, "", "Talvoren.Data.txt"},
                      CommandLineRow{
                          "DataDirPutsTheFileThere", {"--data-dir", "/tmp"}, 0, "", "/tmp/Talvoren.Data.txt"},
                      CommandLineRow{"DataDirWithEqualsSign", {"--data-dir=/tmp/"}, 0, "", "/tmp/Talvoren.Data.txt"},
                      CommandLineRow{"MissingDirectoryIsRefused",
                                     {"--data-dir", "/no/such/dir"},
                                     2,
                                     "--data-dir /no/such/dir: no such directory",
                                     ""},
                      CommandLineRow{"FileIsNoDirectory", {"--data-dir", "/etc/hostname"}, 2, "not a directory", ""},
                      CommandLineRow{"DataDirWithoutValue", {"--data-dir"}, 2, "data-dir", ""},
                      CommandLineRow{"UnknownOption", {"--fast"}, 2, "fast", ""},
                      CommandLineRow{"StrayArgument", {"file.txt"}, 2, "unexpected argument 'file.txt'", ""},
                      CommandLineRow{"HelpListsDataDir", {"--help"}, 0, "--data-dir <DIR>", ""},
                      CommandLineRow{"HelpWinsOverAMistake", {"--fast", "-h"}, 0, "--data-dir <DIR>", ""},
                      CommandLineRow{"Version", {"--version"}, 0, "talvoren " TALVOREN_VERSION "\n", ""},
                      CommandLineRow{"ThreadsTakesACount", {"--threads", "3"}, 0, "", "Talvoren.Data.txt", 3},
                      CommandLineRow{"ThreadsLeadingZeroIsNotOctal", {"--threads=010"}, 0, "", "Talvoren.Data.txt", 10},
                      CommandLineRow{"ThreadsZeroIsRefused", {"--threads", "0"}, 2, "--threads: '0'", ""},
                      CommandLineRow{"ThreadsAboveTheMostIsRefused", {"--threads", "513"}, 2, "1 to 512", ""},
                      CommandLineRow{"ThreadsSignedIsRefused", {"--threads", "+2"}, 2, "--threads: '+2'", ""},
                      CommandLineRow{"HelpListsThreads", {"--help"}, 0, "--threads <N>", ""}),
    [](const auto& info) { return std::string(info.param.fault); });

}  // namespace
}  // namespace talvoren::forms
