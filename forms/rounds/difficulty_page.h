#pragma once
// The "Difficulty" page: why the target moves. The learner sets the
// network's hash rate as steps and a seed, and a simulated chain under the
// retarget rule is charted (block time and difficulty against height) with a
// sentence for each retarget. A thin view over DifficultyModel.

#include <QWidget>

#include "forms/rounds/difficulty_model.h"

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QLineSeries;
class QListWidget;
class QValueAxis;

namespace talvoren::forms {

class DifficultyPage : public QWidget {
    Q_OBJECT
public:
    explicit DifficultyPage(QWidget* parent = nullptr);

    const DifficultyModel& model() const { return model_; }
    // Simulates the chain the fields give, as "Simulate" does.
    void simulate();

    QChartView* blockTimeChart() const { return time_view_; }
    QChartView* difficultyChart() const { return difficulty_view_; }

private:
    struct Axes {
        QValueAxis* x = nullptr;
        QValueAxis* y = nullptr;
    };
    QChartView* makeChart(const QString& title, const QString& y_title, Axes& axes);
    QLineSeries* addLine(QChart* chart, const Axes& axes, const QString& name, const QPen& pen);
    void draw();
    void saveCsv();

    DifficultyModel model_;
    QLineEdit* steps_;
    QLineEdit* seed_;
    QLabel* error_;
    QLabel* summary_;
    QChartView* time_view_;
    QChartView* difficulty_view_;
    Axes time_axes_, difficulty_axes_;
    QLineSeries* minutes_;
    QLineSeries* target_;
    QLineSeries* difficulty_;
    QLineSeries* hash_rate_;
    QListWidget* sentences_;
};

}  // namespace talvoren::forms
