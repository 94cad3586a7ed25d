// quillon-cli: the catalogue and the other engines without a window.
#include <iostream>
#include <string>
#include <vector>

#include "app/cli/Commands.h"
#include "core/AppCore.h"
#include "core/StartupValues.h"
#include "core/text/FileIO.h"

namespace quillon::cli {

// Each entry holds a command's name, its one-line summary and its handler. Run matches names
// against this table, and PrintHelp lists the entries in this order.
std::span<const CommandGroup> CommandGroups() {
    // The table is a function-local static, built once, so the returned span stays valid after the
    // call.
    static const CommandGroup groups[] = {
        {"company", "list, add and delete companies", RunCompanyCommand},
        {"product", "list, create, read and change products", RunProductCommand},
        {"package", "build site packages and read their members", RunPackageCommand},
        {"sites", "list the site table, read site package members, update the site database",
         RunSitesCommand},
        {"categories", "choose categories by keywords and list the choices", RunCategoriesCommand},
        {"pad", "import PAD files and write a product's PAD file", RunPadCommand},
        {"submit", "submit a product to download sites", RunSubmitCommand},
        {"report", "the error report of a submission: list, export, archive, send", RunReportCommand},
        {"stats", "collect, show and export a product's statistics at the sites", RunStatsCommand},
        {"accounts", "list the product's site accounts, ask sites to mail lost ones", RunAccountsCommand},
    };
    return groups;
}

namespace {

void PrintHelp() {
    std::cout << "Usage: quillon-cli [--home DIR] [--demo] [--quiet] [--format text|json] COMMAND ...\n"
                 "\n"
                 "  --home DIR   the data folder (else QUILLON_HOME, the program's folder or\n"
                 "               $XDG_DATA_HOME/quillon)\n"
                 "  --demo       the demo data folder ($XDG_DATA_HOME/quillon-demo unless\n"
                 "               --home names one), given the simulated demo sites\n"
                 "  --quiet, -q  no progress lines: only results, failures and errors\n"
                 "  --format json\n"
                 "               list and get commands print JSON (see quillon-cli(1) for\n"
                 "               the field names); text (tab-separated lines) is the default\n"
                 "  --version    prints the version\n"
                 "\n"
                 "--demo, --quiet and --format may also follow the command.\n"
                 "\n"
                 "Commands:\n";
    // Each name is padded to a column of twelve characters. For example, "submit" (6 characters)
    // gets six spaces and "categories" (10) gets two.
    for (const auto& group : CommandGroups())
        std::cout << "  " << group.name << std::string(12 - group.name.size(), ' ') << group.summary << "\n";
    std::cout << "\n'quillon-cli COMMAND --help' describes a command.\n";
}

// --format json|text; UsageError for another output format.
void SetFormat(GlobalOptions& options, const std::string& value) {
    // Any other value raises UsageError, which main turns into exit status 2. For example,
    // --format xml is refused.
    if (value != "json" && value != "text") throw UsageError("--format is text or json, not " + value);
    // A later "text" sets json back to false, so the last --format given wins.
    options.json = value == "json";
}

// The options every command takes, wherever they stand after the command:
// --demo, --quiet (-q) and --format json|text. A --format of another value
// belongs to the command (pad export --format appstream, stats export
// --format html) and stays.
std::vector<std::string> TakeCommonOptions(const std::vector<std::string>& args, GlobalOptions& options) {
    // Unlike in Run, a --format with another value or no value at all stays in rest for the
    // command, as does --format=html.
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else if (arg == "--format" && i + 1 < args.size() &&
                   (args[i + 1] == "json" || args[i + 1] == "text")) {
            // ++i consumes the value as well, so it is not passed on to the command.
            SetFormat(options, args[++i]);
        } else if (arg == "--format=json" || arg == "--format=text") {
            // substr(9) drops the nine characters of "--format=".
            SetFormat(options, arg.substr(9));
        } else {
            rest.push_back(arg);
        }
    }
    return rest;
}

// Reads options until the first word not starting with "-", which names the command. The words
// after it, less the common options, go to that group's handler, whose result is the exit status.
int Run(const std::vector<std::string>& args) {
    GlobalOptions options;
    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // --help and --version act at once and ignore anything after them. This holds only before
        // the command; after it they are left for the command.
        if (arg == "--help" || arg == "-h") {
            PrintHelp();
            return 0;
        }
        if (arg == "--version" || arg == "-V") {
            std::cout << "quillon-cli " << quillon::AppCore::kVersion << "\n";
            return 0;
        }
        // The value is the next argument. A later --home replaces an earlier one.
        if (arg == "--home") {
            if (i + 1 >= args.size()) throw UsageError("--home needs a value");
            options.home = args[++i];
        } else if (arg.rfind("--home=", 0) == 0) {
            // substr(7) drops "--home=".
            options.home = arg.substr(7);
        } else if (arg == "--demo") {
            options.demo = true;
        } else if (arg == "--quiet" || arg == "-q") {
            options.quiet = true;
        } else if (arg == "--format") {
            if (i + 1 >= args.size()) throw UsageError("--format needs a value");
            SetFormat(options, args[++i]);
        } else if (arg.rfind("--format=", 0) == 0) {
            SetFormat(options, arg.substr(9));
        } else if (arg.rfind("-", 0) == 0) {
            // Any other dash word before the command is refused. For example, -x gives exit status
            // 2.
            throw UsageError("unknown option " + arg);
        } else {
            break;
        }
    }
    // This is also reached when there are no arguments at all, or only options.
    if (i >= args.size()) throw UsageError("no command (see --help)");
    const std::string& name = args[i];
    const std::vector<std::string> rest =
        TakeCommonOptions({args.begin() + static_cast<long>(i) + 1, args.end()}, options);
    // Names on the command line are converted in the data folder's code page.
    UseCodePageOf(options);
    // The first group whose name matches exactly runs.
    for (const auto& group : CommandGroups())
        if (group.name == name) return group.run(rest, options);
    throw UsageError("unknown command: " + name);
}

} // namespace
} // namespace quillon::cli

// Exit status is the command's own result. Otherwise it is 2 for UsageError, and 1 for Refused,
// IoError or any other std::exception.
int main(int argc, char** argv) {
    quillon::PinLocalTimeZone();
    quillon::UseLargePagesForHeap();
    using namespace quillon::cli;
    // argv[0], the program path, is skipped.
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        return Run(args);
    } catch (const UsageError& e) {
        std::cerr << "quillon-cli: " << e.what() << "\n";
        return 2;
    } catch (const Refused& e) {
        // Refused messages are printed as they stand, without the "quillon-cli: " prefix.
        std::cerr << e.what() << "\n";
        return 1;
    } catch (const quillon::IoError& e) {
        std::cerr << "quillon-cli: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        // Exceptions not derived from std::exception are not caught here.
        std::cerr << "quillon-cli: " << e.what() << "\n";
        return 1;
    }
}
