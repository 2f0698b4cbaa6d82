#pragma once
// "Rounds": one hash round by round as the engine held it, a second hash
// beside it bit by bit, and the block header check. Plain Qt widgets over
// RoundsModel; everything is computed when the user asks, never per hash of
// a running search.

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "block_header/block_check.h"
#include "forms/rounds/rounds_model.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace talvoren::forms {

class DifferenceChart;

// Rows of the round table: a..h, the round's terms, and the constant and
// schedule word it added.
enum class RoundRow { A, B, C, D, E, F, G, H, S1, Ch, T1, S0, Maj, T2, K, W };
inline constexpr int kRoundRows = 16;
// Columns of the round table.
enum class RoundColumn { Before, After, Second, Differing };

class RoundsWindow : public QWidget {
    Q_OBJECT
public:
    explicit RoundsWindow(QWidget* parent = nullptr);

    // Shows the hash of source from round 0 of its first block; the fields
    // take its message and nonce. A comparison that is on follows it.
    void showHash(const HashSource& source);
    // The control form's latest hash, for the "Latest hash" button.
    std::function<HashSource()> latest_hash;

    const RoundsModel& model() const { return model_; }
    bool playing() const { return play_.isActive(); }

    // The shown word of a cell of the round table (empty when none).
    QString cellText(RoundRow row, RoundColumn column) const;

protected:
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* buildRoundsTab();
    QWidget* buildBlockTab();
    void showTyped();
    void latestClicked();
    void compareToggled(bool on);
    void compareTyped();
    void togglePlay();
    void playStep();
    void checkBlock(bool reference);
    void showBlockCheck(const BlockCheckResult& r);

    // Copies the model's place to the widgets; cheap, runs on every step.
    void refresh();
    void fitToPage();
    void refreshPadded();
    void refreshBits();
    void report(const QString& text);
    std::optional<HashSource> typedSource(QLineEdit* message, QLineEdit* nonce);

    RoundsModel model_;
    QTimer play_;

    QLineEdit* message_;
    QLineEdit* nonce_;
    QCheckBox* compare_;
    QLineEdit* message2_;
    QLineEdit* nonce2_;
    QPushButton* compare_button_;
    QLabel* status_;
    QTabWidget* tabs_;

    QLabel* place_;
    QPushButton* back_;
    QPushButton* forward_;
    QSpinBox* round_;
    QPushButton* next_block_;
    QPushButton* play_button_;
    QSpinBox* pace_;
    QPlainTextEdit* padded_;
    QTableWidget* schedule_;
    QTableWidget* words_;
    QLabel* bits_title_;
    QLineEdit* bits_;
    QLineEdit* bits2_;
    QLineEdit* bits_diff_;
    QLineEdit* digest_;
    QGroupBox* comparison_;
    DifferenceChart* chart_;
    QLabel* round_difference_;
    QLineEdit* digest2_;
    QLineEdit* digest_xor_;
    QLabel* digest_bits_;
    std::vector<QWidget*> comparison_only_;

    QLineEdit* header_;
    QLineEdit* header_nonce_;
    QTableWidget* fields_;
    QPlainTextEdit* header_bytes_;
    QLineEdit* first_digest_;
    QLineEdit* second_digest_;
    QLineEdit* block_hash_;
    QLineEdit* target_;
    QLineEdit* zero_bits_;
    QLabel* verdict_;

    // The word whose bits are shown: a cell of the round table, or W(i).
    enum class Picked { None, Round, Schedule } picked_ = Picked::None;
    int picked_row_ = 0, picked_column_ = 0, picked_w_ = 0;
    bool refreshing_ = false;
};

}  // namespace talvoren::forms
