#pragma once
// Windows that open where a projector or a small screen can show them.

#include <QPoint>
#include <QRect>

class QWidget;

namespace talvoren::forms {

// Where a window's frame goes so that it lies on `area`: as near `frame` as
// it can, its top-left corner kept in view when it is larger than the area.
QPoint KeptOnScreen(const QRect& frame, const QRect& area);

// Moves a shown window onto its screen's available area where it is not
// wholly on it; its size stays.
void KeepOnScreen(QWidget& window);

}  // namespace talvoren::forms
