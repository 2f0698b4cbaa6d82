// Long field texts shown shortened: which characters an edit of the shown
// text replaces in the whole text.

#include <gtest/gtest.h>

#include <string>

#include "forms/core/shortened_text.h"

namespace talvoren::forms {
namespace {

// A 10 000-character text shown as 2048 + a 20-character marker + 512.
ShownText LongText() {
    // The shown end starts at 2048 + 20 = 2068 and stands for whole position 10000 - 512 = 9488,
    // so a position in it maps by adding 7420.
    ShownText v = ShownTextFor(10000);
    // Fixed by hand because the shown positions past the marker in the rows below depend on this
    // length.
    v.marker = 20;
    return v;
}

TEST(ShownText, ShortTextsAreShownWhole) {
    // A text of exactly kShortenAbove characters is still shown whole; the limit is inclusive.
    const ShownText v = ShownTextFor(kShortenAbove);
    EXPECT_FALSE(v.shortened());
    EXPECT_EQ(v.shownSize(), kShortenAbove);
    EXPECT_EQ(MapShownEdit(v, 7, 9), (TextSpan{7, 9}));
    EXPECT_EQ(MapShownEdit(v, kShortenAbove, kShortenAbove), (TextSpan{kShortenAbove, kShortenAbove}));
}

TEST(ShownText, LongTextsShowStartAndEnd) {
    const ShownText v = LongText();
    EXPECT_TRUE(v.shortened());
    EXPECT_EQ(v.head, kShownHead);
    EXPECT_EQ(v.tail, kShownTail);
    EXPECT_EQ(v.hidden(), 10000 - kShownHead - kShownTail);
}

struct EditRow {
    // Becomes the test's name through the generator at the end of the table, so it must be unique
    // and hold only letters, digits or underscores.
    const char* fault;
    // Half-open range; equal ends are a caret with nothing selected.
    std::size_t from, to;  // in the shown text
    TextSpan whole;        // in the whole text
};

class ShownEdit : public ::testing::TestWithParam<EditRow> {};

TEST_P(ShownEdit, MapsIntoTheWholeText) {
    const EditRow& row = GetParam();
    EXPECT_EQ(MapShownEdit(LongText(), row.from, row.to), row.whole);
}

// Shown: [0, 2048) start, [2048, 2068) marker, [2068, 2580) end = whole [9488, 10000).
INSTANTIATE_TEST_SUITE_P(
    Rows, ShownEdit,
    ::testing::Values(EditRow{"TypingAtTheStart", 0, 0, {0, 0}}, EditRow{"ChangeInTheStart", 10, 12, {10, 12}},
                      EditRow{"TypingJustBeforeTheMarkerStaysBeforeTheHiddenPart", 2048, 2048, {2048, 2048}},
                      EditRow{"TypingJustAfterTheMarkerGoesAfterTheHiddenPart", 2068, 2068, {9488, 9488}},
                      EditRow{"TypingAtTheEndAppends", 2580, 2580, {10000, 10000}},
                      EditRow{"ChangeInTheEnd", 2070, 2075, {9490, 9495}},
                      EditRow{"SelectAllReplacesEverything", 0, 2580, {0, 10000}},
                      EditRow{"SelectionOverTheMarkerTakesTheHiddenPart", 2000, 2100, {2000, 9520}},
                      EditRow{"BackspaceIntoTheMarkerDeletesNothing", 2067, 2068, {9488, 9488}},
                      EditRow{"DeleteIntoTheMarkerDeletesNothing", 2048, 2049, {2048, 2048}},
                      EditRow{"TypingInsideTheMarkerInsertsBeforeTheHiddenPart", 2055, 2055, {2048, 2048}},
                      EditRow{"SelectionFromStartIntoMarkerKeepsTheHiddenPart", 2040, 2060, {2040, 2048}},
                      EditRow{"SelectionFromMarkerIntoEndKeepsTheHiddenPart", 2060, 2070, {9488, 9490}}),
    [](const auto& info) { return std::string(info.param.fault); });

}  // namespace
}  // namespace talvoren::forms
