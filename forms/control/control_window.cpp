#include "forms/control/control_window.h"

#include <QShortcut>

namespace talvoren::forms {

ControlWindow::ControlWindow(ControlForm& form, QWidget* parent) : FormView(form, parent) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (on_show_results) on_show_results();
    });
}

}  // namespace talvoren::forms
