// Every window on a 1280 x 800 screen: it lies on the screen, and every
// control a user can focus is on it too, or inside a scroll area that can
// bring it into view. Runs on the offscreen platform with one such screen.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "app/program.h"

namespace talvoren::forms {
constexpr QSize kScreen(1280, 800);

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

void ExpectFits(QWidget& window) {
    SCOPED_TRACE(window.windowTitle().toStdString());
    ASSERT_TRUE(window.isVisible());
    QCoreApplication::processEvents();
    ASSERT_EQ(window.screen()->geometry().size(), kScreen);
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
    }

    program->showStatistics();
    ExpectFits(program->statisticsWindow());

    program->showGuide();
    ASSERT_NE(program->guideWindow(), nullptr);
    ExpectFits(*program->guideWindow());
}

}  // namespace
}  // namespace talvoren::forms

int main(int argc, char** argv) {
    // One offscreen screen of the size the windows must fit.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly)) return 1;
    file.write(QStringLiteral(R"({"screens": [{"name": "fit", "x": 0, "y": 0, "width": %1, "height": %2,
                                               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                   .arg(talvoren::forms::kScreen.width())
                   .arg(talvoren::forms::kScreen.height())
                   .toUtf8());
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toUtf8());
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
