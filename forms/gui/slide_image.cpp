/*
 * Draws a chart, a widget or a drawing function at slide size and saves the picture as PNG or SVG.
 * The three factories return painter functions; WriteSlide lays a white ground, runs one of them
 * into memory and only then touches the file. SlideExportMenu links this to the user: a click asks
 * for a path, writes the slide and shows a problem in a warning box. The chart and widget painters
 * keep bare pointers, so the view or widget must still exist when a slide is drawn.
 */
#include "forms/gui/slide_image.h"

#include <QBuffer>
#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QFileInfo>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace talvoren::forms {
namespace {

// The fill has to come before any drawing: a new QImage holds undefined pixels, and an SVG has no
// ground of its own.
void Prepare(QPainter& painter, SlideSize size) {
    painter.fillRect(QRect(0, 0, size.width, size.height), Qt::white);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
}

}  // namespace

// The live chart itself is resized, drawn and put back within one call, so no event loop turn
// comes between in which its window could show the slide's layout.
SlidePainter ChartSlide(QChartView* view) {
    return [view](QPainter& painter, SlideSize size) {
        QChart* chart = view->chart();
        const SlideLayout layout = ChartLayoutFor(size);
        const QRectF shown = chart->geometry();
        const QRectF slide(shown.topLeft(), QSizeF(layout.width, layout.height));
        chart->setGeometry(slide);
        // The axes, legend and series take the new size at once, not on the next event loop turn.
        if (chart->layout()) chart->layout()->activate();
        // The source rectangle is the chart's own, in scene coordinates. Ignoring the aspect ratio
        // makes it fill the slide to the edges even where the layout's proportions differ by a
        // fraction.
        chart->scene()->render(&painter, QRectF(0, 0, size.width, size.height), slide, Qt::IgnoreAspectRatio);
        chart->setGeometry(shown);
        if (chart->layout()) chart->layout()->activate();
    };
}

SlidePainter WidgetSlide(QWidget* widget) {
    return [widget](QPainter& painter, SlideSize size) {
        const QSize shown = widget->size();
        const SlidePlacement at = PlaceOnSlide(shown.width(), shown.height(), size);
        painter.save();
        // Moving before scaling keeps the offset in slide pixels: with x = 100 and a scale of 2,
        // the widget's column 30 lands at 100 + 2 * 30 = 160.
        painter.translate(at.x, at.y);
        painter.scale(at.scale, at.scale);
        widget->render(&painter, QPoint(), QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
        painter.restore();
    };
}

SlidePainter DrawnSlide(std::function<void(QPainter& painter, const QRect& area)> draw) {
    return [draw = std::move(draw)](QPainter& painter, SlideSize size) {
        const SlideLayout layout = ChartLayoutFor(size);
        painter.save();
        painter.scale(layout.scale, layout.scale);
        // The painter is already scaled, so the area is given in logical pixels; a fraction is cut
        // off, a width of 1280.5 becoming 1280.
        draw(painter, QRect(0, 0, static_cast<int>(layout.width), static_cast<int>(layout.height)));
        painter.restore();
    };
}

QImage SlideImage(const SlidePainter& paint, SlideSize size) {
    QImage image(size.width, size.height, QImage::Format_RGB32);
    QPainter painter(&image);
    Prepare(painter, size);
    paint(painter, size);
    return image;
}

QString WriteSlide(const SlidePainter& paint, SlideSize size, const SlideFile& file, const QString& title) {
    const QString path = QString::fromStdString(file.path);
    QByteArray bytes;
    if (file.format == SlideFormat::Png) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        SlideImage(paint, size).save(&buffer, "PNG");
    } else {
        QBuffer buffer(&bytes);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(QSize(size.width, size.height));
        svg.setViewBox(QRect(0, 0, size.width, size.height));
        svg.setResolution(96);  // width and height then read as size in CSS pixels
        svg.setTitle(title);
        svg.setDescription(QStringLiteral("Talvoren"));
        // The generator puts its document together when painting ends, so this painter must leave
        // its scope before bytes is read below.
        QPainter painter(&svg);
        Prepare(painter, size);
        paint(painter, size);
    }
    // QSaveFile replaces the target only on commit(), so a failed write leaves an earlier picture
    // as it was. Empty bytes end the chain before the file is opened, and need their own message
    // because out has no error to tell then.
    QSaveFile out(path);
    if (bytes.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit())
        return "Cannot write " + QFileInfo(path).fileName() + ": " +
               (bytes.isEmpty() ? QStringLiteral("nothing was drawn") : out.errorString()) + ".";
    return {};
}

// The parent must not be null: it owns the menu, and the dialogs open over its window. Each entry
// holds its own copies of the painter, the subject and the size, so the caller's may go.
QMenu* SlideExportMenu(const QString& menu_title, const SlideSubject& subject, SlidePainter paint, QWidget* parent,
                       std::function<bool()> ready) {
    auto* menu = new QMenu(menu_title, parent);
    for (const SlideSize size : kSlideSizes) {
        auto* entry = menu->addAction(QString::fromStdString(SlideSizeLabel(size)) + "…");
        QObject::connect(entry, &QAction::triggered, parent, [=] {
            QString filter;
            const QString chosen = QFileDialog::getSaveFileName(
                parent->window(), menu_title,
                QString::fromStdString(SuggestedSlideName(subject.stem.toStdString(), size)),
                QStringLiteral("PNG pictures (*.png);;SVG drawings (*.svg)"), &filter);
            if (chosen.isEmpty()) return;
            const SlideFile file = SlideFileFor(chosen.toStdString(), filter.toStdString());
            if (const QString problem = WriteSlide(paint, size, file, subject.title); !problem.isEmpty())
                QMessageBox::warning(parent->window(), menu_title, problem);
        });
    }
    if (ready)
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, ready] {
            // Asked again at each opening, so the entries follow what there is to draw at that
            // moment.
            const bool can = ready();
            for (QAction* a : menu->actions()) a->setEnabled(can);
        });
    return menu;
}

}  // namespace talvoren::forms
