// quillon-cli accounts: the product's site accounts and password retrieval.
#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include "accounts/AccountPanel.h"
#include "app/cli/Commands.h"
#include "app/cli/RecordPrinter.h"
#include "app/cli/StopOnSignal.h"
#include "application/RetrievalSetup.h"
#include "engine/PasswordRequester.h"

namespace quillon::cli {

namespace {

// Printed for --help at the group level or after a subcommand. The exit codes it lists come from
// Retrieve's return value and from UsageError (2) and Refused (1).
constexpr const char* kHelp =
    "Usage: quillon-cli [--home DIR] accounts SUBCOMMAND ...\n"
    "\n"
    "  list --company C --product P [--show-passwords]\n"
    "      prints one line per site that needs an account: SITE, LOGIN, PASSWORD\n"
    "      and the date of the last successful password request, separated by\n"
    "      tabs (\"-\" for an empty value); passwords show as ******** unless\n"
    "      --show-passwords is given\n"
    "  retrieve --company C --product P (--sites A,B,... | --all | --undefined)\n"
    "      asks the sites' lost-password forms to mail the account data, for\n"
    "      every e-mail address (and login) the product may have used: the\n"
    "      sites named, every site, or the sites whose login or password is\n"
    "      empty; sites without a lost-password form are left out. Prints\n"
    "      SITE - Done or SITE - Not Found per site, then the closing message,\n"
    "      and saves the product (a successful site gets today's date).\n"
    "\n"
    "Ctrl-C stops a retrieval as Stop does: the request under way is aborted,\n"
    "what was recorded before stays and the product is saved.\n"
    "\n"
    "Exit status: 0 done, 1 the product could not be opened or saved, 2 bad\n"
    "arguments, 130 stopped by Ctrl-C.\n";

// Stands in for any non-empty password. An empty password stays empty, so the printer shows "-"
// for it instead.
constexpr const char* kMask = "********";

// Prints the end of every site and the closing message.
class PrintingEvents : public RequesterEvents {
public:
    // Site names arrive in the code page and are converted for the terminal. std::endl flushes, so
    // each result shows while the retrieval is still running.
    void SiteFinished(const std::string& site, const std::string& result) override {
        std::cout << ToUtf8(site) << " - " << result << std::endl;
    }
    void AccountStored(const std::string& site) override {
        std::cout << ToUtf8(site) << " - account read from the answer page and saved" << std::endl;
    }
    // An abort message goes to standard error and a normal finish to standard output.
    void Finished(bool aborted) override {
        if (aborted)
            std::cerr << PasswordRequester::kAbortedMessage << std::endl;
        else
            std::cout << PasswordRequester::kFinishedMessage << std::endl;
    }
};

// Takes the value-less flags out of args.
std::vector<std::string> TakeFlags(const std::vector<std::string>& args, const std::set<std::string>& names,
                                   std::set<std::string>& found) {
    // Flags are taken out before ParseArgs runs, because ParseArgs would reject them as unknown
    // options. Only exact matches count, so "--all=x" still reaches ParseArgs and is refused
    // there. The same flag given twice is a UsageError.
    std::vector<std::string> rest;
    for (const auto& arg : args) {
        if (names.count(arg)) {
            if (!found.insert(arg).second) throw UsageError(arg + " given twice");
        } else {
            rest.push_back(arg);
        }
    }
    return rest;
}

int List(const std::vector<std::string>& rawArgs, const GlobalOptions& options) {
    std::set<std::string> flags;
    const ParsedArgs parsed =
        ParseArgs(TakeFlags(rawArgs, {"--show-passwords"}, flags), {"company", "product"});
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("accounts list takes no positional arguments");
    Session session(options);
    session.OpenProduct(parsed.Required("company"), parsed.Required("product"));
    const bool show = flags.count("--show-passwords") > 0;
    RecordPrinter out(options.json, {{"site"},
                                     {"login", RecordPrinter::Kind::Text, "-"},
                                     {"password", RecordPrinter::Kind::Text, "-"},
                                     {"requested", RecordPrinter::Kind::Text, "-"}});
    for (const auto& row : session.application.accounts.Rows()) {
        // Three cases: an empty password gives empty text, printed as "-"; otherwise the real
        // password with --show-passwords, else the mask.
        const std::string password = row.password.empty() ? std::string()
                                     : show               ? ToUtf8(row.password)
                                                          : kMask;
        out.Add({ToUtf8(row.siteName), ToUtf8(row.login), password, ToUtf8(row.requested)});
    }
    out.Print(std::cout);
    return 0;
}

int Retrieve(const std::vector<std::string>& rawArgs, const GlobalOptions& options) {
    std::set<std::string> flags;
    const ParsedArgs parsed =
        ParseArgs(TakeFlags(rawArgs, {"--all", "--undefined"}, flags), {"company", "product", "sites"});
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("accounts retrieve takes no positional arguments");
    const std::vector<std::string> siteLists = parsed.All("sites");
    if (siteLists.size() > 1) throw UsageError("--sites given twice");
    // Here flags can hold only --all and --undefined, each at most once. For example, --all
    // --undefined gives 2 and --all --sites A gives 2, both refused; --sites A alone gives 1, the
    // only accepted total.
    const int choices = static_cast<int>(flags.size()) + (siteLists.empty() ? 0 : 1);
    if (choices != 1) throw UsageError("name the sites with one of --sites, --all and --undefined");
    Session session(options);
    session.OpenProduct(parsed.Required("company"), parsed.Required("product"));

    Application& application = session.application;
    AccountStore& accounts = application.accounts;
    AccountPanel panel(accounts);
    // Every row is unticked first, so that only the sites chosen below end up ticked.
    panel.DeselectAll();
    if (flags.count("--all")) {
        panel.SelectAll();
    } else if (flags.count("--undefined")) {
        panel.SelectUndefined();
    } else {
        // Each listed name must match an account row after conversion to the code page. An unknown
        // name stops the command before any request is sent.
        for (const auto& utf8 : SplitNames(siteLists.front())) {
            AccountRow* row = accounts.FindRow(ToCodePage(utf8, "the site name"));
            if (!row) throw UsageError("no account row for the site " + utf8);
            row->ticked = true;
        }
    }

    PrintingEvents events;
    PasswordRequester requester(MakeRequesterEnvironment(application, nullptr), &events);
    // The signal handler exists only around Run, and Ctrl-C calls Stop. Interrupted is read while
    // the handler still exists.
    bool interrupted;
    {
        StopOnSignal signals([&requester] { requester.Stop(); });
        requester.Run();
        interrupted = signals.Interrupted();
    }
    // The product is saved even after Ctrl-C, so what was recorded before the stop is kept. A
    // failed save is reported as Refused (exit 1), not as 130.
    const std::string message = session.files.Save(session.record);
    if (!message.empty()) throw Refused(message);
    return interrupted ? 130 : 0;
}

} // namespace

int RunAccountsCommand(const std::vector<std::string>& args, const GlobalOptions& options) {
    if (args.empty()) throw UsageError("accounts needs a subcommand (see accounts --help)");
    // Help is recognised only as the first argument here. A later --help is left to the
    // subcommand's ParseArgs.
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kHelp;
        return 0;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "list") return List(rest, options);
    if (args[0] == "retrieve") return Retrieve(rest, options);
    throw UsageError("unknown accounts subcommand: " + args[0]);
}

} // namespace quillon::cli
