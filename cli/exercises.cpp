// exercises: a learner's exercise sheet, the same the Exercises window shows
// for that name and set, and with --answers the teacher's key.

#include <iostream>
#include <memory>
#include <string>

#include "cli/commands.h"
#include "cli/run.h"
#include "exercises/exercises.h"

namespace talvoren::cli {
namespace {

namespace ex = talvoren::exercises;

// The numbers stay as typed until Exercises reads them, so that a refusal can name the option they
// came from.
struct ExercisesArgs {
    std::string student;
    std::string set = "1";
    // Has no default text: whether --count was given decides between this value and
    // DefaultCount().
    std::string count;
    bool answers = false;
    bool json = false;
};

// Returns the text as a JSON string with its quotes. Quotes, backslashes and characters below 0x20
// are escaped; bytes from 0x80 up go through unchanged, so UTF-8 names stay as they are.
std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // Without the cast, a byte such as 0xC3 is negative where char is signed, and would be
            // taken for a control character.
            if (static_cast<unsigned char>(c) < 0x20) {
                static constexpr char kDigits[] = "0123456789abcdef";
                out += "\\u00";
                out += kDigits[(c >> 4) & 15];
                out += kDigits[c & 15];
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

// Writes the array by hand, one object a line. The "answer" key appears only with answers set, so
// a learner's sheet does not give them away.
void PrintJson(const std::vector<ex::Exercise>& sheet, bool answers) {
    std::cout << "[\n";
    for (std::size_t i = 0; i < sheet.size(); ++i) {
        const ex::Exercise& e = sheet[i];
        std::cout << "  {\"number\": " << e.number << ", \"topic\": " << JsonString(ex::TopicName(e.topic))
                  << ", \"question\": " << JsonString(e.question) << ", \"inputs\": {";
        for (std::size_t k = 0; k < e.inputs.size(); ++k) {
            const ex::Input& in = e.inputs[k];
            // Numbers go in bare and other inputs as strings, which keeps the leading zeros of a
            // hex word.
            std::cout << (k ? ", " : "") << JsonString(in.name) << ": "
                      << (in.kind == ex::Input::Kind::Number ? in.value : JsonString(in.value));
        }
        std::cout << "}, \"form\": \"" << (e.form == ex::AnswerForm::HexWord ? "hex" : "decimal") << '"';
        if (answers)
            std::cout << ", \"answer\": " << (e.form == ex::AnswerForm::HexWord ? JsonString(e.answer) : e.answer);
        // JSON allows no comma after the last element.
        std::cout << '}' << (i + 1 < sheet.size() ? "," : "") << '\n';
    }
    std::cout << "]\n";
}

// The same sheet for reading on paper. set is the number already read from args.set, so the
// heading shows the value the sheet was made with.
void PrintText(const ExercisesArgs& args, std::uint64_t set, const std::vector<ex::Exercise>& sheet) {
    std::cout << "Exercises for " << (args.student.empty() ? "(no name)" : args.student) << ", set " << set
              << (args.answers ? ": the answers" : "") << '\n';
    for (const ex::Exercise& e : sheet) {
        std::cout << '\n' << e.number << ". " << ex::TopicName(e.topic) << ": " << e.question << "\n   ";
        // The last input is recognised by its address, so the loop variable has to stay a
        // reference; a copy would never match.
        for (const ex::Input& in : e.inputs)
            std::cout << ' ' << in.name << " = " << in.value << (&in == &e.inputs.back() ? "" : "  ");
        std::cout << '\n';
        if (args.answers)
            std::cout << "    answer: " << e.answer
                      << (e.topic == ex::Topic::FindNonce ? " (the smallest; any nonce below the limit is right)" : "")
                      << '\n';
        else
            std::cout << "    answer: ____________________\n";
    }
}

// Reads and checks every argument before anything is printed, so a refused value leaves no partial
// sheet on stdout.
int Exercises(const ExercisesArgs& args, bool count_given) {
    // The limit counts bytes, not letters: at the 256 bytes named in the help, 129 two-byte
    // letters (258 bytes) are too many. An empty name passes and is headed "(no name)".
    if (args.student.size() > ex::kMaxStudentBytes)
        throw CLI::ValidationError("--student", "is longer than " + std::to_string(ex::kMaxStudentBytes) + " bytes");
    const std::uint64_t set = ReadWholeNumber(args.set, "--set", 0, 999999999);
    const std::size_t count = count_given ? ReadWholeNumber(args.count, "--count", 1, 1000) : ex::DefaultCount();
    // Neither --answers nor --json reaches MakeSheet; they affect only the printing. The teacher's
    // key therefore needs the same student, set and count as the learner's sheet.
    const std::vector<ex::Exercise> sheet = ex::MakeSheet(args.student, set, count);
    if (args.json)
        PrintJson(sheet, args.answers);
    else
        PrintText(args, set, sheet);
    return 0;
}

}  // namespace

void AddExercises(CLI::App& app, int& status) {
    auto* exercises = app.add_subcommand(
        "exercises",
        "Print a learner's exercise sheet: the numbers come from the student's text and the set, so each learner "
        "gets other ones and the same name always the same");
    auto args = std::make_shared<ExercisesArgs>();
    exercises->add_option("--student", args->student, "The learner's name or any text (up to 256 bytes)")->required();
    exercises->add_option("--set", args->set, "The set number, 0 to 999999999; default 1");
    auto* count_opt =
        exercises->add_option("--count", args->count, "How many exercises, 1 to 1000; default one per topic (19)");
    exercises->add_flag("--answers", args->answers, "Print the answers too: the teacher's key");
    exercises->add_flag("--json", args->json, "One JSON object per exercise: topic, question, inputs (and answer)");
    // The option itself tells whether --count was typed, so an empty value is read and checked
    // instead of being taken for the default.
    exercises->callback([&status, args, count_opt] { status = Exercises(*args, static_cast<bool>(*count_opt)); });
}

}  // namespace talvoren::cli
