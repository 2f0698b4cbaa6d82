#pragma once
// The "Rounds" page: one hash step by step as the engine held it, each step
// explained with its formulas and values, and a second hash beside it bit by
// bit. Plain Qt widgets over RoundsModel; everything is computed when the
// user asks (or pauses typing a short message), never per hash of a search.

#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "forms/rounds/rounds_model.h"

class QAction;
class QBoxLayout;
class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTextBrowser;

namespace talvoren::forms {

class DifferenceChart;

// Columns of the round table.
enum class RoundColumn { Before, After, Second, Differing };

class RoundsPage : public QWidget {
    Q_OBJECT
public:
    explicit RoundsPage(QWidget* parent = nullptr);

    // Shows the hash of source from round 0 of its first block; the fields
    // take its message and nonce. A comparison that is on follows it.
    void showHash(const HashSource& source);
    std::function<HashSource()> latest_hash;
    // The page grew (the comparison appeared); the window may make room.
    std::function<void()> on_grown;

    const RoundsModel& model() const { return model_; }
    bool playing() const { return play_.isActive(); }
    void stopPlaying();
    QString cellText(RoundRow row, RoundColumn column) const;

    // Lays the tables and the explanation out for a page `width` pixels wide:
    // side by side, or one above the other where the width is short.
    void reflow(int width);
    // After the window's text zoom changed the fonts: the word columns and
    // rows fitted again, the cells rewritten in the new font.
    void zoomed();

    // "Export … as image" for the round table, the schedule and the
    // comparison's chart, each also in its own context menu.
    const QList<QAction*>& slideActions() const { return slide_actions_; }

    // A typed message of up to this many bytes is shown as it is typed.
    static constexpr int kFollowBytes = 4096;

private:
    QLayout* buildInputs();
    QLayout* buildTables();
    QLayout* buildNavigation();
    QWidget* buildPadded();
    QWidget* buildComparison();
    void connectInputs(QPushButton* show, QPushButton* latest);
    void connectSteps();
    void addSlideActions();

    void showTyped();
    void typingPaused();
    void hexToggled(bool hex);
    void compareToggled(bool on);
    void compareTyped();
    void togglePlay();
    void playStep();
    void step(bool (RoundsModel::*moving)());
    void show(const HashSource& source);
    void report(const QString& text);
    std::optional<HashSource> typedSource(QLineEdit* message, QLineEdit* nonce);

    // Copies the model's place to the widgets; cheap, runs on every step.
    void refresh();
    void refreshNavigation();
    void refreshWords();
    void refreshSchedule();
    void refreshPaddedMark();
    void refreshComparison();
    void refreshExplanation();
    void refreshPadded();
    void refreshBits();
    void fitWordColumns();

    RoundsModel model_;
    QTimer play_;
    QTimer typing_;  // the pause after typing that shows a short message

    QLineEdit* message_;
    QCheckBox* hex_input_;
    QLineEdit* nonce_;
    QCheckBox* compare_;
    QLineEdit* message2_;
    QLineEdit* nonce2_;
    QPushButton* compare_button_;
    QLabel* status_;

    QLabel* place_;
    QPushButton* back_;
    QPushButton* forward_;
    QSpinBox* round_;
    QPushButton* next_block_;
    QPushButton* play_button_;
    QSpinBox* pace_;
    QCheckBox* binary_;
    QPlainTextEdit* padded_;
    QTableWidget* schedule_;
    QTableWidget* words_;
    QTextBrowser* explanation_;
    // What reflow() lays out anew: the place and the buttons below it, "Show"
    // and "Latest hash" in the inputs, the padded message and schedule and
    // the round table, the tables and the explanation.
    static constexpr int kNarrowest = 4;
    QBoxLayout* navigation_;
    QBoxLayout* controls_;  // the step buttons, and Play with its pace and Bits
    QGridLayout* inputs_;
    QWidget* input_buttons_;
    QBoxLayout* tables_;
    QBoxLayout* middle_;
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
    QList<QAction*> slide_actions_;

    // The word whose bits are shown: a cell of the round table, or W(i).
    enum class Picked { None, Round, Schedule } picked_ = Picked::None;
    int picked_row_ = 0, picked_column_ = 0, picked_w_ = 0;
    bool refreshing_ = false;
};

}  // namespace talvoren::forms
