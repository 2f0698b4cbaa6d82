#pragma once
// Qt view of a form model: one widget per control at its place, typed text
// and clicks passed to the model, the model's texts copied back on sync().

#include <QWidget>

#include <functional>
#include <string_view>
#include <vector>

#include "forms/core/form.h"

class QLineEdit;

namespace talvoren::forms {

// Twips to device-independent pixels; Qt scales those for high-DPI screens.
inline int px(int twips) { return (twips * 2 + 15) / 30; }

class FormView : public QWidget {
    Q_OBJECT
public:
    explicit FormView(Form& form, QWidget* parent = nullptr);

    Form& form() { return form_; }
    QWidget* widget(std::string_view name) const;

    // Copies what changed in the model since the last call to the widgets.
    void sync();

    // Runs after every user action handed to the model.
    std::function<void()> after_action;
    // Runs when the user closes the window; the close itself is not taken.
    std::function<void()> on_close;

    // The widgets that take focus, in focus order.
    std::vector<QWidget*> focusChain() const;
    // Places the window as the model says: outer sizes include the frame.
    void place(const WindowGeometry& g);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct Item {
        Control* control;
        QWidget* widget;
        std::uint64_t shown = ~std::uint64_t{0};
    };
    void typed(Item& item, const QString& text);
    void showItem(Item& item);
    void done();

    Form& form_;
    std::vector<Item> items_;
    std::uint64_t shown_changes_ = ~std::uint64_t{0};
    QObject* double_clicked_ = nullptr;
};

}  // namespace talvoren::forms
