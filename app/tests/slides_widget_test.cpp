// Charts and tables as pictures for slides, from the real windows on the
// offscreen platform: a PNG of every pixel of the chosen size with the
// picture filling it, an SVG with its size that draws the same, and the
// Rounds window's File menu that offers them beside the lesson and the
// handouts.

#include <gtest/gtest.h>

#include <QAction>
#include <QChartView>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QXmlStreamReader>
#include <memory>

#include "app/program.h"
#include "forms/gui/slide_image.h"
#include "forms/rounds/difference_chart.h"
#include "forms/rounds/difficulty_page.h"
#include "forms/rounds/rounds_style.h"
#include "testing/temp_dir.h"

namespace talvoren::forms {
namespace {

// Where a picture differs from the white slide: its bounding box, and how
// many pixels differ.
struct Drawn {
    QRect box;
    qint64 pixels = 0;
};
Drawn NotWhite(const QImage& image) {
    Drawn d;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if ((line[x] & 0xffffff) != 0xffffff) {
                ++d.pixels;
                d.box |= QRect(x, y, 1, 1);
            }
    }
    return d;
}

bool HasColour(const QImage& image, QColor colour) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if ((line[x] & 0xffffff) == (colour.rgb() & 0xffffff)) return true;
    }
    return false;
}

// The picture is there, fills the slide (not drawn at window size in a
// corner) and is more than a frame.
void ExpectFillsTheSlide(const QImage& image, SlideSize size, bool chart) {
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(size.width, size.height));
    const Drawn d = NotWhite(image);
    EXPECT_GT(d.pixels, qint64{size.width} * size.height / 100) << "next to nothing drawn";
    // A table keeps its proportions, so it fills one side; a chart is laid
    // out at the slide's.
    const double wide = static_cast<double>(d.box.width()) / size.width;
    const double high = static_cast<double>(d.box.height()) / size.height;
    if (chart) {
        EXPECT_GT(wide, 0.9);
        EXPECT_GT(high, 0.9);
    } else {
        EXPECT_GT(std::max(wide, high), 0.9) << "box " << d.box.width() << " x " << d.box.height();
    }
}

struct SvgRoot {
    QString name;
    double width_px = 0;  // at 96 dots per inch
    double height_px = 0;
    QString view_box;
    int texts = 0;
};
SvgRoot ReadSvg(const QString& path) {
    QFile f(path);
    SvgRoot root;
    if (!f.open(QIODevice::ReadOnly)) return root;
    QXmlStreamReader xml(&f);
    const auto px = [](QStringView v) {
        if (v.endsWith(u"mm")) return v.chopped(2).toDouble() * 96 / 25.4;
        return v.endsWith(u"px") ? v.chopped(2).toDouble() : v.toDouble();
    };
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (root.name.isEmpty()) {
            root.name = xml.name().toString();
            root.width_px = px(xml.attributes().value("width"));
            root.height_px = px(xml.attributes().value("height"));
            root.view_box = xml.attributes().value("viewBox").toString();
        } else if (xml.name() == u"text") {
            ++root.texts;
        }
    }
    if (xml.hasError()) root.name = "not XML: " + xml.errorString();
    return root;
}

// The SVG parses, is size big, and draws (through Qt's own SVG renderer)
// a picture that fills the slide as the PNG does.
void ExpectSvgOfSize(const QString& path, SlideSize size, bool chart) {
    const SvgRoot root = ReadSvg(path);
    EXPECT_EQ(root.name, "svg");
    EXPECT_NEAR(root.width_px, size.width, 0.5);
    EXPECT_NEAR(root.height_px, size.height, 0.5);
    EXPECT_EQ(root.view_box, QStringLiteral("0 0 %1 %2").arg(size.width).arg(size.height));
    EXPECT_GT(root.texts, 3) << "the words and labels are text a slide program can edit";
    QSvgRenderer renderer(path);
    ASSERT_TRUE(renderer.isValid());
    QImage back(size.width, size.height, QImage::Format_RGB32);
    back.fill(Qt::white);
    QPainter painter(&back);
    renderer.render(&painter);
    painter.end();
    ExpectFillsTheSlide(back, size, chart);
}

class SlidesWidgetTest : public ::testing::TestWithParam<SlideSize> {
protected:
    void SetUp() override {
        program = std::make_unique<Program>(state);
        program->start();
    }
    QString path(const char* name) const { return QString::fromStdString((dir.path() / name).string()); }
    // The Rounds window on a hash compared with a second one that differs in
    // its first word, all columns shown.
    RoundsWindow& compared() {
        RoundsWindow& rounds = program->roundsWindow();
        program->showRounds(HashSource{"I am Orvantis", "5"});
        rounds.findChild<QLineEdit*>(QStringLiteral("message2"))->setText(QStringLiteral("i am Orvantis"));
        rounds.findChild<QCheckBox*>(QStringLiteral("compare"))->setChecked(true);
        QCoreApplication::processEvents();
        return rounds;
    }
    QChartView* lowestChart() {
        StatisticsWindow& stats = program->statisticsWindow();
        program->showStatistics();
        for (int i = 1; i <= 40; ++i) stats.live().block(i * 1000.0, 0xffffffffu / (static_cast<unsigned>(i) * 3), -1);
        stats.refresh();
        return stats.chartView(StatisticsChart::Lowest);
    }

    testing::TempDir dir{"talvoren-slides"};
    RunState state;
    std::unique_ptr<Program> program;
};

TEST_P(SlidesWidgetTest, TheRoundTableFillsAPngAndAnSvgOfTheChosenSize) {
    const SlideSize size = GetParam();
    auto* words = compared().findChild<QTableWidget*>(QStringLiteral("words"));
    ASSERT_NE(words, nullptr);
    ASSERT_EQ(WriteSlide(WidgetSlide(words), size, {path("table.png").toStdString(), SlideFormat::Png}, "t"), "");
    const QImage png(path("table.png"));
    ExpectFillsTheSlide(png, size, false);
    // The cells' colours come along: computed in the round, differing from the other hash.
    EXPECT_TRUE(HasColour(png, style::kNewWord));
    EXPECT_TRUE(HasColour(png, style::kDiffers));
    ASSERT_EQ(WriteSlide(WidgetSlide(words), size, {path("table.svg").toStdString(), SlideFormat::Svg}, "t"), "");
    ExpectSvgOfSize(path("table.svg"), size, false);
}

TEST_P(SlidesWidgetTest, AChartIsLaidOutAnewForTheSlideAndLeftAsItWasInItsWindow) {
    const SlideSize size = GetParam();
    QChartView* view = lowestChart();
    const QRectF shown = view->chart()->geometry();
    ASSERT_EQ(WriteSlide(ChartSlide(view), size, {path("chart.png").toStdString(), SlideFormat::Png}, "c"), "");
    ExpectFillsTheSlide(QImage(path("chart.png")), size, true);
    ASSERT_EQ(WriteSlide(ChartSlide(view), size, {path("chart.svg").toStdString(), SlideFormat::Svg}, "c"), "");
    ExpectSvgOfSize(path("chart.svg"), size, true);
    EXPECT_EQ(view->chart()->geometry(), shown) << "the window's chart was left at the slide's size";
}

TEST_P(SlidesWidgetTest, TheDifferenceChartShowsItsBarsAndTheCurrentRound) {
    const SlideSize size = GetParam();
    auto* chart = compared().findChild<DifferenceChart*>(QStringLiteral("chart"));
    ASSERT_NE(chart, nullptr);
    ASSERT_NE(chart->totals(), nullptr);
    const QImage image =
        SlideImage(DrawnSlide([chart](QPainter& p, const QRect& area) { chart->draw(p, area); }), size);
    ExpectFillsTheSlide(image, size, true);
    EXPECT_TRUE(HasColour(image, QColor(200, 40, 40))) << "the current round's bar";
    EXPECT_TRUE(HasColour(image, QColor(70, 110, 180))) << "the other rounds' bars";
}

INSTANTIATE_TEST_SUITE_P(Sizes, SlidesWidgetTest, ::testing::ValuesIn(kSlideSizes), [](const auto& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
});

class SlidesMenuTest : public SlidesWidgetTest {};

TEST_F(SlidesMenuTest, AFileThatCannotBeWrittenIsNamed) {
    QChartView* view = lowestChart();
    const QString problem = WriteSlide(ChartSlide(view), kSlideSizes[0],
                                       {path("no/such/dir/chart.svg").toStdString(), SlideFormat::Svg}, "c");
    EXPECT_TRUE(problem.contains("chart.svg")) << problem.toStdString();
}

// The Difficulty tab's charts go to slides from their right-click menus,
// laid out anew as the statistics window's are.
TEST_F(SlidesMenuTest, TheDifficultyChartsExportFromTheirMenus) {
    auto* page = program->roundsWindow().findChild<DifficultyPage*>();
    ASSERT_NE(page, nullptr);
    page->simulate();
    for (QChartView* view : {page->blockTimeChart(), page->difficultyChart()}) {
        ASSERT_EQ(view->contextMenuPolicy(), Qt::ActionsContextMenu);
        ASSERT_FALSE(view->actions().isEmpty());
        QMenu* sizes = view->actions().front()->menu();
        ASSERT_NE(sizes, nullptr);
        EXPECT_EQ(sizes->actions().size(), static_cast<qsizetype>(kSlideSizes.size()));
        ASSERT_EQ(WriteSlide(ChartSlide(view), kSlideSizes[0], {path("d.png").toStdString(), SlideFormat::Png}, "d"),
                  "");
        ExpectFillsTheSlide(QImage(path("d.png")), kSlideSizes[0], true);
    }
}

TEST_F(SlidesMenuTest, TheRoundsWindowsFileMenuHoldsTheLessonHandoutsAndSlides) {
    RoundsWindow& rounds = program->roundsWindow();
    auto* button = rounds.findChild<QToolButton*>(QStringLiteral("fileMenu"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->menu(), rounds.fileMenu());
    EXPECT_FALSE(button->accessibleName().isEmpty());
    QStringList entries;
    for (const QAction* a : rounds.fileMenu()->actions())
        if (!a->isSeparator()) entries << a->text() + (a->shortcut().isEmpty() ? "" : " " + a->shortcut().toString());
    EXPECT_EQ(entries,
              QStringList({"Save lesson… Ctrl+S", "Open lesson… Ctrl+O", "Print explanation… Ctrl+P",
                           "Export explanation as PDF…", "Export whole hash as PDF…", "Export round table as image",
                           "Export schedule as image", "Export difference chart as image"}));
    // Each picture in every size; the difference chart only once there is a comparison.
    for (QAction* a : rounds.slideActions()) {
        ASSERT_NE(a->menu(), nullptr) << a->text().toStdString();
        ASSERT_EQ(a->menu()->actions().size(), static_cast<qsizetype>(kSlideSizes.size()));
        for (std::size_t i = 0; i < kSlideSizes.size(); ++i)
            EXPECT_TRUE(a->menu()->actions()[static_cast<qsizetype>(i)]->text().startsWith(
                QString::fromStdString(SlideSizeLabel(kSlideSizes[i]))));
    }
    QMenu* difference = rounds.slideActions().back()->menu();
    emit difference->aboutToShow();
    EXPECT_FALSE(difference->actions().front()->isEnabled()) << "nothing to draw without a comparison";
    compared();
    emit difference->aboutToShow();
    EXPECT_TRUE(difference->actions().front()->isEnabled());
}

}  // namespace
}  // namespace talvoren::forms
