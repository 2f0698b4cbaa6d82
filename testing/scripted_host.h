#pragma once
// A scripted outside world for the search and the form models: a clock and a
// date the test sets, and a yield that runs whatever the test queued, so
// re-entry during a run is tested without a display.

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ports.h"

namespace talvoren::testing {

class ScriptedHost : public Host {
public:
    LocalTime now() override { return {day, clock}; }
    void yield() override {
        ++yields;
        if (on_yield) on_yield(yields);
    }
    void report(std::string_view message) override { reports.emplace_back(message); }

    double clock = 3600;
    std::chrono::sys_days day = std::chrono::year{2024} / 3 / 1;
    int yields = 0;
    std::function<void(int)> on_yield;  // gets the number of this yield
    std::vector<std::string> reports;
};

}  // namespace talvoren::testing
