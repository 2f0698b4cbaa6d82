#include "forms/gui/form_view.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

#include <algorithm>
#include <limits>

namespace talvoren::forms {
namespace {

bool IsLatin1(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() <= 0xff; });
}

QString Latin1(const std::string& text, std::size_t from, std::size_t count) {
    return QString::fromLatin1(text.data() + from, static_cast<qsizetype>(count));
}

// Free pixels from a control's left edge to the next control to its right on
// the same row (vertical extents overlap), or to the window's right edge.
int RoomRightOf(const ControlLayout& c, const Form& form) {
    int right = form.geometry().client_width;
    for (const Control& other : form.controls()) {
        const ControlLayout& o = other.layout();
        if (&o == &c || o.left <= c.left) continue;
        if (o.top < c.top + c.height && c.top < o.top + o.height) right = std::min(right, o.left);
    }
    return Px(right) - Px(c.left) - 1;
}

const char* const kToggleProperty = "talvorenToggle";

// A toggle field reads as editable text, as it is, and offers "press", which
// switches it through the same key path as Space.
class ToggleFieldAccessible : public QAccessibleWidget {
public:
    explicit ToggleFieldAccessible(QLineEdit* e) : QAccessibleWidget(e, QAccessible::EditableText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return static_cast<QLineEdit*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return QAccessibleWidget::actionNames() << pressAction(); }
    void doAction(const QString& name) override {
        if (name != pressAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(widget(), &press);
    }
    QStringList keyBindingsForAction(const QString& name) const override {
        if (name == pressAction()) return {QStringLiteral("space")};
        return QAccessibleWidget::keyBindingsForAction(name);
    }
};

QAccessibleInterface* ToggleFieldFactory(const QString&, QObject* object) {
    auto* e = qobject_cast<QLineEdit*>(object);
    if (e && e->property(kToggleProperty).toBool()) return new ToggleFieldAccessible(e);
    return nullptr;
}

// The default style draws the focus of buttons and lists only after the
// keyboard moved it; a learner who clicked, or who just started the
// program, should still see where the keys go.
class FocusVisibleStyle : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
        QProxyStyle::drawPrimitive(e, marked(o), p, w);
    }
    void drawControl(ControlElement e, const QStyleOption* o, QPainter* p, const QWidget* w) const override {
        QProxyStyle::drawControl(e, marked(o), p, w);
    }
    void drawComplexControl(ComplexControl c, const QStyleOptionComplex* o, QPainter* p,
                            const QWidget* w) const override {
        QProxyStyle::drawComplexControl(c, static_cast<const QStyleOptionComplex*>(marked(o)), p, w);
    }

private:
    static const QStyleOption* marked(const QStyleOption* o) {
        // The option is the caller's copy, made for this one drawing.
        if (o && (o->state & State_HasFocus)) const_cast<QStyleOption*>(o)->state |= State_KeyboardFocusChange;
        return o;
    }
};

QStyle* SharedFocusVisibleStyle() {
    static QStyle* style = [] {
        auto* s = new FocusVisibleStyle;
        s->setParent(QCoreApplication::instance());
        return s;
    }();
    return style;
}

// Pixels a line edit adds around its text: frame, contents margins, the
// edit's own 2-pixel margins and the caret.
int LineEditPadding(const QLineEdit* e) {
    QStyleOptionFrame opt;
    opt.initFrom(e);
    opt.rect = QRect(0, 0, 1000, e->height());
    opt.lineWidth = e->hasFrame() ? e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e) : 0;
    opt.midLineWidth = 0;
    opt.state |= QStyle::State_Sunken;
    const QRect contents = e->style()->subElementRect(QStyle::SE_LineEditContents, &opt, e);
    const QMargins margins = e->textMargins();
    return 1000 - contents.width() + margins.left() + margins.right() + 2 * 2 + 1;
}

}  // namespace

QFont FormView::applyDialogFont() {
    // The controls' sizes were laid out for a narrow 8-point dialog font; a
    // wider or larger desktop default would clip captions such as "Hexadecimal".
    QFont dialog = font();
    dialog.setFamilies({QStringLiteral("Arial"), dialog.family()});
    dialog.setPointSizeF(std::min(dialog.pointSizeF(), 8.0));
    setFont(dialog);
    // Digits line up in the fixed-width font; at the dialog's size a 64-digit
    // digest or a 32-digit bit string fits the width its layout gives.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPointSizeF(std::min(fixed.pointSizeF(), 8.0));
    return fixed;
}

QWidget* FormView::createWidget(Control& c) {
    switch (c.layout().kind) {
    case ControlKind::Button: {
        auto* b = new QPushButton(this);
        connect(b, &QPushButton::clicked, this, [this, &c] {
            c.click();
            done();
        });
        return b;
    }
    case ControlKind::Label: {
        auto* l = new QLabel(this);
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(false);
        return l;
    }
    case ControlKind::TextField: {
        auto* e = new QLineEdit(this);
        e->setMaxLength(std::numeric_limits<int>::max());
        e->installEventFilter(this);
        return e;
    }
    case ControlKind::DropDown: return new QComboBox(this);
    }
    return nullptr;
}

void FormView::addControl(Control& c, const QFont& fixed) {
    const ControlLayout& layout = c.layout();
    QWidget* w = createWidget(c);
    w->setObjectName(QString::fromLatin1(layout.name));
    if (layout.kind == ControlKind::Button || layout.kind == ControlKind::DropDown)
        w->setStyle(SharedFocusVisibleStyle());
    w->setGeometry(Px(layout.left), Px(layout.top), Px(layout.width), Px(layout.height));
    if (*layout.tooltip) w->setToolTip(QString::fromLatin1(layout.tooltip));
    if (layout.fixed_font) w->setFont(fixed);
    Item& item = items_.emplace_back();
    item.control = &c;
    item.widget = w;
    item.room = RoomRightOf(layout, form_);
}

void FormView::pairCaptionsWithFields() {
    // A caption label explains the field it stands before and is its buddy,
    // so a screen reader reads the caption with the field.
    for (std::size_t i = 0; i + 1 < items_.size(); ++i) {
        const ControlLayout& layout = items_[i].control->layout();
        const ControlLayout& next = items_[i + 1].control->layout();
        if (layout.kind != ControlKind::Label || next.kind == ControlKind::Label || next.kind == ControlKind::Button)
            continue;
        if (!*layout.tooltip) items_[i].widget->setToolTip(QString::fromLatin1(next.tooltip));
        static_cast<QLabel*>(items_[i].widget)->setBuddy(items_[i + 1].widget);
    }
}

void FormView::connectInputs() {
    auto* help = new QShortcut(QKeySequence::HelpContents, this);
    connect(help, &QShortcut::activated, this, [this] {
        if (on_help) on_help();
    });
    for (Item& item : items_) {
        if (auto* e = qobject_cast<QLineEdit*>(item.widget)) {
            connect(e, &QLineEdit::textEdited, this, [this, &item](const QString& text) { typed(item, text); });
            // A shortened field's selection goes to the X11 primary selection
            // whole, as Ctrl+C copies it: after the line edit put the shown
            // text with its marker there.
            connect(e, &QLineEdit::selectionChanged, this, [this, e] { selectWhole(e); });
        }
    }
}

FormView::FormView(Form& form, QWidget* parent) : QWidget(parent, Qt::Window), form_(form) {
    setWindowTitle(QString::fromLatin1(form.caption()));
    const QFont fixed = applyDialogFont();
    resize(Px(form.geometry().client_width), Px(form.geometry().client_height));
    for (Control& c : form.controls()) addControl(c, fixed);
    pairCaptionsWithFields();
    setAccessibleName(QString::fromLatin1(form.caption()));
    connectInputs();
    const std::vector<QWidget*> chain = focusChain();
    for (std::size_t i = 1; i < chain.size(); ++i) setTabOrder(chain[i - 1], chain[i]);
    sync();
}

QWidget* FormView::widget(std::string_view name) const {
    for (const Item& item : items_)
        if (name == item.control->layout().name) return item.widget;
    return nullptr;
}

std::vector<QWidget*> FormView::focusChain() const {
    std::vector<const Item*> focusable;
    for (const Item& item : items_)
        if (item.control->layout().kind != ControlKind::Label) focusable.push_back(&item);
    std::stable_sort(focusable.begin(), focusable.end(), [](const Item* a, const Item* b) {
        return a->control->layout().tab_index < b->control->layout().tab_index;
    });
    std::vector<QWidget*> chain;
    for (const Item* item : focusable) chain.push_back(item->widget);
    return chain;
}

void FormView::sync() {
    if (form_.changes() == shown_changes_) return;
    shown_changes_ = form_.changes();
    for (Item& item : items_)
        if (item.control->revision() != item.shown) showItem(item);
    synced();
}

QString FormView::displayText(Item& item) {
    const std::string& text = item.control->text();
    ShownText& v = item.shown_text;
    v = ShownTextFor(text.size());
    if (!v.shortened()) return Latin1(text, 0, text.size());
    const QString marker = tr(" \u2026 %1 characters not shown \u2026 ").arg(v.hidden());
    v.marker = static_cast<std::size_t>(marker.size());
    item.shown_string = Latin1(text, 0, v.head) + marker + Latin1(text, v.size - v.tail, v.tail);
    return item.shown_string;
}

void FormView::showItem(Item& item) {
    item.shown = item.control->revision();
    const Control& c = *item.control;
    if (auto* e = qobject_cast<QLineEdit*>(item.widget)) {
        const bool was_shortened = item.shown_text.shortened();
        const QString text = displayText(item);
        if (item.shown_text.shortened() != was_shortened) {
            QString tip = QString::fromLatin1(c.layout().tooltip);
            if (item.shown_text.shortened())
                tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) +
                       tr("A long text: the field shows its start and its end; typing and deleting apply to the "
                          "whole text.");
            e->setToolTip(tip);
        }
        if (e->text() != text) {
            // Keep the caret where the user left it when the program rewrites the field.
            const int caret = e->cursorPosition();
            e->setText(text);
            e->setCursorPosition(std::min(caret, static_cast<int>(text.size())));
        }
        if (c.background()) {
            QPalette palette = e->palette();
            palette.setColor(QPalette::Base, QColor(c.background()->r, c.background()->g, c.background()->b));
            e->setPalette(palette);
        }
    } else if (auto* l = qobject_cast<QLabel*>(item.widget)) {
        l->setText(Latin1(c.text(), 0, c.text().size()));
    } else if (auto* b = qobject_cast<QPushButton*>(item.widget)) {
        b->setText(Latin1(c.text(), 0, c.text().size()));
    }
    applyWidth(item);
}

void FormView::applyWidth(Item& item) {
    int width = std::max(Px(item.control->width()), item.view_width);
    // A caption or list entry wider than its widget takes the free space up
    // to the next control rather than losing its last letters.
    // (Measuring the text is skipped where the room would not widen it.)
    if (auto* l = qobject_cast<QLabel*>(item.widget); l && item.room > width)
        width = std::max(width, std::min(l->fontMetrics().horizontalAdvance(l->text()), item.room));
    else if (auto* list = qobject_cast<QComboBox*>(item.widget))
        width = std::max(width, std::min(list->sizeHint().width(), item.room));
    else if (auto* e = qobject_cast<QLineEdit*>(item.widget); e && !item.longest.isEmpty()) {
        // Wide enough for the longest text in the room there is; a narrower
        // font where even the room is too small.
        if (item.point_size <= 0) item.point_size = e->font().pointSizeF();
        QFont font = e->font();
        font.setPointSizeF(item.point_size);
        const int padding = LineEditPadding(e);
        auto needed = [&] { return QFontMetrics(font).horizontalAdvance(item.longest) + padding; };
        while (needed() > std::max(width, item.room) && font.pointSizeF() - 0.25 >= kSmallestPointSize)
            font.setPointSizeF(font.pointSizeF() - 0.25);
        if (font != e->font()) e->setFont(font);
        width = std::max(width, std::min(needed(), item.room));
    }
    if (item.widget->width() != width) item.widget->resize(width, item.widget->height());
}

FormView::Item* FormView::itemOf(const QObject* w) {
    for (Item& item : items_)
        if (item.widget == w) return &item;
    return nullptr;
}

const FormView::Item* FormView::itemOf(const QObject* w) const { return const_cast<FormView*>(this)->itemOf(w); }

void FormView::setLongestText(QWidget* w, const QString& text) {
    if (Item* item = itemOf(w)) {
        item->longest = text;
        applyWidth(*item);
    }
}

void FormView::describe(std::span<const AccessibleText> table) {
    for (const AccessibleText& row : table) {
        QWidget* w = row.object_name ? widget(row.object_name) : this;
        if (!w) continue;
        if (*row.name) w->setAccessibleName(tr(row.name));
        if (*row.description) w->setAccessibleDescription(tr(row.description));
    }
}

void FormView::setToggle(QWidget* w) {
    static const bool installed = [] {
        QAccessible::installFactory(ToggleFieldFactory);
        return true;
    }();
    (void)installed;
    if (Item* item = itemOf(w)) {
        item->toggle = true;
        w->setProperty(kToggleProperty, true);
        // Qt keeps the first interface it made for a widget; make it anew.
        QAccessibleInterface* made = QAccessible::queryAccessibleInterface(w);
        if (made && !dynamic_cast<ToggleFieldAccessible*>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
}

QString FormView::selectedWholeText(const Item& item) const {
    auto* e = static_cast<QLineEdit*>(item.widget);
    if (!e->hasSelectedText()) return {};
    const auto from = static_cast<std::size_t>(e->selectionStart());
    const auto to = static_cast<std::size_t>(e->selectionEnd());
    // The same span a deletion of the selection would remove: the hidden
    // middle belongs to it when the selection covers the whole marker.
    const TextSpan span = MapShownEdit(item.shown_text, from, to);
    const std::string& text = item.control->text();
    return Latin1(text, span.from, span.to - span.from);
}

void FormView::selectWhole(QLineEdit* e) {
    if (!QGuiApplication::clipboard()->supportsSelection()) return;
    QMetaObject::invokeMethod(
        this,
        [this, e] {
            const Item* it = itemOf(e);
            if (it && it->shown_text.shortened() && e->hasSelectedText())
                QGuiApplication::clipboard()->setText(selectedWholeText(*it), QClipboard::Selection);
        },
        Qt::QueuedConnection);
}

bool FormView::copyShortened(Item& item, bool cut) {
    auto* e = static_cast<QLineEdit*>(item.widget);
    if (!e->hasSelectedText() || e->echoMode() != QLineEdit::Normal) return false;
    QGuiApplication::clipboard()->setText(selectedWholeText(item));
    if (cut && !e->isReadOnly()) {
        // Deleting goes the usual way, through the edit mapped into the whole text.
        QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
        QCoreApplication::sendEvent(e, &del);
    }
    return true;
}

void FormView::refit() {
    for (Item& item : items_) applyWidth(item);
}

void FormView::setViewWidth(QWidget* w, int width) {
    for (Item& item : items_) {
        if (item.widget != w) continue;
        item.view_width = width;
        applyWidth(item);
    }
}

void FormView::setExtraHeight(int height) {
    resize(width(), this->height() - extra_height_ + height);
    extra_height_ = height;
}

// Model texts are single bytes; refuse rather than change the text behind the
// user's back.
void FormView::refuse(QLineEdit* e, const QString& shown) {
    const int caret = e->cursorPosition();
    e->setText(shown);
    e->setCursorPosition(std::max(0, std::min(caret - 1, static_cast<int>(e->text().size()))));
    QToolTip::showText(e->mapToGlobal(QPoint(0, e->height())),
                       tr("Only characters of the Latin-1 set (codes 0 to 255) can be typed here; "
                          "the text was left as it was."),
                       e);
}

// The edit is what lies between the common start and end of the shown text
// before and after it; it goes into the whole text at the mapped place.
void FormView::typedShortened(Item& item, const QString& text) {
    auto* e = static_cast<QLineEdit*>(item.widget);
    const QString& before = item.shown_string;
    const qsizetype old_size = before.size(), new_size = text.size();
    qsizetype start = 0;
    while (start < old_size && start < new_size && before[start] == text[start]) ++start;
    qsizetype end = 0;
    while (end < old_size - start && end < new_size - start && before[old_size - 1 - end] == text[new_size - 1 - end])
        ++end;
    const QString inserted = text.mid(start, new_size - end - start);
    if (!IsLatin1(inserted)) {
        refuse(e, before);
        return;
    }
    const TextSpan span =
        MapShownEdit(item.shown_text, static_cast<std::size_t>(start), static_cast<std::size_t>(old_size - end));
    std::string whole = item.control->text();
    const QByteArray bytes = inserted.toLatin1();
    whole.replace(span.from, span.to - span.from, bytes.constData(), static_cast<std::size_t>(bytes.size()));
    item.control->setText(whole);
    // The widget must show the new text before the next keystroke is read
    // against it, also during a run, when the widgets follow only on a timer.
    showItem(item);
    done();
}

void FormView::typed(Item& item, const QString& text) {
    auto* e = static_cast<QLineEdit*>(item.widget);
    if (item.shown_text.shortened()) {
        typedShortened(item, text);
        return;
    }
    if (!IsLatin1(text)) {
        refuse(e, QString::fromLatin1(item.control->text()));
        return;
    }
    const QByteArray bytes = text.toLatin1();
    item.control->setText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    done();
}

bool FormView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        Item* item = itemOf(watched);
        if (item && item->toggle && key->modifiers() == Qt::NoModifier &&
            (key->key() == Qt::Key_Space || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            // The same handler as a click; the key types nothing.
            if (event->type() == QEvent::KeyPress) {
                item->control->click();
                done();
            }
            event->accept();
            return true;
        }
        if (item && item->shown_text.shortened() && event->type() == QEvent::KeyPress &&
            (key->matches(QKeySequence::Copy) || key->matches(QKeySequence::Cut)))
            if (copyShortened(*item, key->matches(QKeySequence::Cut))) return true;
    }
    if (event->type() == QEvent::ContextMenu) {
        Item* item = itemOf(watched);
        if (item && item->shown_text.shortened()) {
            // The usual menu, with copy and cut taking the whole text behind the selection.
            auto* e = static_cast<QLineEdit*>(item->widget);
            QMenu* menu = e->createStandardContextMenu();
            menu->setAttribute(Qt::WA_DeleteOnClose);
            for (QAction* action : menu->actions()) {
                const bool cut = action->objectName() == QLatin1String("edit-cut");
                if (!cut && action->objectName() != QLatin1String("edit-copy")) continue;
                action->disconnect();
                connect(action, &QAction::triggered, this, [this, e, cut] {
                    if (Item* it = itemOf(e)) copyShortened(*it, cut);
                });
            }
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
    }
    if (event->type() == QEvent::MouseButtonRelease)
        if (auto* e = qobject_cast<QLineEdit*>(watched)) selectWhole(e);  // the line edit writes the shown text first
    if (event->type() == QEvent::MouseButtonDblClick) double_clicked_ = watched;
    if (event->type() == QEvent::MouseButtonRelease && double_clicked_ == watched) {
        // The release that ends a double-click is not a second click.
        double_clicked_ = nullptr;
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        auto* w = static_cast<QWidget*>(watched);
        if (mouse->button() == Qt::LeftButton && w->rect().contains(mouse->position().toPoint())) {
            for (Item& item : items_) {
                if (item.widget == w && item.control->clickable()) {
                    item.control->click();
                    done();
                    break;
                }
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FormView::done() {
    if (after_action) after_action();
}

void FormView::closeEvent(QCloseEvent* event) {
    if (on_close) {
        event->ignore();
        on_close();
    } else {
        QWidget::closeEvent(event);
    }
}

void FormView::place(const WindowGeometry& g) {
    // The frame is known once the window is shown; before that it counts as none.
    const QRect frame = frameGeometry();
    const QRect client = geometry();
    const int extra_w = frame.width() - client.width();
    const int extra_h = frame.height() - client.height();
    const int w = g.outer_width ? Px(*g.outer_width) - extra_w : Px(g.client_width);
    const int h = g.outer_height ? Px(*g.outer_height) - extra_h : Px(g.client_height) + extra_height_;
    resize(std::max(w, 1), std::max(h, 1));
    move(Px(g.left), Px(g.top));
}

}  // namespace talvoren::forms
