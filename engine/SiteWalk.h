#pragma once
// One site of a submission run, from its package to its result word. The
// walk reads the site's script page by page: it reads the page, runs the
// page's commands on the previous answer, builds the request, sends it,
// judges the answer and goes on to the page the outcome names, until a page
// number below 0 ends the site. Then it settles the site's result word and
// hands the end to the run, which keeps the counters, records and resume
// files.
//
// A walk runs on its lane's thread. It reaches the run's shared state only
// through the run's helpers, under the run's locks (see SubmissionRun.h).
#include <optional>
#include <string>
#include <string_view>

#include "engine/RequestComposer.h"
#include "engine/ScriptPage.h"
#include "engine/SiteRun.h"
#include "engine/SubmissionRun.h"

namespace quillon {

class SubmissionRun::SiteWalk {
public:
    SiteWalk(SubmissionRun& run, Lane& lane, const std::string& name);

    // Submits the site: prepares it, walks its pages and ends it.
    void Run();

private:
    // --- Before the first page ---
    // The package, a fresh client state, the site's values, the values a
    // CAPTCHA hand-over saved and the listing check.
    void PrepareSite();
    int FirstPage() const;
    // The Log row of the site and the diagnostic line.
    void AnnounceSite();
    // A site that is not in the table or has no page to start from.
    void FailLoading();

    // --- The pages ---
    // Walks until the site ends; whatever goes wrong ends only this site.
    void WalkGuarded();
    void Walk();
    // Pause, Stop, the page's Details row and the page bound; false ends
    // the site.
    bool BeginPage();
    // Accounts the previous page created are stored before the next page.
    void StoreAccountsOfPreviousPage();
    std::optional<ScriptPage> ReadPage();
    // The page's status and action; false when the page ends the site
    // before any request (account creation left to the user).
    bool AnnouncePage(const ScriptPage& page);
    // E-mail and FTP pages end the site with their action.
    void SendMail(const ScriptPage& page);
    void RunFtp();
    // The page's commands on the previous answer.
    CommandsOutcome RunCommands(const ScriptPage& page);
    // The request with every variable substituted; nullopt ends the site.
    std::optional<PageRequest> BuildRequest(const ScriptPage& page);
    // Sends the request unless the site was skipped; false ends the site.
    bool Send(PageRequest& request, bool& unknownKind);
    bool Exchange(PageRequest& request, bool& unknownKind);
    // A CAPTCHA run keeps the values and cookie for the next CAPTCHA run.
    void KeepSavedValues();
    // The outcome check names the next page; false ends the site.
    bool Judge(const ScriptPage& page);
    // The listing check, the CAPTCHA hand-off and the Details row's result.
    void EndPage();
    void EvaluateListingCheck();
    void CaptchaHandOff();

    // --- The end ---
    // Stop after a POST or an e-mail went out: the site ends as given up
    // and leaves the queue.
    void GiveUpAfterCommit();
    // Stop before anything was sent: the site stays queued.
    void Stopped();
    // The result word of the site, then the run's bookkeeping.
    void End();

    // The site ends with Error and errorText.
    void Fail(std::string_view errorText);
    void StoreAccount(const std::string& login, const std::string& password);
    void MarkSubmitted();

    SubmissionRun& run_;
    Lane& lane_;
    SiteRun s_;
};

} // namespace quillon
