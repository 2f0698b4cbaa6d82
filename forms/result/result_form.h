#pragma once
// "Result Form": the ten latest block records, newest at the bottom.

#include <string>
#include <string_view>

#include "engine/ports.h"
#include "forms/core/form.h"

namespace talvoren::forms {

inline constexpr int kResultLines = 10;

class ResultForm : public Form, public ResultPort {
public:
    // The load places the window below the control window, so it needs that
    // window's placement.
    explicit ResultForm(const WindowGeometry& control_window);

    // The form loads on first use: the first write of a line, or being shown.
    bool loaded() const { return loaded_; }
    void ensureLoaded() {
        if (!loaded_) Form_Load();
    }

    Control& line(int i);
    const std::string& lineText(int i) { return line(i).text(); }
    void setLine(int i, std::string_view caption);

    void addRecord(std::string_view record) override;

private:
    void Form_Load();

    const WindowGeometry& control_window_;
    bool loaded_ = false;
};

}  // namespace talvoren::forms
