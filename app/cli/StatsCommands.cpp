// quillon-cli stats: the stats run of a product, its list, its exports and
// the history of its figures.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include "app/cli/Commands.h"
#include "app/cli/RecordPrinter.h"
#include "app/cli/StopOnSignal.h"
#include "application/SubmissionSetup.h"
#include "core/text/CodePage.h"
#include "stats/StatsExport.h"
#include "stats/StatsHistory.h"
#include "stats/StatsList.h"
#include "stats/StatsRun.h"

namespace quillon::cli {

namespace {

constexpr const char* kHelp =
    "Usage: quillon-cli [--home DIR] stats --company C --product P\n"
    "                   (--sites A,B,... | --all) [--parallel N]\n"
    "       quillon-cli [--home DIR] stats show --company C --product P\n"
    "       quillon-cli [--home DIR] stats export --company C --product P\n"
    "                   --format html|xml --out FILE\n"
    "       quillon-cli [--home DIR] stats history --company C --product P\n"
    "\n"
    "stats collects the product's statistics at the sites named (--all: every\n"
    "site that reports statistics, in the order of the stats list) and prints\n"
    "one line per finished site, separated by tabs: site, listed, version\n"
    "listed, downloads, site's rating, user's rating, votes (\"---\" for a\n"
    "figure the site does not report), or the site and the word error; then\n"
    "the three summary figures. The figures are saved with the product and\n"
    "one line per site is appended to its stats history. Ctrl-C stops the run.\n"
    "\n"
    "  show      the stats list as the window shows it (a header line, one\n"
    "            line per site) and the summary\n"
    "  export    the list and summary as an HTML report or an XML file\n"
    "  history   the history of the figures (CSV: date, site, listed, version\n"
    "            listed, downloads, site rating, user rating, votes)\n"
    "\n"
    "Exit status: 0 done, 1 the run or a file failed, 2 bad arguments,\n"
    "130 stopped by Ctrl-C.\n";

// Prints one line per finished site. The mutex serializes lines, so concurrent calls cannot
// interleave their output.
class PrintingEvents : public StatsEvents {
public:
    void SiteFinished(const StatsSiteResult& r) override {
        // A stopped site prints nothing; the stop is reported once after the summary.
        if (r.outcome == StatsOutcome::Stopped) return;
        std::lock_guard lock(mutex_);
        std::cout << ToUtf8(r.site);
        if (r.outcome == StatsOutcome::Error) {
            std::cout << "\terror";
        } else if (r.outcome == StatsOutcome::Pending || r.outcome == StatsOutcome::NoFinding) {
            std::cout << '\t' << StatsOutcomeWord(r.outcome);
        } else {
            // The result is copied into a SitesR so that StatsList::RowOf formats the figures the
            // same way the stats list does.
            SitesR shown;
            shown.SiteName = r.site;
            shown.Listed = r.listed;
            shown.VersionListed = r.versionListed;
            shown.Downloads = r.downloads;
            shown.SiteRating = r.siteRating;
            shown.UserRating = r.userRating;
            shown.Votes = r.votes;
            // Without statsInfo, every figure is treated as reported.
            shown.StatsInfo =
                statsInfo ? statsInfo(r.siteIndex) : std::array<bool, 5>{true, true, true, true, true};
            const StatsRow row = StatsList::RowOf(shown, r.siteIndex);
            // Cell 1 is the submitted version, the field Show's JSON calls submitted_version, and
            // it is left out here. A line is therefore site, listed, version listed, then the four
            // figures.
            for (std::size_t c = 0; c < row.cells.size(); ++c)
                if (c != 1) std::cout << '\t' << ToUtf8(row.cells[c]);
        }
        std::cout << std::endl;
    }
    // Collect sets this to read the site's StatsInfo from the table. An index out of range gives
    // all false.
    std::function<std::array<bool, 5>(int)> statsInfo;

private:
    std::mutex mutex_;
};

// Builds the stats list the way the window fills it, using the Hide_UnSuitable setting, the
// product and the blacklist. Collect, Show and Export take shownSites from the size of this list.
std::vector<StatsRow> ListRows(Application& app) {
    return StatsList::Fill(app.sites, app.core.Prefs().Hide_UnSuitable, SiteProduct::FromRecord(app.record),
                           app.core.Blacklist());
}

void PrintSummary(const StatsSummary& s) {
    std::cout << "Total Downloads: " << s.totalDownloads << "\n"
              << "Listed on: " << s.listedOn << " of " << s.shownSites << " sites\n"
              << "Latest version listed on: " << s.latestListedOn << " of " << s.shownSites << " sites"
              << std::endl;
}

// Collect hands this path to StatsRun as historyFile, and History reads the same file.
std::filesystem::path HistoryFile(const Application& app) {
    return app.ProductFolder() / std::string(StatsHistory::kFileName);
}

// --all takes no value, so it is pulled out before ParseArgs. Any positional word left over is
// reported as an unknown stats command, since RunStatsCommand sends unmatched words here.
int Collect(const std::vector<std::string>& rawArgs, const GlobalOptions& options) {
    bool all = false;
    std::vector<std::string> args;
    for (const auto& a : rawArgs) {
        if (a == "--all")
            all = true;
        else
            args.push_back(a);
    }
    const ParsedArgs parsed = ParseArgs(args, {"company", "product", "sites", "parallel"});
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("unknown stats command: " + parsed.positional.front());
    // Called only for their check, so a missing company or product fails before the site options
    // are examined.
    parsed.Required("company");
    parsed.Required("product");
    const std::vector<std::string> siteLists = parsed.All("sites");
    if (siteLists.size() > 1) throw UsageError("--sites given twice");
    if (all && !siteLists.empty()) throw UsageError("--sites and --all exclude each other");
    if (!all && siteLists.empty()) throw UsageError("name the sites with --sites or --all");
    int parallel = 0;
    if (auto values = parsed.All("parallel"); !values.empty()) {
        const std::string& v = values.front();
        // At most three digits, and digits only, keep std::stoi within int range; the value must
        // then be 1 to 100. Without --parallel the value stays 0.
        if (values.size() > 1 || v.empty() || v.size() > 3 ||
            !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            std::stoi(v) < 1 || std::stoi(v) > 100)
            throw UsageError("--parallel needs a whole number from 1 to 100");
        parallel = std::stoi(v);
    }

    Session session(options);
    session.OpenProduct(parsed.Required("company"), parsed.Required("product"));
    Application& app = session.application;
    Lines queue;
    // --all queues the rows of the stats list in its order.
    if (all) {
        for (const auto& row : ListRows(app)) queue.push_back(row.site);
    } else {
        // Each name given with --sites must exist, must not be refused, and must report
        // statistics. A repeated name is queued once, at its first position: "B,A,B" queues B,
        // then A.
        std::set<std::string> seen;
        for (const auto& utf8 : SplitNames(siteLists.front())) {
            const std::string name = ToCodePage(utf8, "the site name");
            const int index = app.sites.FindDBIndex(name);
            if (index < 0) {
                const std::string why = app.sites.RefusalOf(name);
                if (!why.empty()) throw UsageError("the site " + utf8 + " was refused: " + ToUtf8(why));
                throw UsageError("unknown site: " + utf8);
            }
            if (!app.sites[index].Stats) throw UsageError("the site " + utf8 + " does not report statistics");
            if (seen.insert(name).second) queue.push_back(name);
        }
        // Thrown when --sites yields no names at all.
        if (queue.empty()) throw UsageError("--sites names no site");
    }

    RunEnvironment env = MakeRunEnvironment(app, nullptr);
    StatsRunOptions runOptions;
    runOptions.queue = queue;
    runOptions.parallel = parallel;
    runOptions.historyFile = HistoryFile(app);
    PrintingEvents events;
    const SiteTable* table = &app.sites;
    // The lambda holds a pointer to the site table inside session, which lives for the whole
    // function and so outlives the run.
    events.statsInfo = [table](int index) {
        return index >= 0 && index < table->Count() ? (*table)[index].StatsInfo : std::array<bool, 5>{};
    };
    StatsRun run(std::move(env), runOptions, &events);
    bool interrupted;
    {
        // StopOnSignal turns Ctrl-C into run.Stop(). Its scope ends right after Run, so only the
        // run itself is covered.
        StopOnSignal signals([&run] { run.Stop(); });
        run.Run();
        interrupted = signals.Interrupted();
    }
    // The summary is taken from the table after the run, counted against a fresh ListRows.
    PrintSummary(
        StatsList::Summaries(app.sites, app.record.Program_Version, static_cast<int>(ListRows(app).size())));
    // A stopped run exits 130 only when a signal caused the stop; otherwise it exits 0.
    if (run.Summary().stopped) {
        std::cerr << "quillon-cli: stats run stopped\n";
        return interrupted ? 130 : 0;
    }
    return 0;
}

// The JSON fields of a stats row: the leading text fields, then the figures
// every stats row ends with.
std::vector<RecordPrinter::Field> StatsFields(std::initializer_list<const char*> leading) {
    // The leading names become Text fields and the four figures become Number fields. A figure
    // such as "---" therefore stays a JSON string, while plain digits become JSON numbers.
    std::vector<RecordPrinter::Field> fields(leading.begin(), leading.end());
    for (const char* figure : {"downloads", "site_rating", "user_rating", "votes"})
        fields.emplace_back(figure, RecordPrinter::Kind::Number);
    return fields;
}

int Show(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"company", "product"});
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("stats show takes no arguments");
    Session session(options);
    session.OpenProduct(parsed.Required("company"), parsed.Required("product"));
    Application& app = session.application;
    const auto rows = ListRows(app);
    const StatsSummary summary =
        StatsList::Summaries(app.sites, app.record.Program_Version, static_cast<int>(rows.size()));
    // The RecordPrinter array is wrapped in an object. Print ends with a newline, and the summary
    // is then appended after it.
    if (options.json) {
        // {"sites": [one object per row], "summary": {...}}
        RecordPrinter out(true, StatsFields({"site", "listed", "submitted_version", "version_listed"}));
        for (const auto& row : rows) {
            std::vector<std::string> values{ToUtf8(row.site)};
            for (const auto& cell : row.cells) values.push_back(ToUtf8(cell));
            // The value count is set to kCaptions.size(), padding or cutting the row. Add throws
            // unless that count equals the eight fields of StatsFields.
            values.resize(StatsList::kCaptions.size());
            out.Add(std::move(values));
        }
        std::cout << "{\"sites\": ";
        out.Print(std::cout);
        std::cout << ", \"summary\": {\"total_downloads\": " << summary.totalDownloads
                  << ", \"listed_on\": " << summary.listedOn
                  << ", \"latest_listed_on\": " << summary.latestListedOn
                  << ", \"shown_sites\": " << summary.shownSites << "}}\n";
        return 0;
    }
    // Text form prints a caption header line, then the site and its cells per row, tab-separated,
    // and then the summary.
    for (std::size_t c = 0; c < StatsList::kCaptions.size(); ++c)
        std::cout << (c ? "\t" : "") << StatsList::kCaptions[c];
    std::cout << "\n";
    for (const auto& row : rows) {
        std::cout << ToUtf8(row.site);
        for (const auto& cell : row.cells) std::cout << '\t' << ToUtf8(cell);
        std::cout << "\n";
    }
    PrintSummary(summary);
    return 0;
}

int Export(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"company", "product", "format", "out"});
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("stats export takes no arguments");
    parsed.Required("company");
    parsed.Required("product");
    const std::string& format = parsed.Required("format");
    if (format != "html" && format != "xml") throw UsageError("--format is html or xml, not " + format);
    const std::string& out = parsed.Required("out");
    // Required may return an empty value, so an empty file name is refused here.
    if (out.empty()) throw UsageError("--out needs a file name");
    Session session(options);
    session.OpenProduct(parsed.Required("company"), parsed.Required("product"));
    Application& app = session.application;
    StatsExportData data;
    data.productName = app.record.Program_Name;
    data.productVersion = app.record.Program_Version;
    data.rows = ListRows(app);
    data.summary =
        StatsList::Summaries(app.sites, app.record.Program_Version, static_cast<int>(data.rows.size()));
    data.codePage = app.core.Prefs().Code_Page;
    StatsExport::Write(out, format == "xml" ? StatsExportFormat::Xml : StatsExportFormat::Html, data);
    // The output path is printed once StatsExport::Write returns.
    std::cout << out << std::endl;
    return 0;
}

int History(const std::vector<std::string>& args, const GlobalOptions& options) {
    const ParsedArgs parsed = ParseArgs(args, {"company", "product"});
    if (parsed.help) {
        std::cout << kHelp;
        return 0;
    }
    if (!parsed.positional.empty()) throw UsageError("stats history takes no arguments");
    Session session(options);
    session.OpenProduct(parsed.Required("company"), parsed.Required("product"));
    const auto entries = StatsHistory(HistoryFile(session.application)).Read();
    if (options.json) {
        // The date and listed values are written as they are; the other text is converted with
        // ToUtf8.
        RecordPrinter out(true, StatsFields({"date", "site", "listed", "version_listed"}));
        for (const auto& e : entries)
            out.Add({e.date, ToUtf8(e.site), e.listed, ToUtf8(e.versionListed), ToUtf8(e.downloads),
                     ToUtf8(e.siteRating), ToUtf8(e.userRating), ToUtf8(e.votes)});
        out.Print(std::cout);
        return 0;
    }
    std::cout << StatsHistory::kHeader << "\n";
    for (const auto& e : entries) std::cout << ToUtf8(StatsHistory::Line(e)) << "\n";
    std::cout.flush();
    return 0;
}

} // namespace

// show, export and history are subcommands. Anything else, including no arguments at all, goes to
// Collect with the full argument list.
int RunStatsCommand(const std::vector<std::string>& args, const GlobalOptions& options) {
    if (!args.empty()) {
        const std::vector<std::string> rest(args.begin() + 1, args.end());
        if (args.front() == "show") return Show(rest, options);
        if (args.front() == "export") return Export(rest, options);
        if (args.front() == "history") return History(rest, options);
    }
    return Collect(args, options);
}

} // namespace quillon::cli
