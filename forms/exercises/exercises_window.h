#pragma once
// The "Exercises" window over ExercisesModel: a name and a set make the
// sheet; each exercise is answered in its field and judged at once; "Show
// how" gives the worked solution; the results are saved only when asked.

#include <QWidget>
#include <functional>

#include "engine/hash_source.h"
#include "forms/exercises/exercises_model.h"

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTextBrowser;

namespace talvoren::forms {

class ExercisesWindow : public QWidget {
    Q_OBJECT
public:
    explicit ExercisesWindow(QWidget* parent = nullptr);

    ExercisesModel& model() { return model_; }
    // Makes the sheet of the typed name and set and shows its first exercise.
    void makeSheet();
    // Shows exercise index (0-based).
    void showExercise(int index);
    int currentExercise() const { return current_; }
    // Judges the answer field's text for the current exercise.
    void check();
    void showHow();
    // Writes the results as CSV; false (with the reason) when it could not.
    bool saveResults(const QString& path, QString* error = nullptr);
    // The sheet as rich text for printing: every exercise with room to write.
    QString sheetHtml(bool with_answers) const;
    // Prints the sheet (and, when shown, the worked solution) to a PDF file.
    bool exportPdf(const QString& path, bool with_answers);

    // A button beside "Export PDF…" (the program adds "Print…").
    void addFooterButton(QPushButton* button);

    // "Show in Rounds": the hash an exercise's words come from, and the step
    // (round, schedule word's round or 64 for the final addition) they are of.
    std::function<void(const HashSource&, int step)> on_show_rounds;

    QLineEdit* nameField() const { return name_; }
    QSpinBox* setField() const { return set_; }
    QLineEdit* answerField() const { return answer_; }
    QLabel* verdictLabel() const { return verdict_; }
    QLabel* scoreLabel() const { return score_; }
    QLabel* questionLabel() const { return question_; }
    QTextBrowser* solution() const { return solution_; }
    QListWidget* exerciseList() const { return list_; }

protected:
    // The first sheet is made when the window first shows, not at start-up.
    void showEvent(QShowEvent* event) override;

private:
    void updateList();
    void onSaveClicked();
    void onPdfClicked();

    ExercisesModel model_;
    int current_ = -1;
    QLineEdit* name_;
    QSpinBox* set_;
    QPushButton* make_;
    QListWidget* list_;
    QLabel* question_;
    QLabel* inputs_;
    QLineEdit* answer_;
    QPushButton* check_;
    QLabel* verdict_;
    QPushButton* show_how_;
    QPushButton* show_rounds_;
    QPushButton* next_;
    QTextBrowser* solution_;
    QLabel* score_;
    QPushButton* save_;
    QPushButton* pdf_;
    QHBoxLayout* footer_;
};

}  // namespace talvoren::forms
