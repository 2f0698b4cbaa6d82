#pragma once
// The whole program on Qt: the four form models, their windows, and the
// glue that keeps the widgets up to date without slowing the search.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include "app/window_dock.h"
#include "engine/run_state.h"
#include "forms/control/control_form.h"
#include "forms/control/control_window.h"
#include "forms/exercises/exercises_window.h"
#include "forms/gui/qt_host.h"
#include "forms/gui/text_zoom.h"
#include "forms/result/result_window.h"
#include "forms/result/run_meter.h"
#include "forms/rounds/rounds_window.h"
#include "forms/statistics/statistics_window.h"
#include "forms/word_ops/test_window.h"

class QTextBrowser;

namespace talvoren::forms {

class Program : public QObject, public Shell {
    Q_OBJECT
public:
    explicit Program(RunState& state = State());
    ~Program() override;

    // load, then the windows are shown and placed.
    void start();

    ControlForm& model() { return model_; }
    QtHost& host() { return host_; }
    ControlWindow& controlWindow() { return control_; }
    ResultWindow& resultWindow() { return result_; }
    TestWindow& testWindow() { return test_; }
    RoundsWindow& roundsWindow() { return rounds_; }
    StatisticsWindow& statisticsWindow() { return statistics_; }
    ExercisesWindow& exercisesWindow() { return exercises_; }
    // Ctrl+E, or "Exercises" in the control and result windows' context menus.
    void showExercises();
    // Ctrl+G, or the result window's context menu: non-modal, below the
    // result window when the screen has room there.
    void showStatistics();
    // Shows the rounds window with a hash; it works only when asked, never
    // per hash of a running search.
    void showRounds(const HashSource& source);
    // Opens a lesson file; a file that cannot be opened changes nothing and
    // gets one message naming it and what is wrong (also on stderr).
    void openLesson(const QString& path);
    // F1 in any window: the guide, made on first use.
    void showGuide();
    QWidget* guideWindow() const { return guide_; }
    // Ctrl++, Ctrl+-, Ctrl+0 in the Rounds, Search Statistics and guide
    // windows: one factor for the session (--zoom sets it at start).
    TextZoom& zoom() { return zoom_; }
    bool quitRequested() const { return quit_requested_; }

    // Copies every changed model text to its widget.
    void syncAll();

    void showWindow(FormId id) override;
    void quit() override;

    // The result window stays at the control window's right edge until the
    // user moves it.
    const WindowDock& resultDock() const { return dock_; }
    // True once the start-up's second placement, made when the frames are
    // known, has run: later moves are the user's.
    bool placedAtStart() const { return placed_at_start_; }

private:
    // The parts of the constructor, in the order it runs them: the windows'
    // close, show and help handlers; Ctrl+G and the statistics' feed; the
    // refresh and rate timers; the lane variant's notice; Calc as a run.
    void connectWindows();
    void connectStatistics();
    void connectExercises();
    void connectLessonLinks(QTextBrowser* guide);
    void prepareTimers();
    void reportLaneChoice();
    void wrapCalcAsRun();
    FormView& view(FormId id);
    void placeTestWindow();
    void afterAction();
    // A run is the outermost "Calc" until it returns: only then do the
    // widgets follow on a timer and the status line tell the rate.
    void runStarted();
    void runEnded();
    void showRate();
    // The refresh timer's work: every window but the result window, whose
    // lines follow four times a second (showRate) and whole at the run's end.
    void syncDuringRun();
    // What the statistics window hears of the run: each block, and samples
    // with the rate timer.
    void statisticsBlock();
    void statisticsSample();
    void showLimitBeforeRun();
    double seconds() const { return static_cast<double>(clock_.nsecsElapsed()) * 1e-9; }

    QtHost host_;
    ControlForm model_;
    ControlWindow control_;
    ResultWindow result_;
    TestWindow test_;
    bool test_placed_ = false;
    RoundsWindow rounds_;
    bool rounds_placed_ = false;
    StatisticsWindow statistics_;
    bool statistics_placed_ = false;
    bool placed_at_start_ = false;
    ExercisesWindow exercises_;
    bool exercises_placed_ = false;
    // hashes_since_start before the sequence's first hash, and the last rate sample.
    std::uint64_t sequence_base_ = 0;
    std::uint64_t sample_hashes_ = 0;
    double sample_seconds_ = 0;
    double run_started_ = 0;
    double rate_origin_ = 0;  // where the rate chart's time axis starts: the sequence's first run
    QTimer refresh_;
    WindowDock dock_{control_, result_};
    RunMeter meter_;
    QTimer rate_timer_;
    // The statistics window's charts after an action, once the action's own
    // fields are shown: redrawing them takes some milliseconds, and "End"
    // after a Stop must not wait for that.
    QTimer statistics_redraw_;
    QElapsedTimer clock_;
    QWidget* guide_ = nullptr;
    TextZoom zoom_;
    bool started_ = false;
    bool quit_requested_ = false;
};

}  // namespace talvoren::forms
