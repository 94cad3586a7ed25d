#pragma once
// What a submission run tells the program that shows it. The run never
// touches a window: the desktop program posts each call into its event loop
// (copying the arguments), quillon-cli prints.
//
// Threads: every call comes from one of the run's worker threads. The run
// makes the calls one at a time (never two at once, even with parallel
// sites), and for one site in the order the site's work happened. A handler
// must not call back into the run except Pause, Resume, Skip and Stop.
//
// Everything an event reports has already happened in the run's own state
// (ResumeData lists and counters, run records, the site table and the
// account list); the events only tell the program what to refresh.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "core/text/TextHelpers.h"
#include "engine/RunLists.h"

namespace quillon {

// The three counters of the wizard's run page, the total and the progress.
struct RunCounters {
    int left = 0; // "Left to submit:"
    int processed = 0; // "Total Processed:"
    int successful = 0; // "Sucessful:"
    int total = 0; // left + processed when the run started
    int progress = 0; // processed * 100 / total, rounded half to even

    bool operator==(const RunCounters&) const = default;
};

// How one site ended.
struct SiteOutcome {
    std::string site;
    int siteIndex = -1; // table index; -1 for a name not in the table
    std::string word; // final word: "Done", "Exists", ..., "" for none
    std::string status; // the status-bar text of that word
    std::string errorText; // kept for the error report; "" for none
    // Error: what went wrong as the client or the site said it (a reason
    // phrase, "Could not resolve host: ...", else the error text); "" for
    // the other words.
    std::string detail;
    bool successful = false; // a site-successful (not site-failed) end
    bool stopped = false; // Stop ended the site before anything was posted; it stays in the queue
};

// The state of a finished run.
struct RunSummary {
    bool stopped = false; // ended by Stop ("Abort")
    bool linksRefused = false; // link validation failed: no site ran
    bool recordsFailed = false; // a record or resume file could not be written
    RunCounters counters;
    RunStatistics statistics;
    int errorCount = 0;
    Lines captchaSites; // handed to the CAPTCHA queue
    Lines newPasswordSites; // pending without a CAPTCHA
    Lines httpErrors; // site, reason, site, reason, ...
    std::vector<std::pair<std::string, std::string>> siteErrors; // site, error text
    std::filesystem::path runFolder;
    bool lastSiteSucceeded = false; // of the last site (CAPTCHA runs read it)
    std::filesystem::path lastFile; // the last page file the last site downloaded
    std::string lastAction; // the last site's last page status text
};

class RunEvents {
public:
    virtual ~RunEvents() = default;

    // Counters and progress ("NN% Complete").
    virtual void CountersChanged(const RunCounters&) {}
    // A site starts: its row (time, site, blank result) is now at the top of
    // the Log list.
    virtual void SiteStarted(const LogRow&) {}
    // A page starts: its row (time, site, blank action and result) is now
    // at the top of the Details list.
    virtual void PageStarted(const DetailRow&) {}
    // "HTTP operation", "Sending E-Mail" or "FTP operation".
    virtual void PageAction(const std::string& /*site*/, const std::string& /*action*/) {}
    // The status text of the page.
    virtual void PageStatus(const std::string& /*site*/, const std::string& /*status*/) {}
    // A page's row got its action and result (done: "Done"/"Exists";
    // otherwise "Failed", "Error", "Timeout" or "Abort").
    virtual void PageFinished(const DetailRow& /*row*/, bool /*done*/) {}
    // A site ended; its Log row holds the final word.
    virtual void SiteFinished(const SiteOutcome&) {}
    // The site's state is in the table and queued to be saved with the
    // product (the run's saver writes it before the run ends): untick its
    // row and refresh its cells.
    virtual void SiteStateSaved(int /*siteIndex*/) {}
    // An account the run created was written into the account list and
    // saved: refresh the Login and Password cells.
    virtual void AccountStored(const std::string& /*site*/) {}
    // A diagnostic text (also written to the run's Debug/Log.txt).
    virtual void Diagnostic(const std::string& /*text*/) {}
    // An error box ("Error connecting host"): the run waits until the call
    // returns, as it would for the box to be closed.
    virtual void Message(const std::string& /*text*/) {}
    // The run has ended (queue done, stopped, or refused to start).
    virtual void RunFinished(const RunSummary&) {}
};

} // namespace quillon
