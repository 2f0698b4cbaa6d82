#pragma once
// Qt view of a form model: one widget per control at its place, typed text
// and clicks passed to the model, the model's texts copied back on sync().

#include <QWidget>

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "forms/core/form.h"
#include "forms/core/shortened_text.h"

class QLineEdit;

namespace talvoren::forms {

// What a control says to a screen reader: a name that tells what it is, and
// a description of what it holds or does.
struct AccessibleText {
    const char* object_name;
    const char* name;
    const char* description;
};

// Twips to device-independent pixels; Qt scales those for high-DPI screens.
inline int Px(int twips) { return (twips * 2 + 15) / 30; }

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

    // Pixels the view adds below the designed client area (a status line).
    int extraHeight() const { return extra_height_; }

    // Runs on F1.
    std::function<void()> on_help;

    // The longest text a field is laid out to show; where its designed width
    // is too narrow in our font it widens into the free room to its right,
    // or narrows its font, never below kSmallestPointSize.
    void setLongestText(QWidget* w, const QString& text);
    static constexpr double kSmallestPointSize = 7.0;

protected:
    // After sync() copied something to the widgets.
    virtual void synced() {}
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

    // A width the view grants a widget beyond the model's: the widget gets
    // the larger of the two. The designed position never changes.
    void setViewWidth(QWidget* w, int width);
    void setExtraHeight(int height);
    // Names and descriptions for the screen reader, by object name.
    void describe(std::span<const AccessibleText> table);
    // A text field that switches with Space or Enter as with a click, and
    // offers a press action to assistive technology.
    void setToggle(QWidget* w);
    // Widths again, after a subclass filled a widget (a list's entries).
    void refit();

private:
    struct Item {
        Control* control = nullptr;
        QWidget* widget = nullptr;
        std::uint64_t shown = ~std::uint64_t{0};
        int room = 0;          // free space from the control's left edge up to the next control, in pixels
        int view_width = 0;    // see setViewWidth
        ShownText shown_text;  // how a field shows its model text
        QString shown_string;  // the text a shortened field was given
        QString longest;       // see setLongestText
        bool toggle = false;
        double point_size = 0;  // the field's own font size, before any narrowing
    };
    // Sets the narrow dialog font on the window; returns the fixed-width font
    // at the same size for the controls that show digits.
    QFont applyDialogFont();
    QWidget* createWidget(Control& c);
    // The control's widget, placed and styled as its layout says.
    void addControl(Control& c, const QFont& fixed);
    void pairCaptionsWithFields();
    // The help key and the fields' typing.
    void connectInputs();
    Item* itemOf(const QObject* w);
    const Item* itemOf(const QObject* w) const;
    // Copies the whole text behind a shortened field's selection.
    QString selectedWholeText(const Item& item) const;
    bool copyShortened(Item& item, bool cut);
    // After the line edit has put its selection into the X11 primary
    // selection: a shortened field's whole selected text in its place.
    void selectWhole(QLineEdit* e);
    void typed(Item& item, const QString& text);
    void typedShortened(Item& item, const QString& text);
    void refuse(QLineEdit* e, const QString& shown);
    void showItem(Item& item);
    void applyWidth(Item& item);
    QString displayText(Item& item);
    void done();

    Form& form_;
    std::vector<Item> items_;
    std::uint64_t shown_changes_ = ~std::uint64_t{0};
    QObject* double_clicked_ = nullptr;
    int extra_height_ = 0;
};

}  // namespace talvoren::forms
