#pragma once
// The whole program on Qt: the three form models, their windows, and the
// glue that keeps the widgets up to date without slowing the search.

#include <QObject>
#include <QTimer>

#include "engine/run_state.h"
#include "forms/control/control_form.h"
#include "forms/control/control_window.h"
#include "forms/core/qt_host.h"
#include "forms/result/result_window.h"
#include "forms/rounds/rounds_window.h"
#include "forms/word_ops/test_window.h"

namespace talvoren::forms {

class Program : public QObject, public Shell {
    Q_OBJECT
public:
    explicit Program(RunState& state = State());
    ~Program() override;

    // Form_Load, then the windows are shown and placed.
    void start();

    ControlForm& model() { return model_; }
    QtHost& host() { return host_; }
    ControlWindow& controlWindow() { return control_; }
    ResultWindow& resultWindow() { return result_; }
    TestWindow& testWindow() { return test_; }
    RoundsWindow& roundsWindow() { return rounds_; }
    // Shows the rounds window with a hash; it works only when asked, never
    // per hash of a running search.
    void showRounds(const HashSource& source);
    bool quitRequested() const { return quit_requested_; }

    // Copies every changed model text to its widget.
    void syncAll();

    void showWindow(FormId id) override;
    void quit() override;

private:
    FormView& view(FormId id);
    void afterAction();

    QtHost host_;
    ControlForm model_;
    ControlWindow control_;
    ResultWindow result_;
    TestWindow test_;
    RoundsWindow rounds_;
    QTimer refresh_;
    bool started_ = false;
    bool quit_requested_ = false;
};

}  // namespace talvoren::forms
