#pragma once
#include <functional>

#include "forms/control/control_form.h"
#include "forms/core/form_view.h"

namespace talvoren::forms {

class ControlWindow : public FormView {
    Q_OBJECT
public:
    explicit ControlWindow(ControlForm& form, QWidget* parent = nullptr);

    // Ctrl+R: bring back the result window after it was closed.
    std::function<void()> on_show_results;
};

}  // namespace talvoren::forms
