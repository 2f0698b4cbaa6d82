// talvoren-cli: the hex-word engine and the test window's calculator from a
// shell, for checking the engine against other tools.

#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "cli/commands.h"

int main(int argc, char** argv) {
    using namespace talvoren::cli;
    CLI::App app{"Hex-word SHA-256 and the word calculator of Talvoren", "talvoren-cli"};
    app.set_version_flag("--version", std::string("talvoren-cli ") + TALVOREN_VERSION);
    app.require_subcommand(1);

    int status = 0;
    AddDigest(app, status);
    AddCalc(app, status);
    AddBlock(app, status);
    AddSearch(app, status);
    AddTrace(app, status);

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::cerr << "talvoren-cli: " << e.what() << " (see --help)\n";
        return kUsageError;
    }
    return status;
}
