/*
 * Requests lost passwords from the ticked sites that allow it, on a worker thread (Start) or on
 * the caller's thread (Run); both go through RunGuarded, and only the first call of either acts.
 * Prepare gathers the sites, logins, e-mail addresses and the variable base under the Shared()
 * lock, then sets up the client and composer. ProcessSite may send a site's first page, then sends
 * its request page per e-mail (and per login when the script names RequestLogin), saving each
 * answer to a numbered file and checking it or reading an account from it. Results leave through
 * Emit events and a log; Stop sets abort_, which each loop tests.
 */
#include "engine/PasswordRequester.h"

#include <cmath>
#include <cstdio>

#include "core/text/CodePage.h"
#include "core/text/FileIO.h"
#include "engine/RunRecords.h"
#include "engine/ScriptInterpreter.h"
#include "engine/SubmissionRun.h"

namespace quillon {

namespace fs = std::filesystem;

namespace {

// Makes one file-name part from a site name: '/' and NUL become '_', and "." or ".." become "_",
// so "a/b" gives "a_b".
std::string FileNameOf(std::string_view site) {
    std::string name(site);
    for (char& c : name)
        if (c == '/' || c == '\0') c = '_';
    if (name == "." || name == "..") name = "_";
    return name;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Rounds processed * 100 / total to the nearest whole number.
int Percent(long processed, long total) {
    // A total of zero or less counts as done. For example, 1 of 3 is 33.3, rounded to 33, and 2 of
    // 3 gives 67.
    if (total <= 0) return 100;
    return static_cast<int>(std::lround(static_cast<double>(processed) * 100.0 / static_cast<double>(total)));
}

} // namespace

// The state of the site being processed.
struct PasswordRequester::Site {
    // interp is built over ctx, which is declared first and so constructed first; the two members
    // must keep that order.
    explicit Site(const VariableContext& base) : ctx(base), interp(ctx) {}
    std::string name;
    int index = -1;
    VariableContext ctx;
    ScriptInterpreter interp;
    fs::path firstPage; // the .98 answer; empty when none was loaded
    bool readsAccount = false; // the answer shows the account itself
};

PasswordRequester::PasswordRequester(RequesterEnvironment env, RequesterEvents* events)
    : env_(std::move(env)), events_(events) {}

PasswordRequester::~PasswordRequester() {
    if (thread_.joinable()) {
        // Stop comes first, so the worker ends at its next abort test instead of finishing every
        // site before the join.
        Stop();
        thread_.join();
    }
}

void PasswordRequester::Start() {
    if (started_) return;
    started_ = true;
    thread_ = std::thread([this] { RunGuarded(); });
}

void PasswordRequester::Run() {
    if (started_) return;
    started_ = true;
    RunGuarded();
}

void PasswordRequester::Wait() {
    if (thread_.joinable()) thread_.join();
}

void PasswordRequester::Stop() {
    abort_ = true;
    // Ends a request in flight. A Stop that comes before Prepare attaches the client is passed on
    // again by Prepare.
    composer_.Abort();
}

// --- Rules ---------------------------------------------------------------------------

Lines PasswordRequester::RetrievalSites(const AccountStore& accounts, const SiteTable& sites) {
    // Only ticked rows count. The site table's CanRequest decides when the table holds the site;
    // otherwise the row's own canRequest does.
    Lines names;
    for (const auto& row : accounts.Rows()) {
        if (!row.ticked) continue;
        const int index = sites.FindDBIndex(row.siteName);
        const bool canRequest = index >= 0 ? sites[index].CanRequest : row.canRequest;
        if (canRequest) names.push_back(row.siteName);
    }
    return names;
}

Lines PasswordRequester::FilterCandidates(const Lines& candidates, bool needAt) {
    Lines kept;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const std::string& c = candidates[i];
        // Empty entries and a single blank are dropped, and with needAt so is any entry without
        // '@'.
        if (c.empty() || c == " ") continue;
        if (needAt && c.find('@') == std::string::npos) continue;
        // Only the last occurrence of a text stays.
        bool later = false;
        const std::string folded = LowerAscii(c);
        // For example, "A@x", "b@y", "a@X" keeps "b@y" and "a@X": the first has a later match
        // ignoring ASCII case, and the kept copy keeps its own case.
        for (size_t j = i + 1; j < candidates.size() && !later; ++j)
            later = LowerAscii(candidates[j]) == folded;
        if (!later) kept.push_back(c);
    }
    return kept;
}

Lines PasswordRequester::EmailCandidates(const ProductRecord& record, const AccountStore& accounts) {
    // The record's five addresses and the default e-mail login come first, then the logins of
    // e-mail rows; the filter then keeps the last copy of each.
    Lines all{record.General_Email, record.Support_Email, record.Sales_Email,
              record.Contact_Email, record.Author_Email,  accounts.Defaults().emailLogin};
    for (const auto& row : accounts.Rows())
        if (row.loginIs == AccountRow::kLoginIsEMail && !row.login.empty()) all.push_back(row.login);
    return FilterCandidates(all, true);
}

Lines PasswordRequester::LoginCandidates(const AccountStore& accounts) {
    Lines all{accounts.Defaults().login};
    for (const auto& row : accounts.Rows())
        if (row.loginIs == AccountRow::kLoginIsLogin && !row.login.empty()) all.push_back(row.login);
    return FilterCandidates(all, false);
}

std::string PasswordRequester::FormatRequested(std::chrono::year_month_day date) {
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const unsigned d = static_cast<unsigned>(date.day());
    const unsigned m = static_cast<unsigned>(date.month());
    // Day and year are shown as two digits (a negative year by its absolute value) and the month
    // as a three-letter name; a month outside 1 to 12 is shown as Jan.
    const int y = static_cast<int>(date.year()) % 100;
    char text[16];
    std::snprintf(text, sizeof text, "%02u-%s-%02d", d, kMonths[(m >= 1 && m <= 12 ? m : 1) - 1],
                  y < 0 ? -y : y);
    return text;
}

fs::path PasswordRequester::FirstPageFile(std::string_view site) const {
    // The first page's answer is stored as <site>.htm0 in the answer folder.
    return env_.folder.Path(kAnswerFolder) / (FileNameOf(site) + ".htm0");
}

fs::path PasswordRequester::AnswerFile(std::string_view site, int n) const {
    return env_.folder.Path(kAnswerFolder) / (FileNameOf(site) + ".htm" + std::to_string(n));
}

// --- The run -------------------------------------------------------------------------

void PasswordRequester::RunGuarded() {
    try {
        Prepare();
        for (size_t i = 0; i < sites_.size(); ++i) {
            if (abort_) break;
            const std::string& name = sites_[i];
            bool succeeded = false;
            Emit([&](RequesterEvents& e) { e.SiteStarted(name); });
            try {
                succeeded = ProcessSite(name, static_cast<int>(i));
            } catch (const std::exception& e) {
                // A fault of one site's script or answers ends that site only.
                Log("Retrieval at " + name + " failed: " + e.what());
            }
            // Success marks the row and reports kDone; a false result or an exception reports
            // kNotFound. Site i then ends at (i + 1) / sites, so the second of 4 sites ends at 50
            // %.
            if (succeeded)
                SiteSucceeded(name);
            else
                Emit([&](RequesterEvents& e) { e.SiteFinished(name, std::string(kNotFound)); });
            // A site that tried fewer addresses than there are still counts whole.
            SetProgress(Percent(static_cast<long>(i) + 1, static_cast<long>(sites_.size())));
        }
    } catch (const std::exception& e) {
        Log(std::string("Retrieval failed: ") + e.what());
    }
    // Set before the Finished event, so its handlers already see finished_ set; abort_ tells them
    // whether Stop ended the run.
    finished_ = true;
    Emit([&](RequesterEvents& e) { e.Finished(abort_); });
}

void PasswordRequester::Prepare() {
    // Taken once, so every requested date and the log's folder name in this run agree.
    today_ = RunRecords::Today();
    {
        std::lock_guard lock(Shared());
        // Without accounts or sites, sites_ stays empty and the run ends after Prepare without any
        // site.
        if (env_.accounts && env_.sites) {
            sites_ = RetrievalSites(*env_.accounts, *env_.sites);
            logins_ = LoginCandidates(*env_.accounts);
        }
        if (env_.accounts && env_.record) emails_ = EmailCandidates(*env_.record, *env_.accounts);
        base_.config = &env_.config;
        RunInputs inputs = env_.inputs;
        inputs.today = today_;
        if (inputs.dataFolder.empty()) inputs.dataFolder = env_.folder.Root();
        if (env_.record) StartRun(base_, *env_.record, inputs);
        base_.runAccounts = inputs.accounts;
        const std::string product = env_.record ? env_.record->Program_Name : std::string();
        logFile_ = env_.folder.Path("Submits") / (RunRecords::RunFolderName(product, today_) + "Log.txt");
    }
    std::error_code ec;
    fs::create_directories(env_.folder.Path(kAnswerFolder), ec);
    fs::create_directories(logFile_.parent_path(), ec);
    // The client and composer exist only from here on, so the abort test below repeats a Stop that
    // came earlier.
    client_ = std::make_unique<HttpClient>(SubmissionRun::HttpConfig(env_.settings));
    composer_.Attach(*client_);
    composer_.SetExpireSeconds(env_.settings.HTTP_Expire);
    composer_.SetDiagnosticHook([this](const std::string& text) { Log(text); });
    if (abort_) composer_.Abort();
    SetProgress(0);
}

bool PasswordRequester::ProcessSite(const std::string& name, int position) {
    // A new Site copies base_ and the cookies are cleared, so nothing set at one site reaches the
    // next.
    Site site(base_);
    site.name = name;
    client_->SetCookieText("");
    Lines script;
    {
        std::lock_guard lock(Shared());
        env_.sites->LoadCurrentSite(name);
        site.index = env_.sites->FindDBIndex(name);
        if (site.index < 0) return false;
        StartSite(site.ctx, *env_.sites, site.index, env_.accounts);
        composer_.SetHasPrb((*env_.sites)[site.index].HasPrb);
        // The request page's script text is kept for the RequestLogin and address tests further
        // down.
        script = site.ctx.Member(std::to_string(kRequestPage));
    }
    const std::string fragment = env_.config.requestAccountSite;
    // An empty fragment turns account reading off; otherwise a site whose name contains the
    // fragment reads the account from its answers instead of checking them.
    site.readsAccount = !fragment.empty() && ContainsNoCase(name, fragment);

    // Only a failed first page ends the site; a site with no first page, or an unreadable one,
    // goes on.
    if (!SendFirstPage(site)) return false;
    if (abort_) return false;

    std::optional<ScriptPage> page = site.interp.ReadPage(kRequestPage);
    if (!page || page->action != PageAction::Http) {
        Log("No lost-password script at " + name);
        return false;
    }
    site.interp.BeginPage(*page);
    // Values of the first page reach the request's fields.
    if (!site.firstPage.empty() && page->HasCommands()) {
        if (site.interp.RunCommands(page->commands, site.firstPage) == CommandsOutcome::Fault)
            Log("The commands of " + name + "'s request page could not run on its first page");
    }

    const std::string text = JoinLines(script);
    // withLogin needs RequestLogin anywhere in the script. usesAddress needs the |RequestEmail| or
    // |RequestLogin| form, and without it the e-mail loop ends after its first pass.
    const bool withLogin = ContainsNoCase(text, "RequestLogin");
    const bool usesAddress = ContainsNoCase(text, "|RequestEmail|") || ContainsNoCase(text, "|RequestLogin|");
    const long total = static_cast<long>(emails_.size()) * static_cast<long>(sites_.size());
    bool succeeded = false;
    // n numbers this site's answer files across all e-mails and logins, so 2 e-mails with 3 logins
    // use 0 to 5.
    int n = 0;
    for (size_t e = 0; e < emails_.size(); ++e) {
        site.ctx.requestEmail = ToWide(emails_[e]);
        if (withLogin) {
            for (const auto& login : logins_) {
                site.ctx.requestLogin = ToWide(login);
                bool sent = false;
                // Only a request that went out is checked; a build failure or an abort leaves sent
                // false.
                if (SendRequest(site, *page, n, sent) && sent) {
                    // Any successful combination makes the site succeed, yet the remaining
                    // combinations are still sent.
                    if (site.interp.CheckOutcome(AnswerFile(name, n), page->successText, page->failureText))
                        succeeded = true;
                }
                ++n;
                if (abort_) return succeeded;
            }
        } else {
            bool sent = false;
            if (SendRequest(site, *page, n, sent) && sent) {
                // For an account-reading site the answer is read, not checked, so a stored account
                // leaves succeeded false and the row stays ticked.
                if (site.readsAccount)
                    ReadAccount(site, AnswerFile(name, n));
                else if (site.interp.CheckOutcome(AnswerFile(name, n), page->successText, page->failureText))
                    succeeded = true;
            }
            ++n;
        }
        if (abort_) return succeeded;
        // For example, position 1 with 3 e-mails and 2 sites, after e = 0, gives (1 × 3 + 0 + 1) /
        // 6 = 66.7, shown as 67.
        SetProgress(Percent(
            static_cast<long>(position) * static_cast<long>(emails_.size()) + static_cast<long>(e) + 1,
            total));
        if (!usesAddress) break;
    }
    return succeeded;
}

bool PasswordRequester::SendFirstPage(Site& site) {
    std::optional<ScriptPage> first;
    {
        std::lock_guard lock(Shared());
        if (site.ctx.Member(std::to_string(kFirstPage)).empty()) return true;
    }
    first = site.interp.ReadPage(kFirstPage);
    // An unreadable or non-HTTP first page is logged and passed over, not counted as a failure.
    if (!first || first->action != PageAction::Http) {
        Log("The first page of " + site.name + " cannot be read");
        return true;
    }
    site.interp.BeginPage(*first);
    PageRequest request;
    const fs::path file = FirstPageFile(site.name);
    if (!BuildRequest(site, *first, kFirstPage, file, request)) return false;
    if (abort_) return false;
    const ExchangeResult result = composer_.Send(request);
    // A failed exchange is only logged; the site still uses the answer file as its first page.
    if (!result.success)
        Log(site.name + ": " + request.kind + " " + result.url + " gave " +
            std::to_string(result.statusCode) + " " + result.error);
    if (abort_) return false;
    site.firstPage = file;
    return true;
}

bool PasswordRequester::SendRequest(Site& site, const ScriptPage& page, int n, bool& sent) {
    PageRequest request;
    if (!BuildRequest(site, page, kRequestPage, AnswerFile(site.name, n), request)) return false;
    if (abort_) return false;
    const ExchangeResult result = composer_.Send(request);
    sent = result.sent;
    if (!result.success)
        Log(site.name + ": " + request.kind + " " + result.url + " gave " +
            std::to_string(result.statusCode) + " " +
            (result.reasonPhrase.empty() ? result.error : result.reasonPhrase));
    // Only an aborted exchange returns false; a failed one returns true and leaves the check to
    // the caller through sent.
    return !result.aborted;
}

bool PasswordRequester::BuildRequest(Site& site, const ScriptPage& page, int pageNumber, const fs::path& file,
                                     PageRequest& request) {
    std::string path = page.path;
    std::string kind = page.requestKind;
    // A found form's action is joined to the page path with a leading '/', so path "/a" and action
    // "b.php" give "/a/b.php". A page without its own kind takes the form's method, with POST
    // becoming POSTSPECIAL.
    if (site.interp.formFound && !site.interp.formAction.empty()) {
        std::string action = site.interp.formAction;
        if (action.front() != '/') action.insert(0, "/");
        path += action;
        if (kind.empty()) {
            kind = UpperCase(site.interp.formMethod);
            if (kind == "POST") kind = "POSTSPECIAL";
        }
    }
    // Names and values are paired by index, so differing counts stop the request.
    if (site.interp.names.size() != site.interp.values.size()) {
        Log("Page " + std::to_string(pageNumber) + " of " + site.name +
            ": field names and values differ in number");
        return false;
    }
    site.ctx.ClearFailure();
    request.host = FromWide(SubstituteBytes(page.host, site.ctx));
    request.path = FromWide(SubstituteBytes(path, site.ctx));
    for (const auto& name : site.interp.names)
        request.names.push_back(FromWide(SubstituteBytes(name, site.ctx)));
    for (const auto& value : site.interp.values)
        request.values.push_back(FromWide(SubstituteBytes(value, site.ctx)));
    request.kind = kind;
    if (auto referer = ReferrerFor(pageNumber, site.ctx)) request.referer = FromWide(*referer);
    // Tested after all substitutions, so one failed variable anywhere stops the whole request.
    if (site.ctx.failed) {
        Log("A variable failed at " + site.name + ": " + site.ctx.failure);
        return false;
    }
    request.pageFile = file;
    return true;
}

void PasswordRequester::ReadAccount(Site& site, const fs::path& answer) {
    *site.ctx.Slot(7) = u"";
    *site.ctx.Slot(8) = u"";
    // The two slots were emptied just above so that a value from an earlier answer cannot pass as
    // this one's; the commands take the texts after the two labels.
    const Lines commands{"EXTRACTTEXT", "UserName: |Custom7|", "EXTRACTTEXT", "Password: |Custom8|"};
    site.interp.RunCommands(commands, answer);
    // The value follows the label after a blank, which is no part of it.
    const std::string login = TrimLeading(TrimTrailing(FromWide(*site.ctx.Slot(7))));
    const std::string password = TrimLeading(TrimTrailing(FromWide(*site.ctx.Slot(8))));
    // Both parts must be present; an answer with only one stores nothing.
    if (login.empty() || password.empty()) return;
    try {
        std::lock_guard lock(Shared());
        env_.accounts->StoreAccount(site.name, login, password);
    } catch (const std::exception& e) {
        Log("The account of " + site.name + " cannot be saved: " + e.what());
        return;
    }
    Emit([&](RequesterEvents& e) { e.AccountStored(site.name); });
}

void PasswordRequester::SiteSucceeded(const std::string& name) {
    try {
        std::lock_guard lock(Shared());
        if (AccountRow* row = env_.accounts->FindRow(name)) {
            // The row is dated and unticked, so RetrievalSites no longer picks it.
            row->requested = FormatRequested(today_);
            row->ticked = false;
        }
        env_.accounts->SaveProgramPasswords();
    } catch (const std::exception& e) {
        Log("The accounts cannot be saved after " + name + ": " + e.what());
    }
    // Reported as kDone even when saving failed; that failure shows only in the log.
    Emit([&](RequesterEvents& e) { e.SiteFinished(name, std::string(kDone)); });
}

void PasswordRequester::SetProgress(int percent) {
    if (percent == progress_) return;
    progress_ = percent;
    Emit([&](RequesterEvents& e) { e.Progress(percent); });
}

void PasswordRequester::Log(const std::string& text) {
    // Empty until Prepare sets it, so earlier calls write nothing.
    if (logFile_.empty()) return;
    try {
        AppendLine(logFile_, RunRecords::ClockTime() + " " + text);
    } catch (const std::exception&) {
        // The log is an aid; it never ends a retrieval.
    }
}

} // namespace quillon
