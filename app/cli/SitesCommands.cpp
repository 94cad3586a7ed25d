// quillon-cli sites list | member SITE EXT | choose --company C --product P SITE=NAME...
//             | update [--server URL --account NAME --key KEY]
#include <iostream>

#include "app/cli/Commands.h"
#include "app/cli/RecordPrinter.h"
#include "categories/CategoryChoice.h"
#include "sites/PackageMembers.h"
#include "sites/SiteDatabaseUpdate.h"
#include "sites/SiteTable.h"

namespace quillon::cli {

namespace {

constexpr const char* kHelp =
    "Usage: quillon-cli [--home DIR] sites SUBCOMMAND\n"
    "\n"
    "  list             one line per site of the site table, in table order:\n"
    "                   name, accepts, account kind, categories (YES/NO),\n"
    "                   language and URL, separated by tabs; on stderr, one\n"
    "                   line per site or package member that was refused, and why\n"
    "  member SITE EXT  the plain lines of a member of the site's package, read\n"
    "                   with the package key of the settings (what the package\n"
    "                   refused is said on stderr)\n"
    "  choose --company C --product P SITE=CATEGORY...\n"
    "                   chooses the product's category at each site (a name of\n"
    "                   the site's list; SITE=- clears the choice) and saves\n"
    "                   the product\n"
    "  update [--server URL] [--account NAME] [--key KEY] [--timeout SECONDS]\n"
    "                   brings the site database up to date from the database\n"
    "                   server: one line per step on stdout, failed requests and\n"
    "                   errors on stderr, the outcome last; exit 0 when the update\n"
    "                   succeeded, 1 when it failed. Without the options the\n"
    "                   Database_Server, Database_Account and Database_Key\n"
    "                   settings are used; requests time out after 60 seconds\n";

// The site table as start-up leaves it: the index, less the sites whose
// package is missing or empty. Packages are read straight from the archive.
SiteTable& LoadTable(Session& session) { return session.application.sites; }

// Sites are printed in table order. The categories field is a Flag, so JSON gives true for "YES"
// and false for "NO".
int List(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {});
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("sites list takes no arguments");
    Session session(options);
    const SiteTable& table = LoadTable(session);
    RecordPrinter out(options.json, {{"name"},
                                     {"accepts"},
                                     {"account_kind"},
                                     {"categories", RecordPrinter::Kind::Flag},
                                     {"language"},
                                     {"url"}});
    for (const SitesR& site : table.Sites())
        out.Add({ToUtf8(site.SiteName), ToUtf8(site.Accepts), ToUtf8(site.AccountKind),
                 site.HasCategories ? "YES" : "NO", ToUtf8(site.Language), ToUtf8(site.Url)});
    out.Print(std::cout);
    // stdout is flushed before the stderr notes, so the list comes out first.
    std::cout.flush();
    // The no-sites message is shown only when the table is empty and nothing was refused;
    // otherwise the refusal lines below say why sites are missing.
    if (table.Sites().empty() && table.Refusals().empty())
        std::cerr << DataFolder::NoSitesMessage(session.app.Folder().Path(DataFolder::kSites)) << '\n';
    for (const SiteRefusal& r : table.Refusals())
        std::cerr << "refused: " << ToUtf8(r.site) << ": " << ToUtf8(r.reason) << '\n';
    // Members refused by the packages start-up read.
    for (const SitesR& site : table.Sites())
        if (!site.PackageProblems.empty())
            std::cerr << "refused: " << ToUtf8(site.SiteName) << ": " << ToUtf8(site.PackageProblems) << '\n';
    return 0;
}

// A leading dot on EXT is dropped, so ".x" and "x" name the same member kind.
int Member(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {});
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (parsed.positional.size() != 2) throw UsageError("sites member takes SITE and EXT");
    std::string ext = parsed.positional[1];
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    // The kind is checked before the Session is opened, so a bad EXT fails without loading the
    // site table.
    if (!FindMemberKind(ext)) throw UsageError("not a member kind: " + ext);
    Session session(options);
    SiteTable& table = LoadTable(session);
    // Command-line text is turned into table text with ToCodePage for lookup. Table text is turned
    // back with ToUtf8 for output.
    const std::string name = ToCodePage(parsed.positional[0], "the site name");
    // An unknown name is a usage error, unless the table recorded a refusal for it. In that case
    // the command ends with Refused and gives the reason.
    if (table.FindDBIndex(name) < 0) {
        const std::string why = table.RefusalOf(name);
        if (!why.empty()) throw Refused("the site " + parsed.positional[0] + " was refused: " + ToUtf8(why));
        throw UsageError("unknown site: " + parsed.positional[0]);
    }
    // The site is loaded as the current site before its PackageProblems are reported and its
    // member is read.
    table.LoadCurrentSite(name);
    // The index is looked up again after LoadCurrentSite rather than reused from the check above.
    const SitesR& site = table[table.FindDBIndex(name)];
    if (!site.PackageProblems.empty())
        std::cerr << "refused: " << ToUtf8(site.SiteName) << ": " << ToUtf8(site.PackageProblems) << '\n';
    std::vector<std::string> lines;
    for (const std::string& line : table.ReadMember(MemberFileName(name, ext))) lines.push_back(ToUtf8(line));
    RecordPrinter::PrintLines(std::cout, options.json, lines);
    return 0;
}

// Each choice is split at its first '=', so a category may itself contain '='. For example,
// "A=b=c" asks for category "b=c" at site A.
int Choose(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"company", "product"});
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    const std::string& company = parsed.Required("company");
    const std::string& product = parsed.Required("product");
    if (parsed.positional.empty()) throw UsageError("sites choose needs SITE=CATEGORY");
    Session session(options);
    session.OpenProduct(company, product);
    SiteTable& table = session.application.sites;
    // Any bad choice throws before Save. The product file then keeps its old state, even though
    // earlier choices were already applied in memory.
    for (const auto& choice : parsed.positional) {
        const auto eq = choice.find('=');
        if (eq == std::string::npos) throw UsageError("a choice is SITE=CATEGORY: " + choice);
        const int index = table.FindDBIndex(ToCodePage(choice.substr(0, eq), "the site name"));
        if (index < 0) throw UsageError("unknown site: " + choice.substr(0, eq));
        if (!ChooseCategory(table, index, ToCodePage(choice.substr(eq + 1), "the category")))
            throw UsageError("the site " + choice.substr(0, eq) + " has no category " +
                             choice.substr(eq + 1));
        // The site list's cell follows, or saving would take the old choice back.
        session.application.siteList.ShowCategory(index);
    }
    // An empty string from Save means success; any other text becomes Refused.
    const std::string message = session.application.files.Save(session.application.record);
    if (!message.empty()) throw Refused(message);
    return 0;
}

// Progress of the update as lines: the status texts on stdout, failures on stderr.
// --quiet leaves out the status texts and counters.
class UpdatePrinter : public SiteUpdateEvents {
public:
    explicit UpdatePrinter(bool quiet) : quiet_(quiet) {}

    void Status(const std::string& text) override {
        if (!quiet_) Line(std::cout, text);
    }
    // Only a change in the downloaded count is printed, and a count of 0 is skipped. For example,
    // calls with 0, 3, 3, 5 print 3 and then 5.
    void Counters(int total, int downloaded) override {
        if (quiet_ || downloaded == lastDownloaded_ || downloaded == 0) return;
        lastDownloaded_ = downloaded;
        Line(std::cout, "Downloaded Sites: " + std::to_string(downloaded) + " of " + std::to_string(total));
    }
    void AttemptFailed(const std::string& file, const std::string& reason) override {
        Line(std::cerr, "failed: " + file + ": " + reason);
    }
    void Error(const std::string& message) override { Line(std::cerr, "error: " + message); }
    bool AskNewVersion(const std::string& question) override {
        // No one to answer here: the update goes on.
        Line(std::cout, question);
        return false;
    }

private:
    // Newlines become spaces so that each event is exactly one output line. std::endl flushes, so
    // progress shows while the update is still running.
    static void Line(std::ostream& out, const std::string& text) {
        std::string line = ToUtf8(text);
        for (char& c : line)
            if (c == '\n') c = ' ';
        out << line << std::endl;
    }
    bool quiet_;
    int lastDownloaded_ = 0;
};

// The count follows the title on the same line, for example "Sites added: 2". Each name then
// follows on its own line, indented.
void PrintNames(const char* title, const std::vector<std::string>& names) {
    std::cout << title << names.size() << '\n';
    for (const auto& name : names) std::cout << "  " << ToUtf8(name) << '\n';
}

int Update(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"server", "account", "key", "timeout"});
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("sites update takes no arguments");
    for (const char* name : {"server", "account", "key", "timeout"})
        if (parsed.All(name).size() > 1) throw UsageError(std::string("--") + name + " may be given once");
    Session session(options);
    const Settings& prefs = session.app.Prefs();
    // The settings give the starting config, and each option given overrides one field of it.
    SiteUpdateConfig config = SiteDatabaseUpdate::ConfigFrom(prefs);
    if (!parsed.All("server").empty()) config.server = parsed.All("server")[0];
    if (!parsed.All("account").empty())
        config.account = ToCodePage(parsed.All("account")[0], "the account name");
    if (!parsed.All("key").empty()) config.key = ToCodePage(parsed.All("key")[0], "the account key");
    if (!parsed.All("timeout").empty()) {
        const std::string text = parsed.All("timeout")[0];
        // Digits only and at most four of them keep std::stoi from throwing on bad text or
        // overflow. Together with the lower bound of 1, this gives the range 1 to 9999.
        if (text.empty() || text.size() > 4 || text.find_first_not_of("0123456789") != std::string::npos ||
            std::stoi(text) < 1)
            throw UsageError("--timeout takes 1 to 9999 seconds");
        config.timeoutSeconds = std::stoi(text);
    }
    // The server check comes after the overrides, so --server alone is enough when Database_Server
    // is unset.
    if (config.server.empty())
        throw UsageError("no database server: set Database_Server in Prefs.ini or give --server");
    UpdatePrinter printer(options.quiet);
    SiteDatabaseUpdate update(session.app.Folder(), session.app.TempFolder(), config, printer);
    const SiteUpdateResult result = update.Run();
    // The added, updated and deleted names are printed only when the update succeeded. The status
    // text and the exit status come in both cases.
    if (result.successful) {
        PrintNames("Sites added: ", result.added);
        PrintNames("Sites updated: ", result.updated);
        PrintNames("Obsolete sites deleted: ", result.outdated);
    }
    std::cout << result.StatusText() << std::endl;
    return result.successful ? 0 : 1;
}

} // namespace

// The first argument picks the subcommand, and the rest are passed on without it. A missing or
// unknown subcommand is a usage error.
int RunSitesCommand(const std::vector<std::string>& args, const GlobalOptions& options) {
    if (args.empty()) throw UsageError("sites needs a subcommand (see sites --help)");
    if (args[0] == "--help" || args[0] == "-h") {
        std::cout << kHelp;
        return 0;
    }
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "list") return List(rest, options);
    if (args[0] == "member") return Member(rest, options);
    if (args[0] == "choose") return Choose(rest, options);
    if (args[0] == "update") return Update(rest, options);
    throw UsageError("unknown sites subcommand: " + args[0]);
}

} // namespace quillon::cli
