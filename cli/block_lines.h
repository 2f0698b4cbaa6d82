#pragma once
// What `block` prints of a checked header, shared with `mine`, which prints
// the header it found the same way; and the target options both take.

#include <CLI/CLI.hpp>

#include <optional>
#include <string>

#include "block_header/block_check.h"

namespace talvoren::cli {

// --zero-bits N or --bits XXXXXXXX as typed.
struct TargetArgs {
    std::string zero_bits;
    std::string bits;
    CLI::Option* zero_bits_opt = nullptr;
    CLI::Option* bits_opt = nullptr;
};
void AddTargetOptions(CLI::App& command, TargetArgs& args);
// The chosen target as 64 hex digits, or none for the header's own bits;
// a bad value throws CLI::ValidationError.
std::optional<std::string> ChosenTarget(const TargetArgs& args);

// The rate the expected time is given at: --rate, or measured on one core
// and on every core.
struct RateArgs {
    std::string rate;
    CLI::Option* rate_opt = nullptr;
};
void AddRateOption(CLI::App& command, RateArgs& args);
// --rate's value, or none to measure; a bad value throws
// CLI::ValidationError.
std::optional<long double> ReadRate(const RateArgs& args);

// The check's lines on stdout: fields, bytes, digests, hash, target, zero
// bits, difficulty and expected work, and the verdict last.
void PrintBlockLines(const BlockCheckResult& r, std::optional<long double> rate);

}  // namespace talvoren::cli
