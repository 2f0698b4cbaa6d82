// What talvoren-cli makes of a subcommand's failures, whatever the
// subcommand: fake subcommands that fail in each way.

#include <gtest/gtest.h>

#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/run.h"

namespace talvoren::cli {
namespace {

struct RunRow {
    // Doubles as the generated test's name, so it must be unique and made of letters and digits.
    const char* fault;
    std::vector<const char*> args;
    int status;
    // Compared with the whole captured text, so it includes the final newline, and an empty string
    // demands silence.
    const char* stderr_text;
};
// Lets GoogleTest print the row's name in a failure instead of the raw bytes of the struct.
void PrintTo(const RunRow& row, std::ostream* os) { *os << row.fault; }

class CommandLine : public ::testing::TestWithParam<RunRow> {};

TEST_P(CommandLine, EveryFailureEndsWithAMessageAndAStatus) {
    const RunRow& row = GetParam();
    std::vector<const char*> argv{"talvoren-cli"};
    argv.insert(argv.end(), row.args.begin(), row.args.end());
    ::testing::internal::CaptureStderr();
    // The callbacks run inside app.parse, so what they throw passes through the parser before
    // RunCommandLine catches it.
    const int status = RunCommandLine(static_cast<int>(argv.size()), argv.data(), "0", [](CLI::App& app, int& s) {
        app.add_subcommand("grow", "")->callback([] { throw std::bad_alloc(); });
        app.add_subcommand("fail", "")->callback([] { throw std::runtime_error("the input went away"); });
        // Sets a status without throwing or printing; 3 differs from the 1 and 2 that
        // RunCommandLine returns by itself, so it can only have come from here.
        app.add_subcommand("deny", "")->callback([&s] { s = 3; });
    });
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), row.stderr_text);
    EXPECT_EQ(status, row.status);
}

// The expected lists read deny, fail, grow although the test adds them the other way round,
// because SubcommandNames sorts.
INSTANTIATE_TEST_SUITE_P(
    Failures, CommandLine,
    ::testing::Values(
        RunRow{"AllocationFailureIsNoCrash", {"grow"}, 1, "talvoren-cli: out of memory\n"},
        RunRow{"ExceptionIsNoCrash", {"fail"}, 1, "talvoren-cli: the input went away\n"},
        RunRow{"SubcommandStatusIsKept", {"deny"}, 3, ""},
        RunRow{"UnknownSubcommandIsNamed",
               {"frob"},
               2,
               "talvoren-cli: unknown subcommand 'frob'; the subcommands are deny, fail, grow (see --help)\n"},
        RunRow{
            "NoSubcommandListsThem", {}, 2, "talvoren-cli: a subcommand is required: deny, fail, grow (see --help)\n"}),
    [](const auto& info) { return std::string(info.param.fault); });

TEST(CommandLine, AllocationFailureWhileAddingSubcommands) {
    const char* argv[] = {"talvoren-cli", "x"};
    ::testing::internal::CaptureStderr();
    // The exception comes from the add function, before parsing starts, so the argument "x" is not
    // looked at. It checks that the outer try covers setup as well.
    EXPECT_EQ(RunCommandLine(2, argv, "0", [](CLI::App&, int&) { throw std::bad_alloc(); }), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "talvoren-cli: out of memory\n");
}

}  // namespace
}  // namespace talvoren::cli
