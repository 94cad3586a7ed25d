// quillon-cli submit: a submission pass of a product to a list of sites.
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "app/cli/Commands.h"
#include "app/cli/StopOnSignal.h"
#include "application/SubmissionSetup.h"
#include "catalogue/RecordExamination.h"
#include "categories/CategoryChoice.h"
#include "core/text/FileIO.h"
#include "engine/LinkCheck.h"
#include "engine/ResumeFiles.h"
#include "engine/SubmissionRun.h"

namespace quillon::cli {

namespace {

constexpr const char* kHelp =
    "Usage: quillon-cli [--home DIR] submit --company C --product P\n"
    "                   (--sites A,B,... | --all) [--resume] [--parallel N]\n"
    "                   [--category SITE=NAME]... [--fail-on-error]\n"
    "\n"
    "Submits the product to the sites, in the order given (--all: every site of\n"
    "the site table, in table order), and prints one line per finished site,\n"
    "SITE - WORD as in Result.txt (an Error with its reason in parentheses),\n"
    "then the counters and the run folder.\n"
    "\n"
    "  --resume      take up the queue of the product's resume files (left by a\n"
    "                run that was interrupted); without resume files the sites\n"
    "                named by --all are submitted (--sites cannot be combined\n"
    "                with --resume)\n"
    "  --parallel N  sites submitted at once (default: the Parallel_Sites setting)\n"
    "  --category SITE=NAME\n"
    "                chooses the site's category first (a name of its list;\n"
    "                SITE=- clears it)\n"
    "  --fail-on-error\n"
    "                exit status 3 when any site did not succeed (for release\n"
    "                pipelines)\n"
    "  --quiet       prints only the sites that did not succeed\n"
    "\n"
    "A site that uses categories and has none chosen is left out, as the\n"
    "desktop wizard does. Ctrl-C stops the run as Stop does: the site under\n"
    "way is given up (a POST or an e-mail under way finishes first) and the\n"
    "resume files are kept.\n"
    "\n"
    "Sites that end waiting for a CAPTCHA code or for account data sent by\n"
    "mail keep the submission's resume files: open the product in the desktop\n"
    "program (quillon) and accept to resume the submission to finish them.\n"
    "\n"
    "Exit status: 0 the run finished (whatever the sites' results, unless\n"
    "--fail-on-error), 1 the run could not start or its records could not be\n"
    "written, 2 bad arguments, 3 with --fail-on-error: some site did not\n"
    "succeed, 130 stopped by Ctrl-C.\n";

// Prints the end of every site as it comes.
class PrintingEvents : public RunEvents {
public:
    explicit PrintingEvents(bool quiet) : quiet_(quiet) {}

    void SiteFinished(const SiteOutcome& outcome) override {
        std::lock_guard lock(mutex_);
        if (!outcome.successful) ++unsuccessful_;
        // --quiet: only the sites that did not succeed.
        if (quiet_ && outcome.successful) return;
        std::cout << ToUtf8(outcome.site) << " - "
                  << (outcome.word.empty() ? std::string("(no result)") : outcome.word);
        // What went wrong, as the site or the connection said it; else the
        // error kept for the error report.
        const std::string& why = !outcome.detail.empty() ? outcome.detail : outcome.errorText;
        if (!outcome.successful && !why.empty())
            std::cout << " (" << ToUtf8(why) << ")";
        else if (!outcome.detail.empty())
            std::cout << " (" << ToUtf8(outcome.detail) << ")";
        std::cout << std::endl;
    }
    void Message(const std::string& text) override {
        std::lock_guard lock(mutex_);
        std::cerr << "quillon-cli: " << ToUtf8(text) << std::endl;
    }
    // Sites that ended without success (errors, time-outs, stops, waits).
    int Unsuccessful() {
        std::lock_guard lock(mutex_);
        return unsuccessful_;
    }

private:
    std::mutex mutex_;
    bool quiet_;
    int unsuccessful_ = 0;
};

// What the command line asks of a submission.
struct SubmitArgs {
    bool help = false;
    bool all = false;
    bool resume = false;
    bool failOnError = false; // exit 3 when any site did not succeed
    std::string company;
    std::string product;
    std::optional<std::string> sites; // the --sites list as given
    int parallel = 0; // 0: the setting Parallel_Sites
    Lines categories; // SITE=NAME choices
};

SubmitArgs ParseSubmitArgs(const std::vector<std::string>& rawArgs) {
    SubmitArgs a;
    std::vector<std::string> args;
    for (const auto& arg : rawArgs) {
        if (arg == "--all")
            a.all = true;
        else if (arg == "--resume")
            a.resume = true;
        else if (arg == "--fail-on-error")
            a.failOnError = true;
        else
            args.push_back(arg);
    }
    const ParsedArgs parsed = ParseArgs(args, {"company", "product", "sites", "parallel", "category"});
    if (parsed.help) {
        a.help = true;
        return a;
    }
    if (!parsed.positional.empty()) throw UsageError("submit takes no positional arguments");
    a.company = parsed.Required("company");
    a.product = parsed.Required("product");
    const std::vector<std::string> siteLists = parsed.All("sites");
    if (siteLists.size() > 1) throw UsageError("--sites given twice");
    if (!siteLists.empty()) a.sites = siteLists.front();
    if (a.all && a.sites) throw UsageError("--sites and --all exclude each other");
    // The resume files name the sites of an interrupted submission; another
    // list would silently be ignored or mixed in.
    if (a.resume && a.sites)
        throw UsageError("--resume takes the sites from the resume files; leave out --sites");
    if (!a.all && !a.sites && !a.resume) throw UsageError("name the sites with --sites or --all");
    if (auto values = parsed.All("parallel"); !values.empty()) {
        if (values.size() > 1) throw UsageError("--parallel given twice");
        const std::string& v = values.front();
        if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            v.size() > 4 || std::stoi(v) < 1)
            throw UsageError("--parallel needs a whole number from 1");
        a.parallel = std::stoi(v);
    }
    a.categories = parsed.All("category");
    return a;
}

// Categories chosen on the command line, as the Category tab chooses them.
void ChooseCategories(Application& application, const Lines& choices) {
    SiteTable& table = application.sites;
    for (const auto& choice : choices) {
        const auto eq = choice.find('=');
        if (eq == std::string::npos) throw UsageError("--category needs SITE=NAME");
        const std::string site = ToCodePage(choice.substr(0, eq), "the site name");
        const int index = table.FindDBIndex(site);
        if (index < 0) throw UsageError("unknown site: " + choice.substr(0, eq));
        if (!ChooseCategory(table, index, ToCodePage(choice.substr(eq + 1), "the category")))
            throw UsageError("the site " + choice.substr(0, eq) + " has no category " +
                             choice.substr(eq + 1));
        // The site list's cell follows: the run saves the site state from it.
        application.siteList.ShowCategory(index);
    }
}

// The queue of a new submission: every site, or those of --sites in their
// order (each once); sites that use categories and have none chosen are
// left out, as the wizard unticks them.
Lines QueueOfSites(const SiteTable& table, const SubmitArgs& a) {
    Lines named;
    if (a.all) {
        for (const auto& site : table.Sites()) named.push_back(site.SiteName);
    } else {
        std::set<std::string> seen;
        for (const auto& utf8 : SplitNames(*a.sites)) {
            const std::string name = ToCodePage(utf8, "the site name");
            if (table.FindDBIndex(name) < 0) {
                const std::string why = table.RefusalOf(name);
                if (!why.empty()) throw Refused("the site " + utf8 + " was refused: " + ToUtf8(why));
                throw UsageError("unknown site: " + utf8);
            }
            if (seen.insert(name).second) named.push_back(name);
        }
    }
    Lines queue;
    for (const auto& name : named) {
        const SitesR& site = table[table.FindDBIndex(name)];
        if (site.HasCategories && !IsCategoryChosen(site.Category))
            std::cerr << "quillon-cli: " << ToUtf8(name) << " left out: no category chosen\n";
        else
            queue.push_back(name);
    }
    return queue;
}

// The product check, as before a submission in the wizard.
bool ProductPassesChecks(ProductRecord& record) {
    const auto faults = ExamineRecord(record);
    if (faults.empty()) return true;
    std::cerr << "Quillon is unable to proceed with submission.\n\n"
                 "Entered product data is incorrect or incomplete.\n";
    for (const auto& f : faults) std::cerr << "  " << f.field << ": " << ToUtf8(f.error) << "\n";
    return false;
}

void PrintSummary(const RunSummary& summary, bool quiet) {
    if (quiet) return;
    std::cout << "Left to submit: " << summary.counters.left << "\n"
              << "Total Processed: " << summary.counters.processed << "\n"
              << "Sucessful: " << summary.counters.successful << "\n"
              << "Run folder: " << summary.runFolder.string() << std::endl;
    if (!summary.captchaSites.empty()) {
        std::cout << "Waiting for CAPTCHA codes:";
        for (const auto& s : summary.captchaSites) std::cout << " " << ToUtf8(s);
        std::cout << "\n";
    }
    if (!summary.newPasswordSites.empty()) {
        std::cout << "Waiting for account data by mail:";
        for (const auto& s : summary.newPasswordSites) std::cout << " " << ToUtf8(s);
        std::cout << "\n";
    }
}

// The submission is not over: the desktop program shows the CAPTCHA
// pictures and asks for the mailed account data. The resume files take it
// there: the CAPTCHA sites queued again at the main submit (they reach the
// CAPTCHA page once more), or the new passwords.
int HandOverWaitingSites(const SubmissionRun& run, const RunSummary& summary,
                         const std::filesystem::path& resumeFolder, const std::string& product) {
    ResumeData waiting = run.State();
    waiting.pending = summary.newPasswordSites;
    if (!summary.captchaSites.empty()) {
        waiting.stage = ResumeData::kMainSubmit;
        waiting.queue = summary.captchaSites;
        StagePage& page = waiting.CurrentPage();
        page.left = std::to_string(summary.captchaSites.size());
    } else {
        waiting.stage = ResumeData::kNewPasswords;
        waiting.queue.clear();
    }
    try {
        ResumeFiles(resumeFolder).SaveResumeInfo(waiting);
    } catch (const std::exception& e) {
        std::cerr << "quillon-cli: the resume files cannot be written: " << e.what() << "\n";
        return 1;
    }
    std::cout << "To finish the sites waiting for a CAPTCHA code or account data, open \"" << product
              << "\" in the desktop program (quillon) and accept to resume the submission.\n";
    return summary.recordsFailed ? 1 : 0;
}

int Submit(const std::vector<std::string>& rawArgs, const GlobalOptions& options) {
    const SubmitArgs args = ParseSubmitArgs(rawArgs);
    if (args.help) {
        std::cout << kHelp;
        return 0;
    }

    Session session(options);
    session.SelectCompany(args.company);
    session.SelectProduct(args.product);
    // The resume offer is taken with --resume and declined otherwise (which
    // drops the interrupted submission's resume files, as in the desktop
    // program); no other question is asked here.
    const bool resume = args.resume;
    const Outcome opened = session.catalogue.EditProduct([resume](const std::string&) { return resume; });
    if (!opened.done) throw Refused("the product could not be opened");
    Application& application = session.application;
    ChooseCategories(application, args.categories);

    const std::filesystem::path resumeFolder = OpenProductResumeFolder(application);
    ResumeData state;
    bool resuming = false;
    if (args.resume && ResumeData::HasResumeData(resumeFolder)) {
        const auto result = ResumeFiles::OpenResumeInfo(resumeFolder, state);
        if (!result.notice.empty()) std::cerr << result.notice << "\n";
        if (!result.ok) throw Refused(result.message);
        if (state.stage != ResumeData::kMainSubmit && state.stage != ResumeData::kFinalSubmit)
            throw Refused("the interrupted submission waits for new passwords; there is no run to resume");
        resuming = true;
    } else {
        if (!args.all && !args.sites)
            throw UsageError("there are no resume files; name the sites with --sites or --all");
        state.queue = QueueOfSites(application.sites, args);
        state.stage = ResumeData::kMainSubmit;
    }
    if (!resuming && !ProductPassesChecks(session.record)) return 1;

    RunEnvironment env = MakeRunEnvironment(application, nullptr, [](const LinkCheckRow& row) {
        std::cerr << "quillon-cli: link check failed: " << row.label << " " << ToUtf8(row.address) << "\n";
    });
    RunOptions runOptions;
    runOptions.resuming = resuming;
    runOptions.parallel = args.parallel;
    PrintingEvents events(options.quiet);
    SubmissionRun run(std::move(env), runOptions, std::move(state), &events);
    bool interrupted;
    {
        StopOnSignal signals([&run] { run.Stop(); });
        run.Run();
        interrupted = signals.Interrupted();
    }
    const RunSummary summary = run.Summary();
    if (summary.linksRefused) {
        std::cerr << "quillon-cli: one or more of the product's links are incorrect (listed above); correct "
                     "them with 'quillon-cli product set' and submit again\n";
        return 1;
    }
    PrintSummary(summary, options.quiet);
    if (summary.stopped) {
        std::cerr << "quillon-cli: submission stopped; 'submit --resume' takes it up again\n";
        return interrupted ? 130 : 0;
    }
    // --fail-on-error: a release pipeline stops when a site did not take the
    // product; the sites' lines above say which and why.
    const auto failedSites = [&](int code) {
        if (code != 0 || !args.failOnError || events.Unsuccessful() == 0) return code;
        std::cerr << "quillon-cli: " << events.Unsuccessful() << " of " << summary.counters.processed
                  << " sites did not succeed\n";
        return 3;
    };
    if (!summary.captchaSites.empty() || !summary.newPasswordSites.empty())
        return failedSites(HandOverWaitingSites(run, summary, resumeFolder, args.product));
    // The submission has ended: its resume files go, as when the wizard
    // shows its report page.
    ResumeFiles::DeleteResumeInfo(resumeFolder);
    if (summary.recordsFailed) {
        std::cerr << "quillon-cli: some run records could not be written (see Debug/Log.txt)\n";
        return 1;
    }
    return failedSites(0);
}

} // namespace

int RunSubmitCommand(const std::vector<std::string>& args, const GlobalOptions& options) {
    return Submit(args, options);
}

} // namespace quillon::cli
