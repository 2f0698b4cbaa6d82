#pragma once
// A lesson: the view a teacher prepares (the Rounds window's hash, step, tab,
// comparison and retarget chain, the Control Form's message, nonce, limit and switches, the
// windows open) with a title and a text for the learner. Saved as a
// `.talvoren` file: JSON with a format version. A file that is damaged, of a
// newer version, too large or holds a value out of range is refused whole,
// with one line saying what is wrong.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvoren::forms {

inline constexpr int kLessonVersion = 1;
inline constexpr std::size_t kMaxLessonBytes = std::size_t{1024} * 1024;
inline constexpr std::size_t kMaxLessonMessageBytes = 65536;
inline constexpr std::size_t kMaxLessonTextBytes = 8192;

struct LessonRounds {
    std::string message;  // the text, or hex pairs when hex_bytes
    bool hex_bytes = false;
    std::string nonce;  // digits, or empty: the message alone
    bool compare = false;
    std::string compare_message, compare_nonce;
    int block = 1;               // from 1
    int round = 0;               // 0..63; 64 is the block's final addition
    std::string tab = "rounds";  // rounds, constants, block_check, difficulty
    bool bits = false;
    // The Block check tab's header (152 or 160 hex digits) and nonce; empty:
    // the reference block.
    std::string header, header_nonce;
    // The Difficulty tab's hash rate steps and seed, as talvoren-cli retarget
    // takes them; empty: the tab's own.
    std::string retarget_steps, retarget_seed;
    friend bool operator==(const LessonRounds&, const LessonRounds&) = default;
};

struct LessonControl {
    std::string message, nonce, limit;  // as typed in the form's fields
    bool auto_on = false, io_on = false, continue_on = false;
    friend bool operator==(const LessonControl&, const LessonControl&) = default;
};

struct Lesson {
    std::string title, text;
    std::optional<LessonRounds> rounds;
    std::optional<LessonControl> control;
    // Windows open besides the Control Form: rounds, result, test,
    // statistics, exercises.
    std::vector<std::string> windows;
    friend bool operator==(const Lesson&, const Lesson&) = default;
};

// What is wrong with a lesson's values, or empty when nothing is.
std::string LessonProblem(const Lesson& lesson);

// The lesson in a file's bytes, or what is wrong with them.
struct LessonRead {
    std::optional<Lesson> lesson;
    std::string problem;
};
LessonRead ReadLesson(std::string_view bytes);
// The file's text: JSON, indented.
std::string WriteLesson(const Lesson& lesson);

// The window names a lesson may list.
const std::vector<std::string>& LessonWindowNames();

}  // namespace talvoren::forms
