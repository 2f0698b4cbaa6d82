// The lesson reader on any bytes: it must not crash, and a lesson it accepts
// must be valid and read back the same after writing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "forms/lessons/lesson.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace talvoren::forms;
    const LessonRead read = ReadLesson(std::string_view(reinterpret_cast<const char*>(data), size));
    if (read.lesson.has_value() == !read.problem.empty()) std::abort();
    if (!read.lesson) return 0;
    if (!LessonProblem(*read.lesson).empty()) std::abort();
    const LessonRead again = ReadLesson(WriteLesson(*read.lesson));
    if (!again.lesson || !(*again.lesson == *read.lesson)) std::abort();
    return 0;
}
