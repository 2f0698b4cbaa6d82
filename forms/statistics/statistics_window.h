#pragma once
// The "Search Statistics" window over StatisticsModel: three charts, the
// figures in words beside them, and a data file read back (off the window
// thread) with its stretches and records.

#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "engine/hash_source.h"
#include "forms/statistics/statistics_model.h"

class QChart;
class QChartView;
class QLineSeries;
class QAreaSeries;
class QAbstractAxis;
class QCategoryAxis;
class QComboBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QTableView;

namespace talvoren::forms {

class RecordTableModel;

class StatisticsWindow : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsWindow(QWidget* parent = nullptr);
    ~StatisticsWindow() override;

    // The live run's model; the program feeds it blocks and samples.
    StatisticsModel& live() { return live_; }
    // Redraws when what is shown has changed; the program calls it a few
    // times a second during a run, never per hash.
    void refresh();

    // Reads a data file off the window thread; the window stays usable and
    // "Cancel" ends the reading.
    void openDataFile(const QString& path);
    bool loading() const { return static_cast<bool>(worker_); }
    const LoadedDataFile* loadedFile() const { return loaded_.get(); }
    // Shows stretch (1-based) of the loaded file in the charts; 0: the live run.
    void showStretch(std::uint64_t stretch);

    // Double-click on a record: its message and nonce.
    std::function<void(const HashSource&)> on_record_double_clicked;

    // For tests and the export buttons.
    QChartView* chartView(StatisticsChart chart) const;
    QString factsText() const;
    QTableView* recordTable() const { return table_; }
    QComboBox* stretchChoice() const { return stretches_; }
    QListWidget* findingList() const { return findings_; }

private:
    struct Chart {
        QChart* chart = nullptr;
        QChartView* view = nullptr;
        QLineSeries* data = nullptr;
        QLineSeries* expected = nullptr;
        QLineSeries* band_low = nullptr;
        QLineSeries* band_high = nullptr;
        QAreaSeries* band = nullptr;
        // The series' axes (hidden), and the axes shown in their place with
        // ticks at round values (see AxisTick).
        QAbstractAxis* x = nullptr;
        QAbstractAxis* y = nullptr;
        QCategoryAxis* x_shown = nullptr;
        QCategoryAxis* y_shown = nullptr;
    };
    QWidget* makeChart(StatisticsChart which, const QString& title, bool log_log);
    // makeChart's parts: the axes (log-log for the lowest first word), the
    // expectation band and line and the data line, and the chart with its
    // export buttons above it.
    static void addAxes(Chart& c, StatisticsChart which, bool log_log);
    static void addSeries(Chart& c, StatisticsChart which);
    QWidget* chartBox(StatisticsChart which, const QString& title, QChartView* view);
    const StatisticsModel& shown() const { return stretch_ == 0 ? live_ : file_model_; }
    void draw();
    void exportPng(StatisticsChart chart);
    void exportCsv(StatisticsChart chart);
    void loaded(std::shared_ptr<LoadedDataFile> file);
    void progress(std::uint64_t bytes);

    StatisticsModel live_;
    StatisticsModel file_model_;
    std::uint64_t stretch_ = 0;  // 0: the live run
    std::uint64_t drawn_revision_ = ~std::uint64_t{0};
    Chart charts_[3];
    QLabel* facts_ = nullptr;
    QLabel* below_note_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* file_status_ = nullptr;
    QComboBox* stretches_ = nullptr;
    QTableView* table_ = nullptr;
    QListWidget* findings_ = nullptr;
    RecordTableModel* records_ = nullptr;
    std::shared_ptr<LoadedDataFile> loaded_;
    std::unique_ptr<std::thread> worker_;
    std::atomic<bool> cancel_flag_{false};
    std::uint64_t file_size_ = 0;
};

}  // namespace talvoren::forms
