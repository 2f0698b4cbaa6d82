// talvoren-cli: the windows' engine from a shell: digest, trace, calc, search
// and block, one file per subcommand; for scripts, and for checking the
// engine against other tools.

#include <iostream>
#include <string>

#include "cli/commands.h"
#include "cli/run.h"
#include "engine/lanes.h"

// Usage errors, exceptions and write errors are handled alike for every
// subcommand in RunCommandLine; a new subcommand only adds itself here.
int main(int argc, char** argv) {
    using namespace talvoren::cli;
    namespace lanes = talvoren::lanes;
    // The lane variant is chosen (and self-checked) before anything else, so
    // that a TALVOREN_LANES the processor cannot honour stops every command.
    const lanes::Choice& choice = lanes::ActiveChoice();
    if (!choice.error.empty()) {
        std::cerr << "talvoren-cli: " << choice.error << '\n';
        return kUsageError;
    }
    for (const std::string& note : choice.notes) std::cerr << "talvoren-cli: " << note << '\n';
    const std::string version = std::string(TALVOREN_VERSION) + "\nlanes: " + lanes::Describe(*choice.variant);
    return RunCommandLine(argc, argv, version, [](CLI::App& app, int& status) {
        AddDigest(app, status);
        AddCalc(app, status);
        AddBlock(app, status);
        AddSearch(app, status);
        AddTrace(app, status);
        AddVerify(app, status);
        AddConstants(app, status);
        AddMine(app, status);
        AddRetarget(app, status);
        AddExercises(app, status);
    });
}
