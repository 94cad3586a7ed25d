#pragma once
// What a stats run tells the program that shows it. The run never touches
// a window: the desktop program posts each call into its event loop,
// quillon-cli prints.
//
// Threads: every call comes from one of the run's worker threads, one call
// at a time (never two at once, even with parallel lanes), and for one site
// in the order its work happened. Everything an event reports has already
// happened in the site table (and was saved with SaveSites); a handler must
// not call back into the run except Stop.
#include <string>

namespace quillon {

// How a site of a stats run ended.
enum class StatsOutcome {
    Listed, // the product is listed: the figures were stored
    NotListed, // not listed: the figures were emptied
    Error, // the site could not tell: the figures stay as they were
    Pending, // the script ended as pending: nothing recorded
    NoFinding, // a page of another kind ended the site: nothing recorded
    Stopped, // Stop ended the site under way: nothing recorded
};

// The word quillon-cli and the history file use for an outcome.
const char* StatsOutcomeWord(StatsOutcome outcome);

struct StatsSiteResult {
    std::string site;
    int siteIndex = -1;
    StatsOutcome outcome = StatsOutcome::NoFinding;
    // The site's figures after the site ended (code page texts).
    std::string listed;
    std::string versionListed;
    std::string downloads;
    std::string siteRating;
    std::string userRating;
    std::string votes;
    std::string detail; // what went wrong, for an Error
};

struct StatsProgress {
    int finished = 0;
    int total = 0;
    int percent = 0; // finished * 100 / total, rounded half to even
};

struct StatsRunSummary {
    bool stopped = false;
    int finished = 0;
    int total = 0;
    int listed = 0;
    int notListed = 0;
    int errors = 0;
    std::string runFolder;
};

class StatsEvents {
public:
    virtual ~StatsEvents() = default;
    // The run has its queue and its total.
    virtual void RunStarted(int /*total*/) {}
    // A site starts: its row gets the in-progress mark; the current site
    // and the action "Collecting stats".
    virtual void SiteStarted(const std::string& /*site*/, int /*siteIndex*/) {}
    // A site ended (any outcome, Stopped included).
    virtual void SiteFinished(const StatsSiteResult&) {}
    virtual void ProgressChanged(const StatsProgress&) {}
    virtual void Diagnostic(const std::string& /*text*/) {}
    // The run has ended (queue done or stopped).
    virtual void RunFinished(const StatsRunSummary&) {}
};

} // namespace quillon
