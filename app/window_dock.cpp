#include "app/window_dock.h"

#include <QEvent>
#include <QScreen>

#include "app/on_screen.h"

namespace talvoren::forms {

WindowDock::WindowDock(QWidget& anchor, QWidget& docked) : anchor_(anchor), window_(docked) {
    anchor_.installEventFilter(this);
    window_.installEventFilter(this);
}

QPoint WindowDock::target() const {
    const QRect anchor = anchor_.frameGeometry();
    const QRect beside(QPoint(anchor.left() + anchor.width(), anchor.top()), window_.frameGeometry().size());
    const QScreen* screen = anchor_.screen();
    if (!screen) return beside.topLeft();
    // On a small screen (a projector at 1.5x) the right edge may have no
    // room: below the anchor where there is, else as far right as the screen
    // allows, over the anchor's edge.
    const QRect area = screen->availableGeometry();
    if (area.contains(beside)) return beside.topLeft();
    const QRect below(QPoint(anchor.left(), anchor.top() + anchor.height()), beside.size());
    if (area.contains(below)) return below.topLeft();
    return KeptOnScreen(beside, area);
}

void WindowDock::place() {
    if (!docked_) return;
    const QPoint at = target();
    expected_ = at;
    since_move_.start();
    if (window_.frameGeometry().topLeft() != at) window_.move(at);
}

bool WindowDock::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched == &anchor_ && (type == QEvent::Move || type == QEvent::Resize)) {
        if (window_.isVisible()) place();
    } else if (watched == &window_ && type == QEvent::Show) {
        // Shown again (Ctrl+R): where the anchor is now.
        place();
    } else if (watched == &window_ && type == QEvent::Move && docked_ && window_.isVisible()) {
        const QPoint at = window_.frameGeometry().topLeft();
        if (expected_ && at == *expected_) {
            since_move_.invalidate();  // our move arrived; any other move now is the user's
        } else if (!(since_move_.isValid() && since_move_.elapsed() < kSettleMs)) {
            docked_ = false;
        }
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace talvoren::forms
