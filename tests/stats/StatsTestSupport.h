/*
 * Builds stats-site scripts as lists of lines and installs them as packaged sites in a temporary
 * data folder. Each script points at the download-site simulator, whose address comes from the
 * fixture's SITESIM_BASE. From that folder it builds a StatsRun whose events go into a
 * StatsRecorder. A test constructs the fixture and adds sites with AddStatsSite or AddSite. Each
 * add rewrites the sites.dat index and reloads table_. The test may then preset figures with
 * SetFigures and finally calls MakeRun. The run reports from its own threads while the test thread
 * blocks in StatsRecorder::WaitFor.
 */
#pragma once
// A data folder with stats sites reached through the download-site
// simulator that the ctest fixture started (its generated sites
// stat0001..), and a recorder of the stats run's events.
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../engine/VariablesFixture.h"
#include "core/net/HttpClient.h"
#include "core/text/FileIO.h"
#include "stats/StatsHistory.h"
#include "stats/StatsRun.h"
#include "tests/support/TestServers.h"

namespace quillon::test {

using StatsFields = std::vector<std::pair<std::string, std::string>>;

// The script is eight fixed lines, with host, path and kind at positions 4 to 6 counting from
// zero. Then come the fields, flattened to name and value lines, then an "@" block holding the
// failure and success values as decimal text with their texts, and finally the commands. For
// example, fields {{"q", "|ProgramName|"}} add the two lines "q" and "|ProgramName|", and a
// failure of -2 is written as "-2".
inline Lines StatsPage(const std::string& host, const std::string& path, const std::string& kind,
                       const StatsFields& fields, int failure, const std::string& failureText, int success,
                       const std::string& successText, const Lines& commands = {}) {
    Lines l{"Stats page", "written by the test", "", "HTTP", host, path, kind, "Searching the listing"};
    for (const auto& [n, v] : fields) {
        l.push_back(n);
        l.push_back(v);
    }
    // The nine lines after the fields keep a fixed order: "@", an empty line, the failure value,
    // the failure text, two empty lines, the success value, the success text and an empty line.
    for (const auto& line : Lines{"@", "", std::to_string(failure), failureText, "", "",
                                  std::to_string(success), successText, ""})
        l.push_back(line);
    for (const auto& c : commands) l.push_back(c);
    return l;
}

// The commands that read the five statistics of the simulator's stats page.
inline Lines ReadAllFigures() {
    return {"EXTRACTTEXT", "Version: |Custom1|",     "EXTRACTTEXT", "Downloads: |Custom2|",
            "EXTRACTTEXT", "Site rating: |Custom3|", "EXTRACTTEXT", "User rating: |Custom4|",
            "EXTRACTTEXT", "Votes: |Custom5|"};
}

// Every callback takes mutex_, so the run's threads and the waiting test see whole updates. Only
// SiteStarted, SiteFinished and RunFinished notify changed_. A WaitFor predicate that looks only
// at total or progress therefore gets no wake-up from the callbacks that change those fields.
class StatsRecorder : public StatsEvents {
public:
    void RunStarted(int count) override {
        std::lock_guard lock(mutex_);
        total = count;
    }
    void SiteStarted(const std::string& site, int) override {
        std::lock_guard lock(mutex_);
        started.push_back(site);
        changed_.notify_all();
    }
    void SiteFinished(const StatsSiteResult& r) override {
        std::lock_guard lock(mutex_);
        // Results are keyed by site, so a site that finishes twice keeps its last result in
        // results, while order lists it twice.
        results[r.site] = r;
        order.push_back(r.site);
        changed_.notify_all();
    }
    void ProgressChanged(const StatsProgress& p) override {
        std::lock_guard lock(mutex_);
        progress.push_back(p.percent);
    }
    void RunFinished(const StatsRunSummary& s) override {
        std::lock_guard lock(mutex_);
        summary = s;
        finished = true;
        changed_.notify_all();
    }
    // Returns the predicate's value after at most 60 seconds, so false means it timed out with the
    // predicate still false. The predicate runs with mutex_ held: it may read the fields directly
    // but must not lock mutex_ itself.
    bool WaitFor(const std::function<bool()>& pred) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), pred);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    // Stays -1 until RunStarted reports the count.
    int total = -1;
    std::vector<std::string> started;
    std::map<std::string, StatsSiteResult> results;
    std::vector<std::string> order;
    std::vector<int> progress;
    StatsRunSummary summary;
    bool finished = false;
};

class StatsSitesFixture {
public:
    StatsSitesFixture() {
        base_ = TestServer("SITESIM_BASE");
        if (base_.size() > 7) host_ = base_.substr(7);
        table_.SetPackageKey(kKey, "");
        WriteRaw(home_ / "files/pad.xml", "<XML_DIZ_INFO/>");
        record_ = std::make_unique<ProductRecord>(VariablesFixture::Product(home_ / "files/pad.xml"));
        record_->Program_Name = "Quillon Demo";
        record_->Program_Version = "1.50";
        // StateFile and HistoryFile both lie in this folder, so it must exist before any run
        // writes them.
        std::filesystem::create_directories(ProductFolder());
    }

    bool SimulatorRunning() const { return !host_.empty(); }
    std::filesystem::path ProductFolder() const { return home_ / "Products/Quillon Demo Works/Quillon Demo"; }
    std::filesystem::path StateFile() const { return ProductFolder() / "sites.dat"; }
    std::filesystem::path HistoryFile() const {
        return ProductFolder() / std::string(StatsHistory::kFileName);
    }
    std::filesystem::path RunFolder() const {
        return StatsRun::RunFolderPath(DataFolder(home_.Root()), "Quillon Demo", RunRecords::Today());
    }

    // A stats site named name whose pages reach the simulator's site key.
    void AddSite(
        const std::string& name, const std::map<std::string, Lines>& members,
        const std::string& indexExtra = "<STATS>YES</STATS>\r\n<STATS_INFO>1,2,3,4,5</STATS_INFO>\r\n") {
        // Each member's lines are joined into one text, keyed by the member's extension.
        std::map<std::string, std::string> plain;
        for (const auto& [ext, lines] : members) plain[ext] = JoinLines(lines);
        WritePackage(home_ / "Sites", name, plain, std::string(kKey));
        // index_ collects every record added so far, so sites.dat is rewritten with all the sites
        // each time. LoadSites then rereads it, so Site() can find the new one.
        index_ += Record(name, indexExtra);
        WriteRaw(home_ / "Sites/sites.dat", index_);
        table_.LoadSites();
    }

    // The usual stats script at the simulator's site key: the search, then
    // a page without request that reads the figures.
    void AddStatsSite(const std::string& name, const std::string& key,
                      const Lines& commands = ReadAllFigures(),
                      const std::string& successText = "Program details") {
        // Three members make the script. "sub" opens /key/. "150" searches key/stats.php with
        // q=|ProgramName| and fails with -2 when "No programs found" appears, otherwise taking
        // 151. "151" sends no request and only runs the commands. Its key is the 151 success value
        // of "150".
        AddSite(name, {{"sub", StatsPage(host_, "/" + key + "/", "GET", {}, -2, "", -1, "Welcome")},
                       {"150", StatsPage(host_, "/" + key + "/stats.php", "GET", {{"q", "|ProgramName|"}}, -2,
                                         "No programs found", 151, successText)},
                       {"151", StatsPage("", "", "", {}, -1, "", -1, "", commands)}});
    }

    // name must be one already added; FindDBIndex's result is used as an index unchecked.
    SitesR& Site(const std::string& name) { return table_[table_.FindDBIndex(name)]; }

    // Presets the site's figures with old values, so a test can see which of them a run replaces.
    // Only Listed and Downloads come from the arguments.
    void SetFigures(const std::string& name, const std::string& listed, const std::string& downloads) {
        SitesR& s = Site(name);
        s.Listed = listed;
        s.VersionListed = "0.9";
        s.Downloads = downloads;
        s.SiteRating = "old rating";
        s.UserRating = "old user rating";
        s.Votes = "7";
    }

    // The returned run is not started. It keeps pointers to table_, record_ and events_, so the
    // fixture must outlive it.
    std::unique_ptr<StatsRun> MakeRun(const Lines& queue, int parallel = 1) {
        RunEnvironment env{DataFolder(home_.Root())};
        env.sites = &table_;
        env.record = record_.get();
        env.settings = Settings::Defaults(home_.Root().string() + "/");
        env.settings.HTTP_Expire = 60;
        env.config = FixtureConfig();
        env.inputs.accounts = {"statsuser", "stats@mail.example", "statspass"};
        env.stateFile = StateFile();
        StatsRunOptions options;
        options.queue = queue;
        options.parallel = parallel;
        options.historyFile = HistoryFile();
        return std::make_unique<StatsRun>(std::move(env), options, &events_);
    }

    // A control request to the simulator: POST /_sim/PATH with a JSON body.
    bool SimControl(const std::string& path, const std::string& json = "{}") {
        HttpClient client;
        HttpRequest r;
        r.method = HttpMethod::Post;
        r.url = base_ + "/_sim/" + path;
        r.body = json;
        r.contentType = "application/json";
        return client.Perform(r).success;
    }
    // The simulator's record of a site's requests (JSON).
    std::string SimRequests(const std::string& key) {
        HttpClient client;
        return client.Perform(HttpRequest::Get(base_ + "/_sim/requests?site=" + key)).body;
    }

    TempTree home_;
    // table_ is built from home_'s root, which works only because home_ is declared before it.
    SiteTable table_{DataFolder(home_.Root()), {}};
    std::unique_ptr<ProductRecord> record_;
    std::string index_;
    std::string base_;
    std::string host_;
    StatsRecorder events_;
};

} // namespace quillon::test
