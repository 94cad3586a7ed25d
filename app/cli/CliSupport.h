#pragma once
// What every command group of quillon-cli shares: the failures and their
// exit codes, the value escapes, argument parsing and the session that
// opens the data folder.
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "application/Application.h"
#include "catalogue/Catalogue.h"
#include "catalogue/ProductFiles.h"
#include "catalogue/ProductRecord.h"
#include "core/AppCore.h"

namespace quillon::cli {

// Bad command, unknown company, product or field: exit code 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An action the catalogue refused with its own message: exit code 1.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct GlobalOptions {
    std::string home; // --home DIR; empty for the usual search
    bool demo = false; // --demo: the folder with the simulated demo sites
    bool quiet = false; // --quiet: no progress lines, only results and errors
    bool json = false; // --format json: list and get commands print JSON
};

// Options and positional arguments of one command. Options take one value
// ("--name VALUE" or "--name=VALUE"); they may repeat.
struct ParsedArgs {
    std::multimap<std::string, std::string> options;
    std::vector<std::string> positional;
    bool help = false;

    // The single value of a required option; UsageError when missing.
    const std::string& Required(const std::string& name) const;
    std::vector<std::string> All(const std::string& name) const;
};

// allowed lists the option names (without "--") the command accepts.
ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<std::string>& allowed);

// Values on the command line: "\n" is a line break and "\\" a backslash.
std::string Escape(std::string_view text);
// The names of a comma-separated list (--sites A,B,...), blanks around each
// trimmed, empty entries left out.
Lines SplitNames(const std::string& list);
std::string Unescape(std::string_view text); // UsageError on a bad escape

// UTF-8 from the command line to the code page; UsageError when the text is
// not UTF-8 or holds a character the code page lacks (the message names it).
// The first conversion applies the Code_Page setting of the data folder
// named by UseCodePageOf, so that names are converted as the catalogue
// stores them.
std::string ToCodePage(std::string_view utf8, std::string_view what);
// Names the data folder whose code page ToCodePage applies (quillon-cli
// calls it before running a command).
void UseCodePageOf(const GlobalOptions& options);
// A command set the code page itself (a session, --code-page): the data
// folder's setting is not applied any more.
void CodePageChosen();
std::u16string ToWideChecked(std::string_view utf8, std::string_view what);
std::string ToUtf8(std::string_view codePage);

// The application as the program has it after start-up (settings, code
// page, resource lists, site table, accounts), without a window.
class Session {
public:
    explicit Session(const GlobalOptions& options);

    Application application;
    AppCore& app;
    ProductRecord& record;
    ProductFiles& files;
    Catalogue& catalogue;

    // Selects the company with this (UTF-8) name; UsageError when unknown.
    void SelectCompany(const std::string& utf8Name);
    // Selects the product of the selected company; UsageError when unknown.
    void SelectProduct(const std::string& utf8Name);
    // Selects and opens the product as the desktop program's tabs do; an
    // interrupted submission keeps its resume files. Refused when it cannot
    // be opened.
    void OpenProduct(const std::string& utf8Company, const std::string& utf8Product);
};

// A command group: "company", "product", ...
struct CommandGroup {
    std::string_view name;
    std::string_view summary;
    int (*run)(const std::vector<std::string>& args, const GlobalOptions& options);
};

} // namespace quillon::cli
