// talvoren-cli: the hex-word engine and the test window's calculator from a
// shell, for checking the engine against other tools.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands.h"

namespace {

// The subcommands by name, for messages that list them.
std::string SubcommandNames(CLI::App& app) {
    std::vector<std::string> names;
    for (const CLI::App* sub : app.get_subcommands([](const CLI::App*) { return true; })) names.push_back(sub->get_name());
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& name : names) joined += (joined.empty() ? "" : ", ") + name;
    return joined;
}

// A word where a subcommand belongs that names none gets named itself, with
// the subcommands there are.
std::string UsageMessage(CLI::App& app, const CLI::ParseError& error) {
    if (!app.get_subcommands().empty()) return error.what();
    const std::vector<std::string> rest = app.remaining();
    if (rest.empty()) return "a subcommand is required: " + SubcommandNames(app);
    const bool option = !rest.front().empty() && rest.front().front() == '-';
    return std::string(option ? "unknown option '" : "unknown subcommand '") + rest.front() +
           "'; the subcommands are " + SubcommandNames(app);
}

}  // namespace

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
        std::cerr << "talvoren-cli: " << UsageMessage(app, e) << " (see --help)\n";
        return kUsageError;
    }
    return status;
}
