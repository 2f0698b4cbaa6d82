#pragma once
// How talvoren-cli turns a command line into an exit status, the same for
// every subcommand: usage errors, exceptions (an allocation failure among
// them) and output that could not be written.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <functional>
#include <string>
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

// A whole decimal number from min to max, for an option that takes a count:
// digits only, leading zeros read as decimal ("010" is ten). A sign, a base
// prefix, an exponent, blanks, an empty text or a value out of range throw
// CLI::ValidationError naming the option and its range (a usage error).
std::uint64_t ReadWholeNumber(std::string_view text, const std::string& option, std::uint64_t min, std::uint64_t max);

// --threads: a whole decimal number from 1 to kMaxSearchThreads, read as
// ReadWholeNumber reads it.
unsigned ReadThreads(std::string_view text);

// --seconds: a finite number of seconds above 0, up to 1e9; anything else
// throws CLI::ValidationError.
double ReadSeconds(const std::string& text);

// A command-line value as a message shows it: 'text' when it is printable
// UTF-8; otherwise its printable ASCII as it is and every other byte as
// "byte ff", so that no raw byte reaches the terminal.
std::string ShownArgument(std::string_view text);
// The character at byte `at` of text: 'x', or "byte ff" for a byte that is
// not printable ASCII.
std::string ShownCharacter(std::string_view text, std::size_t at);

// Standard output is a pipe or socket whose reader has gone, found without
// writing. It then counts as a failed write (EPIPE): std::cout goes bad and
// RunCommandLine reports the write error, so a run with nothing due to write
// ends as soon as one that writes would.
bool StdoutReaderGone();

}  // namespace talvoren::cli
