/*
 * Gives the forms the time of day, the date, event processing and a warning box through Qt. Long
 * work calls yield() repeatedly to keep the windows responsive, while report() creates one
 * non-modal box on demand and puts each later message into it.
 */
#include "forms/core/qt_host.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMessageBox>

namespace talvoren::forms {

QtHost::~QtHost() { delete box_.data(); }

double QtHost::secondsSinceMidnight() { return QTime::currentTime().msecsSinceStartOfDay() / 1000.0; }

std::chrono::sys_days QtHost::today() {
    const QDate d = QDate::currentDate();
    return std::chrono::year_month_day{std::chrono::year(d.year()), std::chrono::month(static_cast<unsigned>(d.month())),
                                       std::chrono::day(static_cast<unsigned>(d.day()))};
}

void QtHost::yield() {
    const auto now = std::chrono::steady_clock::now();
    if (now - last_pass_ < slice_) return;
    QCoreApplication::processEvents();
    // Read anew rather than copied from now, so time spent in event handlers doesn't use up the
    // caller's next slice.
    last_pass_ = std::chrono::steady_clock::now();
}

void QtHost::report(std::string_view message) {
    if (!box_) {
        box_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Talvoren"), QString(), QMessageBox::Ok,
                               report_parent_);
        box_->setModal(false);
        box_->setWindowModality(Qt::NonModal);
    }
    // Reports name files and directories in the system's encoding; they are
    // not field texts, which are Latin-1.
    box_->setText(QString::fromLocal8Bit(message.data(), static_cast<qsizetype>(message.size())));
    box_->show();
    box_->raise();
}

}  // namespace talvoren::forms
