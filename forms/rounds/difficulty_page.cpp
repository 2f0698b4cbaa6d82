/*
 * Connects DifficultyModel to a Qt Widgets page: two line charts, a one-line summary and a list of
 * sentences. The constructor builds the widgets, axes and series once, and later runs just replace
 * the data inside them. Input goes from the two line edits through simulate() into model_, and
 * draw() copies the results back out to the widgets. When the model rejects the input, its error
 * text is shown and draw() is skipped, so the page keeps the last chain it drew. Saving takes its
 * text from the model, not from the line edits.
 */
#include "forms/rounds/difficulty_page.h"

#include <QChart>
#include <QChartView>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QValueAxis>

#include "forms/gui/slide_image.h"
#include "forms/rounds/word_table.h"

namespace talvoren::forms {
namespace {

// Two charts, their legends and a few sentences in the height a projector at
// 1.5x leaves, with the page scrolling for the rest.
constexpr int kChartMinimumHeight = 200;
// Five ticks make four equal intervals, the first and last tick lying on the ends of the range: 0,
// 2016, 4032, 6048 and 8064 for a chain of 8,064 blocks.
constexpr int kTicks = 5;

// Copies the model's toolkit-free points into the list type that QLineSeries::replace() takes. An
// empty vector gives an empty list, which clears the line.
QList<QPointF> Points(const std::vector<ChartPoint>& points) {
    QList<QPointF> out;
    out.reserve(static_cast<qsizetype>(points.size()));
    for (const ChartPoint& p : points) out.append(QPointF(p.x, p.y));
    return out;
}

// The label has no parent yet; the layout it is added to gives it one. The buddy ties the caption
// to its field for assistive technology. The captions used here contain no ampersand, so no
// keyboard shortcut comes from it.
QLabel* LabelFor(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

DifficultyPage::DifficultyPage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("difficultyPage"));
    setAccessibleName(tr("Difficulty"));
    setAccessibleDescription(
        tr("Why the target moves: a simulated chain whose hash rate follows steps, retargeted every 2,016 blocks"));

    steps_ = new QLineEdit(QString::fromLatin1(DifficultyModel::kDefaultSteps));
    steps_->setObjectName(QStringLiteral("hashRateSteps"));
    steps_->setAccessibleName(tr("Hash rate steps"));
    steps_->setToolTip(
        tr("FACTORxBLOCKS, comma-separated: 1x4032,4x4032 is the starting hash rate for 4,032 blocks, then four "
           "times it for 4,032 more (as talvoren-cli retarget --steps takes them)"));
    // A tooltip needs a hovering mouse, so the same text is also given to screen readers.
    steps_->setAccessibleDescription(steps_->toolTip());
    seed_ = new QLineEdit(QString::fromLatin1(DifficultyModel::kDefaultSeed));
    seed_->setObjectName(QStringLiteral("retargetSeed"));
    seed_->setAccessibleName(tr("Seed"));
    seed_->setToolTip(tr("Seed of the block times, a whole number: the same seed, the same chain"));
    seed_->setAccessibleDescription(seed_->toolTip());
    // Caps the width at about 22 digits in the field's own font, so it follows font changes
    // between systems. It limits the widget and not the text: a longer entry scrolls inside the
    // field.
    seed_->setMaximumWidth(seed_->fontMetrics().horizontalAdvance(QLatin1Char('0')) * 22);
    auto* simulate_button = new QPushButton(tr("&Simulate"));
    simulate_button->setObjectName(QStringLiteral("simulate"));
    simulate_button->setAccessibleName(tr("Simulate the chain"));
    auto* save = new QPushButton(tr("Sa&ve CSV…"));
    save->setObjectName(QStringLiteral("saveRetargetCsv"));
    save->setAccessibleName(tr("Save every simulated block as CSV"));
    save->setToolTip(
        tr("Height, block seconds, difficulty, hash rate, target seconds: as talvoren-cli retarget --csv"));

    // The input stays in view; the charts and sentences below it scroll.
    auto* input = new QHBoxLayout;
    input->addWidget(LabelFor(tr("Hash rate steps"), steps_));
    // Spare width is shared 3 to 1 between steps and seed; the captions and buttons have no
    // stretch and stay near their natural size.
    input->addWidget(steps_, 3);
    input->addWidget(LabelFor(tr("Seed"), seed_));
    input->addWidget(seed_, 1);
    input->addWidget(simulate_button);
    input->addWidget(save);

    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("retargetError"));
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #b00000"));
    // A hidden widget takes no room in the layout, so the page has no gap here until simulate()
    // has an error to show.
    error_->setVisible(false);

    auto* results = new QWidget;
    results->setAccessibleName(tr("Simulated chain"));
    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("retargetSummary"));
    summary_->setWordWrap(true);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // makeChart() fills time_axes_ as well as returning the view, so it has to run before the
    // addLine() calls that attach to those axes.
    time_view_ = makeChart(tr("Block time against height"), tr("minutes"), time_axes_);
    time_view_->setObjectName(QStringLiteral("blockTimeChart"));
    minutes_ =
        addLine(time_view_->chart(), time_axes_,
                tr("mean block time per %1 blocks").arg(DifficultyModel::kBlocksPerDay), QPen(QColor(200, 40, 40), 2));
    target_ = addLine(time_view_->chart(), time_axes_, tr("target: 10 minutes"),
                      QPen(QColor(40, 80, 200), 1.5, Qt::DashLine));
    difficulty_view_ = makeChart(tr("Difficulty against height"), tr("x start"), difficulty_axes_);
    difficulty_view_->setObjectName(QStringLiteral("difficultyChart"));
    difficulty_ = addLine(difficulty_view_->chart(), difficulty_axes_, tr("difficulty"), QPen(QColor(200, 40, 40), 2));
    hash_rate_ = addLine(difficulty_view_->chart(), difficulty_axes_, tr("hash rate"),
                         QPen(QColor(40, 80, 200), 1.5, Qt::DashLine));

    // For slides, as the statistics window's charts: from the chart's
    // right-click menu.
    const auto add_slides = [this](QChartView* view, const QString& stem) {
        // The export menu hangs on the view as one action, and ActionsContextMenu makes Qt build
        // the right-click menu from the view's actions. The chart's title is read here, so it must
        // already be set, as makeChart() does.
        QMenu* sizes =
            SlideExportMenu(tr("Export chart as image"), {view->chart()->title(), stem}, ChartSlide(view), this);
        view->addAction(sizes->menuAction());
        view->setContextMenuPolicy(Qt::ActionsContextMenu);
    };
    add_slides(time_view_, QStringLiteral("block-time"));
    add_slides(difficulty_view_, QStringLiteral("difficulty"));

    sentences_ = new QListWidget;
    sentences_->setObjectName(QStringLiteral("retargets"));
    sentences_->setAccessibleName(tr("What happened at each retarget"));
    sentences_->setWordWrap(true);
    // Keeps about five lines of text visible even when the charts claim most of the height.
    sentences_->setMinimumHeight(sentences_->fontMetrics().lineSpacing() * 5);
    auto* sentences_caption = LabelFor(tr("What happened at each retarget"), sentences_);

    auto* results_layout = new QVBoxLayout(results);
    results_layout->setContentsMargins(0, 0, 0, 0);
    results_layout->addWidget(time_view_, 3);
    results_layout->addWidget(difficulty_view_, 3);
    results_layout->addWidget(sentences_caption);
    results_layout->addWidget(sentences_, 2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(input);
    layout->addWidget(error_);
    // Above the scrolled part: a wrapped label inside it would make the
    // scroll area size the charts to their wishes instead of the window.
    layout->addWidget(summary_);
    layout->addWidget(Scrolled(results), 1);

    // Return in either field does the same as the button. Nothing is simulated while typing, so a
    // half-written step list raises no error.
    connect(simulate_button, &QPushButton::clicked, this, &DifficultyPage::simulate);
    connect(steps_, &QLineEdit::returnPressed, this, &DifficultyPage::simulate);
    connect(seed_, &QLineEdit::returnPressed, this, &DifficultyPage::simulate);
    connect(save, &QPushButton::clicked, this, &DifficultyPage::saveCsv);
    // Has to come last: draw() uses the axes, series, summary and list created above. It shows the
    // state the model was constructed with, without reading the fields.
    draw();
}

// Makes a chart with two value axes and no lines yet. The view owns the chart and the chart owns
// the axes, so the pointers left in `axes` are borrowed and stay valid as long as the view does.
QChartView* DifficultyPage::makeChart(const QString& title, const QString& y_title, Axes& axes) {
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->setMargins(QMargins(2, 2, 2, 2));
    axes.x = new QValueAxis;
    axes.x->setTitleText(tr("block height"));
    axes.x->setLabelFormat(QStringLiteral("%i"));
    axes.x->setTickCount(kTicks);
    axes.y = new QValueAxis;
    axes.y->setTitleText(y_title);
    // Three significant digits keep labels short at any scale: 12.345 is shown as 12.3 and 1234 as
    // 1.23e+03.
    axes.y->setLabelFormat(QStringLiteral("%.3g"));
    axes.y->setTickCount(kTicks);
    chart->addAxis(axes.x, Qt::AlignBottom);
    chart->addAxis(axes.y, Qt::AlignLeft);
    auto* view = new QChartView(chart);
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumHeight(kChartMinimumHeight);
    view->setAccessibleName(title);
    return view;
}

// Adds an empty line that draw() fills later. The series must belong to the chart before
// attachAxis() can succeed, and without attached axes it would not follow the ranges draw() sets.
// The chart owns the series; the returned pointer is for replacing its points.
QLineSeries* DifficultyPage::addLine(QChart* chart, const Axes& axes, const QString& name, const QPen& pen) {
    auto* series = new QLineSeries;
    series->setName(name);
    series->setPen(pen);
    chart->addSeries(series);
    series->attachAxis(axes.x);
    series->attachAxis(axes.y);
    return series;
}

// Both texts are handed over as typed, and the verdict on them is the bool from model_.simulate().
// The error label is rewritten on every run and hidden on success, so an old message cannot linger
// beside new charts.
void DifficultyPage::simulate() {
    model_.setSteps(steps_->text().toStdString());
    model_.setSeed(seed_->text().toStdString());
    const bool simulated = model_.simulate();
    error_->setText(QString::fromStdString(model_.error()));
    error_->setVisible(!simulated);
    if (simulated) draw();
}

void DifficultyPage::draw() {
    const double last = model_.lastHeight();
    minutes_->replace(Points(model_.blockMinutes()));
    // The axis counts minutes while the constant is in seconds. Two end points are enough for a
    // level line. The legend's "10 minutes" is fixed text, so it has to be changed together with
    // the constant.
    const double target = kTargetBlockSeconds / 60;
    target_->replace({QPointF(0, target), QPointF(last, target)});
    // The height axis ends at the last block: four intervals of the default
    // chain's 8,064 blocks put a tick at each retarget.
    time_axes_.x->setRange(0, last);
    // Leaves a tenth of headroom above the highest point: a top of 20 gives 22. applyNiceNumbers()
    // starts from the range just set, so it must follow setRange(); it may widen the range and
    // change the number of ticks. The height axis is not rounded this way, because that would move
    // its end off the last block.
    time_axes_.y->setRange(0, model_.topMinutes() * 1.1);
    time_axes_.y->applyNiceNumbers();

    difficulty_->replace(Points(model_.difficulty()));
    hash_rate_->replace(Points(model_.hashRate()));
    difficulty_axes_.x->setRange(0, last);
    // Difficulty and hash rate are both multiples of their starting value, so one axis and one
    // maximum serve both lines.
    difficulty_axes_.y->setRange(0, model_.topRelative() * 1.1);
    difficulty_axes_.y->applyNiceNumbers();

    summary_->setText(QString::fromStdString(model_.summary()));
    // Without this, each run would add its sentences below those of the run before.
    sentences_->clear();
    for (const std::string& sentence : model_.sentences()) sentences_->addItem(QString::fromStdString(sentence));
}

void DifficultyPage::saveCsv() {
    const QString path = QFileDialog::getSaveFileName(this, tr("Save the chain"), QStringLiteral("retarget.csv"),
                                                      tr("CSV files (*.csv)"));
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return;
    QFile file(path);
    const std::string csv = model_.csv();
    // The write is tried only after a successful open, and a count below the full size is reported
    // like a failed open. Text mode is not set, so line endings reach the file just as the model
    // wrote them.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()))
        QMessageBox::warning(this, tr("Difficulty"), tr("Cannot write %1: %2").arg(path, file.errorString()));
}

}  // namespace talvoren::forms
