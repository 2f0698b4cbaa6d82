#pragma once
// The Block check page's "Mine" section: the header's fields to edit, the
// target, progress, rate and time left, Stop, and the found header, shown
// by the page as its check shows one. A thin view over MineModel.

#include <QGroupBox>

#include <array>
#include <functional>

#include "forms/rounds/mine_model.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTimer;

namespace talvoren::forms {

class MineSection : public QGroupBox {
    Q_OBJECT
public:
    explicit MineSection(QWidget* parent = nullptr);

    // A found header, to be shown as the check shows one.
    std::function<void(const BlockCheckResult&)> show_found;
    // The found header's 80 bytes, to be shown round by round.
    std::function<void(const std::string& header_bytes)> open_in_rounds;

    // The fields of a checked header become the ones to mine.
    void takeFields(const BlockCheckResult& checked);
    MineModel& model() { return model_; }
    // Starts or stops, as the button does.
    void startOrStop();

private:
    void readFields();
    void refresh();
    void refreshTarget();

    MineModel model_;
    std::array<QLineEdit*, kMineFields> fields_{};
    QComboBox* target_kind_;
    QSpinBox* zero_bits_;
    QLabel* target_summary_;
    QPushButton* mine_;
    QPushButton* open_;
    QLabel* progress_;
    QPlainTextEdit* log_;
    QTimer* timer_;
    std::size_t rolls_shown_ = 0;  // of the run's messages, in the log
};

}  // namespace talvoren::forms
