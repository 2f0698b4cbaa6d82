#pragma once
// The subcommands of talvoren-cli. Each one adds itself to the parser; its
// callback runs once the whole command line has parsed and leaves the exit
// status in `status`.

#include <CLI/CLI.hpp>

namespace talvoren::cli {

inline constexpr int kUsageError = 2;

void AddDigest(CLI::App& app, int& status);
void AddCalc(CLI::App& app, int& status);
void AddBlock(CLI::App& app, int& status);
void AddSearch(CLI::App& app, int& status);
void AddTrace(CLI::App& app, int& status);
void AddVerify(CLI::App& app, int& status);
void AddConstants(CLI::App& app, int& status);
void AddMine(CLI::App& app, int& status);
void AddRetarget(CLI::App& app, int& status);
void AddExercises(CLI::App& app, int& status);

}  // namespace talvoren::cli
