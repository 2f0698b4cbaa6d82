#pragma once
// A long field text shown as its start, a marker and its end. A line edit
// lays out and paints its whole text on every change, which for a padded
// megabyte costs far more than the hash itself; the model keeps the whole
// text, and an edit of the shown text is mapped back into it.

#include <cstddef>

namespace talvoren::forms {

inline constexpr std::size_t kShownHead = 2048;
inline constexpr std::size_t kShownTail = 512;
// Texts up to this length are shown whole.
inline constexpr std::size_t kShortenAbove = 4096;

struct ShownText {
    std::size_t size = 0;    // the whole text's length
    std::size_t head = 0;    // characters shown from its start
    std::size_t marker = 0;  // the marker's length in the shown text
    std::size_t tail = 0;    // characters shown from its end

    bool shortened() const { return head + tail < size; }
    std::size_t shownSize() const { return head + marker + tail; }
    std::size_t hidden() const { return size - head - tail; }
};

// How a text of this length is shown; the view fills in the marker's length.
inline ShownText ShownTextFor(std::size_t size) {
    if (size <= kShortenAbove) return {size, size, 0, 0};
    return {size, kShownHead, 0, kShownTail};
}

// The part of the whole text that an edit of the shown text replaces.
struct TextSpan {
    std::size_t from = 0, to = 0;
    friend bool operator==(const TextSpan&, const TextSpan&) = default;
};

// An edit replaced shown[from, to). The hidden middle goes only when the edit
// covers the whole marker; an edit inside the marker touches no character.
inline TextSpan MapShownEdit(const ShownText& v, std::size_t from, std::size_t to) {
    const std::size_t marker_end = v.head + v.marker;
    const auto in_tail = [&](std::size_t x) { return v.size - (v.shownSize() - x); };
    if (to <= v.head) return {from, to};
    if (from >= marker_end) return {in_tail(from), in_tail(to)};
    if (from <= v.head && to >= marker_end) return {from, in_tail(to)};
    if (from <= v.head) return {from, v.head};
    if (to >= marker_end) return {v.size - v.tail, in_tail(to)};
    return {v.head, v.head};
}

}  // namespace talvoren::forms
