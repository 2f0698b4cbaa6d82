/*
 * Clamps a window's frame into its screen's available area and moves the window only when its
 * corner changes.
 */
#include "app/on_screen.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace talvoren::forms {

QPoint KeptOnScreen(const QRect& frame, const QRect& area) {
    if (area.isEmpty()) return frame.topLeft();
    // right() is the last column inside, hence the + 1: area 0 to 1279, width 400, left 1000 gives
    // 880.
    const int x = std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width()));
    const int y = std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height()));
    return {x, y};
}

void KeepOnScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (!screen) return;
    const QRect frame = window.frameGeometry();
    const QPoint at = KeptOnScreen(frame, screen->availableGeometry());
    if (at != frame.topLeft()) window.move(at);
}

}  // namespace talvoren::forms
