#pragma once
// The search's outside world on Qt: local clock and date, the event loop as
// yield, and messages in one reused non-modal box.

#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>

#include <chrono>
#include <functional>

#include "engine/ports.h"

namespace talvoren::forms {

class QtHost : public Host {
public:
    // Events are processed once per slice, not after every hash: a full event
    // pass costs far more than a hash.
    explicit QtHost(std::chrono::microseconds slice = std::chrono::milliseconds(4)) : slice_(slice) {}
    ~QtHost() override;

    LocalTime now() override;
    // Where now() reads the clock; tests set a clock of their own.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    void yield() override;
    bool eventsDue() override;
    void report(std::string_view message) override;

    void setReportParent(QWidget* parent) { report_parent_ = parent; }
    QMessageBox* reportBox() const { return box_; }

    // The box lists the reports since it was last closed, oldest first, so a
    // second report of the same run does not hide the first; past this many
    // the oldest give way.
    static constexpr int kKeptReports = 8;

private:
    // Below the report parent (the control window) or beside the windows, on
    // screen and off every window of the program where there is room.
    void placeBox();

    std::function<QDateTime()> clock_ = &QDateTime::currentDateTime;
    std::chrono::microseconds slice_;
    std::chrono::steady_clock::time_point last_pass_{};
    std::chrono::steady_clock::time_point last_check_{};
    static constexpr unsigned kMostCallsPerCheck = 4096;
    unsigned calls_per_check_ = 1;
    unsigned calls_ = 0;
    bool pass_due_ = false;  // found due, not yet passed
    QPointer<QWidget> report_parent_;
    QPointer<QMessageBox> box_;
    QStringList reports_;
    int dropped_ = 0;  // reports of the list that gave way to newer ones
};

}  // namespace talvoren::forms
