#pragma once
// "Result Form": the ten latest block records, newest at the bottom.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/hash_source.h"
#include "engine/ports.h"
#include "forms/core/form.h"

namespace talvoren::forms {

inline constexpr int kResultLines = 10;

class ResultForm : public Form, public ResultPort {
public:
    // The load places the window below the control window, so it needs that
    // window's placement.
    explicit ResultForm(const WindowGeometry& control_window);

    // The form loads on first use: the first write of a line, or being shown.
    bool loaded() const { return loaded_; }
    void ensureLoaded() {
        if (!loaded_) load();
    }

    Control& line(int i);
    const std::string& lineText(int i) { return line(i).text(); }
    void setLine(int i, std::string_view caption);

    void addRecord(std::string_view record) override;
    // Records added since the form was made: a window that shows the lines
    // later than they change can tell how far behind its lines are.
    std::uint64_t recordsAdded() const { return records_added_; }

    // Asked when a record is added: the message and nonce of the hash that
    // made it, so that a line can be shown round by round later.
    std::function<HashSource()> hash_source;
    // The message and nonce of a line's record; none for a line without one.
    // Shared, so a window can keep the ones it shows at no cost.
    using Source = std::shared_ptr<const HashSource>;
    const Source& lineSource(int i) const { return sources_.at(static_cast<std::size_t>(i)); }
    const std::array<Source, kResultLines>& lineSources() const { return sources_; }

private:
    void load();

    const WindowGeometry& control_window_;
    bool loaded_ = false;
    std::uint64_t records_added_ = 0;
    std::array<Source, kResultLines> sources_;
};

}  // namespace talvoren::forms
