#pragma once
// The stats run: for the open product, visits each queued site, runs the
// site's stats script (its pages from .150 on), and writes what it found
// (Listed, VersionListed, Downloads, SiteRating, UserRating, Votes) into
// the site's product state, saved with SaveSites after every site.
//
// It reuses the submission engine's parts: the interpreter and its page
// commands, the template variables (through the stats table of
// StatsVariables), the request composer and the HTTP client. Its requests
// differ: "POSTUPLOAD" is an escaped form post (StatsRequest.h), nothing is
// sent as multipart, redirects are not followed. An empty success text is
// judged on the answer, and the version search also passes over "os/2"
// editions. Page files go to the stats run folder,
// Submits/<product>_dd-mm-yyyy_STAT.
//
// Threads and ownership:
//   - Start() runs the run on a thread of its own; Run() on the calling
//     thread. With Parallel sites above 1 the run adds worker threads
//     (lanes), each with its own HTTP client.
//   - The site table and the record belong to the program; the run reads
//     and writes them only while holding RunEnvironment::shared.
//   - Stop() may be called from any thread: no further site starts, and
//     the request under way is aborted at once; the site it belonged to
//     keeps its stored figures.
//   - Events (StatsEvents) come from the run's threads, one at a time.
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/SubmissionRun.h"
#include "stats/StatsEvents.h"

namespace quillon {

struct StatsRunOptions {
    Lines queue; // site names, in the stats list's order
    int parallel = 0; // sites at once; 0 or less: the setting Parallel_Sites
    // The history file the run appends one line per finished site to;
    // empty: none.
    std::filesystem::path historyFile;
};

class StatsRun {
public:
    // The most pages one site's stats script may walk.
    static constexpr int kMaxSitePages = SubmissionRun::kMaxSitePages;
    static constexpr std::string_view kCollectingStats = "Collecting stats";
    // The first page of every stats script.
    static constexpr int kFirstStatsPage = 150;

    StatsRun(RunEnvironment env, StatsRunOptions options, StatsEvents* events);
    ~StatsRun(); // stops a run still going and waits for it
    StatsRun(const StatsRun&) = delete;
    StatsRun& operator=(const StatsRun&) = delete;

    void Start();
    void Run();
    void Wait();
    bool Finished() const;
    void Stop();
    bool Stopped() const;

    StatsRunSummary Summary() const;
    std::filesystem::path RunFolder() const;

    // Submits/<DiskName of the program name>_dd-mm-yyyy_STAT.
    static std::filesystem::path RunFolderPath(const DataFolder& folder, std::string_view programName,
                                               std::chrono::year_month_day date);

private:
    struct Lane;
    struct SiteWalk;

    void RunStart();
    void RunLane(Lane& lane);
    void RunSite(Lane& lane, const std::string& name);
    void Walk(Lane& lane, SiteWalk& w);
    void EndSite(SiteWalk& w);
    void RecordListed(SiteWalk& w, StatsSiteResult& result);
    void RecordNotListed(SiteWalk& w);
    void SaveSites();
    void AppendHistory(const StatsSiteResult& result);
    std::filesystem::path PageFile(const std::string& site, int n) const;
    void Log(const std::string& text);
    bool StopRequested() const;
    std::mutex& Shared() { return env_.shared ? *env_.shared : ownShared_; }

    template <class F>
    void Emit(F&& call) {
        std::lock_guard lock(eventsMutex_);
        try {
            call(*events_);
        } catch (const std::exception&) {}
    }

    RunEnvironment env_;
    StatsRunOptions options_;
    StatsEvents* events_;
    StatsEvents silent_;
    std::mutex ownShared_;
    std::mutex eventsMutex_;
    std::mutex historyMutex_;

    mutable std::mutex mutex_;
    bool stop_ = false;
    bool finished_ = false;
    bool started_ = false;
    std::size_t next_ = 0;
    StatsRunSummary summary_;
    std::vector<std::unique_ptr<Lane>> lanes_;

    VariableContext base_;
    std::string runStamp_; // the run's date and time in the history file
    std::filesystem::path runFolder_;
    HttpClientConfig httpConfig_;
    std::thread thread_;
};

} // namespace quillon
