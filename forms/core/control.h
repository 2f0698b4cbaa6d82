#pragma once
// A control of a window held without any window toolkit: its fixed layout,
// its text or caption, and the notification rule the handlers rely on.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace talvoren::forms {

enum class ControlKind { Button, Label, TextField, DropDown };

// Layout in twips, relative to the window's client area.
struct ControlLayout {
    const char* name;
    ControlKind kind;
    const char* text;  // initial caption or text
    int left, top, width, height;
    int tab_index;  // -1: takes no focus
    const char* tooltip = "";
    bool fixed_font = false;  // hex words and digests line up in a fixed-width font
};

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kYellow{255, 255, 0};
inline constexpr Rgb kRed{255, 0, 0};

class Control {
public:
    Control(const ControlLayout& layout, std::uint64_t* form_changes)
        : layout_(layout), text_(layout.text), form_changes_(form_changes) {}

    const ControlLayout& layout() const { return layout_; }
    const std::string& text() const {
        writeWaiting();
        return text_;
    }

    // A different text runs the change handler at once, nested in the caller;
    // the same text runs nothing. Returns whether the text changed.
    bool setText(std::string_view value) {
        writeWaiting();  // a write waiting is older than this one
        if (value == text_) return false;
        text_.assign(value);
        touch();
        if (on_change) on_change();
        return true;
    }
    void click() {
        if (on_click) on_click();
    }
    bool clickable() const { return static_cast<bool>(on_click); }

    const std::optional<Rgb>& background() const { return background_; }
    void setBackground(Rgb colour) {
        if (background_ == colour) return;
        background_ = colour;
        touch();
    }

    int width() const { return width_ ? *width_ : layout_.width; }
    void setWidth(int twips) {
        if (width() == twips) return;
        width_ = twips;
        touch();
    }

    // Bumped on every visible change, so a view copies only what changed.
    std::uint64_t revision() const {
        writeWaiting();
        return revision_;
    }

    // For a field its form writes for every hash while it is seen far less
    // often: *waiting says a write is owed, and write makes it (through
    // setText, change handler and all). Reading the text or the revision,
    // and setting the text, make it first, so nothing sees a stale text and
    // the writes keep their order.
    void setWaitingWrite(const bool* waiting, const std::function<void()>* write) {
        waiting_ = waiting;
        write_waiting_ = write;
    }

    std::function<void()> on_change;
    std::function<void()> on_click;

private:
    void writeWaiting() const {
        if (waiting_ && *waiting_) (*write_waiting_)();
    }
    void touch() {
        ++revision_;
        if (form_changes_) ++*form_changes_;
    }

    ControlLayout layout_;
    std::string text_;
    std::optional<Rgb> background_;
    std::optional<int> width_;
    std::uint64_t revision_ = 0;
    std::uint64_t* form_changes_;
    const bool* waiting_ = nullptr;
    const std::function<void()>* write_waiting_ = nullptr;
};

}  // namespace talvoren::forms
