#pragma once
// The desktop program's command line: --data-dir DIR, --zoom FACTOR,
// --threads N, --help, --version, and a lesson file.

#include <QString>
#include <QStringList>

#include <optional>
#include <string>

namespace talvoren::forms {

struct Options {
    // Where "IO" appends the block records, in the file system's encoding.
    std::string data_file;
    // --zoom FACTOR: the text zoom of the Rounds, Search Statistics and guide
    // windows at start, for a lesson started from a script.
    double zoom = 1.0;
    // A lesson to open once the windows are up; empty: none.
    QString lesson_file;
    // Hashing threads of the search; none: one per core.
    std::optional<unsigned> threads;
};

// The most hashing threads the program takes, as talvoren-cli search does.
inline constexpr unsigned kMaxThreads = 512;

// Either options to run with, or an answer to print before ending at once.
struct CommandLine {
    std::optional<Options> options;
    int exit_code = 0;
    QString output;  // for standard output (--help, --version)
    QString error;   // for standard error (a bad command line: exit code 2)
};

// arguments: program name first, as QCoreApplication::arguments() gives them
// (the application has already taken its own options such as -platform).
CommandLine ReadCommandLine(const QStringList& arguments);

// Answered without opening a display: whether the raw arguments ask for
// --help or --version, and a --data-dir among them that cannot take the data
// file (the answer to print, exit code 2).
bool AsksForHelpOrVersion(const QStringList& arguments);
std::optional<CommandLine> RefusedDataDir(const QStringList& arguments);

}  // namespace talvoren::forms
