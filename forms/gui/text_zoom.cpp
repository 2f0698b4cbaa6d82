/*
 * Zooms windows by scaling fonts, size limits, header sections and chart fonts. The built values
 * are kept as dynamic properties on the objects themselves, and each zoom starts from those, so
 * repeated steps do not pile up rounding and a factor of 1 brings the built look back. TextZoom
 * holds one factor for the attached windows: a shortcut in one of them goes through setFactor,
 * which applies the new factor to them all.
 */
#include "forms/gui/text_zoom.h"

#include <QAbstractAxis>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLegend>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace talvoren::forms {
namespace {

// What a widget was built with, kept on it the first time it is zoomed.
const char* const kBaseFont = "talvorenZoomBaseFont";
const char* const kBaseMinimum = "talvorenZoomBaseMinimum";
const char* const kBaseMaximum = "talvorenZoomBaseMaximum";
const char* const kBaseSections = "talvorenZoomBaseSections";
constexpr int kUnbounded = QWIDGETSIZE_MAX;

// The first call for an object and name stores `now`; later calls return that stored value and
// ignore `now`. Callers can therefore pass the current, perhaps already zoomed, value each time.
QVariant Base(QObject* o, const char* name, const QVariant& now) {
    QVariant v = o->property(name);
    if (!v.isValid()) {
        o->setProperty(name, now);
        v = now;
    }
    return v;
}

// A font set in pixels reports a point size of -1 and takes the second branch. Pixel sizes are
// whole and at least 1: 13 at a factor of 1.1 gives 14.3, so 14.
QFont Scaled(QFont f, double factor) {
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * factor);
    else if (f.pixelSize() > 0)
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(f.pixelSize() * factor))));
    return f;
}

// Zero and QWIDGETSIZE_MAX mean that no limit was set and must stay as they are; scaled down, the
// maximum would become a real limit. Other lengths are rounded and capped: 75 at 1.5 gives 112.5,
// so 113.
int ScaledLength(int length, double factor) {
    if (length <= 0 || length >= kUnbounded) return length;
    return std::min(kUnbounded, static_cast<int>(std::lround(length * factor)));
}

QSize ScaledSize(QSize s, double factor) { return {ScaledLength(s.width(), factor), ScaledLength(s.height(), factor)}; }

void ZoomHeader(QHeaderView* header, double factor) {
    QVariantList now;
    now << header->defaultSectionSize();
    for (int i = 0; i < header->count(); ++i) now << header->sectionSize(i);
    const QVariantList base = Base(header, kBaseSections, now).toList();
    // The default goes first because Qt resizes the visible sections with it; the recorded widths
    // then follow. In base, entry 0 is the default and entry i + 1 is section i. Sections added
    // since the recording have no entry and keep the scaled default.
    header->setDefaultSectionSize(ScaledLength(base.front().toInt(), factor));
    for (int i = 0; i + 1 < base.size() && i < header->count(); ++i)
        header->resizeSection(i, ScaledLength(base[i + 1].toInt(), factor));
}

// Titles, legend and axes are graphics items or plain objects, not widgets, so the widget search
// in ApplyZoom does not reach them. Chart and axis can share a property name because each value is
// stored on its own object.
void ZoomChart(QChart* chart, double factor) {
    const auto zoom_font = [factor](QObject* o, const char* name, const QFont& now, const auto& set) {
        set(Scaled(Base(o, name, now).template value<QFont>(), factor));
    };
    zoom_font(chart, "talvorenZoomTitle", chart->titleFont(), [chart](const QFont& f) { chart->setTitleFont(f); });
    zoom_font(chart->legend(), kBaseFont, chart->legend()->font(),
              [chart](const QFont& f) { chart->legend()->setFont(f); });
    for (QAbstractAxis* axis : chart->axes()) {
        zoom_font(axis, "talvorenZoomLabels", axis->labelsFont(), [axis](const QFont& f) { axis->setLabelsFont(f); });
        zoom_font(axis, "talvorenZoomTitle", axis->titleFont(), [axis](const QFont& f) { axis->setTitleFont(f); });
    }
}

}  // namespace

void ApplyZoom(QWidget* window, double factor) {
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    // Every font as built first: a child takes its parent's font, which the
    // loop below changes before it reaches the child.
    for (QWidget* w : widgets) Base(w, kBaseFont, w->font());
    for (QWidget* w : widgets) {
        w->setFont(Scaled(w->property(kBaseFont).value<QFont>(), factor));
        const QSize minimum = Base(w, kBaseMinimum, w->minimumSize()).toSize();
        const QSize maximum = Base(w, kBaseMaximum, w->maximumSize()).toSize();
        // Both limits grow by the same rule, so a widget of fixed size stays fixed: 80 by 80
        // becomes 120 by 120 at 1.5.
        w->setMinimumSize(ScaledSize(minimum, factor));
        w->setMaximumSize(ScaledSize(maximum, factor));
        if (auto* header = qobject_cast<QHeaderView*>(w)) ZoomHeader(header, factor);
        if (auto* view = qobject_cast<QChartView*>(w)) ZoomChart(view->chart(), factor);
    }
}

void TextZoom::setFactor(double factor) {
    factor = std::clamp(factor, kSmallest, kLargest);
    // A step beyond either limit is clamped to the factor already set and ends here, without
    // laying out the windows again.
    if (factor == factor_) return;
    factor_ = factor;
    for (const Attached& a : windows_) a.apply(factor_);
}

// Steps of a tenth up to 2, then of a quarter: 1.0, 1.1 ... 2.0, 2.25 ...
void TextZoom::zoomIn() { setFactor(std::round((factor_ + (factor_ < 2 ? 0.1 : 0.25)) * 100) / 100); }
void TextZoom::zoomOut() { setFactor(std::round((factor_ - (factor_ <= 2 ? 0.1 : 0.25)) * 100) / 100); }

// The shortcuts belong to the window and go with it, but they call this object, which must
// therefore outlive the window.
void TextZoom::attach(QWidget* window, std::function<void(double)> apply) {
    if (!apply) apply = [window](double f) { ApplyZoom(window, f); };
    const auto key = [window](const QKeySequence& keys, const std::function<void()>& what) {
        auto* shortcut = new QShortcut(keys, window);
        QObject::connect(shortcut, &QShortcut::activated, window, what);
    };
    key(QKeySequence::ZoomIn, [this] { zoomIn(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_Equal), [this] { zoomIn(); });  // Ctrl++ without Shift
    key(QKeySequence::ZoomOut, [this] { zoomOut(); });
    key(QKeySequence(Qt::CTRL | Qt::Key_0), [this] { setFactor(1.0); });
    // A window attached after a zoom catches up at once. This must come before the next line,
    // which moves `apply` away.
    if (factor_ != 1.0) apply(factor_);
    windows_.push_back({window, std::move(apply)});
}

}  // namespace talvoren::forms
