#pragma once
// Charts and tables as pictures for slides: the sizes offered, the file's
// format from its name, and where the picture lies on the slide. No toolkit;
// forms/gui/slide_image.h draws the widgets.

#include <array>
#include <string>
#include <string_view>

namespace talvoren::forms {

struct SlideSize {
    int width = 0;
    int height = 0;
    friend bool operator==(const SlideSize&, const SlideSize&) = default;
};

// Full HD first: what a projector or a slide program takes as it is.
inline constexpr std::array<SlideSize, 3> kSlideSizes{{{1920, 1080}, {2560, 1440}, {3840, 2160}}};

// "1920 × 1080"
std::string SlideSizeLabel(SlideSize size);

enum class SlideFormat { Png, Svg };

struct SlideFile {
    std::string path;
    SlideFormat format = SlideFormat::Png;
};

// The file a chosen name asks for: its own ".png" or ".svg" (any case) when it
// ends in one; otherwise the chosen filter's (the dialog's "*.svg" or "*.png")
// extension is added, PNG when the filter names neither.
SlideFile SlideFileFor(std::string_view chosen, std::string_view filter);

// The name a file dialog suggests: "round-table-1920x1080.png".
std::string SuggestedSlideName(std::string_view stem, SlideSize size);

// A chart is laid out anew at the slide's proportions, in this many logical
// pixels of height, then drawn scale times larger: its text and lines read
// on a projector as they do in the window, at every size.
inline constexpr int kSlideLayoutHeight = 540;
struct SlideLayout {
    double width = 0;  // logical pixels
    double height = 0;
    double scale = 1;  // slide pixels per logical pixel
};
SlideLayout ChartLayoutFor(SlideSize size);

// A widget drawn as it is shown (a table): scaled to fill the slide less a
// margin on every side, its proportions kept, centred.
inline constexpr double kSlideMargin = 0.04;  // of the slide's height
struct SlidePlacement {
    double scale = 1;
    double x = 0;  // slide pixels
    double y = 0;
};
SlidePlacement PlaceOnSlide(double width, double height, SlideSize size);

}  // namespace talvoren::forms
