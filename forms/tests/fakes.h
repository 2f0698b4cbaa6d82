#pragma once
// A scripted outside world for the form models: the yield runs whatever the
// test queued, so re-entry during a run is tested without a display.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "engine/ports.h"
#include "forms/core/form.h"

namespace talvoren::forms::testing {

class ScriptedHost : public Host {
public:
    double secondsSinceMidnight() override { return clock; }
    std::chrono::sys_days today() override { return day; }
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

class RecordingShell : public Shell {
public:
    void showWindow(FormId id) override { shown.push_back(id); }
    void quit() override { ++quits; }

    int timesShown(FormId id) const {
        int n = 0;
        for (FormId s : shown) n += s == id;
        return n;
    }

    std::vector<FormId> shown;
    int quits = 0;
};

}  // namespace talvoren::forms::testing
