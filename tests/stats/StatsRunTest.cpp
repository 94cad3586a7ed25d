// The stats run on real site packages against the download-site simulator
// of the ctest fixture: listed with its figures, not listed, the errors,
// Stop during a slow answer, parallel lanes, and how requests go out.
#include <gtest/gtest.h>

#include <thread>

#include "StatsTestSupport.h"
#include "engine/ScriptInterpreter.h"

namespace quillon::test {
namespace {

// Standard Base64 with padding, used to build the body the simulator logs as body_b64. Each three
// bytes become four characters. One leftover byte gives two characters and "==", two give three
// and "=". For example, "ab" is 0x616200, sextets 24, 22, 8, giving "YWI=".
std::string Base64(const std::string& in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // The condition i + 2 < size holds only while a full group of three bytes remains.
    for (; i + 2 < in.size(); i += 3) {
        const unsigned n = (static_cast<unsigned char>(in[i]) << 16) |
                           (static_cast<unsigned char>(in[i + 1]) << 8) |
                           static_cast<unsigned char>(in[i + 2]);
        out += {t[n >> 18], t[(n >> 12) & 63], t[(n >> 6) & 63], t[n & 63]};
    }
    // Here 0, 1 or 2 bytes are left; with none, nothing is appended.
    if (i + 1 == in.size()) {
        const unsigned n = static_cast<unsigned char>(in[i]) << 16;
        out += {t[n >> 18], t[(n >> 12) & 63], '=', '='};
    } else if (i + 2 == in.size()) {
        const unsigned n =
            (static_cast<unsigned char>(in[i]) << 16) | (static_cast<unsigned char>(in[i + 1]) << 8);
        out += {t[n >> 18], t[(n >> 12) & 63], t[(n >> 6) & 63], '='};
    }
    return out;
}

// The figures the simulator's generated stats site statN gives for
// "Quillon Demo" (tools/sitesim/sites.py, stats_figures).
struct SimFigures {
    bool listed;
    std::string version, downloads, siteRating, userRating, votes;
};
// Every multiple of five is not listed. For n = 1: downloads 1234 → "1,234", version "1.50" (odd
// n), "2 of 5", user rating 1 + 1 % 4 and 1 % 10 → "2.1", votes 3. For n = 12: "12,234", "1.4", "3
// of 5", "1.2", "36".
SimFigures FiguresOf(int n) {
    if (n % 5 == 0) return {false, "", "", "", "", ""};
    std::string downloads = std::to_string(1000 * n + 234);
    // Commas go in from the right every three digits while a digit remains before the position:
    // "16234" gives "16,234".
    for (int at = static_cast<int>(downloads.size()) - 3; at > 0; at -= 3) downloads.insert(at, ",");
    return {true,
            n % 2 ? "1.50" : "1.4",
            downloads,
            std::to_string(1 + n % 5) + " of 5",
            std::to_string(1 + n % 4) + "." + std::to_string(n % 10),
            std::to_string(3 * n)};
}

// A fatal failure in SetUp keeps the test body from running, so no test talks to a simulator that
// is absent.
class StatsRunTest : public ::testing::Test, public StatsSitesFixture {
protected:
    void SetUp() override {
        ASSERT_TRUE(SimulatorRunning()) << "the simulator of the test fixture is not running";
    }
};

// Stat0005 is a multiple of five, so the simulator does not list it. SetFigures gives it old
// figures, to show they are cleared.
TEST_F(StatsRunTest, ListedSitesStoreTheirFiguresAndNotListedSitesLoseThem) {
    AddStatsSite("Stat0001", "stat0001");
    // Reports versions and downloads only, and its page finds no version.
    AddStatsSite("Stat0002", "stat0002", {"EXTRACTTEXT", "Downloads: |Custom2|"});
    AddStatsSite("Stat0005", "stat0005");
    SetFigures("Stat0005", "YES", "999");
    auto run = MakeRun({"Stat0001", "Stat0002", "Stat0005"});
    run->Run();

    const SimFigures one = FiguresOf(1), two = FiguresOf(2);
    ASSERT_EQ(events_.results.size(), 3u);
    EXPECT_EQ(events_.results["Stat0001"].outcome, StatsOutcome::Listed);
    EXPECT_EQ(events_.results["Stat0002"].outcome, StatsOutcome::Listed);
    EXPECT_EQ(events_.results["Stat0005"].outcome, StatsOutcome::NotListed);

    // Every figure of the page, blanks trimmed, thousands separators kept.
    const SitesR& s1 = Site("Stat0001");
    EXPECT_EQ(s1.Listed, "YES");
    EXPECT_EQ(s1.VersionListed, one.version);
    EXPECT_EQ(s1.Downloads, one.downloads);
    EXPECT_EQ(s1.SiteRating, one.siteRating);
    EXPECT_EQ(s1.UserRating, one.userRating);
    EXPECT_EQ(s1.Votes, one.votes);
    // A site that reports versions but found none: "Unknown".
    EXPECT_EQ(Site("Stat0002").VersionListed, "Unknown");
    EXPECT_EQ(Site("Stat0002").Downloads, two.downloads);
    EXPECT_EQ(Site("Stat0002").Votes, "");
    // Not listed: the old figures are gone.
    const SitesR& s5 = Site("Stat0005");
    EXPECT_EQ(s5.Listed, "NO");
    EXPECT_EQ(s5.VersionListed + s5.Downloads + s5.SiteRating + s5.UserRating + s5.Votes, "");

    // The figures were saved with the product's site state.
    SiteTable reloaded{DataFolder(home_.Root()), {}};
    reloaded.SetPackageKey(kKey, "");
    reloaded.LoadSites();
    reloaded.LoadSiteState(StateFile());
    const SitesR& r1 = reloaded[reloaded.FindDBIndex("Stat0001")];
    EXPECT_EQ(r1.Downloads, one.downloads);
    EXPECT_EQ(r1.Votes, one.votes);
    EXPECT_EQ(reloaded[reloaded.FindDBIndex("Stat0005")].Listed, "NO");

    // Page files in the stats run folder, one per request.
    EXPECT_NE(LoadFileAsString(RunFolder() / "Stat0001.htm1").find("Program details"), std::string::npos);
    // A page file is written per request, and the single reading page makes one, so there is no
    // second file.
    EXPECT_FALSE(std::filesystem::exists(RunFolder() / "Stat0001.htm2")) << "the reading page sends nothing";
    // The run folder is named after the product, the run date and "_STAT".
    EXPECT_EQ(RunFolder().filename().string(),
              "Quillon Demo_" + RunRecords::FormatRunDate(RunRecords::Today()) + "_STAT");

    // One history line per site, all with the run's date.
    const auto history = StatsHistory(HistoryFile()).Read();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].site, "Stat0001");
    EXPECT_EQ(history[0].downloads, one.downloads);
    EXPECT_EQ(history[2].listed, "NO");
    EXPECT_EQ(history[0].date, history[2].date);
    EXPECT_EQ(events_.progress.back(), 100);
    EXPECT_EQ(events_.summary.listed, 2);
    EXPECT_EQ(events_.summary.notListed, 1);
}

// Five different failures leave the figures set by SetFigures untouched. As checked below, these
// are YES, 1,000, version 0.9 and 7 votes. Each failure still writes an "error" history line and a
// detail text. Resetting each simulator site first clears faults left by earlier tests.
TEST_F(StatsRunTest, ErrorsKeepTheStoredFigures) {
    ASSERT_TRUE(SimControl("reset?site=stat0017"));
    ASSERT_TRUE(SimControl("reset?site=stat0018"));
    ASSERT_TRUE(SimControl("reset?site=stat0019"));
    ASSERT_TRUE(SimControl(
        "site?site=stat0017",
        R"({"faults": [{"at": "stats", "kind": "status", "status": 503, "reason": "Service Unavailable"}]})"));
    ASSERT_TRUE(SimControl("site?site=stat0018", R"({"faults": [{"at": "stats", "kind": "empty"}]})"));
    ASSERT_TRUE(SimControl("site?site=stat0019", R"({"faults": [{"at": "stats", "kind": "empty"}]})"));

    struct Case {
        std::string site, why;
    };
    const std::vector<Case> cases = {
        {"Unreadable", "the package has no page .150"},
        {"Status", "the page is answered 503 Service Unavailable"},
        {"Empty", "the page is answered with nothing"},
        {"EmptyNoShortcut", "an empty answer fails even an empty success text"},
        {"Refused", "nothing listens at the address"},
    };
    // Unreadable's package holds only a "sub" member, so there is no page to read; Refused points
    // at port 1 of the loopback address.
    AddSite("Unreadable", {{"sub", StatsPage(host_, "/stat0001/", "GET", {}, -2, "", -1, "")}});
    AddStatsSite("Status", "stat0017");
    AddStatsSite("Empty", "stat0018");
    // The empty last argument gives this site an empty success text, yet an empty answer is still
    // an error.
    AddStatsSite("EmptyNoShortcut", "stat0019", ReadAllFigures(), "");
    AddSite("Refused", {{"150", StatsPage("127.0.0.1:1", "/stats.php", "GET", {}, -2, "", -1, "")}});
    // A site after the failed ones starts with the error mark cleared.
    AddStatsSite("Stat0001", "stat0001");
    Lines queue;
    for (const auto& c : cases) {
        SetFigures(c.site, "YES", "1,000");
        queue.push_back(c.site);
    }
    queue.push_back("Stat0001");
    auto run = MakeRun(queue);
    run->Run();

    const auto history = StatsHistory(HistoryFile()).Read();
    // Every site writes a history line, the failed ones included: five plus Stat0001.
    ASSERT_EQ(history.size(), cases.size() + 1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.site + ": " + c.why);
        ASSERT_EQ(events_.results.count(c.site), 1u);
        EXPECT_EQ(events_.results[c.site].outcome, StatsOutcome::Error);
        EXPECT_FALSE(events_.results[c.site].detail.empty());
        const SitesR& s = Site(c.site);
        EXPECT_EQ(s.Listed, "YES");
        EXPECT_EQ(s.Downloads, "1,000");
        EXPECT_EQ(s.VersionListed, "0.9");
        EXPECT_EQ(s.Votes, "7");
        EXPECT_EQ(history[i].site, c.site);
        EXPECT_EQ(history[i].listed, "error");
    }
    EXPECT_NE(events_.results["Status"].detail.find("Service Unavailable"), std::string::npos);
    EXPECT_EQ(events_.results["Stat0001"].outcome, StatsOutcome::Listed);
    EXPECT_EQ(events_.summary.errors, static_cast<int>(cases.size()));
}

// The slow fault holds the answer for 90 s. The loop waits at most 6000 × 10 ms = 60 s for the
// simulator's request log to show stats.php, then stops the run. Wait must return well before the
// answer would arrive.
TEST_F(StatsRunTest, StopDuringASlowAnswerEndsAtOnceAndKeepsTheFigures) {
    ASSERT_TRUE(SimControl("reset?site=stat0020"));
    ASSERT_TRUE(SimControl("site?site=stat0020",
                           R"({"faults": [{"at": "stats", "kind": "slow", "delay_ms": 90000}]})"));
    AddStatsSite("Slow", "stat0020");
    AddStatsSite("Stat0001", "stat0001");
    SetFigures("Slow", "YES", "5,000");
    auto run = MakeRun({"Slow", "Stat0001"});
    run->Start();
    // Stop once the simulator holds the request.
    bool held = false;
    for (int i = 0; i < 6000 && !held; ++i) {
        held = SimRequests("stat0020").find("stats.php") != std::string::npos;
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(held);
    run->Stop();
    run->Wait();

    ASSERT_EQ(events_.results.count("Slow"), 1u);
    EXPECT_EQ(events_.results["Slow"].outcome, StatsOutcome::Stopped);
    // The run did not wait for the answer: it never reached the page file.
    EXPECT_EQ(LoadFileAsString(RunFolder() / "Slow.htm1").find("Program details"), std::string::npos);
    EXPECT_EQ(Site("Slow").Downloads, "5,000");
    EXPECT_EQ(Site("Slow").Listed, "YES");
    // Stat0001 was queued after Slow but never started.
    EXPECT_EQ(events_.started, (std::vector<std::string>{"Slow"})) << "no site starts after Stop";
    EXPECT_TRUE(events_.summary.stopped);
    // A stopped site writes no history line.
    EXPECT_TRUE(StatsHistory(HistoryFile()).Read().empty());
}

// Seven sites, stat0010 to stat0016, share four lanes. Each must get the figures of its own
// simulator site, so answers are not mixed between lanes. stat0010 and stat0015 are multiples of
// five and end as not listed.
TEST_F(StatsRunTest, ParallelLanesGiveEachSiteItsOwnFigures) {
    Lines queue;
    for (int n = 10; n <= 16; ++n) {
        char key[16];
        std::snprintf(key, sizeof key, "stat%04d", n);
        // key + 4 skips "stat", so stat0010 becomes P0010.
        const std::string name = "P" + std::string(key + 4);
        AddStatsSite(name, key);
        queue.push_back(name);
    }
    auto run = MakeRun(queue, 4);
    run->Run();
    ASSERT_EQ(events_.results.size(), queue.size());
    for (int n = 10; n <= 16; ++n) {
        // Names were queued in order from n = 10, so index n - 10 finds each.
        const std::string name = queue[static_cast<std::size_t>(n - 10)];
        SCOPED_TRACE(name);
        const SimFigures f = FiguresOf(n);
        EXPECT_EQ(events_.results[name].outcome, f.listed ? StatsOutcome::Listed : StatsOutcome::NotListed);
        EXPECT_EQ(Site(name).Listed, f.listed ? "YES" : "NO");
        EXPECT_EQ(Site(name).Downloads, f.downloads);
        EXPECT_EQ(Site(name).UserRating, f.userRating);
    }
    EXPECT_EQ(StatsHistory(HistoryFile()).Read().size(), queue.size());
}

// The fields are form-encoded in order. |ProgramName| becomes the product name, and
// |Limiting(5)ProgramName| keeps its first five characters, "Quill". |Add-Update| and |Custom11|
// become empty, and |SiteEMailLogin| becomes "statsuser". |ContactEmail| stays as text with its
// pipes escaped to %7C. The key is escaped too: ':' → %3A, '/' → %2F. In the value, ',' → %2C, '\'
// → %5C and the apostrophe → %27.
TEST_F(StatsRunTest, UploadPagesGoAsEscapedFormPostsWithTheStatsVariables) {
    ASSERT_TRUE(SimControl("reset?site=stat0021"));
    AddSite("Upload", {{"150", StatsPage(host_, "/stat0021/stats.php", "POSTUPLOAD",
                                         {{"q", "|ProgramName|"},
                                          {"a:b/c", "x, y&z\\|'"},
                                          {"up", "|Add-Update|"},
                                          {"mail", "|ContactEmail|"},
                                          {"lim", "|Limiting(5)ProgramName|"},
                                          {"slot", "|Custom11|"},
                                          {"login", "|SiteEMailLogin|"}},
                                         -2, "", -1, "")}});
    auto run = MakeRun({"Upload"});
    run->Run();
    const std::string requests = SimRequests("stat0021");
    const std::string body =
        "q=Quillon+Demo&a%3Ab%2Fc=x%2C+y%26z%5C%7C%27&up=&mail=%7CContactEmail%7C"
        "&lim=Quill&slot=&login=statsuser";
    // The simulator logs the body Base64-encoded in JSON, so the expected body is encoded the same
    // way.
    EXPECT_NE(requests.find("\"body_b64\": \"" + Base64(body) + "\""), std::string::npos) << requests;
    EXPECT_NE(requests.find("\"content_type\": \"application/x-www-form-urlencoded\""), std::string::npos);
    EXPECT_NE(requests.find("\"files\": []"), std::string::npos) << "no file parts";
    // Any answer passes an empty success text.
    EXPECT_EQ(events_.results["Upload"].outcome, StatsOutcome::Listed);
}

TEST_F(StatsRunTest, RedirectsAreNotFollowed) {
    const std::string http = TestServer("HTTP_BASE");
    ASSERT_FALSE(http.empty());
    AddSite("Moving",
            {{"150", StatsPage(http.substr(7), "/redirect-to", "GET", {{"url", "/page"}, {"code", "302"}}, -2,
                               "", -1, "Hello from the test server")}});
    auto run = MakeRun({"Moving"});
    run->Run();
    EXPECT_EQ(events_.results["Moving"].outcome, StatsOutcome::NotListed);
    EXPECT_NE(LoadFileAsString(RunFolder() / "Moving.htm1").find("moved"), std::string::npos);
}

// With the stats rule, "OS/2" after the product name marks another edition, so the search moves on
// to the next mention. The version found there keeps its trailing blank.
TEST(StatsVersionSearch, AnOs2EditionIsAnotherEdition) {
    const std::string page = "Quillon Demo OS/2 2.0 - Quillon Demo 1.5 Build 7";
    const auto plain = FindVersion(page, "Quillon Demo");
    const auto stats = FindVersion(page, "Quillon Demo", true);
    ASSERT_TRUE(plain && stats);
    EXPECT_EQ(plain->version, "OS/2 2.0 ") << "without the rule the first word is no edition name";
    EXPECT_EQ(stats->version, "1.5 Build 7 ");
}

} // namespace
} // namespace quillon::test
