#pragma once
// "Test Form": one word operation on typed words, shown as hex words and bit
// strings.

#include <cstddef>
#include <functional>

#include "forms/core/form.h"

namespace talvoren::forms {

// The test form's controls, in the order of its layout table.
enum class TestControlId : std::size_t {
    CalcButton,
    EndButton,
    Operation,
    CountLabel,
    Count,
    Input0,
    Input1,
    Input2,
    InputBits0,
    InputBits1,
    InputBits2,
    Result,
    ResultBits,
    Message,
};
inline constexpr std::size_t kTestControlCount = 14;

class TestForm : public FormOf<TestControlId> {
public:
    TestForm();

    // Position of the selected entry of Combo1, -1 for none.
    int selected() const { return selected_; }
    void select(int position);

    void onCalcClicked() { calc(); }
    // CalcOperation on the form's fields; LMessage says why when the words
    // give no result word, and is empty otherwise.
    void calc();

    // The form's "End" ends the whole program; the control form decides how.
    std::function<void()> on_end;
    void onEndClicked() {
        if (on_end) on_end();
    }

private:
    int selected_ = -1;
};

}  // namespace talvoren::forms
