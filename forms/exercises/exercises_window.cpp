/*
 * Puts a window over the exercises model: it builds the widgets, turns clicks and key presses into
 * model calls and paints the model's replies back. A sheet comes from the name and set fields, on
 * request or when the window first shows, and current_ then says which exercise the answer,
 * solution and rounds buttons act on, with -1 meaning none. Checking passes the typed text to the
 * model and refreshes the list and score from it, since marks live in the model and not in the
 * widgets. The results leave as CSV and the sheet as PDF, each through a method that takes a path
 * and a slot that asks for one.
 */
#include "forms/exercises/exercises_window.h"

#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSpinBox>
#include <QSplitter>
#include <QTextBrowser>
#include <QTextDocument>
#include <QVBoxLayout>

namespace talvoren::forms {
namespace {

namespace ex = talvoren::exercises;

// The model's strings are taken as UTF-8, which is what fromStdString expects.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// The topic is tested before the answer form, so a FindNonce exercise gets the nonce hint whatever
// its form is; the other topics are told apart by form alone.
QString FormHint(const ex::Exercise& e) {
    if (e.topic == ex::Topic::FindNonce) return "a nonce, in decimal";
    return e.form == ex::AnswerForm::HexWord ? "8 hex digits (or 32 bits)" : "a whole number, in decimal";
}

}  // namespace

// Only builds and connects; no sheet exists until makeSheet runs, so current_ stays -1 and the
// slots that need an exercise return early. The clock handed to the model gives local time in ISO
// form, read anew at each call.
ExercisesWindow::ExercisesWindow(QWidget* parent)
    : QWidget(parent, Qt::Window),
      model_([] { return QDateTime::currentDateTime().toString(Qt::ISODate).toStdString(); }) {
    setWindowTitle("Exercises");
    setAccessibleName("Exercises");
    setAccessibleDescription(
        "Exercises made from your name and a set number: answer each, check it, and see how it is worked out");

    // Widgets are created without a parent and get one when their layout or splitter is placed in
    // the window, so a widget added here must also go into one of them to be shown and owned.
    name_ = new QLineEdit;
    name_->setAccessibleName("Your name");
    name_->setPlaceholderText("your name, or any text");
    // This limit counts UTF-16 units, but the model receives UTF-8, where a letter such as é takes
    // two bytes. A name that fits the field can therefore still be over the byte limit, and the
    // cut in the model's makeSheet remains needed.
    name_->setMaxLength(static_cast<int>(ex::kMaxStudentBytes));
    set_ = new QSpinBox;
    // Nine digits fit an int, and the lower bound of 0 keeps the later cast to an unsigned number
    // from wrapping.
    set_->setRange(0, 999999999);
    set_->setValue(1);
    set_->setAccessibleName("Set number");
    make_ = new QPushButton("&Make sheet");
    make_->setAccessibleName("Make the sheet for this name and set");
    auto* name_label = new QLabel("&Name:");
    name_label->setBuddy(name_);
    // The Alt letters must stay distinct across the window: S belongs to Save results, so this
    // label uses e, and Next uses x because N belongs to Name.
    auto* set_label = new QLabel("S&et:");
    set_label->setBuddy(set_);
    auto* top = new QHBoxLayout;
    top->addWidget(name_label);
    top->addWidget(name_, 1);
    top->addWidget(set_label);
    top->addWidget(set_);
    top->addWidget(make_);

    list_ = new QListWidget;
    list_->setAccessibleName("Exercises of the sheet");
    list_->setMinimumWidth(170);

    question_ = new QLabel;
    question_->setWordWrap(true);
    question_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    question_->setAccessibleName("Question");
    inputs_ = new QLabel;
    inputs_->setWordWrap(true);
    inputs_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    inputs_->setFont(QFont("Monospace"));
    inputs_->setAccessibleName("Given words");
    answer_ = new QLineEdit;
    answer_->setFont(QFont("Monospace"));
    answer_->setAccessibleName("Your answer");
    auto* answer_label = new QLabel("&Answer:");
    answer_label->setBuddy(answer_);
    check_ = new QPushButton("&Check");
    check_->setAccessibleName("Check the answer");
    verdict_ = new QLabel;
    verdict_->setAccessibleName("Verdict");
    show_how_ = new QPushButton("Show &how");
    show_how_->setAccessibleName("Show how it is worked out");
    show_rounds_ = new QPushButton("Show in &Rounds");
    show_rounds_->setAccessibleName("Show the hash these words come from in the Rounds window");
    next_ = new QPushButton("Ne&xt");
    next_->setAccessibleName("Next exercise");
    auto* answer_row = new QHBoxLayout;
    answer_row->addWidget(answer_label);
    answer_row->addWidget(answer_, 1);
    answer_row->addWidget(check_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(verdict_, 1);
    buttons->addWidget(show_how_);
    buttons->addWidget(show_rounds_);
    buttons->addWidget(next_);
    solution_ = new QTextBrowser;
    solution_->setAccessibleName("Worked solution");

    auto* exercise = new QWidget;
    auto* right = new QVBoxLayout(exercise);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(question_);
    right->addWidget(inputs_);
    right->addLayout(answer_row);
    right->addLayout(buttons);
    right->addWidget(solution_, 1);

    auto* split = new QSplitter;
    split->addWidget(list_);
    split->addWidget(exercise);
    // Extra width goes to the exercise pane, while the list keeps its size.
    split->setStretchFactor(1, 1);

    score_ = new QLabel;
    score_->setAccessibleName("Score");
    save_ = new QPushButton("&Save results…");
    save_->setAccessibleName("Save the results as CSV");
    pdf_ = new QPushButton("Export &PDF…");
    pdf_->setAccessibleName("Export the sheet as PDF");
    footer_ = new QHBoxLayout;
    footer_->addWidget(score_, 1);
    footer_->addWidget(pdf_);
    footer_->addWidget(save_);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(split, 1);
    layout->addLayout(footer_);
    resize(980, 680);

    connect(make_, &QPushButton::clicked, this, &ExercisesWindow::makeSheet);
    connect(name_, &QLineEdit::returnPressed, this, &ExercisesWindow::makeSheet);
    // Clearing a list reports row -1, which is ignored. The current row is ignored too, because
    // showing it again would wipe a half-typed answer and its verdict.
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != current_) showExercise(row);
    });
    connect(check_, &QPushButton::clicked, this, &ExercisesWindow::check);
    connect(answer_, &QLineEdit::returnPressed, this, &ExercisesWindow::check);
    connect(show_how_, &QPushButton::clicked, this, &ExercisesWindow::showHow);
    // Needs both a source hash in the exercise and a handler set by the window's owner; without
    // either, the click does nothing.
    connect(show_rounds_, &QPushButton::clicked, this, [this] {
        if (current_ < 0) return;
        const ex::Exercise& e = model_.sheet()[static_cast<std::size_t>(current_)];
        if (e.source && on_show_rounds) on_show_rounds(*e.source, e.step);
    });
    // Stops at the last exercise instead of wrapping: with 19 on the sheet and current_ at 18, 19
    // < 19 fails.
    connect(next_, &QPushButton::clicked, this, [this] {
        if (current_ >= 0 && current_ + 1 < static_cast<int>(model_.sheet().size())) showExercise(current_ + 1);
    });
    connect(save_, &QPushButton::clicked, this, &ExercisesWindow::onSaveClicked);
    connect(pdf_, &QPushButton::clicked, this, &ExercisesWindow::onPdfClicked);
    // A plain QWidget does not close on Escape by itself. Closing only hides the window, as
    // WA_DeleteOnClose is not set here, so the sheet and answers are still there when it shows
    // again.
    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
}

void ExercisesWindow::showEvent(QShowEvent* event) {
    // Runs on every show, so the test keeps a sheet that is already there, along with its answers,
    // when the window is hidden and reopened.
    if (model_.sheet().empty()) makeSheet();
    QWidget::showEvent(event);
}

void ExercisesWindow::makeSheet() {
    model_.makeSheet(name_->text().toStdString(), static_cast<std::uint64_t>(set_->value()));
    // Reset before updateList, so that it does not select the old sheet's row; showExercise then
    // sets the first one.
    current_ = -1;
    updateList();
    showExercise(0);
}

// Redraws marks and score from the model without touching the question, answer or verdict, which
// lets check call it while the learner still reads the verdict. Signals are blocked so that
// rebuilding or selecting rows does not call showExercise.
void ExercisesWindow::updateList() {
    const QSignalBlocker block(list_);
    const auto& sheet = model_.sheet();
    // Rows are rebuilt only when their number changes; after a check the same items just get new
    // text, so selection and scroll position survive.
    if (list_->count() != static_cast<int>(sheet.size())) {
        list_->clear();
        for (std::size_t i = 0; i < sheet.size(); ++i) list_->addItem(QString());
    }
    for (std::size_t i = 0; i < sheet.size(); ++i) {
        const auto mark = model_.mark(i);
        const QString sign = mark == ExercisesModel::Mark::Right   ? "✓ "
                             : mark == ExercisesModel::Mark::Wrong ? "✗ "
                                                                   : "   ";
        list_->item(static_cast<int>(i))
            ->setText(sign + QString::number(sheet[i].number) + ". " + Q(std::string(ex::TopicName(sheet[i].topic))));
    }
    if (current_ >= 0) list_->setCurrentRow(current_);
    score_->setText(Q(model_.scoreText()));
}

// An index outside the sheet, including 0 on an empty sheet, leaves everything as it was.
// Otherwise current_ is set first and the last exercise's answer, verdict and solution are
// cleared, so none of them can be taken for the new one's.
void ExercisesWindow::showExercise(int index) {
    if (index < 0 || index >= static_cast<int>(model_.sheet().size())) return;
    current_ = index;
    const ex::Exercise& e = model_.sheet()[static_cast<std::size_t>(index)];
    // The label shows this as rich text because of the bold heading, so the question is escaped to
    // keep a < or & in it literal.
    question_->setText("<b>" + QString::number(e.number) + ". " + Q(std::string(ex::TopicName(e.topic))) +
                       "</b>: " + Q(e.question).toHtmlEscaped());
    inputs_->setText(Q(ExercisesModel::inputsText(e)));
    answer_->clear();
    answer_->setPlaceholderText(FormHint(e));
    verdict_->clear();
    solution_->clear();
    show_rounds_->setEnabled(e.source.has_value());
    {
        const QSignalBlocker block(list_);
        list_->setCurrentRow(index);
    }
    // With the focus here, the learner can type at once and press Enter to check.
    answer_->setFocus();
}

void ExercisesWindow::check() {
    if (current_ < 0) return;
    const ex::Judgement j = model_.answer(static_cast<std::size_t>(current_), answer_->text().toStdString());
    switch (j.verdict) {
    case ex::Verdict::Right:
        verdict_->setText("<span style=\"color:#1a7f37\"><b>Right</b></span>: " + Q(j.reading));
        break;
    case ex::Verdict::Wrong:
        verdict_->setText("<span style=\"color:#b42318\"><b>Wrong</b></span>: " + Q(j.reading) +
                          " is not it. Try again, or “Show how”.");
        break;
    case ex::Verdict::Unreadable: verdict_->setText("Could not read the answer: " + Q(j.reading) + "."); break;
    }
    updateList();
}

// Asks a const method of the model, so looking at the solution changes neither the mark nor the
// results.
void ExercisesWindow::showHow() {
    if (current_ < 0) return;
    solution_->setHtml(Q(model_.workedSolutionHtml(static_cast<std::size_t>(current_))));
}

// Inserts directly before the PDF button, so several added buttons stand in the order of the
// calls. The layout makes this window the button's parent.
void ExercisesWindow::addFooterButton(QPushButton* button) { footer_->insertWidget(footer_->indexOf(pdf_), button); }

// QSaveFile writes to a temporary file and replaces the target only at commit. The chained tests
// stop at the first failure, a short write included, and an uncommitted file is dropped, so an
// earlier results file at that path stays intact.
bool ExercisesWindow::saveResults(const QString& path, QString* error) {
    QSaveFile file(path);
    const QByteArray csv = QByteArray::fromStdString(model_.resultsCsv());
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        if (error) *error = file.errorString();
        return false;
    }
    return true;
}

void ExercisesWindow::onSaveClicked() {
    // Asked before the file dialog, so nobody picks a name for a file that would hold only the
    // heading line.
    if (!model_.hasResults()) {
        QMessageBox::information(this, "Save results", "No answer has been checked yet: there is nothing to save.");
        return;
    }
    const QString path = QFileDialog::getSaveFileName(this, "Save results", "results.csv", "CSV files (*.csv)");
    if (path.isEmpty()) return;
    QString error;
    if (!saveResults(path, &error))
        QMessageBox::warning(this, "Save results", "Could not write " + path + ": " + error);
}

QString ExercisesWindow::sheetHtml(bool with_answers) const {
    // The name is free text from the learner, so it is escaped: typing <b> prints those characters
    // instead of turning the heading bold.
    const QString name = model_.student().empty() ? "(no name)" : Q(model_.student()).toHtmlEscaped();
    QString html = "<h2>Exercises for " + name + ", set " + QString::number(model_.set()) + "</h2>";
    html += "<p>Answer words in hex (8 digits), other answers in decimal.</p>";
    for (const ex::Exercise& e : model_.sheet()) {
        html += "<p><b>" + QString::number(e.number) + ". " + Q(std::string(ex::TopicName(e.topic))) +
                "</b>: " + Q(e.question).toHtmlEscaped() + "<br><tt>" +
                Q(ExercisesModel::inputsText(e)).toHtmlEscaped() + "</tt><br>";
        // Without answers, 40 underscores give a line to write on.
        html += with_answers ? "answer: <tt>" + Q(e.answer) + "</tt>" : QString("answer: ") + QString(40, QChar('_'));
        html += "</p>";
    }
    return html;
}

bool ExercisesWindow::exportPdf(const QString& path, bool with_answers) {
    // Success is judged below by the file's size, so an earlier file is removed first; otherwise
    // its size could pass for a new export.
    QFile::remove(path);
    {
        QPdfWriter writer(path);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(18, 18, 18, 18), QPageLayout::Millimeter);
        writer.setTitle("Exercises");
        writer.setCreator("Talvoren");
        QTextDocument doc;
        QFont font("Sans Serif");
        font.setPointSizeF(10.5);
        doc.setDefaultFont(font);
        doc.setHtml(sheetHtml(with_answers));
        doc.print(&writer);
    }
    // Read after the block above has ended, when the writer is destroyed and the PDF is complete.
    // print returns nothing, so the size is the only sign of failure available here.
    return QFileInfo(path).size() > 0;
}

void ExercisesWindow::onPdfClicked() {
    // No is the default, so pressing Enter gives the learner's sheet. Either reply goes on to the
    // file dialog, and cancelling that one is what stops the export.
    const auto answers = QMessageBox::question(this, "Export PDF", "Print the answers too (the teacher's key)?",
                                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    const QString path = QFileDialog::getSaveFileName(this, "Export PDF", "exercises.pdf", "PDF files (*.pdf)");
    if (path.isEmpty()) return;
    if (!exportPdf(path, answers == QMessageBox::Yes))
        QMessageBox::warning(this, "Export PDF", "Could not write " + path + ".");
}

}  // namespace talvoren::forms
