// talvoren-cli: the windows' engine from a shell: digest, trace, calc, search
// and block, one file per subcommand; for scripts, and for checking the
// engine against other tools.

#include "cli/commands.h"
#include "cli/run.h"

// Usage errors, exceptions and write errors are handled alike for every
// subcommand in RunCommandLine; a new subcommand only adds itself here.
int main(int argc, char** argv) {
    using namespace talvoren::cli;
    return RunCommandLine(argc, argv, TALVOREN_VERSION, [](CLI::App& app, int& status) {
        AddDigest(app, status);
        AddCalc(app, status);
        AddBlock(app, status);
        AddSearch(app, status);
        AddTrace(app, status);
        AddVerify(app, status);
        AddConstants(app, status);
    });
}
