#pragma once
// A window's model: its controls by name, its caption and its placement.

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "forms/core/control.h"

namespace talvoren::forms {

enum class FormId { Control, Result, Test };

// Screen placement in twips. Outer sizes include the frame; an unset outer
// size means the layout's client size.
struct WindowGeometry {
    int left = 0, top = 0;
    std::optional<int> outer_width, outer_height;
    int client_width = 0, client_height = 0;
};

// A control's layout with its typed identifier. A form's table lists its
// controls in the order of their identifiers (InIdOrder checks that when the
// table is compiled), so an identifier indexes the form's controls directly.
template <class Id>
struct ControlEntry {
    Id id;
    ControlLayout layout;
};

template <class Id, std::size_t N>
consteval bool InIdOrder(const std::array<ControlEntry<Id>, N>& table) {
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(table[i].id) != i) return false;
    return true;
}

template <class Id, std::size_t N>
constexpr std::array<ControlLayout, N> LayoutsOf(const std::array<ControlEntry<Id>, N>& table) {
    std::array<ControlLayout, N> layouts{};
    for (std::size_t i = 0; i < N; ++i) layouts[i] = table[i].layout;
    return layouts;
}

class Form {
public:
    Form(std::string caption, int client_width, int client_height, std::span<const ControlLayout> layouts)
        : caption_(std::move(caption)) {
        geometry_.client_width = client_width;
        geometry_.client_height = client_height;
        for (const ControlLayout& layout : layouts) controls_.emplace_back(layout, &changes_);
    }
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form() = default;

    const std::string& caption() const { return caption_; }

    // By the layout's name, which is also the widget's object name.
    Control& operator[](std::string_view name) {
        if (Control* c = find(name)) return *c;
        throw std::out_of_range("no control named " + std::string(name));
    }
    const Control& operator[](std::string_view name) const { return const_cast<Form&>(*this)[name]; }
    Control* find(std::string_view name) {
        for (Control& c : controls_)
            if (name == c.layout().name) return &c;
        return nullptr;
    }
    // Stable addresses: controls are never added after construction.
    std::deque<Control>& controls() { return controls_; }
    const std::deque<Control>& controls() const { return controls_; }

    // Any control's revision moved since a view last looked, or a control
    // owes a write (see Control::setWaitingWrite).
    std::uint64_t changes() const { return changes_; }
    void markChanged() { ++changes_; }

    WindowGeometry& geometry() { return geometry_; }
    const WindowGeometry& geometry() const { return geometry_; }
    bool visible() const { return visible_; }
    void setVisible(bool on) { visible_ = on; }

private:
    std::string caption_;
    std::deque<Control> controls_;
    std::uint64_t changes_ = 0;
    WindowGeometry geometry_;
    bool visible_ = false;
};

// A form whose controls are reached by a typed identifier.
template <class Id>
class FormOf : public Form {
public:
    using Form::Form;
    using Form::operator[];
    Control& operator[](Id id) { return controls()[static_cast<std::size_t>(id)]; }
    const Control& operator[](Id id) const { return controls()[static_cast<std::size_t>(id)]; }
};

// What the forms ask of the application around them.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void showWindow(FormId id) = 0;  // make visible, modeless
    virtual void quit() = 0;                 // end the program once handlers unwind
};

}  // namespace talvoren::forms
