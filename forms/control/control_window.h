#pragma once
#include <functional>

#include "forms/control/control_form.h"
#include "forms/gui/form_view.h"

class QAction;
class QMenu;

namespace talvoren::forms {

class ControlWindow : public FormView {
    Q_OBJECT
public:
    explicit ControlWindow(ControlForm& form, QWidget* parent = nullptr);

    // Ctrl+R: bring back the result window after it was closed.
    std::function<void()> on_show_results;
    // Ctrl+I, or "Show rounds" in the digest field's context menu.
    std::function<void()> on_show_rounds;

    // Ctrl+Shift+A, or "Show all controls" in the window's context menu: the
    // designed client area, which the start size cuts short.
    QAction* showAllAction() const { return show_all_; }
    void showAllControls();

    // Ctrl+N, or "New sequence" in the window's context menu: the counters
    // start again, the message stays.
    QAction* newSequenceAction() const { return new_sequence_; }
    // "Hashing threads" in the window's context menu: one choice per count
    // from 1 to the cores (and the count the program was started with),
    // kept for the session; the next "Calc" outside a run takes it up.
    QAction* threadsAction() const { return threads_; }

private:
    QAction* threads_;
    QAction* show_rounds_;
    QAction* show_all_;
    QAction* new_sequence_;
};

}  // namespace talvoren::forms
