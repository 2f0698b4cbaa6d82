/*
 * Declares a FormView built around an existing TestForm, which the caller must supply.
 */
#pragma once
#include "forms/gui/form_view.h"
#include "forms/word_ops/test_form.h"

namespace talvoren::forms {

class TestWindow : public FormView {
    Q_OBJECT
public:
    explicit TestWindow(TestForm& form, QWidget* parent = nullptr);
};

}  // namespace talvoren::forms
