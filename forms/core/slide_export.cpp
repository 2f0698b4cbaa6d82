/*
 * Works out file names, formats and placements for exported slides from plain numbers and strings.
 * It keeps no state and draws or writes nothing, so the functions can be called in any order.
 */
#include "forms/core/slide_export.h"

#include <algorithm>
#include <cctype>

namespace talvoren::forms {
namespace {

// The ending must be given in lower case, since only the characters of text are folded.
bool EndsWithNoCase(std::string_view text, std::string_view end) {
    if (text.size() < end.size()) return false;
    return std::equal(end.begin(), end.end(), text.end() - static_cast<std::ptrdiff_t>(end.size()),
                      [](char lower, char c) { return std::tolower(static_cast<unsigned char>(c)) == lower; });
}

}  // namespace

std::string SlideSizeLabel(SlideSize size) { return std::to_string(size.width) + " × " + std::to_string(size.height); }

SlideFile SlideFileFor(std::string_view chosen, std::string_view filter) {
    if (EndsWithNoCase(chosen, ".png")) return {std::string(chosen), SlideFormat::Png};
    if (EndsWithNoCase(chosen, ".svg")) return {std::string(chosen), SlideFormat::Svg};
    const bool svg = filter.find("*.svg") != std::string_view::npos;
    return {std::string(chosen) + (svg ? ".svg" : ".png"), svg ? SlideFormat::Svg : SlideFormat::Png};
}

std::string SuggestedSlideName(std::string_view stem, SlideSize size) {
    return std::string(stem) + "-" + std::to_string(size.width) + "x" + std::to_string(size.height) + ".png";
}

SlideLayout ChartLayoutFor(SlideSize size) {
    // At 1920 × 1080 the scale is 1080 / 540 = 2 and the layout is 960 × 540.
    const double scale = static_cast<double>(size.height) / kSlideLayoutHeight;
    return {size.width / scale, kSlideLayoutHeight, scale};
}

SlidePlacement PlaceOnSlide(double width, double height, SlideSize size) {
    const double margin = kSlideMargin * size.height;
    const double room_w = size.width - 2 * margin;
    const double room_h = size.height - 2 * margin;
    if (width <= 0 || height <= 0) return {1, margin, margin};
    // The tighter direction decides: 1000 × 500 on 1920 × 1080 gets min(1.8336, 1.9872), so it
    // lies at x 43.2, y 81.6.
    const double scale = std::min(room_w / width, room_h / height);
    return {scale, (size.width - width * scale) / 2, (size.height - height * scale) / 2};
}

}  // namespace talvoren::forms
