#pragma once
// Pictures for slides (forms/core/slide_export.h) drawn from the windows'
// widgets into PNG or SVG files, and the menu that asks for them.

#include <QImage>
#include <QString>

#include <functional>

#include "forms/core/slide_export.h"

class QChartView;
class QMenu;
class QPainter;
class QWidget;

namespace talvoren::forms {

// Draws what a slide shows; the painter's area is the slide, in its pixels.
using SlidePainter = std::function<void(QPainter& painter, SlideSize size)>;

// A chart laid out anew at the slide's proportions (ChartLayoutFor), then
// back at the size its window shows it.
SlidePainter ChartSlide(QChartView* view);
// A widget (a table) as it is shown, scaled onto the slide (PlaceOnSlide).
SlidePainter WidgetSlide(QWidget* widget);
// Something that draws itself to any size, `area` in logical pixels, laid
// out as a chart is.
SlidePainter DrawnSlide(std::function<void(QPainter& painter, const QRect& area)> draw);

// The slide on white, every pixel of `size`.
QImage SlideImage(const SlidePainter& paint, SlideSize size);
// Writes the picture: a PNG of size pixels, or an SVG whose view box is
// size and whose width and height are size at 96 dots per inch. The problem
// in one line, or empty.
QString WriteSlide(const SlidePainter& paint, SlideSize size, const SlideFile& file, const QString& title);

// What a picture shows: the SVG's title, and the start of the suggested
// file name ("round-table-1920x1080.png").
struct SlideSubject {
    QString title;
    QString stem;
};

// `menu_title` with one entry per slide size ("1920 × 1080…"), each asking
// for the file (PNG or SVG by its name or the dialog's filter) and writing
// it. `ready`, when given, says whether there is anything to draw (the
// entries are greyed out otherwise).
QMenu* SlideExportMenu(const QString& menu_title, const SlideSubject& subject, SlidePainter paint, QWidget* parent,
                       std::function<bool()> ready = {});

}  // namespace talvoren::forms
