#include "forms/control/control_window.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QShortcut>

namespace talvoren::forms {

ControlWindow::ControlWindow(ControlForm& form, QWidget* parent) : FormView(form, parent) {
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this);
    connect(shortcut, &QShortcut::activated, this, [this] {
        if (on_show_results) on_show_results();
    });

    show_rounds_ = new QAction(tr("Show rounds"), this);
    show_rounds_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    show_rounds_->setToolTip(tr("The latest hash round by round"));
    connect(show_rounds_, &QAction::triggered, this, [this] {
        if (on_show_rounds) on_show_rounds();
    });
    addAction(show_rounds_);
    // The digest field keeps its usual menu (copy, select all) and gains the rounds.
    if (auto* digest = qobject_cast<QLineEdit*>(widget(form[ControlId::Digest].layout().name))) {
        digest->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(digest, &QWidget::customContextMenuRequested, this, [this, digest](const QPoint& at) {
            QMenu* menu = digest->createStandardContextMenu();
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->addSeparator();
            menu->addAction(show_rounds_);
            // Not exec(): a local loop would hold a running search until the menu closes.
            menu->popup(digest->mapToGlobal(at));
        });
    }
}

}  // namespace talvoren::forms
