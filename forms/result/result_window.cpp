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
}

bool ResultWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonDblClick && on_line_double_clicked) {
        for (int i = 0; i < kResultLines; ++i)
            if (watched == widget(form().controls()[static_cast<std::size_t>(i)].layout().name)) on_line_double_clicked(i);
    }
    return FormView::eventFilter(watched, event);
}

}  // namespace talvoren::forms
