/*
 * Draws the current StatisticsModel, either the live one or the one filled from a data file
 * stretch, as three charts and a block of text, and lists that stretch's records and the file's
 * findings. The constructor builds the widgets, connects their signals, then draws once. Later
 * redraws come from refresh(), which compares revisions first, or from showStretch(), which does
 * not. A file is read on a second thread that touches no widget: it posts progress() and loaded()
 * to the window thread, and loaded() ends in showStretch(). stretch_ decides which model draw()
 * and the CSV export use.
 */
#include "forms/statistics/statistics_window.h"

#include <QAbstractItemView>
#include <QAbstractTableModel>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QListWidget>
#include <QLogValueAxis>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "analysis/expectation.h"
#include "forms/gui/slide_image.h"
#include "hexword/hexword.h"

namespace talvoren::forms {

// The records of the stretch shown, for the table.
class RecordTableModel : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    // The swap has to sit between begin and end of the reset: views drop their old indexes and
    // read the row count again, so a shorter list leaves no row pointing past the end.
    void setRecords(std::vector<analysis::CheckedRecord> records) {
        beginResetModel();
        records_ = std::move(records);
        endResetModel();
    }
    // Row numbers are positions in records_. The checked at() throws std::out_of_range for a bad
    // row, and a negative row turns into a huge index and throws too.
    const analysis::CheckedRecord& at(int row) const { return records_.at(static_cast<std::size_t>(row)); }
    // A table has no child rows, so a valid parent, which means a cell, reports 0; columnCount()
    // does the same.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(records_.size());
    }
    // The 6 must agree with the names in headerData() and the cases in data(), because
    // headerData() indexes its array without a check.
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 6; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
        static const char* const names[] = {"Line", "Block", "Nonce", "First word", "Number", "Verified"};
        return QString::fromLatin1(names[section]);
    }
    // Needs a valid index, since the record is fetched before the role is looked at. Column 5,
    // "Verified", is handled by the default case and is the one column with a colour of its own.
    QVariant data(const QModelIndex& index, int role) const override {
        const auto& r = at(index.row());
        if (role == Qt::ForegroundRole && index.column() == 5) return QColor(r.verified ? Qt::darkGreen : Qt::red);
        if (role != Qt::DisplayRole) return {};
        switch (index.column()) {
        case 0: return QString::number(r.line);
        case 1: return QString::number(r.columns.block);
        case 2:
            return r.columns.nonce_text.empty() ? QStringLiteral("(none)")
                                                : QString::fromStdString(r.columns.nonce_text);
        // The length 8 is passed explicitly, so the word's text needs no terminating zero. QString
        // copies the characters before the temporary HexWord goes away.
        case 3: return QString::fromLatin1(HexWord::fromValue(r.columns.word).text().data(), 8);
        case 4: return QString::number(r.columns.number);
        default:
            if (r.verified) return QStringLiteral("yes");
            // Stretch 0 marks a record that belongs to no header. There is then no message to
            // hash, so this reason is given instead of a hash that differs.
            if (r.stretch == 0) return QStringLiteral("no: no header");
            return QStringLiteral("no: hash gives ") +
                   QString::fromLatin1(HexWord::fromValue(r.hashed).text().data(), 8);
        }
    }

private:
    std::vector<analysis::CheckedRecord> records_;
};

namespace {

// Three charts and their buttons in the height of a 720-line projector at
// 1.5x, before anything scrolls.
constexpr int kChartMinimumHeight = 150;
// Labelled ticks an axis shows at most: short labels that never elide, on a
// chart as narrow as a projector at 1.5x leaves.
constexpr int kTicks = 6;
constexpr int kHeightTicks = 4;  // up the side of a chart a few lines high

// Raises x to at least 1 and y to at least floor, because a logarithmic axis cannot place zero.
// With floor 1 the point (0, 0) becomes (1, 1); the linear charts pass floor 0.
QList<QPointF> Points(const std::vector<ChartPoint>& points, double floor) {
    QList<QPointF> out;
    out.reserve(static_cast<qsizetype>(points.size()));
    for (const auto& p : points) out.append(QPointF(std::max(p.x, 1.0), std::max(p.y, floor)));
    return out;
}

// The shown axis of a chart: its range and its labelled ticks, rebuilt only
// when they change.
void SetTicks(QCategoryAxis* axis, const std::vector<AxisTick>& ticks, double lo, double hi) {
    QStringList labels;
    for (const auto& t : ticks) labels << QString::fromStdString(t.label);
    // Labels are compared as well as the range because a refresh often changes neither, and
    // rebuilding the categories makes the chart lay itself out again.
    if (labels != axis->categoriesLabels() || axis->min() != lo || axis->max() != hi) {
        for (const QString& old : axis->categoriesLabels()) axis->remove(old);
        // The first category starts a millionth of the range below lo, so a tick exactly at lo
        // still ends a category wider than zero. For 0..6 the start is -0.000006. setRange() below
        // then puts the visible edge back at lo.
        axis->setStartValue(lo - (hi - lo) * 1e-6);
        for (const auto& t : ticks) axis->append(QString::fromStdString(t.label), t.at);
        axis->setRange(lo, hi);
    }
}

// A step line: the value holds until the next point.
QList<QPointF> Steps(const std::vector<ChartPoint>& points, double floor, double end) {
    // Each point gives two: its own place, and the same height at the next point's x, where the
    // drop or rise follows. Points (1, 9) and (5, 3) with end 10 become (1, 9), (5, 9), (5, 3),
    // (10, 3). The last value is carried on to end, and no points give an empty line.
    QList<QPointF> out;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const double y = std::max(points[i].y, floor);
        out.append(QPointF(std::max(points[i].x, 1.0), y));
        const double next = i + 1 < points.size() ? points[i + 1].x : end;
        out.append(QPointF(std::max(next, 1.0), y));
    }
    return out;
}

}  // namespace

// The order matters here: signals are connected after the widgets exist and hold their first
// entries, and draw() comes last because it writes to the charts, the note and the facts label.
// Qt::Window makes this a window of its own even when it has a parent.
StatisticsWindow::StatisticsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName("StatisticsForm");
    setWindowTitle("Search Statistics");
    setAccessibleName("Search Statistics");
    setAccessibleDescription(
        "Charts of the search's lowest first word, blocks below the limit and rate, live or "
        "read from a data file");
    // On a small screen (a projector at 1.5x) the window is as small as the
    // screen and its contents scroll.
    auto* content = new QWidget;
    content->setObjectName("StatisticsContent");
    auto* scroll = new QScrollArea;
    scroll->setObjectName("StatisticsScroll");
    scroll->setAccessibleName("Search Statistics");
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    auto* top = new QHBoxLayout(content);
    auto* charts = new QVBoxLayout;
    charts->addWidget(makeChart(StatisticsChart::Lowest, "Lowest first word against hashes", true));
    charts->addWidget(makeChart(StatisticsChart::Below, "Blocks below the limit against hashes", false));
    charts->addWidget(makeChart(StatisticsChart::Rate, "Hashes per second over the run", false));
    top->addLayout(charts, 3);

    auto* side = new QVBoxLayout;
    facts_ = new QLabel;
    facts_->setObjectName("Facts");
    facts_->setWordWrap(true);
    facts_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    side->addWidget(facts_);
    auto* file_row = new QHBoxLayout;
    open_ = new QPushButton("Open data file…");
    open_->setObjectName("OpenDataFile");
    open_->setAccessibleName("Open data file");
    cancel_ = new QPushButton("Cancel");
    cancel_->setObjectName("CancelReading");
    cancel_->setAccessibleName("Cancel reading the data file");
    cancel_->setEnabled(false);
    file_row->addWidget(open_);
    file_row->addWidget(cancel_);
    side->addLayout(file_row);
    progress_ = new QProgressBar;
    // The bar counts thousandths of the file, the unit progress() computes.
    progress_->setRange(0, 1000);
    progress_->setVisible(false);
    side->addWidget(progress_);
    file_status_ = new QLabel("Charts show the live run.");
    file_status_->setObjectName("FileStatus");
    file_status_->setWordWrap(true);
    side->addWidget(file_status_);
    stretches_ = new QComboBox;
    stretches_->setObjectName("Stretch");
    stretches_->setAccessibleName("Charted stretch");
    stretches_->setAccessibleDescription("The live run, or one stretch of the opened data file");
    stretches_->view()->setAccessibleName("Stretches to chart");
    // Entry 0 is the live run, so an entry's index equals its 1-based stretch number. Adding it
    // moves the current index from -1 to 0, which is harmless as the signal is not connected yet;
    // showStretch() would need records_, created below.
    stretches_->addItem("Live run");
    side->addWidget(stretches_);
    records_ = new RecordTableModel(this);
    table_ = new QTableView;
    table_->setObjectName("Records");
    table_->setAccessibleName("Block records");
    table_->setModel(records_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Arrows move inside the table; Tab leaves it for the next control.
    table_->setTabKeyNavigation(false);
    table_->verticalHeader()->setVisible(false);
    table_->horizontalHeader()->setStretchLastSection(true);
    table_->setToolTip("Double-click a record to see its hash round by round");
    side->addWidget(table_, 2);
    findings_ = new QListWidget;
    findings_->setObjectName("Findings");
    findings_->setAccessibleName("Data file findings");
    findings_->setAccessibleDescription("What reading the data file noticed, by line");
    side->addWidget(findings_, 1);
    top->addLayout(side, 2);
    // Where the screen is smaller, it opens to fit and the charts shrink.
    QSize size(1100, 820);
    // Width and height are limited separately: an available area of 1024 x 768 gives 1004 x 728,
    // while a large screen keeps 1100 x 820.
    if (const QScreen* s = screen()) size = size.boundedTo(s->availableGeometry().size() - QSize(20, 40));
    resize(size);

    connect(open_, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getOpenFileName(this, "Open data file", QString(), "Data files (*.txt);;All files (*)");
        if (!path.isEmpty()) openDataFile(path);
    });
    connect(cancel_, &QPushButton::clicked, this, [this] { cancel_flag_ = true; });
    // An emptied box reports index -1, which is taken as 0, the live run.
    connect(stretches_, &QComboBox::currentIndexChanged, this,
            [this](int index) { showStretch(static_cast<std::uint64_t>(std::max(index, 0))); });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        const auto& r = records_->at(index.row());
        // A record can be passed on only if a header supplies its message: stretch 0 has none, and
        // a number past the list has no entry. The callback is tested too, because calling an
        // empty std::function throws.
        if (!loaded_ || r.stretch == 0 || r.stretch > loaded_->stretches.size() || !on_record_double_clicked) return;
        HashSource source;
        source.message = loaded_->stretches[r.stretch - 1].header.message;
        // The search's text: a blank before a nonce from 0 up, a sign otherwise.
        if (!r.columns.nonce_text.empty())
            source.nonce_text = (r.columns.nonce_value < 0 ? "" : " ") + r.columns.nonce_text;
        on_record_double_clicked(source);
    });
    draw();
}

// The flag is raised before the join so the reader can stop early instead of finishing a long
// file. The join is required: destroying a joinable std::thread ends the program, and the reader
// still uses cancel_flag_ and this object. Calls it has already queued for the window are dropped
// by Qt along with the object.
StatisticsWindow::~StatisticsWindow() {
    cancel_flag_ = true;
    if (worker_) worker_->join();
}

// Creates two pairs of axes that draw() must keep in step. The hidden pair positions the series;
// the shown pair is linear and carries the labels. On the log-log chart the shown pair therefore
// works in logarithms, so its range is the logarithm of the hidden one's. The chart takes
// ownership of all four.
void StatisticsWindow::addAxes(Chart& c, StatisticsChart which, bool log_log) {
    if (log_log) {
        auto* x = new QLogValueAxis;
        x->setBase(10);
        auto* y = new QLogValueAxis;
        y->setBase(16);
        c.x = x;
        c.y = y;
    } else {
        c.x = new QValueAxis;
        c.y = new QValueAxis;
    }
    // The series keep their axes, hidden; the ones shown label round values
    // ("1k", "2^20") that the axes' own number formats cannot write.
    const auto shown = [](const char* title) {
        auto* axis = new QCategoryAxis;
        axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
        axis->setTitleText(title);
        return axis;
    };
    c.x_shown = shown(which == StatisticsChart::Rate ? "seconds" : "hashes");
    c.y_shown = shown(which == StatisticsChart::Lowest  ? "first word"
                      : which == StatisticsChart::Below ? "blocks"
                                                        : "hashes/s");
    for (QAbstractAxis* hidden : {c.x, c.y}) hidden->setVisible(false);
    c.chart->addAxis(c.x, Qt::AlignBottom);
    c.chart->addAxis(c.y, Qt::AlignLeft);
    c.chart->addAxis(c.x_shown, Qt::AlignBottom);
    c.chart->addAxis(c.y_shown, Qt::AlignLeft);
}

void StatisticsWindow::addSeries(Chart& c, StatisticsChart which) {
    // A series can be attached only to axes of the chart it is already in, so addSeries() comes
    // first here and addAxes() must have run before this method.
    const auto attach = [&c](QAbstractSeries* s) {
        c.chart->addSeries(s);
        s->attachAxis(c.x);
        s->attachAxis(c.y);
    };
    // The rate has no expectation to compare with, so its band and expected pointers stay null,
    // and draw() must not touch them for that chart.
    if (which != StatisticsChart::Rate) {
        // The two edge lines are never added to the chart as series of their own, so they get it
        // as parent to be freed with it. draw() fills them, and the area between them follows.
        c.band_low = new QLineSeries(c.chart);
        c.band_high = new QLineSeries(c.chart);
        c.band = new QAreaSeries(c.band_high, c.band_low);
        c.band->setName(which == StatisticsChart::Lowest ? "10-90 % band" : "Poisson 90 % band");
        c.band->setColor(QColor(100, 150, 255, 60));
        c.band->setBorderColor(QColor(100, 150, 255, 90));
        attach(c.band);
        c.expected = new QLineSeries;
        // By these formulas, n = 3 hashes give an expected lowest word of 2^30, and n = 2^20
        // hashes with a limit of 2^16 give 16 expected blocks.
        c.expected->setName(which == StatisticsChart::Lowest ? "expected 2^32/(n+1)" : "expected n·limit/2^32");
        c.expected->setPen(QPen(QColor(40, 80, 200), 1.5, Qt::DashLine));
        attach(c.expected);
    }
    c.data = new QLineSeries;
    c.data->setName(which == StatisticsChart::Lowest  ? "lowest so far"
                    : which == StatisticsChart::Below ? "blocks below the limit"
                                                      : "hashes/s");
    c.data->setPen(QPen(QColor(200, 40, 40), 2));
    attach(c.data);
}

QWidget* StatisticsWindow::chartBox(StatisticsChart which, const QString& title, QChartView* view) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->addStretch();
    // The note goes in front of the stretch, which keeps it on the left and the buttons on the
    // right. It is created for this chart alone, yet draw() uses it unconditionally, so the Below
    // chart has to be built before the first draw.
    if (which == StatisticsChart::Below) {
        below_note_ = new QLabel;
        row->insertWidget(0, below_note_);
    }
    auto* png = new QPushButton("PNG…");
    auto* csv = new QPushButton("CSV…");
    png->setToolTip("Save this chart as a PNG picture");
    csv->setToolTip("Save this chart's data as CSV");
    // Three charts each have these two buttons: the name says whose.
    png->setAccessibleName("Save " + title + " as PNG");
    csv->setAccessibleName("Save " + title + " data as CSV");
    // For slides: laid out anew at 1920 x 1080 or larger, PNG or SVG.
    auto* slide = new QPushButton("Slide…");
    slide->setToolTip("Save this chart as a picture for slides: 1920 × 1080 or larger, PNG or SVG");
    slide->setAccessibleName("Export " + title + " as a slide picture");
    // Indexed by the enum's value, so the order must follow StatisticsChart: Lowest, Below, Rate.
    static constexpr const char* kStems[] = {"lowest-first-word", "blocks-below-limit", "hash-rate"};
    QMenu* sizes =
        SlideExportMenu("Export chart as image", {title, kStems[static_cast<int>(which)]}, ChartSlide(view), this);
    slide->setMenu(sizes);
    // The same menu serves the button and a right click on the chart: with ActionsContextMenu a
    // widget offers its own actions as its context menu.
    view->addAction(sizes->menuAction());
    view->setContextMenuPolicy(Qt::ActionsContextMenu);
    row->addWidget(png);
    row->addWidget(slide);
    row->addWidget(csv);
    layout->addLayout(row);
    layout->addWidget(view);
    connect(png, &QPushButton::clicked, this, [this, which] { exportPng(which); });
    connect(csv, &QPushButton::clicked, this, [this, which] { exportCsv(which); });
    return box;
}

// Fills the charts_ slot numbered by the enum; draw() reads the slots as 0, 1 and 2 and relies on
// that order. Axes come before series, which attach to them, and the view comes before its box,
// whose slide menu needs it. The view takes ownership of the chart.
QWidget* StatisticsWindow::makeChart(StatisticsChart which, const QString& title, bool log_log) {
    Chart& c = charts_[static_cast<int>(which)];
    c.chart = new QChart;
    c.chart->setTitle(title);
    c.chart->legend()->setAlignment(Qt::AlignRight);
    c.chart->setMargins(QMargins(2, 2, 2, 2));
    addAxes(c, which, log_log);
    addSeries(c, which);

    c.view = new QChartView(c.chart);
    // Smooth lines cost more to paint than the search can spare during a run.
    c.view->setRenderHint(QPainter::Antialiasing, false);
    c.view->setMinimumHeight(kChartMinimumHeight);
    c.view->setAccessibleName(title);
    return chartBox(which, title, c.view);
}

QChartView* StatisticsWindow::chartView(StatisticsChart chart) const { return charts_[static_cast<int>(chart)].view; }

QString StatisticsWindow::factsText() const { return facts_->text(); }

void StatisticsWindow::refresh() {
    // Nobody sees a hidden or minimised window: it draws when shown again.
    if (!isVisible() || isMinimized()) return;
    // The revision belongs to the model now shown. It is enough here because showStretch() redraws
    // by itself whenever the model changes.
    if (shown().revision() == drawn_revision_) return;
    draw();
}

// Redraws everything from the shown model without asking whether it changed. Each series gets its
// whole list through replace(), which updates the chart once rather than once a point.
void StatisticsWindow::draw() {
    const StatisticsModel& m = shown();
    drawn_revision_ = m.revision();
    // At least 2 keeps the axes from having no width: before any hash the log axis runs 1..2 and
    // its shown partner 0..0.301.
    const double n = std::max(m.hashes(), 2.0);

    Chart& lowest = charts_[0];
    lowest.data->replace(Steps(ThinnedForChart(m.lowest(), n, true), 1, n));
    lowest.expected->replace(Points(m.expectedLowest(), 1));
    lowest.band_low->replace(Points(m.lowestBand(0.1), 1));
    lowest.band_high->replace(Points(m.lowestBand(0.9), 1));
    lowest.x->setRange(1.0, n);
    lowest.y->setRange(1.0, analysis::kWords);
    // The ticks sit at log10 of their values, so the shown range is 0..log10(n): after 1000 hashes
    // it runs 0..3 and the tick for 100 stands at 2. The side axis below works in log2, and its
    // 0..32 matches the hidden one as long as kWords is 2^32.
    SetTicks(lowest.x_shown, DecadeTicks(1, n, kTicks), 0, std::log10(n));
    SetTicks(lowest.y_shown, PowerOfTwoTicks(1, analysis::kWords, kHeightTicks - 1), 0, 32);

    Chart& below = charts_[1];
    const bool reached = m.limitReached();
    below.chart->setVisible(true);
    const QString note = reached ? QString() : QStringLiteral("shown once the minimum has reached the limit");
    if (note != below_note_->text()) below_note_->setText(note);
    // Until a block falls below the limit, all four series get empty lists. This also clears
    // curves left over from a model shown before.
    below.data->replace(reached ? Steps(ThinnedForChart(m.below(), n, false), 0, n) : QList<QPointF>());
    below.expected->replace(reached ? Points(m.expectedBelow(), 0) : QList<QPointF>());
    below.band_low->replace(reached ? Points(m.belowBand(0.05), 0) : QList<QPointF>());
    below.band_high->replace(reached ? Points(m.belowBand(0.95), 0) : QList<QPointF>());
    // The height covers the highest count and, once curves are drawn, the band's upper edge at the
    // last hash. Starting from 1 keeps an empty chart from having no height, and the axis adds a
    // tenth: a top of 20 gives 0..22.
    double top = 1;
    for (const auto& p : m.below()) top = std::max(top, p.y);
    if (reached)
        top =
            std::max(top, analysis::PoissonQuantile(analysis::ExpectedBelow(n, static_cast<double>(m.limit())), 0.95));
    below.x->setRange(0.0, n);
    below.y->setRange(0.0, top * 1.1);
    SetTicks(below.x_shown, LinearTicks(0, n, kTicks, true), 0, n);
    SetTicks(below.y_shown, LinearTicks(0, top * 1.1, kHeightTicks, true), 0, top * 1.1);

    Chart& rate = charts_[2];
    rate.data->replace(Points(ThinnedForChart(m.rate(), 0, false), 0));
    // Both start at 1, so a run without samples still gets axes with a width and a height.
    double fastest = 1, last = 1;
    for (const auto& p : m.rate()) {
        fastest = std::max(fastest, p.y);
        last = std::max(last, p.x);
    }
    rate.x->setRange(0.0, last);
    rate.y->setRange(0.0, fastest * 1.15);
    SetTicks(rate.x_shown, LinearTicks(0, last, kTicks), 0, last);
    SetTicks(rate.y_shown, LinearTicks(0, fastest * 1.15, kHeightTicks), 0, fastest * 1.15);

    QString text;
    for (const auto& line : m.facts()) text += QString::fromStdString(line) + "\n";
    // Drops the newline after the last line; with no facts the text is empty and chop() leaves it
    // so.
    text.chop(1);
    // The label is written only on a real change, as the user may be selecting its text.
    if (text != facts_->text()) facts_->setText(text);
}

void StatisticsWindow::exportPng(StatisticsChart chart) {
    const QString path = QFileDialog::getSaveFileName(this, "Save chart", "chart.png", "PNG pictures (*.png)");
    if (path.isEmpty()) return;
    // grab() takes the view as it looks now, at its present size. The format is named, so the file
    // is a PNG whatever suffix the user types.
    if (!chartView(chart)->grab().save(path, "PNG"))
        QMessageBox::warning(this, "Search Statistics", "Cannot write " + path + ".");
}

void StatisticsWindow::exportCsv(StatisticsChart chart) {
    const QString path = QFileDialog::getSaveFileName(this, "Save chart data", "chart.csv", "CSV files (*.csv)");
    if (path.isEmpty()) return;
    QFile file(path);
    // The data is taken after the dialog closes, so it includes blocks that arrived while it was
    // open. A short write counts as a failure just as a failed open does.
    const std::string csv = shown().csv(chart);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(csv.data(), static_cast<qint64>(csv.size())) != static_cast<qint64>(csv.size()))
        QMessageBox::warning(this, "Search Statistics", "Cannot write " + path + ": " + file.errorString());
}

void StatisticsWindow::openDataFile(const QString& path) {
    // One reading at a time: worker_ stays set until loaded() clears it, even after Cancel was
    // pressed.
    if (worker_) return;
    // Must be cleared before the thread starts, or an earlier Cancel would end this reading at
    // once.
    cancel_flag_ = false;
    // An empty or missing file has size 0; it is raised to 1 because progress() divides by it.
    file_size_ = static_cast<std::uint64_t>(std::max<qint64>(QFileInfo(path).size(), 1));
    open_->setEnabled(false);
    cancel_->setEnabled(true);
    progress_->setValue(0);
    progress_->setVisible(true);
    file_status_->setText("Reading " + path + " …");
    QPointer<StatisticsWindow> self(this);
    const std::string file = path.toStdString();
    worker_ = std::make_unique<std::thread>([this, self, file] {
        auto result = std::make_shared<LoadedDataFile>(LoadDataFile(
            file,
            [this, self](std::uint64_t bytes) {
                // This callback runs on the reading thread. As the window lives on another thread,
                // invokeMethod() queues the call and returns at once, so the reader never waits
                // for the window, not even while the destructor waits for the reader.
                QMetaObject::invokeMethod(this, [this, self, bytes] {
                    if (self) progress(bytes);
                });
            },
            cancel_flag_));
        // Queued after the progress calls, so loaded() runs once those are done. The shared
        // pointer hands the result over without copying its records.
        QMetaObject::invokeMethod(this, [this, self, result] {
            if (self) loaded(result);
        });
    });
}

void StatisticsWindow::progress(std::uint64_t bytes) {
    // A file that grows while it is read passes its first size.
    progress_->setValue(static_cast<int>(std::min<std::uint64_t>(1000, bytes * 1000 / file_size_)));
}

// Runs on the window thread. Posting this call was the reader's last act, so the join is short,
// and the reset lets openDataFile() start again.
void StatisticsWindow::loaded(std::shared_ptr<LoadedDataFile> file) {
    if (worker_) worker_->join();
    worker_.reset();
    open_->setEnabled(true);
    cancel_->setEnabled(false);
    progress_->setVisible(false);
    // With an error and no summary there is nothing to show: an earlier file stays loaded and
    // charted, and only the status line changes. An error with a summary goes on below, where both
    // are shown.
    if (!file->error.empty() && file->summary.empty()) {
        file_status_->setText(QString::fromStdString(file->error));
        return;
    }
    loaded_ = std::move(file);
    file_status_->setText(QString::fromStdString(
        loaded_->error.empty() ? loaded_->summary : loaded_->error + " (" + loaded_->summary + ")"));
    findings_->clear();
    // A damaged file may have a finding on every line: the first thousand say enough.
    const std::size_t shown_findings = std::min<std::size_t>(loaded_->findings.size(), 1000);
    for (std::size_t i = 0; i < shown_findings; ++i)
        findings_->addItem(QString("line %1: %2")
                               .arg(loaded_->findings[i].line)
                               .arg(QString::fromStdString(loaded_->findings[i].text)));
    if (loaded_->findings.size() > shown_findings)
        findings_->addItem(QString("… and %1 more").arg(loaded_->findings.size() - shown_findings));
    // Refilling the box would emit currentIndexChanged several times, each one charting a stretch
    // and redrawing. Signals stay blocked to the end of the method, and the call to showStretch()
    // there does the work once.
    QSignalBlocker block(stretches_);
    stretches_->clear();
    stretches_->addItem("Live run");
    for (const auto& s : loaded_->stretches)
        stretches_->addItem(QString("Stretch %1 (line %2): %3, limit %4")
                                .arg(s.index)
                                .arg(s.line)
                                .arg(QString::fromStdString(analysis::ShownText(s.header.message, 30)))
                                .arg(s.header.limit));
    // Opens on the first stretch, or on the live run if the file has none.
    const int first = loaded_->stretches.empty() ? 0 : 1;
    stretches_->setCurrentIndex(first);
    showStretch(static_cast<std::uint64_t>(first));
}

void StatisticsWindow::showStretch(std::uint64_t stretch) {
    // A number past the list, or one given before a file is loaded, falls back to the live run.
    if (!loaded_ || stretch > loaded_->stretches.size()) stretch = 0;
    stretch_ = stretch;
    if (stretch == 0) {
        records_->setRecords({});
    } else {
        auto records = StretchRecords(*loaded_, stretch);
        // The model reads the records first; the next line moves them into the table and leaves
        // this vector without them.
        file_model_.showStretch(loaded_->stretches[stretch - 1].header, records);
        records_->setRecords(std::move(records));
    }
    if (stretches_->currentIndex() != static_cast<int>(stretch)) {
        // Keeps the box in step when the call did not come from it. Without the blocker the change
        // would call showStretch() again.
        QSignalBlocker block(stretches_);
        stretches_->setCurrentIndex(static_cast<int>(stretch));
    }
    // Draws directly instead of through refresh(): the two models count revisions separately, so
    // equal numbers would not mean equal charts.
    draw();
}

}  // namespace talvoren::forms
