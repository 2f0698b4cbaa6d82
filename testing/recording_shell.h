#pragma once
// The application around the form models, reduced to a record of what they
// asked of it.

#include <vector>

#include "forms/core/form.h"

namespace talvoren::testing {

class RecordingShell : public forms::Shell {
public:
    void showWindow(forms::FormId id) override { shown.push_back(id); }
    void quit() override { ++quits; }

    int timesShown(forms::FormId id) const {
        int n = 0;
        for (forms::FormId s : shown) n += s == id;
        return n;
    }

    std::vector<forms::FormId> shown;
    int quits = 0;
};

}  // namespace talvoren::testing
