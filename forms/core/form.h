#pragma once
// A window's model: its controls by name, its caption and its placement.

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
// size means the designed client size.
struct WindowGeometry {
    int left = 0, top = 0;
    std::optional<int> outer_width, outer_height;
    int client_width = 0, client_height = 0;
};

class Form {
public:
    Form(std::string caption, int client_width, int client_height,
         std::span<const ControlLayout> layouts) : caption_(std::move(caption)) {
        geometry_.client_width = client_width;
        geometry_.client_height = client_height;
        for (const ControlLayout& layout : layouts) controls_.emplace_back(layout, &changes_);
    }
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;
    virtual ~Form() = default;

    const std::string& caption() const { return caption_; }

    Control& operator[](std::string_view name) {
        if (Control* c = find(name)) return *c;
        throw std::out_of_range("no control named " + std::string(name));
    }
    const Control& operator[](std::string_view name) const {
        return const_cast<Form&>(*this)[name];
    }
    Control* find(std::string_view name) {
        for (Control& c : controls_)
            if (name == c.layout().name) return &c;
        return nullptr;
    }
    // Stable addresses: controls are never added after construction.
    std::deque<Control>& controls() { return controls_; }
    const std::deque<Control>& controls() const { return controls_; }

    // Any control's revision moved since a view last looked.
    std::uint64_t changes() const { return changes_; }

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

// What the forms ask of the application around them.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void showWindow(FormId id) = 0;  // make visible, modeless
    virtual void quit() = 0;                 // end the program once handlers unwind
};

}  // namespace talvoren::forms
