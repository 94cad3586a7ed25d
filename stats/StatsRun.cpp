/*
 * Runs the stats scripts of the queued sites and stores what each one finds. Start puts Run on a
 * thread of its own; Run calls RunStart to build the base variables, the run folder and the lanes,
 * then runs lane 0 itself and the other lanes on helper threads. Each lane takes the next queued
 * name under mutex_ and passes it through RunSite, Walk and EndSite, which walk the site's pages
 * from .150 through the interpreter and request composer, write the finding into the site table,
 * save the sites and append a history line. mutex_ guards the stop flag, the queue position, the
 * summary and the lanes; Shared() guards the site table, the record and the script reads;
 * eventsMutex_ and historyMutex_ serialize events and history appends.
 */
#include "stats/StatsRun.h"

#include <algorithm>
#include <ctime>

#include "core/net/HttpClient.h"
#include "core/text/CodePage.h"
#include "core/text/FileIO.h"
#include "core/text/TextHelpers.h"
#include "engine/RequestComposer.h"
#include "engine/RunRecords.h"
#include "engine/ScriptInterpreter.h"
#include "engine/ScriptPage.h"
#include "engine/TemplateVariables.h"
#include "stats/StatsHistory.h"
#include "stats/StatsRequest.h"
#include "stats/StatsVariables.h"

namespace quillon {

namespace {

// A page of another action kind ended the site without a finding.
constexpr int kNoFindingPage = -4;

// Only U+0020 blanks are removed, not tabs or other white space.
std::u16string TrimW(const std::u16string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return s.substr(b, e - b);
}

std::string Trim(std::string_view s) { return TrimLeading(TrimTrailing(s)); }

// The run's date and time to the millisecond: every run's history lines
// carry the same stamp, and two runs never share one.
std::string NowStamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t t = std::chrono::system_clock::to_time_t(now);
    // The milliseconds since the epoch modulo 1000 give the fraction of the current second; the
    // seconds come from to_time_t.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03d", buf, static_cast<int>(ms));
    return out;
}

// The error text wins when the exchange did not complete or there is no reason phrase; otherwise
// code and phrase give, for example, "503 Service Unavailable"; with neither, the bare status
// code, or "no answer" when it is 0.
std::string FailureText(const ExchangeResult& r) {
    if (!r.error.empty() && (r.outcome != HttpOutcome::Completed || r.reasonPhrase.empty())) return r.error;
    if (!r.reasonPhrase.empty()) return std::to_string(r.statusCode) + " " + r.reasonPhrase;
    return r.statusCode ? std::to_string(r.statusCode) : std::string("no answer");
}

} // namespace

const char* StatsOutcomeWord(StatsOutcome outcome) {
    switch (outcome) {
    case StatsOutcome::Listed: return "listed";
    case StatsOutcome::NotListed: return "not listed";
    case StatsOutcome::Error: return "error";
    case StatsOutcome::Pending: return "pending";
    case StatsOutcome::NoFinding: return "no finding";
    case StatsOutcome::Stopped: return "stopped";
    }
    // Reached only for a value outside the enum's named outcomes.
    return "";
}

struct StatsRun::Lane {
    // The composer is built over client, which is declared first and so is constructed first.
    explicit Lane(const HttpClientConfig& config) : client(config), composer(client) {}
    HttpClient client;
    RequestComposer composer;
};

// One site under way.
struct StatsRun::SiteWalk {
    // The context is a copy of the run's base variables, and the interpreter works on that copy;
    // ctx is declared before interp, so it exists when the interpreter is built.
    explicit SiteWalk(const VariableContext& base) : ctx(base), interp(ctx) {}
    std::string name;
    int index = -1;
    VariableContext ctx;
    ScriptInterpreter interp;
    // The next page number, 0 meaning the first stats page; a negative value ends the walk and
    // tells EndSite the outcome.
    int page = 0;
    // Numbers the answer files; a page without host, path or request kind does not advance it.
    int requests = 0;
    // Counts every turn of the walk, including jumps after failed commands, against kMaxSitePages.
    int steps = 0;
    // Decides, when the walk ends failed, between Error (set) and NotListed (clear).
    bool errorMark = false;
    bool stopped = false;
    std::filesystem::path lastFile;
    std::string detail;
};

StatsRun::StatsRun(RunEnvironment env, StatsRunOptions options, StatsEvents* events)
    : env_(std::move(env)), options_(std::move(options)), events_(events ? events : &silent_) {}

StatsRun::~StatsRun() {
    // The thread is joinable only after Start; a run made with Run on the caller's thread is not
    // stopped here.
    if (thread_.joinable()) {
        Stop();
        thread_.join();
    }
}

std::filesystem::path StatsRun::RunFolderPath(const DataFolder& folder, std::string_view programName,
                                              std::chrono::year_month_day date) {
    return folder.Path(std::string(DataFolder::kSubmits) + RunRecords::RunFolderName(programName, date) +
                       "_STAT");
}

void StatsRun::Start() {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
    // Start sets started_ under the lock, so a second call starts no second thread.
    thread_ = std::thread([this] { Run(); });
}

void StatsRun::Wait() {
    if (thread_.joinable()) thread_.join();
}

bool StatsRun::Finished() const {
    std::lock_guard lock(mutex_);
    return finished_;
}

void StatsRun::Stop() {
    // Lane pointers are copied under mutex_, and Abort runs after the lock is released; the Lane
    // objects stay put as lanes_ grows, since the vector holds unique_ptrs.
    std::vector<Lane*> lanes;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        for (auto& lane : lanes_) lanes.push_back(lane.get());
    }
    // The request under way ends at once; its answer is not waited for.
    for (Lane* lane : lanes) lane->composer.Abort();
}

bool StatsRun::Stopped() const { return StopRequested(); }

bool StatsRun::StopRequested() const {
    std::lock_guard lock(mutex_);
    return stop_;
}

StatsRunSummary StatsRun::Summary() const {
    std::lock_guard lock(mutex_);
    return summary_;
}

std::filesystem::path StatsRun::RunFolder() const {
    std::lock_guard lock(mutex_);
    return runFolder_;
}

void StatsRun::Log(const std::string& text) {
    Emit([&](StatsEvents& e) { e.Diagnostic(text); });
}

std::filesystem::path StatsRun::PageFile(const std::string& site, int n) const {
    // '/' and NUL are replaced so a site name cannot reach outside the run folder; example: "a/b"
    // with n 2 gives "a_b.htm2".
    std::string name = site;
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    if (name == "." || name == "..") name = "_";
    return runFolder_ / (name + ".htm" + std::to_string(n));
}

// --- The run -----------------------------------------------------------------------

void StatsRun::Run() {
    {
        std::lock_guard lock(mutex_);
        started_ = true;
    }
    // RunStart must finish before any lane runs: it fills base_, runFolder_ and lanes_, which the
    // lanes then only read.
    RunStart();
    std::vector<std::thread> helpers;
    // Lanes 1 and up get helper threads; lane 0 runs on this thread, and all helpers are joined
    // before the summary is final.
    for (std::size_t i = 1; i < lanes_.size(); ++i) helpers.emplace_back([this, i] { RunLane(*lanes_[i]); });
    if (!lanes_.empty()) RunLane(*lanes_[0]);
    for (auto& t : helpers) t.join();
    StatsRunSummary summary;
    {
        std::lock_guard lock(mutex_);
        // Records any Stop, even one that came after the last site had been handed out.
        summary_.stopped = stop_;
        finished_ = true;
        summary = summary_;
    }
    Emit([&](StatsEvents& e) { e.RunFinished(summary); });
}

void StatsRun::RunStart() {
    const auto today = RunRecords::Today();
    runStamp_ = NowStamp();
    httpConfig_ = SubmissionRun::HttpConfig(env_.settings);
    base_.config = &env_.config;
    RunInputs inputs = env_.inputs;
    inputs.today = today;
    if (inputs.dataFolder.empty()) inputs.dataFolder = env_.folder.Root();
    std::string programName;
    if (env_.record) {
        // The record belongs to the program, so StartRun reads it only under Shared().
        std::lock_guard lock(Shared());
        StartRun(base_, *env_.record, inputs);
        programName = env_.record->Program_Name;
    }
    base_.runAccounts = inputs.accounts;
    StatsVariables::Install(base_);
    // Example: a queue of 3 sites with Parallel_Sites 8 gives 3 lanes; an empty queue still gives
    // 1 lane, which returns at once.
    int parallel = options_.parallel > 0 ? options_.parallel : env_.settings.Parallel_Sites;
    parallel = std::clamp(parallel, 1, std::max<int>(1, static_cast<int>(options_.queue.size())));
    {
        std::lock_guard lock(mutex_);
        runFolder_ = RunFolderPath(env_.folder, programName, today);
        summary_ = StatsRunSummary{};
        summary_.total = static_cast<int>(options_.queue.size());
        summary_.runFolder = runFolder_.string();
        for (int i = 0; i < parallel; ++i) lanes_.push_back(std::make_unique<Lane>(httpConfig_));
        // A Stop that came before the lanes existed still counts.
        if (stop_)
            for (auto& lane : lanes_) lane->composer.Abort();
    }
    Emit([&](StatsEvents& e) { e.RunStarted(static_cast<int>(options_.queue.size())); });
    StatsProgress progress{0, static_cast<int>(options_.queue.size()), 0};
    Emit([&](StatsEvents& e) { e.ProgressChanged(progress); });
}

void StatsRun::RunLane(Lane& lane) {
    for (;;) {
        std::string name;
        {
            std::lock_guard lock(mutex_);
            // next_ is shared by all lanes, so each queued name is handed out once; after a Stop
            // no further name is taken.
            if (stop_ || next_ >= options_.queue.size()) return;
            name = options_.queue[next_++];
        }
        RunSite(lane, name);
    }
}

void StatsRun::RunSite(Lane& lane, const std::string& name) {
    SiteWalk w(base_);
    w.name = name;
    SiteTable& table = *env_.sites;
    {
        std::lock_guard lock(Shared());
        // An unknown name gives index -1, which ends the site as an Error without any request.
        w.index = table.FindDBIndex(name);
        // The package, loaded once per program run.
        if (w.index >= 0) table.LoadCurrentSite(name);
    }
    Emit([&](StatsEvents& e) { e.SiteStarted(name, w.index); });
    Log("Stats of " + name + " started");

    // A fresh client state for the site.
    lane.composer.ClearAbort();
    // ClearAbort would also wipe an abort that Stop made meanwhile; checking the stop flag
    // afterwards restores it.
    if (StopRequested()) lane.composer.Abort();
    // Cookies left on this lane's client by the previous site are dropped.
    lane.client.SetCookieText("");
    lane.composer.Attach(lane.client);
    lane.composer.SetExpireSeconds(env_.settings.HTTP_Expire);
    lane.composer.SetFollowRedirects(false);
    lane.composer.SetUploadFormBody(&StatsUploadBody);
    lane.composer.SetDiagnosticHook([this](const std::string& text) { Log(text); });

    w.interp.emptySuccessShortcut = false;
    w.interp.os2Edition = true;
    w.interp.SetDiagnosticHook([this](const std::string& text) { Log(text); });
    if (w.index < 0) {
        w.page = kPageFailed;
        w.errorMark = true;
        w.detail = "unknown site";
    } else {
        {
            std::lock_guard lock(Shared());
            lane.composer.SetHasPrb(table[w.index].HasPrb);
            // The stats run keeps no accounts: the account rows give the
            // product's common login and password.
            StartSite(w.ctx, table, w.index, nullptr);
        }
        try {
            // An exception from the walk marks the site failed with its message as the detail;
            // EndSite still runs, so the site is counted and saved.
            Walk(lane, w);
        } catch (const std::exception& e) {
            // Whatever one site's script or answers make go wrong ends that
            // site, never the run.
            Log("Stats of " + name + " failed: " + e.what());
            w.page = kPageFailed;
            w.errorMark = true;
            w.detail = e.what();
        }
    }
    EndSite(w);
}

void StatsRun::Walk(Lane& lane, SiteWalk& w) {
    auto fail = [&](std::string detail) {
        w.page = kPageFailed;
        w.errorMark = true;
        w.detail = std::move(detail);
    };
    // kPageDone, kPageFailed, kPagePending and kNoFindingPage are the negative ends; any other
    // negative value ends as no finding.
    while (w.page >= 0) {
        if (StopRequested()) {
            w.stopped = true;
            return;
        }
        ++w.requests;
        if (++w.steps > kMaxSitePages) {
            fail("more than " + std::to_string(kMaxSitePages) + " pages");
            return;
        }
        {
            std::lock_guard lock(Shared());
            PreparePage(w.ctx);
        }
        // Page 0 stands for the script's first stats page, .150.
        const int member = w.page == 0 ? kFirstStatsPage : w.page;
        std::optional<ScriptPage> page;
        {
            std::lock_guard lock(Shared());
            page = w.interp.ReadPage(member);
        }
        if (!page) {
            fail("page ." + std::to_string(member) + " cannot be read");
            Log("Stats page ." + std::to_string(member) + " of " + w.name + " cannot be read");
            return;
        }
        ForceFolders(runFolder_);
        // A page of any other action or kind word ends the site with no finding and sends nothing.
        if (page->action != PageAction::Http || page->kindWord != "HTTP") {
            w.page = kNoFindingPage;
            return;
        }
        if (page->host.empty() && page->path.empty() && page->requestKind.empty()) --w.requests;

        w.interp.BeginPage(*page);
        if (page->HasCommands()) {
            // Before the first answer exists, the commands run on an empty answer; later on the
            // last saved answer file.
            const CommandsOutcome outcome = w.lastFile.empty()
                                                ? w.interp.RunCommandsOnAnswer(page->commands, "")
                                                : w.interp.RunCommands(page->commands, w.lastFile);
            if (outcome == CommandsOutcome::Fault || w.ctx.failed) {
                fail("the page commands of page ." + std::to_string(member) + " could not run");
                return;
            }
            // A Failed outcome jumps to the failure page without sending this page's request.
            if (outcome == CommandsOutcome::Failed) {
                w.page = page->failurePage;
                continue;
            }
        }

        std::string path = page->path;
        std::string kind = page->requestKind;
        // A form found by the commands adds its action to the page path, with a leading '/' added
        // when needed; example: path "/cgi" and action "stats.php" give "/cgi/stats.php". With no
        // request kind on the page, the form's method decides, and POST becomes POSTSPECIAL.
        if (w.interp.formFound && !w.interp.formAction.empty()) {
            std::string action = w.interp.formAction;
            if (action.front() != '/') action.insert(0, "/");
            path += action;
            if (kind.empty()) {
                kind = UpperCase(w.interp.formMethod);
                if (kind == "POST") kind = "POSTSPECIAL";
            }
        }
        PageRequest request;
        request.host = FromWide(SubstituteBytes(page->host, w.ctx));
        request.path = FromWide(SubstituteBytes(path, w.ctx));
        // Only as many fields as the shorter of the name and value lists are sent.
        const std::size_t fields = std::min(w.interp.names.size(), w.interp.values.size());
        for (std::size_t i = 0; i < fields; ++i) {
            request.names.push_back(FromWide(SubstituteBytes(w.interp.names[i], w.ctx)));
            request.values.push_back(FromWide(SubstituteBytes(w.interp.values[i], w.ctx)));
        }
        request.kind = kind;
        if (auto referer = ReferrerFor(w.page, w.ctx)) request.referer = FromWide(*referer);
        // A substitution failure is checked once, after host, path, fields and referrer are all
        // built.
        if (w.ctx.failed) {
            fail("a variable failed: " + w.ctx.failure);
            return;
        }
        request.pageFile = PageFile(w.name, std::max(1, w.requests));
        if (StopRequested()) {
            w.stopped = true;
            return;
        }
        // Cleared before each request, so only the last answer's status or emptiness can turn a
        // failed end into an Error.
        w.errorMark = false;
        const ExchangeResult result = lane.composer.Send(request);
        // After a Stop the answer is not judged; the site ends as stopped.
        if (StopRequested()) {
            w.stopped = true;
            return;
        }
        // An exchange that was sent but never completed ends the site at once as an Error.
        if (result.sent && result.outcome != HttpOutcome::Completed) {
            // No answer: refused, dropped, timed out, or cut off.
            fail(FailureText(result));
            Log(w.name + ": " + request.kind + " " + result.url + " failed: " + w.detail);
            return;
        }
        // The script still goes on through CheckOutcome; the mark matters only if the walk ends at
        // kPageFailed.
        if (result.sent && result.statusCode >= 400) {
            // An error status: the script goes on, the mark decides.
            w.errorMark = true;
            w.detail = FailureText(result);
        }
        if (FileSizeOf(request.pageFile) == 0) {
            w.errorMark = true;
            w.detail = "empty answer";
        }
        w.lastFile = request.pageFile;
        const bool succeeded = w.interp.CheckOutcome(w.lastFile, page->successText, page->failureText);
        if (w.ctx.failed) {
            fail("a variable failed: " + w.ctx.failure);
            return;
        }
        // The success and failure texts pick the next page number, which may be one of the
        // negative ends.
        w.page = succeeded ? page->successPage : page->failurePage;
    }
}

void StatsRun::EndSite(SiteWalk& w) {
    StatsSiteResult result;
    result.site = w.name;
    result.siteIndex = w.index;
    if (w.stopped) {
        result.outcome = StatsOutcome::Stopped;
    } else if (w.page == kPageDone) {
        result.outcome = StatsOutcome::Listed;
    } else if (w.page == kPageFailed) {
        result.outcome = w.errorMark ? StatsOutcome::Error : StatsOutcome::NotListed;
        // Only an Error carries a detail; a plain NotListed has none.
        result.detail = w.errorMark ? w.detail : std::string();
    } else if (w.page == kPagePending) {
        result.outcome = StatsOutcome::Pending;
    } else {
        result.outcome = StatsOutcome::NoFinding;
    }
    // The findings go into the site table first, so the figures copied below are the new ones.
    if (result.outcome == StatsOutcome::Listed) RecordListed(w, result);
    if (result.outcome == StatsOutcome::NotListed) RecordNotListed(w);
    // An unknown site (index -1) leaves every figure of the result empty.
    if (w.index >= 0) {
        std::lock_guard lock(Shared());
        const SitesR& site = (*env_.sites)[w.index];
        result.listed = site.Listed;
        result.versionListed = site.VersionListed;
        result.downloads = site.Downloads;
        result.siteRating = site.SiteRating;
        result.userRating = site.UserRating;
        result.votes = site.Votes;
    }
    // A stopped site is neither saved nor written to the history.
    if (result.outcome != StatsOutcome::Stopped) {
        SaveSites();
        AppendHistory(result);
    }
    Log("Stats of " + w.name + ": " + StatsOutcomeWord(result.outcome) +
        (result.detail.empty() ? std::string() : " (" + result.detail + ")"));
    StatsProgress progress;
    {
        std::lock_guard lock(mutex_);
        // Finished counts every outcome but Stopped, so Pending and NoFinding also move the
        // progress.
        if (result.outcome != StatsOutcome::Stopped) ++summary_.finished;
        if (result.outcome == StatsOutcome::Listed) ++summary_.listed;
        if (result.outcome == StatsOutcome::NotListed) ++summary_.notListed;
        if (result.outcome == StatsOutcome::Error) ++summary_.errors;
        progress = {summary_.finished, summary_.total,
                    SubmissionRun::Progress(summary_.finished, summary_.total)};
    }
    Emit([&](StatsEvents& e) { e.SiteFinished(result); });
    if (result.outcome != StatsOutcome::Stopped) Emit([&](StatsEvents& e) { e.ProgressChanged(progress); });
}

void StatsRun::RecordListed(SiteWalk& w, StatsSiteResult& result) {
    std::string statsSum;
    {
        std::lock_guard lock(Shared());
        statsSum = (*env_.sites)[w.index].StatsSum;
    }
    // The StatsSum text is copied under the lock, so CalculateStatsSum runs without it on the
    // walk's own context.
    SubmissionRun::CalculateStatsSum(w.ctx, statsSum);
    bool zam;
    {
        std::lock_guard lock(Shared());
        zam = ApplyZam(w.ctx);
    }
    // Slots 1 to 5 are trimmed of blanks only when ApplyZam returns false.
    if (!zam)
        for (int n = 1; n <= 5; ++n) *w.ctx.Slot(n) = TrimW(*w.ctx.Slot(n));
    std::lock_guard lock(Shared());
    SitesR& site = (*env_.sites)[w.index];
    site.Listed = "YES";
    // Set in the slot before it is copied, so an empty version with flag 1 is stored as "Unknown".
    if (site.StatsInfoFlag(1) && w.ctx.Slot(1)->empty()) *w.ctx.Slot(1) = u"Unknown";
    std::string slots[5];
    for (int n = 1; n <= 5; ++n) slots[n - 1] = Trim(FromWide(*w.ctx.Slot(n)));
    // Slot 1 to 5 go to VersionListed (at most 255 bytes), Downloads, SiteRating, UserRating and
    // Votes; an empty slot keeps the stored figure.
    if (!slots[0].empty()) site.VersionListed = slots[0].substr(0, 255);
    if (!slots[1].empty()) site.Downloads = slots[1];
    if (!slots[2].empty()) site.SiteRating = slots[2];
    if (!slots[3].empty()) site.UserRating = slots[3];
    if (!slots[4].empty()) site.Votes = slots[4];
    (void)result;
}

void StatsRun::RecordNotListed(SiteWalk& w) {
    // The slots are cleared and every stored figure emptied, so a site not listed keeps no old
    // figures.
    for (int n = 1; n <= 5; ++n) w.ctx.Slot(n)->clear();
    std::lock_guard lock(Shared());
    SitesR& site = (*env_.sites)[w.index];
    site.Listed = "NO";
    site.VersionListed.clear();
    site.Downloads.clear();
    site.SiteRating.clear();
    site.UserRating.clear();
    site.Votes.clear();
}

void StatsRun::SaveSites() {
    // With no state file nothing is saved; a failed save is only logged and the run goes on.
    if (env_.stateFile.empty()) return;
    try {
        std::lock_guard lock(Shared());
        env_.sites->SaveSites(env_.stateFile);
    } catch (const std::exception& e) {
        Log(std::string("The product's site state cannot be saved: ") + e.what());
    }
}

void StatsRun::AppendHistory(const StatsSiteResult& result) {
    if (options_.historyFile.empty()) return;
    StatsHistoryEntry entry;
    // EntryOf gives no entry for outcomes that record nothing, and then no line is written.
    if (!StatsHistory::EntryOf(runStamp_, result, entry)) return;
    try {
        // Lanes append one at a time, so their lines are never mixed; a failed write is only
        // logged.
        std::lock_guard lock(historyMutex_);
        StatsHistory(options_.historyFile).Append(entry);
    } catch (const std::exception& e) {
        Log(std::string("The stats history cannot be written: ") + e.what());
    }
}

} // namespace quillon
