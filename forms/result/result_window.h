#pragma once
#include "forms/core/form_view.h"
#include "forms/result/result_form.h"

namespace talvoren::forms {

class ResultWindow : public FormView {
    Q_OBJECT
public:
    explicit ResultWindow(ResultForm& form, QWidget* parent = nullptr);
};

}  // namespace talvoren::forms
