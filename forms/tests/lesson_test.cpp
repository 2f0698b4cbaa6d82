/*
 * Checks the lesson reader and writer against each other, and the reader alone against damaged
 * text. A full lesson and a bare one go through WriteLesson and ReadLesson and must come back
 * equal. A table of faulty files must give no lesson and a one-line problem, and the lesson files
 * of the source tree must open. The tests share no state; where one uses a read lesson, it first
 * checks that there is one.
 */
#include "forms/lessons/lesson.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace talvoren::forms {
namespace {

// Sets title, text, rounds, control and windows, so that each part takes part in the round trip. A
// new lesson field needs a value here other than its default: a writer that dropped it would
// otherwise still pass the comparison.
Lesson FullLesson() {
    Lesson l;
    l.title = "One round in bits";
    l.text = "Follow Σ1, Ch and T1 of round 5.";
    LessonRounds r;
    r.message = "abc";
    r.nonce = "7";
    r.compare = true;
    r.compare_message = "abd";
    r.compare_nonce = "";
    r.block = 1;
    r.round = 5;
    r.tab = "difficulty";
    r.bits = true;
    r.retarget_steps = "1x2016,4x2016";
    r.retarget_seed = "7";
    l.rounds = r;
    // These values go by position. Two members of one type changing places in LessonControl would
    // still compile and swap their meaning.
    l.control = LessonControl{"I am Orvantis", "0", "0000ffff", false, true, false};
    l.windows = {"rounds", "statistics"};
    return l;
}

TEST(Lesson, WrittenAndReadBackIsTheSame) {
    const Lesson l = FullLesson();
    const LessonRead read = ReadLesson(WriteLesson(l));
    // Ends the test on failure, because the next line dereferences the lesson.
    ASSERT_TRUE(read.lesson) << read.problem;
    EXPECT_EQ(*read.lesson, l);
    // With only a title set, the lesson must come back without rounds, control or windows that
    // reading or writing filled in.
    Lesson bare;
    bare.title = "nothing else";
    const LessonRead read_bare = ReadLesson(WriteLesson(bare));
    ASSERT_TRUE(read_bare.lesson) << read_bare.problem;
    EXPECT_EQ(*read_bare.lesson, bare);
}

// Each row: the text of a file, and words its one-line problem must contain.
struct BadFile {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits and underscores.
    const char* fault;
    std::string bytes;
    // Matched as a substring: a row pins the words that name the fault and leaves the rest of the
    // sentence free.
    std::string says;
};
class BadFileTable : public testing::TestWithParam<BadFile> {};

// Puts a valid head before the fragment, so that the fragment is the only fault. The fragment
// "rounds": 3 gives a file that ends in "title": "t", "rounds": 3}.
std::string With(const std::string& rounds_or_control) {
    return R"({"format": "talvoren-lesson", "version": 1, "title": "t", )" + rounds_or_control + "}";
}

TEST_P(BadFileTable, RefusedWholeWithOneLineSayingWhy) {
    const LessonRead read = ReadLesson(GetParam().bytes);
    EXPECT_FALSE(read.lesson);
    EXPECT_NE(read.problem.find(GetParam().says), std::string::npos) << read.problem;
    EXPECT_EQ(read.problem.find('\n'), std::string::npos);
}
// Several rows sit one step past a limit: round 65 where 64 is the last, and one byte more than
// kMaxLessonBytes. The oversized file holds only blanks, so the expected words also show that its
// size is reported rather than its lack of JSON.
INSTANTIATE_TEST_SUITE_P(
    Files, BadFileTable,
    testing::Values(
        BadFile{"empty_file", "", "damaged"},
        BadFile{"cut_short", R"({"format": "talvoren-lesson", "version": 1, "title": "ab)", "damaged at byte"},
        BadFile{"not_an_object", "[1, 2]", "no JSON object"},
        BadFile{"another_format", R"({"format": "other", "version": 1})", "not a lesson file"},
        BadFile{"newer_version", R"({"format": "talvoren-lesson", "version": 2})", "newer Talvoren (format version 2"},
        BadFile{"version_not_whole", R"({"format": "talvoren-lesson", "version": 1.5})", "format version"},
        BadFile{"too_large", std::string(kMaxLessonBytes + 1, ' '), "larger than 1 MB"},
        BadFile{"round_out_of_range", With(R"("rounds": {"round": 65})"),
                "rounds.round must be a whole number from 0 to 64"},
        BadFile{"round_negative", With(R"("rounds": {"round": -1})"), "rounds.round"},
        BadFile{"round_not_whole", With(R"("rounds": {"round": 3.5})"), "rounds.round"},
        BadFile{"block_zero", With(R"("rounds": {"block": 0})"), "rounds.block"},
        BadFile{"nonce_not_a_number", With(R"("rounds": {"nonce": "12a"})"), "rounds.nonce \"12a\""},
        BadFile{"nonce_too_large", With(R"("control": {"nonce": "9007199254740993"})"), "control.nonce"},
        BadFile{"bad_hex_bytes", With(R"("rounds": {"message": "6a0", "hex_bytes": true})"), "not hex bytes"},
        BadFile{"unknown_tab", With(R"("rounds": {"tab": "charts"})"), "rounds.tab \"charts\""},
        BadFile{"retarget_steps_without_blocks", With(R"("rounds": {"retarget_steps": "4x"})"),
                "rounds.retarget_steps: '4x' is not a step FACTORxBLOCKS"},
        BadFile{"retarget_seed_negative", With(R"("rounds": {"retarget_seed": "-1"})"), "rounds.retarget_seed \"-1\""},
        BadFile{"short_header", With(R"("rounds": {"header": "0011"})"), "152 or 160 hex digits"},
        BadFile{"limit_not_hex", With(R"("control": {"limit": "0x00ffff"})"), "control.limit"},
        BadFile{"limit_too_long", With(R"("control": {"limit": "000000fff"})"), "control.limit"},
        BadFile{"message_with_line_break", With(R"("control": {"message": "a\nb"})"), "line break"},
        BadFile{"flag_as_text", With(R"("control": {"auto": "yes"})"), "control.auto must be true or false"},
        BadFile{"unknown_window", With(R"("windows": ["rounds", "mine"])"), "\"mine\" is not a window"},
        BadFile{"typo_in_a_field", With(R"("rounds": {"rund": 3})"), "unknown field \"rund\""},
        BadFile{"rounds_not_an_object", With(R"("rounds": 3)"), "rounds must be an object"},
        BadFile{"text_too_long", With(R"("text": ")" + std::string(kMaxLessonTextBytes + 1, 'x') + "\""),
                "text is longer"}),
    [](const testing::TestParamInfo<BadFile>& info) { return std::string(info.param.fault); });

// The lessons the package installs all open.
TEST(Lesson, ShippedLessonsAllOpen) {
    const std::filesystem::path dir = std::filesystem::path(TALVOREN_SOURCE_DIR) / "packaging" / "lessons";
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".talvoren") continue;
        // Binary mode hands the reader the file's bytes without line-ending translation.
        std::ifstream in(entry.path(), std::ios::binary);
        // The parentheses around the first iterator keep this line from being parsed as a function
        // declaration.
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const LessonRead read = ReadLesson(bytes);
        EXPECT_TRUE(read.lesson) << entry.path() << ": " << read.problem;
        // The expectation above does not end the loop, so the remaining files are still checked
        // after one fails; the lesson must therefore be tested before use.
        if (read.lesson) {
            EXPECT_FALSE(read.lesson->title.empty()) << entry.path();
            EXPECT_FALSE(read.lesson->text.empty()) << entry.path();
        }
        ++count;
    }
    // Without a lower bound, a directory with no matching files would pass with nothing checked.
    EXPECT_GE(count, 6);
}

}  // namespace
}  // namespace talvoren::forms
