// Every window on a small screen: it lies on the screen, and every control a
// user can focus is on it too, or inside a scroll area that can bring it into
// view. Runs on the offscreen platform with one screen, given as
// --screen=WIDTHxHEIGHT@SCALE (default 1280x800@1): ctest runs it for a
// 1280 x 800 laptop, a 1280 x 720 projector at 1.5 (QT_SCALE_FACTOR) and a
// 1024 x 768 projector.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "app/program.h"

namespace talvoren::forms {
// The screen in device pixels, and the scale factor the desktop applies.
QSize g_screen(1280, 800);
double g_scale = 1;

// Laid out wider than their window, by design: the control form's padded
// message field and the result form's record lines.
bool RunsPastTheEdge(const QWidget* w) {
    return w->objectName() == QLatin1String("TMsg1") || w->objectName().startsWith(QLatin1String("LMsg("));
}

namespace {

std::string Describe(const QWidget* w) {
    std::string path;
    for (; w; w = w->parentWidget()) {
        const QString name =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        path = name.toStdString() + (path.empty() ? "" : "/" + path);
        if (w->isWindow()) break;
    }
    return path;
}

// Where w is cut off before the window shows it whole ("" where it is not):
// an ancestor that does not hold it, or the window's own edge. A scroll area
// can bring any part of its contents into view, so inside one only the area
// itself must be held.
std::string CutOffBy(const QWidget* w) {
    const auto in_window = [](const QWidget* x) { return QRect(x->mapTo(x->window(), QPoint(0, 0)), x->size()); };
    QRect shown = in_window(w);
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(p->parentWidget());
        if (area && area->viewport() == p) {
            shown = in_window(area);
            p = area;
            continue;
        }
        if (!in_window(p).contains(shown)) return Describe(p);
        if (p->isWindow()) break;
    }
    return {};
}

// The window on the screen.
void ExpectOnScreen(QWidget& window) {
    SCOPED_TRACE(window.windowTitle().toStdString());
    ASSERT_TRUE(window.isVisible());
    QCoreApplication::processEvents();
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(window.screen()->availableGeometry().contains(frame))
        << "window at " << frame.x() << "," << frame.y() << " size " << frame.width() << " x " << frame.height();
}

void ExpectFits(QWidget& window) {
    SCOPED_TRACE(window.windowTitle().toStdString());
    ASSERT_TRUE(window.isVisible());
    QCoreApplication::processEvents();
    ASSERT_EQ(window.screen()->geometry().size(), (QSizeF(g_screen) / g_scale).toSize());
    const QRect frame = window.frameGeometry();
    EXPECT_TRUE(window.screen()->availableGeometry().contains(frame))
        << "window at " << frame.x() << "," << frame.y() << " size " << frame.width() << " x " << frame.height();
    int checked = 0;
    QList<QWidget*> widgets = window.findChildren<QWidget*>();
    widgets.prepend(&window);  // the guide is one text view
    for (const QWidget* w : widgets) {
        if (w->window() != &window || !w->isVisibleTo(&window) || w->focusPolicy() == Qt::NoFocus) continue;
        ++checked;
        const std::string cut = CutOffBy(w);
        if (RunsPastTheEdge(w)) {
            // Designed to; it is still reached where it starts.
            EXPECT_TRUE(QRect(QPoint(0, 0), window.size()).contains(w->geometry().topLeft())) << Describe(w);
            continue;
        }
        EXPECT_EQ(cut, "") << Describe(w) << " is cut off";
    }
    EXPECT_GT(checked, 0) << "no focusable control found";
}

// Our windows reflow to the width they have: their pages scroll up and
// down, never also sideways (the Rounds page's explanation off to the right).
void ExpectScrollsOneWay(QWidget& window) {
    SCOPED_TRACE(window.windowTitle().toStdString());
    QCoreApplication::processEvents();
    for (const QScrollArea* area : window.findChildren<QScrollArea*>()) {
        if (!area->isVisible() || !area->widget()) continue;
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0)
            << Describe(area) << ": " << area->widget()->minimumSizeHint().width() << " px wide content in "
            << area->viewport()->width() << " px";
    }
}

class ScreenFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = std::make_unique<Program>(state);
        program->start();
        // The start-up places the windows once more when their frames are
        // known; what the test changes must come after that.
        ASSERT_TRUE(QTest::qWaitFor([&] { return program->placedAtStart(); }, 60000));
    }

    RunState state;
    std::unique_ptr<Program> program;
};

TEST_F(ScreenFitTest, EveryWindowAndTabFitsAndReachesEveryControl) {
    SCOPED_TRACE(
        QStringLiteral("screen %1 x %2 at %3").arg(g_screen.width()).arg(g_screen.height()).arg(g_scale).toStdString());
    // As the program opens (at its designed start size, which cuts the
    // right-hand column off), and with all controls: the docked result
    // window goes along, on the screen.
    ExpectOnScreen(program->controlWindow());
    ExpectFits(program->resultWindow());
    program->controlWindow().showAllControls();
    ExpectFits(program->controlWindow());
    ExpectFits(program->resultWindow());

    QTest::mouseClick(program->controlWindow().widget("Command1"), Qt::LeftButton);
    ExpectFits(program->testWindow());

    program->showRounds(program->model().latestHash());
    RoundsWindow& rounds = program->roundsWindow();
    auto* compare = rounds.findChild<QCheckBox*>(QStringLiteral("compare"));
    ASSERT_NE(compare, nullptr);
    compare->setChecked(true);
    auto* tabs = rounds.findChild<QTabWidget*>(QStringLiteral("tabs"));
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->count(); ++i) {
        SCOPED_TRACE(tabs->tabText(i).toStdString());
        tabs->setCurrentIndex(i);
        ExpectFits(rounds);
        ExpectScrollsOneWay(rounds);
    }

    program->showStatistics();
    ExpectFits(program->statisticsWindow());
    ExpectScrollsOneWay(program->statisticsWindow());

    program->showGuide();
    ASSERT_NE(program->guideWindow(), nullptr);
    ExpectFits(*program->guideWindow());

    // With a worked solution shown, the window's longest content.
    program->showExercises();
    ExercisesWindow& exercises = program->exercisesWindow();
    exercises.showHow();
    ExpectFits(exercises);
    ExpectScrollsOneWay(exercises);
}

}  // namespace
}  // namespace talvoren::forms

int main(int argc, char** argv) {
    // --screen=WIDTHxHEIGHT@SCALE, taken before Qt and GoogleTest see the rest.
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (!a.startsWith(QLatin1String("--screen="))) {
            args.push_back(argv[i]);
            continue;
        }
        const QStringList size_scale = a.mid(9).split(QLatin1Char('@'));
        const QStringList size = size_scale.front().split(QLatin1Char('x'));
        if (size.size() != 2) return 2;
        talvoren::forms::g_screen = QSize(size[0].toInt(), size[1].toInt());
        if (size_scale.size() > 1) talvoren::forms::g_scale = size_scale[1].toDouble();
    }
    args.push_back(nullptr);
    argc = static_cast<int>(args.size()) - 1;
    argv = args.data();
    // One offscreen screen of the size the windows must fit.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) return 1;
    file.write(QStringLiteral(R"({"screens": [{"name": "fit", "x": 0, "y": 0, "width": %1, "height": %2,
                                               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(talvoren::forms::g_screen.width())
                   .arg(talvoren::forms::g_screen.height())
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    qputenv("QT_SCALE_FACTOR", QByteArray::number(talvoren::forms::g_scale));
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
