// retarget: the retarget rule at work on a simulated chain: a sentence for
// each retarget, or every block as CSV for a chart.

#include <iostream>
#include <memory>
#include <string>

#include "block_header/retarget.h"
#include "cli/commands.h"
#include "cli/run.h"

namespace talvoren::cli {
namespace {

// The initial values are the defaults, and capture_default_str puts the same text into the help.
// The default steps make 8,064 blocks.
struct RetargetArgs {
    std::string seed = "1";
    std::string steps = "1x4032,4x4032";
    bool csv = false;
};

int Retarget(const RetargetArgs& args) {
    // Every 64-bit value is a valid seed, 0 included.
    const std::uint64_t seed = ReadWholeNumber(args.seed, "--seed", 0, UINT64_MAX);
    std::string error;
    // An empty result means the steps were refused; error then holds the reason, which becomes the
    // usage error for --steps.
    const auto steps = ParseHashRateSteps(args.steps, error);
    if (!steps) throw CLI::ValidationError("--steps", error);
    // Made before the output form is chosen, so the sentences and the CSV describe the same run
    // for the same seed and steps.
    const RetargetRun run = SimulateRetargets(seed, *steps);
    if (args.csv) {
        std::cout << RetargetCsv(run);
        return 0;
    }
    for (const std::string& sentence : RetargetSentences(run)) std::cout << sentence << '\n';
    return 0;
}

}  // namespace

void AddRetarget(CLI::App& app, int& status) {
    auto* retarget = app.add_subcommand(
        "retarget", "Simulate the retarget rule: a chain of blocks under hash rate steps, a sentence per retarget");
    auto args = std::make_shared<RetargetArgs>();
    retarget->add_option("--seed", args->seed, "Seed of the block times, a whole number; the same seed, the same chain")
        ->type_name("N")
        ->capture_default_str();
    retarget
        ->add_option(
            "--steps", args->steps,
            "The network's hash rate as steps FACTORxBLOCKS, comma-separated: 1x4032,4x4032 is the "
            "starting rate for 4,032 blocks, then four times it for 4,032 more; at most 1,000,000 blocks in all")
        ->type_name("STEPS")
        ->capture_default_str();
    retarget->add_flag("--csv", args->csv,
                       "Print every block as CSV instead: height, block seconds, difficulty, hash rate, target "
                       "seconds");
    // Sharing args keeps the strings alive that the options write to after AddRetarget has
    // returned.
    retarget->callback([&status, args] { status = Retarget(*args); });
}

}  // namespace talvoren::cli
