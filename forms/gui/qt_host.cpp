#include "forms/gui/qt_host.h"

#include <QApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace talvoren::forms {

QtHost::~QtHost() { delete box_.data(); }

LocalTime QtHost::now() {
    const QDateTime reading = clock_();
    const QDate d = reading.date();
    return {
        std::chrono::year_month_day{std::chrono::year(d.year()), std::chrono::month(static_cast<unsigned>(d.month())),
                                    std::chrono::day(static_cast<unsigned>(d.day()))},
        reading.time().msecsSinceStartOfDay() / 1000.0};
}

bool QtHost::eventsDue() {
    // Reading the clock costs about a tenth of a short message's hash, so it
    // is read every so many calls: the count doubles while that many calls
    // take under a sixteenth of the slice, so a pass comes at most that late.
    if (pass_due_) return true;
    if (++calls_ < calls_per_check_) return false;
    calls_ = 0;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_check_ < slice_ / 16 && calls_per_check_ < kMostCallsPerCheck) calls_per_check_ *= 2;
    last_check_ = now;
    pass_due_ = now - last_pass_ >= slice_;
    return pass_due_;
}

void QtHost::yield() {
    if (!eventsDue()) return;
    pass_due_ = false;
    QCoreApplication::processEvents();
    // The events may have changed the message, and with it the time per
    // call: the count starts again at one.
    last_pass_ = last_check_ = std::chrono::steady_clock::now();
    calls_per_check_ = 1;
}

void QtHost::report(std::string_view message) {
    if (!box_) {
        box_ = new QMessageBox(QMessageBox::Warning, QStringLiteral("Talvoren"), QString(), QMessageBox::Ok,
                               report_parent_);
        box_->setModal(false);
        box_->setWindowModality(Qt::NonModal);
        box_->setTextFormat(Qt::PlainText);
        // A report during a run must not take the keyboard from the field being typed in.
        box_->setAttribute(Qt::WA_ShowWithoutActivating);
        QObject::connect(box_, &QMessageBox::finished, box_, [this] {
            reports_.clear();
            dropped_ = 0;
        });
    }
    // Reports name files and directories in the system's encoding; they are
    // not field texts, which are Latin-1.
    reports_.append(QString::fromLocal8Bit(message.data(), static_cast<qsizetype>(message.size())));
    if (reports_.size() > kKeptReports) {
        reports_.removeFirst();
        ++dropped_;
    }
    QStringList shown;
    if (dropped_ > 0)
        shown.append(dropped_ == 1 ? QStringLiteral("(1 earlier report is not shown.)")
                                   : QStringLiteral("(%1 earlier reports are not shown.)").arg(dropped_));
    shown.append(reports_);
    box_->setText(shown.join(QStringLiteral("\n\n")));
    const bool opening = !box_->isVisible();
    if (opening) {
        box_->adjustSize();
        placeBox();
    }
    box_->show();
    box_->raise();
    // A window manager adds the frame only once the box is up; place it again
    // when the frame's size is known, so the frame too stays off the windows.
    if (opening) QTimer::singleShot(200, box_, [this] { placeBox(); });
    // A box that grew with its list stays on screen.
    if (const QScreen* screen = box_->screen()) {
        const QRect free = screen->availableGeometry();
        const QRect frame = box_->frameGeometry();
        if (frame.bottom() > free.bottom())
            box_->move(frame.left(), std::max(free.top(), free.bottom() + 1 - frame.height()));
    }
}

void QtHost::placeBox() {
    QWidget* anchor = report_parent_;
    if (!anchor || !anchor->isVisible()) return;
    const QScreen* screen = anchor->screen();
    if (!screen) return;
    const QRect free = screen->availableGeometry();
    // The box's frame is not known before it is first shown: take the anchor's.
    const QSize frame_extra = anchor->frameGeometry().size() - anchor->size();
    const QSize size = box_->size() + (box_->frameGeometry().size() == box_->size() ? frame_extra : QSize());
    std::vector<QRect> windows;
    QRect all;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == box_ || !w->isVisible() || w->isMinimized()) continue;
        windows.push_back(w->frameGeometry());
        all = all.united(w->frameGeometry());
    }
    const QRect control = anchor->frameGeometry();
    constexpr int kGap = 8;
    const QPoint candidates[] = {
        {control.left(), control.bottom() + 1 + kGap},
        {all.left(), all.bottom() + 1 + kGap},
        {all.right() + 1 + kGap, all.top()},
        {free.right() + 1 - size.width(), free.bottom() + 1 - size.height()},
    };
    const auto overlap = [](const QRect& a, const QRect& b) {
        const QRect both = a.intersected(b);
        return both.isEmpty() ? 0LL : static_cast<long long>(both.width()) * both.height();
    };
    QPoint best = candidates[0];
    long long best_cover = -1;
    for (QPoint at : candidates) {
        // Kept on screen; among the places that cover the control window
        // least, the first one that covers no window at all wins.
        at.setX(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() + 1 - size.width())));
        at.setY(std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() + 1 - size.height())));
        const QRect box(at, size);
        long long cover = overlap(box, control) * 1000;
        for (const QRect& w : windows) cover += overlap(box, w) > 0 ? 1 : 0;
        if (best_cover < 0 || cover < best_cover) {
            best = at;
            best_cover = cover;
        }
        if (cover == 0) break;
    }
    box_->move(best);
}

}  // namespace talvoren::forms
