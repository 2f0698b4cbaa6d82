#pragma once
// A bar per round: how many bits of a..h differ between the two hashes after
// it (0 to 256), with the current round marked. A click picks a round.

#include <QWidget>

#include <array>
#include <functional>

#include "engine/hash_recording.h"

namespace talvoren::forms {

class DifferenceChart : public QWidget {
    Q_OBJECT
public:
    explicit DifferenceChart(QWidget* parent = nullptr);

    // Null: no comparison for this block, nothing drawn.
    void setDifferences(const std::array<RoundDifference, 64>* differences, int current_round);
    // The bars drawn; null when there are none.
    const std::array<int, 64>* totals() const { return has_data_ ? &totals_ : nullptr; }
    // The bar a point of the widget falls on, or -1.
    int roundAt(QPoint at) const;
    // The axes, bars and half line into `bounds` of any painter: the widget,
    // or a slide.
    void draw(QPainter& p, const QRect& bounds) const;

    std::function<void(int round)> on_round_clicked;

    QSize sizeHint() const override { return {520, 130}; }
    QSize minimumSizeHint() const override { return {200, 80}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // Left, Right, Home and End pick a round as a click does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QRect plotArea(const QRect& area) const;

    std::array<int, 64> totals_{};
    bool has_data_ = false;
    int current_ = 0;
};

}  // namespace talvoren::forms
