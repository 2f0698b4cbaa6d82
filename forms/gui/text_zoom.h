#pragma once
// Text zoom for the windows that are ours (Rounds, Search Statistics, the
// guide): Ctrl++, Ctrl+- and Ctrl+0, one factor for the session, so a
// teacher sets it once for a projector.

#include <QObject>

#include <functional>
#include <vector>

class QWidget;

namespace talvoren::forms {

// Scales the fonts, the fixed and minimum sizes, the table sections and the
// chart texts of window and everything in it to `factor` times what they
// were when first zoomed (1: as built).
void ApplyZoom(QWidget* window, double factor);

class TextZoom : public QObject {
    Q_OBJECT
public:
    static constexpr double kSmallest = 0.5;
    static constexpr double kLargest = 3.0;

    double factor() const { return factor_; }
    // Clamped to kSmallest..kLargest; every attached window follows.
    void setFactor(double factor);
    void zoomIn();
    void zoomOut();

    // Gives window the three shortcuts and the current factor; `apply`
    // zooms it (ApplyZoom by default) where a window has more to redo.
    void attach(QWidget* window, std::function<void(double)> apply = {});

private:
    struct Attached {
        QWidget* window;
        std::function<void(double)> apply;
    };
    double factor_ = 1.0;
    std::vector<Attached> windows_;
};

}  // namespace talvoren::forms
