// quillon-cli company list | add NAME | delete NAME
#include <iostream>

#include "app/cli/Commands.h"
#include "app/cli/RecordPrinter.h"

namespace quillon::cli {

namespace {

// Printed for "company --help" or "-h"; each subcommand prints only its own one-line usage when it
// gets --help.
constexpr const char* kHelp =
    "Usage: quillon-cli [--home DIR] company SUBCOMMAND\n"
    "\n"
    "  list           the companies, one per line, in list order\n"
    "  add NAME       creates a company\n"
    "  delete NAME    removes a company from the list (its products stay on disk)\n";

int List(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {});
    if (parsed.help) {
        std::cout << "Usage: quillon-cli company list\n";
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("company list takes no arguments");
    Session session(options);
    RecordPrinter out(options.json, {{"name"}});
    for (const auto& name : session.catalogue.Companies()) out.Add({ToUtf8(name)});
    out.Print(std::cout);
    return 0;
}

int Add(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {});
    if (parsed.help) {
        std::cout << "Usage: quillon-cli company add NAME\n";
        return 0;
    }
    if (parsed.positional.size() != 1) throw UsageError("company add takes one NAME");
    // Converting to the code page throws for a name the code page cannot hold, before any data is
    // opened.
    const std::string name = ToCodePage(parsed.positional[0], "the company name");
    std::string trimmed = name;
    while (!trimmed.empty() && trimmed.back() == ' ') trimmed.pop_back();
    // The emptiness test uses a copy with trailing spaces cut, so "   " is refused; NewCompany
    // still receives the converted name with those spaces kept.
    if (trimmed.empty() || RIS(trimmed).empty()) throw UsageError("the company name is empty");
    Session session(options);
    const Outcome outcome = session.catalogue.NewCompany(name);
    if (!outcome.done)
        throw Refused(outcome.message.empty() ? "company not created" : ToUtf8(outcome.message));
    return 0;
}

int Delete(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {});
    if (parsed.help) {
        std::cout << "Usage: quillon-cli company delete NAME\n"
                     "The command is the confirmation; no question is asked.\n";
        return 0;
    }
    if (parsed.positional.size() != 1) throw UsageError("company delete takes one NAME");
    Session session(options);
    // DeleteCompany acts on the selected company, so SelectCompany must run first; the callback
    // answers every question with yes because the command itself is the confirmation.
    session.SelectCompany(parsed.positional[0]);
    const Outcome outcome = session.catalogue.DeleteCompany([](const std::string&) { return true; });
    if (!outcome.done) throw Refused(ToUtf8(outcome.message));
    return 0;
}

} // namespace

int RunCompanyCommand(const std::vector<std::string>& args, const GlobalOptions& options) {
    if (args.empty()) throw UsageError("company needs a subcommand (see company --help)");
    // The arguments after the subcommand word; built before the help check but used only by the
    // dispatch below.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kHelp;
        return 0;
    }
    if (args[0] == "list") return List(rest, options);
    if (args[0] == "add") return Add(rest, options);
    if (args[0] == "delete") return Delete(rest, options);
    // Anything other than help, list, add or delete is a usage error naming the word.
    throw UsageError("unknown company subcommand: " + args[0]);
}

} // namespace quillon::cli
