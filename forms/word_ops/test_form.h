#pragma once
// "Test Form": one word operation on typed words, shown as hex words and bit
// strings.

#include <functional>

#include "forms/core/form.h"

namespace talvoren::forms {

class TestForm : public Form {
public:
    TestForm();

    // Position of the selected entry of Combo1, -1 for none.
    int selected() const { return selected_; }
    void select(int position);

    void CommandCalc_Click() { Calc(); }
    // CalcOperation on the form's fields; LMessage says why when the words
    // give no result word, and is empty otherwise.
    void Calc();

    // The form's "End" ends the whole program; the control form decides how.
    std::function<void()> on_end;
    void CommandEnd_Click() {
        if (on_end) on_end();
    }

private:
    int selected_ = -1;
};

}  // namespace talvoren::forms
