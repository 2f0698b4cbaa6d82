// The Qt windows on the offscreen platform: what the user types and clicks
// reaches the models, and what the models hold reaches the widgets.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/message.h"
#include "app/program.h"

namespace talvoren::forms {
namespace {

class WidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::make_unique<Program>(state);
        program->start();
    }

    QLineEdit* field(const char* name) {
        return static_cast<QLineEdit*>(program->controlWindow().widget(name));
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
    EXPECT_EQ(state.CycleCount, 1);
    EXPECT_EQ(state.Nonce, 0);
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
    EXPECT_EQ(state.AutoFlag, 1);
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
    EXPECT_EQ(state.AutoFlag, 1);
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
    EXPECT_EQ(control.width(), px(5220));
    EXPECT_EQ(control.height(), px(5310));
    EXPECT_EQ(result.width(), px(6900));
    EXPECT_EQ(program->controlWindow().windowTitle(), "Control Form");
    EXPECT_EQ(program->resultWindow().windowTitle(), "Result Form");
}

// Walks the Tab chain from its first widget and back round to it.
void expectTabOrder(const FormView& window, const std::vector<const char*>& expected) {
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
    expectTabOrder(program->controlWindow(),
                   {"Command1", "CommandEnd", "TMsg", "CommandMain", "THash", "TNonce", "TNumber",
                    "TMin", "TMin1", "TMsg1", "TDtime", "TNonce1", "TMincnt", "TAvgCycle",
                    "TAvgCnt", "Tio", "Tauto", "Tlimit", "TAverage", "TVolume", "Tcycle",
                    "TTest", "TContinue", "TLowLimit", "THLimit"});
}

TEST_F(WidgetTest, TestWindowTabOrderStartsAtTheList) {
    QTest::mouseClick(program->controlWindow().widget("Command1"), Qt::LeftButton);
    expectTabOrder(program->testWindow(), {"Combo1", "Tin(0)", "Tin(1)", "Tinbin(2)", "Tinbin(0)", "Tout", "ToutBin",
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
    EXPECT_EQ(state.Busy, 0);
}

TEST_F(WidgetTest, ClosedResultWindowComesBackWithCtrlR) {
    program->resultWindow().close();
    EXPECT_FALSE(program->resultWindow().isVisible());
    EXPECT_FALSE(program->quitRequested());
    auto* shortcut = program->controlWindow().findChild<QShortcut*>();
    ASSERT_NE(shortcut, nullptr);
    EXPECT_EQ(shortcut->key(), QKeySequence(Qt::CTRL | Qt::Key_R));
    emit shortcut->activated();
    EXPECT_TRUE(program->resultWindow().isVisible());
    EXPECT_TRUE(program->model().result().visible());
}

TEST_F(WidgetTest, ReportsReuseOneNonModalBox) {
    program->host().report("first");
    program->host().report("second");
    QMessageBox* box = program->host().reportBox();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isModal());
    EXPECT_EQ(box->text(), "second");
    EXPECT_EQ(program->controlWindow().findChildren<QMessageBox*>().size(), 1);
}

// A report names files with the system's bytes for them, not in the fields'
// Latin-1.
TEST_F(WidgetTest, ReportShowsFileNamesAsTheSystemDecodesThem) {
    const QByteArray dir = QFile::encodeName(QStringLiteral("/tmp/d\u00e4t\u00e4-\u03a9"));
    program->host().report(("Cannot write the data file in " + dir + ": Is a directory.").toStdString());
    EXPECT_EQ(program->host().reportBox()->text().toStdString(),
              QStringLiteral("Cannot write the data file in /tmp/d\u00e4t\u00e4-\u03a9: Is a directory.").toStdString());
}

TEST_F(WidgetTest, ResultLinesUseTheirOwnFontAndClip) {
    auto* line = static_cast<QLabel*>(program->resultWindow().widget("LMsg(0)"));
    EXPECT_EQ(line->font().family(), "MS Sans Serif");
    EXPECT_DOUBLE_EQ(line->font().pointSizeF(), 8.25);
    EXPECT_EQ(line->width(), px(7700));
    EXPECT_FALSE(line->wordWrap());
    EXPECT_DOUBLE_EQ(program->resultWindow().font().pointSizeF(), 9.75);
}

}  // namespace
}  // namespace talvoren::forms

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
