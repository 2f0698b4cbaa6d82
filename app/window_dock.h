#pragma once
// Keeps one window at another's right edge, tops aligned, while the other is
// moved or resized, until the user moves the docked window himself. Where the
// screen has no room there, below the other window, and never off the screen.

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QWidget>

#include <optional>

namespace talvoren::forms {

class WindowDock : public QObject {
public:
    WindowDock(QWidget& anchor, QWidget& docked);

    // Puts the docked window at the anchor's right edge, unless the user has
    // moved it away.
    void place();
    bool docked() const { return docked_; }

    // How long after a move of ours the window manager may still report other
    // positions (its own placement, frames arriving) that are not the user's.
    static constexpr int kSettleMs = 1000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPoint target() const;

    QWidget& anchor_;
    QWidget& window_;
    bool docked_ = true;
    std::optional<QPoint> expected_;  // where our latest move puts the window
    QElapsedTimer since_move_;
};

}  // namespace talvoren::forms
