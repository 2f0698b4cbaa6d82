#include "forms/result/result_window.h"

#include <QEvent>
#include <QLabel>

namespace talvoren::forms {

ResultWindow::ResultWindow(ResultForm& form, QWidget* parent) : FormView(form, parent) {
    QFont window_font(QStringLiteral("Courier"));
    window_font.setPointSizeF(9.75);
    setFont(window_font);
    // The lines carry their own font; Qt substitutes a near one when it is missing.
    QFont line_font(QStringLiteral("MS Sans Serif"));
    line_font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Arial")});
    line_font.setPointSizeF(8.25);
    line_font.setWeight(QFont::Normal);
    for (int i = 0; i < kResultLines; ++i) {
        auto* label = static_cast<QLabel*>(widget(form.controls()[static_cast<std::size_t>(i)].layout().name));
        label->setFont(line_font);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->installEventFilter(this);
    }
    // Below the designed area, like a status bar; the window grows by its height.
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("RunStatus"));
    status_->setFont(line_font);
    status_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    status_->setTextFormat(Qt::PlainText);
    status_->setToolTip(tr("Hashes per second and the hashes of the running or the latest run"));
    setExtraHeight(status_->fontMetrics().height() + 6);
}

void ResultWindow::setStatus(const QString& text) { status_->setText(text); }

void ResultWindow::resizeEvent(QResizeEvent* event) {
    FormView::resizeEvent(event);
    // The lines reach the window's right edge, so a wider window shows the
    // end of every record (the hashes and the ratio).
    for (int i = 0; i < kResultLines; ++i) {
        QWidget* line = widget(form().controls()[static_cast<std::size_t>(i)].layout().name);
        setViewWidth(line, width() - line->x());
    }
    status_->setGeometry(0, height() - extraHeight(), width(), extraHeight());
}

bool ResultWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && on_line_double_clicked) {
        for (int i = 0; i < kResultLines; ++i)
            if (watched == widget(form().controls()[static_cast<std::size_t>(i)].layout().name))
                on_line_double_clicked(i);
    }
    return FormView::eventFilter(watched, event);
}

}  // namespace talvoren::forms
