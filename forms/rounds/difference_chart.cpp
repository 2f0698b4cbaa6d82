/*
 * Paints 64 bars, one per round, and turns clicks and keys into round numbers. setDifferences
 * copies the totals, and draw renders them into whatever rectangle it gets. Painting and hit
 * testing both go through plotArea, so a click matches the bar under it. Input does not move the
 * mark itself: it calls on_round_clicked, and the mark changes with the next setDifferences.
 */
#include "forms/rounds/difference_chart.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace talvoren::forms {
namespace {

constexpr int kMaxBits = 256;  // eight words of 32 bits

}  // namespace

DifferenceChart::DifferenceChart(QWidget* parent) : QWidget(parent) {
    setToolTip(
        tr("Differing bits of a..h after each round of this block (0 to 256); the dashed line is half "
           "of them, what unrelated words average. Click a bar, or Left and Right, to go to its round."));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Reached with Tab like every other control; the arrows pick a round.
    setFocusPolicy(Qt::StrongFocus);
}

// Only the totals are copied, so the caller's array need not outlive the call. Null leaves the old
// totals in place but hides them through has_data_.
void DifferenceChart::setDifferences(const std::array<RoundDifference, 64>* differences, int current_round) {
    has_data_ = differences != nullptr;
    if (differences)
        for (std::size_t i = 0; i < totals_.size(); ++i) totals_[i] = (*differences)[i].total;
    current_ = current_round;
    update();
}

QRect DifferenceChart::plotArea(const QRect& area) const {
    const int left = fontMetrics().horizontalAdvance(QStringLiteral("256")) + 8;
    const int bottom = fontMetrics().height() + 4;
    // Room above for half the "256" label, which is centred on the top line.
    return area.adjusted(left, fontMetrics().height() / 2 + 2, -4, -bottom);
}

int DifferenceChart::roundAt(QPoint at) const {
    const QRect area = plotArea(rect());
    if (!area.contains(at)) return -1;
    // In an area 640 pixels wide, 25 pixels from its left edge gives 25 * 64 / 640 = round 2.
    return std::min(63, (at.x() - area.left()) * 64 / std::max(1, area.width()));
}

void DifferenceChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    draw(p, rect());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &p, this);
    }
}

void DifferenceChart::draw(QPainter& p, const QRect& bounds) const {
    const QPalette& pal = palette();
    // Paired with the restore at the end, so the caller's painter gets its own font and pen back.
    p.save();
    p.setFont(font());  // a slide's painter starts with its device's font
    p.fillRect(bounds, pal.color(QPalette::Base));
    const QRect area = plotArea(bounds);
    p.setPen(pal.color(QPalette::Text));
    // Multiplies before the integer division: with a height of 128, 64 bits end 32 pixels above
    // the bottom.
    const auto y_of = [&](int bits) { return area.bottom() - bits * area.height() / kMaxBits; };
    for (int bits : {0, 128, 256})
        p.drawText(QRect(bounds.left(), y_of(bits) - 10, area.left() - bounds.left() - 4, 20),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(bits));
    for (int round : {0, 16, 32, 48, 63}) {
        // The middle of the round's bar: at width 640, round 16 gives 33 * 640 / 128 = 165, and
        // its bar spans 160 to 170.
        const int x = area.left() + (2 * round + 1) * area.width() / 128;
        p.drawText(QRect(x - 20, area.bottom() + 2, 40, fontMetrics().height()), Qt::AlignHCenter,
                   QString::number(round));
    }
    p.drawRect(area.adjusted(0, 0, -1, 0));
    if (has_data_) {
        for (int i = 0; i < 64; ++i) {
            const int x0 = area.left() + i * area.width() / 64;
            // Computed like the next bar's x0, so rounding leaves no uneven gap or overlap between
            // neighbours.
            const int x1 = area.left() + (i + 1) * area.width() / 64;
            // A QRect from two points includes both, so a total of 0 still shows as a line one
            // pixel high.
            const QRect bar(QPoint(x0 + 1, y_of(totals_[static_cast<std::size_t>(i)])), QPoint(x1 - 1, area.bottom()));
            p.fillRect(bar, i == current_ ? QColor(200, 40, 40) : QColor(70, 110, 180));
        }
    }
    QPen half(pal.color(QPalette::Mid));
    half.setStyle(Qt::DashLine);
    p.setPen(half);
    // Drawn after the bars so that it stays visible across them.
    p.drawLine(area.left(), y_of(128), area.right(), y_of(128));
    p.restore();
}

// Left and Right stop at the ends: Left on round 0 reports round 0 again. Other keys go to the
// base class.
void DifferenceChart::keyPressEvent(QKeyEvent* event) {
    int round = -1;
    switch (event->key()) {
    case Qt::Key_Left: round = std::max(0, current_ - 1); break;
    case Qt::Key_Right: round = std::min(63, current_ + 1); break;
    case Qt::Key_Home: round = 0; break;
    case Qt::Key_End: round = 63; break;
    default: QWidget::keyPressEvent(event); return;
    }
    if (has_data_ && on_round_clicked) on_round_clicked(round);
}

void DifferenceChart::mousePressEvent(QMouseEvent* event) {
    const int round = roundAt(event->position().toPoint());
    if (round >= 0 && has_data_ && on_round_clicked) on_round_clicked(round);
}

}  // namespace talvoren::forms
