#include "app/program.h"

#include <QApplication>
#include <QMessageBox>
#include <iostream>

#include "engine/lanes.h"

namespace talvoren::forms {

Program::Program(RunState& state)
    : host_(), model_(state, host_, *this), control_(model_), result_(model_.result()), test_(model_.test()) {
    host_.setReportParent(&control_);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) app->setQuitOnLastWindowClosed(false);

    for (FormView* v :
         {static_cast<FormView*>(&control_), static_cast<FormView*>(&result_), static_cast<FormView*>(&test_)})
        v->after_action = [this] { afterAction(); };
    control_.on_close = [this] { model_.EndProgram(); };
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
        if (const auto& source = model_.result().lineSource(line)) showRounds(*source);
    };
    rounds_.latest_hash = [this] { return model_.latestHash(); };

    // During a run the search writes fields on every hash; the widgets follow
    // at a bounded rate instead. Between runs every change comes from a user
    // action, which syncs at once, so nothing polls and an idle program stays
    // idle.
    refresh_.setInterval(25);
    connect(&refresh_, &QTimer::timeout, this, &Program::syncAll);
    rate_timer_.setInterval(250);
    connect(&rate_timer_, &QTimer::timeout, this, &Program::showRate);
    clock_.start();
    result_.setStatus(QString::fromStdString(meter_.text()));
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

void Program::runStarted() {
    meter_.start(model_.state().RunHashes, seconds());
    result_.setStatus(QString::fromStdString(meter_.text()));
    refresh_.start();
    rate_timer_.start();
}

void Program::runEnded() {
    refresh_.stop();
    rate_timer_.stop();
    meter_.stop(model_.state().RunHashes, seconds());
    result_.setStatus(QString::fromStdString(meter_.text()));
}

void Program::showRate() {
    meter_.sample(model_.state().RunHashes, seconds());
    result_.setStatus(QString::fromStdString(meter_.text()));
}

Program::~Program() { refresh_.stop(); }

void Program::start() {
    model_.Form_Load();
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
    // An open window may be covered or minimised: it comes to the front.
    if (v.isMinimized())
        v.showNormal();
    else
        v.show();
    v.raise();
    v.activateWindow();
}

void Program::showRounds(const HashSource& source) {
    rounds_.showHash(source);
    if (rounds_.isVisible()) {
        rounds_.raise();
        rounds_.activateWindow();
    } else {
        rounds_.show();
    }
}

void Program::quit() {
    quit_requested_ = true;
    refresh_.stop();
    rate_timer_.stop();
    rounds_.hide();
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
    if (model_.runDepth() == 0 && !quit_requested_) syncAll();
}

}  // namespace talvoren::forms
