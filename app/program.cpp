#include "app/program.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QTextBrowser>

#include <algorithm>
#include <iostream>

#include "app/handouts.h"
#include "app/lessons.h"
#include "app/on_screen.h"
#include "display/display.h"
#include "engine/lanes.h"

namespace talvoren::forms {
namespace {

// Enter on a focused push button presses it, as Space does, in every window:
// outside dialogs Qt leaves Enter to the window, where nothing takes it.
class EnterPressesButtons : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || key->isAutoRepeat())
            return false;
        auto* button = qobject_cast<QPushButton*>(watched);
        if (!button || !button->isEnabled()) return false;
        button->click();
        return true;
    }
};

}  // namespace

Program::Program(RunState& state)
    : host_(), model_(state, host_, *this), control_(model_), result_(model_.result()), test_(model_.test()) {
    host_.setReportParent(&control_);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        app->setQuitOnLastWindowClosed(false);
        app->installEventFilter(new EnterPressesButtons(this));
    }

    connectWindows();
    connectStatistics();
    zoom_.attach(&rounds_, [this](double factor) { rounds_.setZoom(factor); });
    zoom_.attach(&statistics_);
    connectExercises();
    prepareTimers();
    reportLaneChoice();
    wrapCalcAsRun();
}

void Program::connectWindows() {
    for (FormView* v :
         {static_cast<FormView*>(&control_), static_cast<FormView*>(&result_), static_cast<FormView*>(&test_)})
        v->after_action = [this] { afterAction(); };
    control_.on_close = [this] { model_.endProgram(); };
    result_.on_close = [this] {
        result_.hide();
        model_.windowClosed(FormId::Result);
    };
    test_.on_close = [this] {
        test_.hide();
        model_.windowClosed(FormId::Test);
    };
    control_.on_show_results = [this] {
        model_.result().setVisible(true);
        showWindow(FormId::Result);
    };
    control_.on_show_rounds = [this] { showRounds(model_.latestHash()); };
    result_.on_line_double_clicked = [this](int line) {
        // During a run the form may hold newer records than the window shows:
        // the line opens the record it shows.
        if (const auto& source = result_.shownSource(line)) showRounds(*source);
    };
    rounds_.latest_hash = [this] { return model_.latestHash(); };
    for (FormView* v :
         {static_cast<FormView*>(&control_), static_cast<FormView*>(&result_), static_cast<FormView*>(&test_)})
        v->on_help = [this] { showGuide(); };
    for (QWidget* w : {static_cast<QWidget*>(&rounds_), static_cast<QWidget*>(&statistics_)}) {
        auto* help = new QShortcut(QKeySequence::HelpContents, w);
        connect(help, &QShortcut::activated, this, &Program::showGuide);
    }
}

void Program::connectStatistics() {
    auto* statistics_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_G), &control_);
    connect(statistics_key, &QShortcut::activated, this, &Program::showStatistics);
    auto* statistics_action = new QAction("Search Statistics", &result_);
    statistics_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    connect(statistics_action, &QAction::triggered, this, &Program::showStatistics);
    result_.addAction(statistics_action);
    result_.setContextMenuPolicy(Qt::ActionsContextMenu);
    statistics_.on_record_double_clicked = [this](const HashSource& source) { showRounds(source); };
    // The result form asks for each record's hash source as the record comes:
    // the statistics hear of the block at the same moment, from the run state.
    model_.result().hash_source = [this, source = std::move(model_.result().hash_source)] {
        statisticsBlock();
        return source ? source() : HashSource{};
    };
}

void Program::prepareTimers() {
    // During a run the search writes fields on every hash; the widgets follow
    // at a bounded rate instead. Between runs every change comes from a user
    // action, which syncs at once, so nothing polls and an idle program stays
    // idle.
    refresh_.setInterval(25);
    connect(&refresh_, &QTimer::timeout, this, &Program::syncDuringRun);
    rate_timer_.setInterval(250);
    connect(&rate_timer_, &QTimer::timeout, this, &Program::showRate);
    statistics_redraw_.setSingleShot(true);
    statistics_redraw_.setInterval(0);
    connect(&statistics_redraw_, &QTimer::timeout, &statistics_, &StatisticsWindow::refresh);
    clock_.start();
    result_.setStatus(QString::fromStdString(meter_.text()));
}

void Program::reportLaneChoice() {
    // A forced lane variant the processor lacks, or one that failed its
    // self-check, is reported once; the run uses the best that works.
    const lanes::Choice& lanes = lanes::ActiveChoice();
    meter_.setLanes(lanes::Describe(*lanes.variant));
    std::string notice = lanes.error;
    for (const std::string& note : lanes.notes) notice += (notice.empty() ? "" : "; ") + note;
    if (!notice.empty()) {
        std::cerr << "talvoren: " << notice << '\n';
        result_.setStatus(QString::fromStdString(notice + ". Using " + lanes::Describe(*lanes.variant) + "."));
    }
}

void Program::wrapCalcAsRun() {
    Control& calc = model_[ControlId::CalcButton];
    calc.on_click = [this, run = std::move(calc.on_click)] {
        if (model_.runDepth() > 0 || model_.ending()) {
            run();
            return;
        }
        runStarted();
        struct Ended {
            Program* program;
            ~Ended() { program->runEnded(); }
        } ended{this};
        run();
    };
}

void Program::statisticsBlock() {
    const RunState& s = model_.state();
    // The first block of a sequence is its first hash.
    if (s.block_number <= 1) {
        sequence_base_ = s.hashes_since_start - 1;
        statistics_.live().reset();
    }
    statistics_.live().block(static_cast<double>(s.hashes_since_start - sequence_base_),
                             static_cast<std::uint32_t>(s.first_word), s.limit);
}

void Program::statisticsSample() {
    const double now = seconds();
    const std::uint64_t hashes = model_.state().hashes_since_start;
    const double rate =
        now > sample_seconds_ ? static_cast<double>(hashes - sample_hashes_) / (now - sample_seconds_) : 0;
    sample_hashes_ = hashes;
    sample_seconds_ = now;
    // The time axis counts from the sequence's first run and goes on across
    // Stop and Calc: a second run is drawn after the first, not over it.
    if (statistics_.live().rate().empty()) rate_origin_ = run_started_;
    statistics_.live().sample(static_cast<double>(hashes - sequence_base_), now - rate_origin_, rate);
    statistics_.refresh();
}

void Program::showLimitBeforeRun() {
    // Until a sequence has its first block, the window tells the limit the
    // Control Form's fields hold, which the next Calc takes; the counters
    // were reset (a new message, limit, or "New sequence"): the charts too.
    if (model_.state().block_number > 0) return;
    if (statistics_.live().hashes() > 0) statistics_.live().reset();
    const double limit = LeadingNumber(model_[ControlId::Limit].text());
    statistics_.live().setLimit(static_cast<std::int64_t>(std::clamp(limit, 0.0, 4294967295.0)));
}

void Program::showStatistics() {
    showLimitBeforeRun();
    statistics_.refresh();
    if (statistics_.isMinimized()) statistics_.showNormal();
    statistics_.show();
    if (!statistics_placed_) {
        statistics_placed_ = true;
        // Below the result window where the screen has room, else where the
        // window manager puts it.
        const QRect result = result_.frameGeometry();
        const QScreen* screen = result_.screen();
        const QRect room = screen ? screen->availableGeometry() : QRect();
        const QPoint at(result.left(), result.bottom() + 1);
        if (result_.isVisible() && room.contains(QRect(at, statistics_.frameGeometry().size())))
            statistics_.move(at);
        else
            KeepOnScreen(statistics_);
    }
    statistics_.raise();
    statistics_.activateWindow();
    // Hidden, it drew nothing: now it shows what changed meanwhile.
    statistics_.refresh();
}

void Program::connectExercises() {
    // A window's action is its shortcut and its context menu's entry: each
    // window gets its own.
    for (QWidget* w : {static_cast<QWidget*>(&control_), static_cast<QWidget*>(&result_)}) {
        auto* action = new QAction("Exercises", w);
        action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
        connect(action, &QAction::triggered, this, &Program::showExercises);
        w->addAction(action);
    }
    auto* rounds_key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), &rounds_);
    connect(rounds_key, &QShortcut::activated, this, &Program::showExercises);
    auto* help = new QShortcut(QKeySequence::HelpContents, &exercises_);
    connect(help, &QShortcut::activated, this, &Program::showGuide);
    exercises_.on_show_rounds = [this](const HashSource& source, int step) {
        showRounds(source);
        if (auto* round = rounds_.findChild<QSpinBox*>(QStringLiteral("round"))) round->setValue(step);
    };
    AddLessonActions(*this);
    AddHandoutActions(*this);
}

void Program::openLesson(const QString& path) {
    const QString problem = OpenLessonFile(*this, path);
    if (problem.isEmpty()) return;
    std::cerr << "talvoren: " << problem.toStdString() << '\n';
    auto* box = new QMessageBox(QMessageBox::Warning, tr("Open lesson"), problem, QMessageBox::Ok, &control_);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("LessonProblem"));
    box->open();
}

void Program::connectLessonLinks(QTextBrowser* guide) {
    // "lesson:NAME" links open a shipped lesson; other links the desktop's way.
    guide->setOpenLinks(false);
    connect(guide, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
        if (url.scheme() != QLatin1String("lesson")) {
            QDesktopServices::openUrl(url);
            return;
        }
        for (const QString& folder : LessonFolders()) {
            const QString path = QDir(folder).filePath(url.path());
            if (QFileInfo::exists(path)) {
                openLesson(path);
                return;
            }
        }
        openLesson(url.path());
    });
}

void Program::showExercises() {
    if (exercises_.isMinimized()) exercises_.showNormal();
    if (!exercises_placed_) {
        exercises_placed_ = true;
        // Its built size where the screen has room, else the screen less a
        // window manager's frame; on the screen either way.
        const QScreen* screen = control_.screen();
        const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1280, 800);
        exercises_.resize(exercises_.size().boundedTo(room.size() - QSize(20, 40)));
        exercises_.show();
        KeepOnScreen(exercises_);
    }
    exercises_.show();
    exercises_.raise();
    exercises_.activateWindow();
    exercises_.nameField()->setFocus();
}

void Program::runStarted() {
    sample_hashes_ = model_.state().hashes_since_start;
    sample_seconds_ = seconds();
    run_started_ = sample_seconds_;
    if (!statistics_.live().rate().empty())
        statistics_.live().sample(static_cast<double>(model_.state().hashes_since_start - sequence_base_),
                                  run_started_ - rate_origin_, 0);
    meter_.start(model_.state().hashes_since_start, seconds());
    result_.setStatus(QString::fromStdString(meter_.text()));
    refresh_.start();
    rate_timer_.start();
}

void Program::runEnded() {
    refresh_.stop();
    rate_timer_.stop();
    // No hashes while paused: the rate line drops to 0 until the next run.
    if (!statistics_.live().rate().empty()) {
        const double x = seconds() - rate_origin_;
        const double hashes = static_cast<double>(model_.state().hashes_since_start - sequence_base_);
        statistics_.live().sample(hashes, x, 0);
    }
    meter_.stop(model_.state().hashes_since_start, seconds());
    result_.setStatus(QString::fromStdString(meter_.text()));
}

void Program::syncDuringRun() {
    // The result lines follow with the rate instead: rewriting ten selectable
    // lines costs more than a thousand hashes, and blocks may come a thousand
    // times a second.
    control_.sync();
    test_.sync();
}

void Program::showRate() {
    result_.sync();
    meter_.sample(model_.state().hashes_since_start, seconds());
    result_.setStatus(QString::fromStdString(meter_.text()));
    statisticsSample();
}

Program::~Program() {
    refresh_.stop();
    delete guide_;
}

void Program::start() {
    model_.load();
    started_ = true;
    syncAll();
    control_.show();
    if (model_.result().visible()) result_.show();
    // Frame sizes are known once the windows are up.
    QCoreApplication::processEvents();
    control_.place(model_.geometry());
    result_.place(model_.result().geometry());
    dock_.place();
    // A window manager may decorate the windows only after they appear; place
    // them once more when their frames are known, so outer sizes and the
    // result window's title bar come out right.
    QTimer::singleShot(300, this, [this] {
        control_.place(model_.geometry());
        result_.place(model_.result().geometry());
        dock_.place();
        placed_at_start_ = true;
    });
    const auto chain = control_.focusChain();
    if (!chain.empty()) chain.front()->setFocus();
}

FormView& Program::view(FormId id) {
    switch (id) {
    case FormId::Result: return result_;
    case FormId::Test: return test_;
    default: return control_;
    }
}

void Program::showWindow(FormId id) {
    // During start-up the windows are shown and placed together afterwards.
    if (!started_ && id != FormId::Test) return;
    FormView& v = view(id);
    v.sync();
    if (id == FormId::Test && !test_placed_) {
        test_placed_ = true;
        placeTestWindow();
    }
    // An open window may be covered or minimised: it comes to the front.
    if (v.isMinimized())
        v.showNormal();
    else
        v.show();
    v.raise();
    v.activateWindow();
}

// The first time below the control window, or beside the result window, as
// far as the screen has room; on the screen in any case.
void Program::placeTestWindow() {
    const QScreen* screen = control_.screen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    const QRect control = control_.frameGeometry();
    const QSize frame_extra = control.size() - control_.size();
    const QSize outer = test_.size() + frame_extra;
    QRect at(QPoint(control.left(), control.bottom() + 1), outer);
    if (!area.contains(at) && result_.isVisible()) {
        const QRect result = result_.frameGeometry();
        const QRect beside(QPoint(result.right() + 1, result.top()), outer);
        if (area.contains(beside)) at = beside;
    }
    test_.move(KeptOnScreen(at, area));
}

void Program::showRounds(const HashSource& source) {
    rounds_.showHash(source);
    if (rounds_.isVisible()) {
        rounds_.raise();
        rounds_.activateWindow();
    } else {
        // The first time beside the control and result windows, where the screen has room.
        if (!rounds_placed_) {
            QRect occupied = control_.frameGeometry();
            if (result_.isVisible()) occupied = occupied.united(result_.frameGeometry());
            rounds_.placeBeside(occupied);
            rounds_placed_ = true;
        }
        rounds_.show();
    }
}

void Program::showGuide() {
    if (!guide_) {
        auto* browser = new QTextBrowser();
        browser->setObjectName(QStringLiteral("Guide"));
        browser->setWindowTitle(tr("Talvoren guide"));
        browser->setAccessibleName(tr("Talvoren guide"));
        browser->setAccessibleDescription(tr("What each window is for, its figures, the shortcuts and the data file"));
        browser->setOpenExternalLinks(true);
        QFile file(QStringLiteral(":/talvoren/guide.md"));
        if (file.open(QIODevice::ReadOnly)) browser->setMarkdown(QString::fromUtf8(file.readAll()));
        auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), browser);
        connect(close, &QShortcut::activated, browser, &QWidget::close);
        // Readable beside the control window on a small screen.
        const QRect screen = control_.screen() ? control_.screen()->availableGeometry() : QRect(0, 0, 1280, 800);
        browser->resize(std::min(720, screen.width() - 40), std::min(640, screen.height() - 80));
        connectLessonLinks(browser);
        guide_ = browser;
        zoom_.attach(guide_);
        guide_->show();
        KeepOnScreen(*guide_);
    }
    guide_->show();
    guide_->raise();
    guide_->activateWindow();
}

void Program::quit() {
    quit_requested_ = true;
    refresh_.stop();
    rate_timer_.stop();
    rounds_.hide();
    if (guide_) guide_->hide();
    statistics_.hide();
    test_.hide();
    result_.hide();
    control_.hide();
    if (host_.reportBox()) host_.reportBox()->hide();
    QCoreApplication::exit(0);
}

void Program::syncAll() {
    control_.sync();
    result_.sync();
    test_.sync();
}

void Program::afterAction() {
    // Inside a run the refresh timer keeps up; otherwise show the outcome now.
    if (model_.runDepth() == 0 && !quit_requested_) {
        syncAll();
        if (model_.state().block_number > 0)
            statistics_.live().advance(static_cast<double>(model_.state().hashes_since_start - sequence_base_));
        showLimitBeforeRun();
        statistics_redraw_.start();
    }
}

}  // namespace talvoren::forms
