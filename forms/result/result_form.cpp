/*
 * Keeps the block records as a scrolling list of captions, with a parallel array holding the hash
 * source behind each line. Writing a line or adding a record first loads the form, which places it
 * under the control window and blanks the captions. Captions and sources must move together, or a
 * line would lead to another record's hash.
 */
#include "forms/result/result_form.h"

#include <algorithm>
#include <array>
#include <string>

namespace talvoren::forms {
namespace {

constexpr const char* kLineTip =
    "Block record: block number, nonce, first digest word as a number and in hex, "
    "clock time, elapsed seconds, seconds per hash and per block, volume, "
    "average volume, hashes for this message, ratio. Double-click a line to see its hash "
    "round by round. Once closed, this window comes back with Ctrl+R on the control form";

constexpr ControlLayout LineLayout(const char* name, int i) {
    return {name, ControlKind::Label, "Label1", 120, 480 + 360 * i, 5655, 195, i, kLineTip};
}

constexpr std::array<ControlLayout, kResultLines> kLines{
    LineLayout("LMsg(0)", 0), LineLayout("LMsg(1)", 1), LineLayout("LMsg(2)", 2), LineLayout("LMsg(3)", 3),
    LineLayout("LMsg(4)", 4), LineLayout("LMsg(5)", 5), LineLayout("LMsg(6)", 6), LineLayout("LMsg(7)", 7),
    LineLayout("LMsg(8)", 8), LineLayout("LMsg(9)", 9)};

}  // namespace

ResultForm::ResultForm(const WindowGeometry& control_window)
    : Form("Result Form", 6030, 4080, kLines), control_window_(control_window) {}

Control& ResultForm::line(int i) {
    // Loading comes first because load() blanks the captions and would erase a text written before
    // it.
    ensureLoaded();
    return controls().at(static_cast<std::size_t>(i));
}

void ResultForm::setLine(int i, std::string_view caption) {
    line(i).setText(caption);
    // A caption set by hand has no record behind it, so the old source is dropped.
    sources_.at(static_cast<std::size_t>(i)).reset();
}

void ResultForm::addRecord(std::string_view record) {
    ensureLoaded();
    ++records_added_;
    auto& lines = controls();
    // Copies upward from the top: lines A to J become B to J, and the last takes the new record.
    // The reverse order would spread J over them all.
    for (std::size_t i = 1; i < kResultLines; ++i) lines[i - 1].setText(lines[i].text());
    lines[kResultLines - 1].setText(record);
    std::move(sources_.begin() + 1, sources_.end(), sources_.begin());
    if (hash_source)
        sources_.back() = std::make_shared<const HashSource>(hash_source());
    else
        sources_.back().reset();
}

void ResultForm::load() {
    loaded_ = true;
    const int w = 7700;
    WindowGeometry& g = geometry();
    // Without an outer height the client height is used: top 1000 and height 4000 give 5000.
    g.top = control_window_.top + control_window_.outer_height.value_or(control_window_.client_height);
    g.left = control_window_.left;
    g.outer_width = w - 800;
    for (Control& c : controls()) {
        c.setText("");
        c.setWidth(w);
    }
}

}  // namespace talvoren::forms
