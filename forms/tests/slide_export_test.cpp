// Pictures for slides without a toolkit: the sizes offered, the format a
// chosen file name asks for, and where a picture lies on the slide.

#include <gtest/gtest.h>

#include "forms/core/slide_export.h"

namespace talvoren::forms {
namespace {

TEST(SlideSizes, FullHdComesFirstAndNoneIsSmallerOrOtherThanSixteenByNine) {
    EXPECT_EQ(kSlideSizes.front(), (SlideSize{1920, 1080}));
    for (const SlideSize size : kSlideSizes) {
        EXPECT_GE(size.width, 1920);
        EXPECT_GE(size.height, 1080);
        // Cross-multiplied so that no division rounds: 1920 * 9 = 17280 = 1080 * 16.
        EXPECT_EQ(size.width * 9, size.height * 16);
    }
    // The label has the multiplication sign with spaces, the file name below a plain x.
    EXPECT_EQ(SlideSizeLabel({3840, 2160}), "3840 × 2160");
    EXPECT_EQ(SuggestedSlideName("round-table", {2560, 1440}), "round-table-2560x1440.png");
}

struct FileRow {
    // Names the mistake the row would catch and serves as the test's name, so it must be unique
    // and without spaces or punctuation.
    const char* fault;
    const char* chosen;
    const char* filter;
    const char* path;
    SlideFormat format;
};
class SlideFileTable : public ::testing::TestWithParam<FileRow> {};

// A known extension wins over the filter, in either case of letters. Otherwise the filter picks
// the format and its extension is appended, keeping what was typed: talk.v2 becomes talk.v2.svg.
// With no filter the format is PNG.
TEST_P(SlideFileTable, TheNameDecidesAndTheFilterOnlyWhenTheNameDoesNot) {
    const FileRow& row = GetParam();
    const SlideFile file = SlideFileFor(row.chosen, row.filter);
    EXPECT_EQ(file.path, row.path);
    EXPECT_EQ(file.format, row.format);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, SlideFileTable,
    ::testing::Values(
        FileRow{"PngNameWrittenAsSvgBecauseOfTheFilter", "talk.png", "SVG drawings (*.svg)", "talk.png",
                SlideFormat::Png},
        FileRow{"UpperCaseExtensionNotRecognised", "TALK.SVG", "PNG pictures (*.png)", "TALK.SVG", SlideFormat::Svg},
        FileRow{"BareNameWithoutExtension", "talk", "SVG drawings (*.svg)", "talk.svg", SlideFormat::Svg},
        FileRow{"BareNameWithPngFilter", "talk", "PNG pictures (*.png)", "talk.png", SlideFormat::Png},
        FileRow{"NoFilterAtAllWritesNothing", "talk", "", "talk.png", SlideFormat::Png},
        FileRow{"ExtensionLookedForInsideTheName", "svg-slides/png", "", "svg-slides/png.png", SlideFormat::Png},
        FileRow{"OtherExtensionReplacedOrRefused", "talk.v2", "SVG drawings (*.svg)", "talk.v2.svg", SlideFormat::Svg}),
    [](const auto& info) { return std::string(info.param.fault); });

// Only the scale changes with the slide, so line breaks and tick counts need not differ between
// sizes. A scale of 4 at 3840 x 2160 means a layout of 960 x 540, which full HD draws at scale 2.
TEST(ChartLayout, AChartIsLaidOutAtTheSameSizeForEverySlideAndDrawnLarger) {
    for (const SlideSize size : kSlideSizes) {
        const SlideLayout l = ChartLayoutFor(size);
        EXPECT_DOUBLE_EQ(l.height, kSlideLayoutHeight);
        EXPECT_DOUBLE_EQ(l.width * l.scale, size.width);
        EXPECT_DOUBLE_EQ(l.height * l.scale, size.height);
    }
    EXPECT_DOUBLE_EQ(ChartLayoutFor({3840, 2160}).scale, 4);
}

struct PlaceRow {
    const char* fault;
    double width, height;
    // Factor applied to the widget's size, then the picture's top left corner in slide pixels.
    double scale, x, y;
};
class PlaceTable : public ::testing::TestWithParam<PlaceRow> {};

// The smaller of the two ratios of room to widget is the scale, and the other direction is
// centred. For 200 x 400 they are 9.168 and 2.484; 2.484 wins, the picture is 496.8 wide and x is
// (1920 - 496.8) / 2 = 711.6. An empty widget has no ratio and gets scale 1 at the margin's
// corner.
TEST_P(PlaceTable, FillsTheSlideLessItsMarginCentredProportionsKept) {
    const PlaceRow& row = GetParam();
    const SlidePlacement at = PlaceOnSlide(row.width, row.height, {1920, 1080});
    // A tolerance, since the expected values may be rounded in a different order of operations.
    EXPECT_NEAR(at.scale, row.scale, 1e-9);
    EXPECT_NEAR(at.x, row.x, 1e-9);
    EXPECT_NEAR(at.y, row.y, 1e-9);
}

// The margin is 4 % of 1080: 43.2 pixels; the room 1833.6 x 993.6.
INSTANTIATE_TEST_SUITE_P(Rows, PlaceTable,
                         ::testing::Values(PlaceRow{"TallTableRunsOffTheBottom", 200, 400, 993.6 / 400,
                                                    (1920 - 200 * 993.6 / 400) / 2, 43.2},
                                           PlaceRow{"WideChartRunsOffTheSide", 1000, 100, 1.8336, 43.2,
                                                    (1080 - 183.36) / 2},
                                           PlaceRow{"LargeWidgetNotShrunk", 4000, 2000, 1833.6 / 4000, 43.2,
                                                    (1080 - 2000 * 1833.6 / 4000) / 2},
                                           PlaceRow{"EmptyWidgetDividesByZero", 0, 0, 1, 43.2, 43.2}),
                         [](const auto& info) { return std::string(info.param.fault); });

}  // namespace
}  // namespace talvoren::forms
