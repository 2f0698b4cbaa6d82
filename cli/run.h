#pragma once
// How talvoren-cli turns a command line into an exit status, the same for
// every subcommand: usage errors, exceptions (an allocation failure among
// them) and output that could not be written.

#include <CLI/CLI.hpp>

#include <functional>
#include <string_view>

namespace talvoren::cli {

// Adds the subcommands to the parser; each one's callback leaves its exit
// status in status.
using AddSubcommands = std::function<void(CLI::App& app, int& status)>;

// Parses the command line and runs the subcommand it names, which writes to
// std::cout. Returns the exit status:
//  - a usage error: 2, with one line on stderr;
//  - any exception, std::bad_alloc included: 1, with its message;
//  - standard output not written in full (a full disk, /dev/full): 1 (or the
//    subcommand's own failure status), with "write error" and the reason;
//  - else the subcommand's status.
int RunCommandLine(int argc, const char* const* argv, std::string_view version, const AddSubcommands& add);

}  // namespace talvoren::cli
