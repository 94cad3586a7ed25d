// The site database update against the project's database server on
// loopback (tools/dbserver, started by the ctest fixture).
#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>

#include "UpdateTestSupport.h"
#include "core/text/FileIO.h"
#include "sites/SiteDatabaseUpdate.h"
#include "sites/SiteTable.h"

namespace quillon::test {
namespace {

// Everything the update told its front end, in order.
class Recorder : public SiteUpdateEvents {
public:
    // Called by the update, possibly from the thread running Run; each handler appends under
    // mutex_, so the public lists hold events in arrival order.
    void Status(const std::string& text) override {
        std::lock_guard lock(mutex_);
        statuses.push_back(text);
        // Only Status signals changed_, and WaitForStatus re-scans the whole list on each wake-up,
        // so a status that arrived before the wait began is still found.
        changed_.notify_all();
    }
    void AttemptFailed(const std::string& file, const std::string& reason) override {
        std::lock_guard lock(mutex_);
        // Stored as "file: reason" so the tests can check the file with a prefix match and the
        // reason with a search, as the failure cases do.
        failures.push_back(file + ": " + reason);
    }
    void Error(const std::string& message) override {
        std::lock_guard lock(mutex_);
        errors.push_back(message);
    }
    // The text is kept for exact comparison, and the reply is whatever answerYes held when the
    // question came.
    bool AskNewVersion(const std::string& question) override {
        questions.push_back(question);
        return answerYes;
    }
    // Kept so the newer-version test can see that the page is opened only after a yes.
    void OpenDownloadPage(const std::string& url) override { pages.push_back(url); }
    // Waits until a status line equal to text came.
    void WaitForStatus(const std::string& text) {
        std::unique_lock lock(mutex_);
        // The predicate form checks before sleeping and after every wake-up, so spurious wake-ups
        // do no harm; if the text never arrives, the call blocks with no time-out.
        changed_.wait(lock,
                      [&] { return std::find(statuses.begin(), statuses.end(), text) != statuses.end(); });
    }
    int Count(const std::string& prefix) const {
        int n = 0;
        // rfind(prefix, 0) can only match at position 0, so it returns 0 exactly when s starts
        // with prefix, and the bool adds 1. "Downloading Higher..." counts for both "Downloading "
        // and "Downloading Higher...".
        for (const auto& s : statuses) n += s.rfind(prefix, 0) == 0;
        return n;
    }

    // Public so that tests read them after Run has returned; statuses is the only list a waiter
    // can be woken for.
    std::vector<std::string> statuses, failures, errors, questions, pages;
    // Set before Run; false makes every new-version question a no.
    bool answerYes = false;

private:
    // Guards the lists written by the handlers; changed_ is notified only from Status.
    std::mutex mutex_;
    std::condition_variable changed_;
};

struct Fixture {
    // Each Fixture owns a fresh scratch tree, so tests and loop iterations never see each other's
    // files; home is the data folder inside it.
    TempTree scratch;
    std::filesystem::path home = scratch / "home";
    Recorder events;

    // Every test uses the same account and key from the test server and differs only in the server
    // address; the download page is only handed to OpenDownloadPage, which records it.
    SiteUpdateConfig Config(const std::string& server) {
        SiteUpdateConfig c;
        c.server = server;
        c.account = TestServer("DBSERVER_ACCOUNT");
        c.key = TestServer("DBSERVER_KEY");
        c.downloadPage = "http://127.0.0.1:9/download";
        return c;
    }
    SiteUpdateResult Run(const std::string& server) {
        // Creates the data folder first; each test that builds its own update repeats this step
        // before the constructor.
        std::filesystem::create_directories(home);
        // A new update object per call, reporting to the fixture's single Recorder, so a second
        // Run on the same Fixture would append to the same lists.
        SiteDatabaseUpdate update(DataFolder(home), scratch / "Temp00001", Config(server), events);
        return update.Run();
    }
    // The names the program's own index reader takes from the local index.
    std::vector<std::string> IndexNames() const {
        std::vector<std::string> names;
        // Reads the written index back with SiteTable::ParseIndex, the program's own parser, so
        // the tests prove that the index loads rather than only that its text matches; names come
        // in file order.
        for (const auto& site : SiteTable::ParseIndex(LoadLines(home / "Sites/sites.dat")))
            names.push_back(site.SiteName);
        return names;
    }
};

using Names = std::vector<std::string>;

// Three server sites and none local: Zero has revision 0 and false as its third field, while Alpha
// takes the default revision.
TEST(SiteUpdate, NewSitesAreDownloadedIntoAnIndexThatLoads) {
    Fixture f;
    // BuildDb returns an empty address when the database could not be built, so each test stops
    // here instead of running.
    const auto server = BuildDb(f.scratch.Root(), "fresh", {{"Alpha"}, {"Beta", "2"}, {"Zero", "0", false}});
    ASSERT_FALSE(server.empty());
    const auto result = f.Run(server);
    EXPECT_TRUE(result.successful) << ::testing::PrintToString(f.events.errors);
    EXPECT_EQ(result.added, (Names{"Alpha", "Beta", "Zero"}));
    // Exact order: connect, version check, index, a summary of all three sites, then one download
    // line per site with a package; Zero gets none, yet it counts as new.
    EXPECT_EQ(f.events.statuses,
              (Names{"Connecting to host...", "Loading version information...",
                     "Loading site database index file...", "Found: 3 new, 0 updated, 0 outdated sites.",
                     "Downloading Alpha...", "Downloading Beta..."}));
    EXPECT_EQ(f.IndexNames(), (Names{"Alpha", "Beta", "Zero"}));
    // The local package matches the server's byte for byte; server package files have lower-case
    // names, while the local copy takes the site name.
    EXPECT_EQ(ReadAll(f.home / "Sites/Alpha.dat"), ReadAll(DbFolder("fresh") / "packages/alpha.dat"));
    // A site of revision 0 is listed without a package; the table leaves it out at start.
    EXPECT_FALSE(std::filesystem::exists(f.home / "Sites/Zero.dat"));
    // tempsite.dat is the download's working file and must be gone after a finished run.
    EXPECT_FALSE(std::filesystem::exists(f.home / "Sites/tempsite.dat"));
    // Zero counts among the three added sites although nothing was downloaded for it.
    EXPECT_EQ(result.StatusText(),
              "Database updated successfully. 3 sites added, 0 sites updated and 0 sites deleted.");
}

TEST(SiteUpdate, RevisionsDecideWhatIsDownloaded) {
    // Equal and lower server revisions download nothing; a greater one replaces the package and the record.
    Fixture f;
    const auto server = BuildDb(f.scratch.Root(), "revisions",
                                {{"Equal", "2"},
                                 {"Lower", "1,5", true, "<URL>http://server.test/</URL>\n"},
                                 {"Higher", "3", true, "<URL>http://new.test/</URL>\n"}});
    ASSERT_FALSE(server.empty());
    InstallLocal(f.home, "revisions", {{"Equal", "2"}, {"Lower", "2"}, {"Higher", "2,5"}});
    // Higher's local package is replaced with Equal's, so the download shows up as a change of
    // content in the check below.
    WriteRaw(f.home / "Sites/Higher.dat", ReadAll(f.home / "Sites/Equal.dat"));
    // Equal's modification time proves that its package was not rewritten at all, not merely
    // rewritten with the same bytes.
    const auto equalBefore = std::filesystem::last_write_time(f.home / "Sites/Equal.dat");
    const auto result = f.Run(server);
    ASSERT_TRUE(result.successful);
    EXPECT_TRUE(result.added.empty());
    EXPECT_EQ(result.updated, (Names{"Higher"}));
    EXPECT_TRUE(result.outdated.empty());
    // One download in all, and it is Higher's.
    EXPECT_EQ(f.events.Count("Downloading "), 1);
    EXPECT_EQ(f.events.Count("Downloading Higher..."), 1);
    EXPECT_EQ(std::filesystem::last_write_time(f.home / "Sites/Equal.dat"), equalBefore);
    EXPECT_EQ(ReadAll(f.home / "Sites/Higher.dat"), ReadAll(DbFolder("revisions") / "packages/higher.dat"));
    const std::string index = ReadAll(f.home / "Sites/sites.dat");
    // The index takes Higher's record from the server, with its new URL, while Lower's server
    // record, the one with server.test, is not taken.
    EXPECT_NE(index.find("<URL>http://new.test/</URL>"), std::string::npos);
    EXPECT_EQ(index.find("http://server.test/"), std::string::npos) << "the lower revision was taken";

    // Everything equal now: nothing found, nothing written.
    Fixture again;
    // A separate data folder whose local revisions equal the server's, comma values included.
    InstallLocal(again.home, "revisions", {{"Equal", "2"}, {"Lower", "1,5"}, {"Higher", "3"}});
    const auto result2 = again.Run(server);
    ASSERT_TRUE(result2.successful);
    // With nothing newer, the last status reports no updates, and the counts in the final text are
    // all zero.
    EXPECT_EQ(again.events.statuses.back(), "No updates was found.");
    EXPECT_EQ(result2.StatusText(),
              "Database updated successfully. 0 sites added, 0 sites updated and 0 sites deleted.");
}

// Renames are not detected: the server's NewName is new, and the local OldName, which the server
// lacks, is outdated.
TEST(SiteUpdate, ARenamedSiteCountsAsOneNewAndOneOutdated) {
    Fixture f;
    const auto server = BuildDb(f.scratch.Root(), "renamed", {{"Keep"}, {"NewName"}});
    ASSERT_FALSE(server.empty());
    InstallLocal(f.home, "renamed", {{"Keep"}});
    // DbRecord appends a hand-made OldName record to the local index, and Keep's package is copied
    // for it, so the site is complete locally.
    WriteRaw(f.home / "Sites/sites.dat", ReadAll(f.home / "Sites/sites.dat") + DbRecord({"OldName"}));
    WriteRaw(f.home / "Sites/OldName.dat", ReadAll(f.home / "Sites/Keep.dat"));
    const auto result = f.Run(server);
    ASSERT_TRUE(result.successful);
    EXPECT_NE(std::find(f.events.statuses.begin(), f.events.statuses.end(),
                        "Found: 1 new, 0 updated, 1 outdated sites."),
              f.events.statuses.end());
    EXPECT_EQ(result.added, (Names{"NewName"}));
    EXPECT_EQ(result.outdated, (Names{"OldName"}));
    // The rewritten index holds only the server's sites.
    EXPECT_EQ(f.IndexNames(), (Names{"Keep", "NewName"}));
    // The dropped site's package stays on disk.
    EXPECT_TRUE(std::filesystem::exists(f.home / "Sites/OldName.dat"));
}

// Each case makes the server answer flaky.dat short a set number of times; four attempts are
// allowed, so three short answers end in success on the last attempt and four end the run.
TEST(SiteUpdate, ShortAnswersAreRetriedAndTheFourthFailureEndsTheRun) {
    const struct {
        const char* db;
        int shortAnswers;
        bool succeeds;
    } cases[] = {{"short3", 3, true}, {"short4", 4, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.db);
        Fixture f;
        const auto server = BuildDb(f.scratch.Root(), c.db, {{"Before"}, {"Flaky"}, {"After"}});
        ASSERT_FALSE(server.empty());
        // The count written into the database folder's faults.json is the number of short answers
        // for flaky.dat.
        WriteRaw(DbFolder(c.db) / "faults.json",
                 "{\"short\": {\"flaky.dat\": " + std::to_string(c.shortAnswers) + "}}");
        const auto result = f.Run(server);
        EXPECT_EQ(result.successful, c.succeeds);
        Names tries{"Downloading Flaky..."};
        // The first attempt has no suffix and retries are numbered from #2. min(shortAnswers + 1,
        // 4) caps the numbering at 4, so both cases expect #2, #3 and #4: with 3 short answers the
        // fourth attempt succeeds, with 4 it fails as well.
        for (int n = 2; n <= std::min(c.shortAnswers + 1, 4); ++n)
            tries.push_back("Downloading Flaky... Retry #" + std::to_string(n));
        Names seen;
        for (const auto& s : f.events.statuses)
            if (s.rfind("Downloading Flaky", 0) == 0) seen.push_back(s);
        EXPECT_EQ(seen, tries);
        if (c.succeeds) {
            EXPECT_TRUE(f.events.errors.empty());
            // Sites are handled in name order, so After and Before come before Flaky, and all
            // three end up in the index.
            EXPECT_EQ(f.IndexNames(), (Names{"After", "Before", "Flaky"}));
        } else {
            EXPECT_EQ(f.events.errors,
                      (Names{"An error occurred while downloading the site database. Please try again."}));
            // The site done before stays; nothing after the failure was asked for.
            EXPECT_EQ(f.IndexNames(), (Names{"After", "Before"}));
            // A failed site leaves no package behind.
            EXPECT_FALSE(std::filesystem::exists(f.home / "Sites/Flaky.dat"));
            // The final text of a failed run carries no counts.
            EXPECT_EQ(result.StatusText(), "Site database update failed.");
        }
    }
}

TEST(SiteUpdate, AnAnswerThatIsNoPackageOfTheSiteWritesNothing) {
    // Every attempt fails and the old package and record stay: an HTML page
    // sent with status 200, a readable archive holding another site's
    // members, a body past the size limit, no answer within the time-out.
    const std::string unreadable = "An error occurred while downloading the site: Target\nPlease try again.";
    const std::string failed = "An error occurred while downloading the site database. Please try again.";
    // error refers to the two strings above, which outlive the array. An unreadable answer is
    // reported with the site's name, the others with the general message. The huge case sends
    // 5000000 bytes, above the limit its reason names, and the html count of 4 covers all four
    // attempts.
    const struct {
        const char* db;
        const char* faults; // faults.json; "" to serve another site's package
        const std::string& error;
        const char* reason; // in each failed attempt
    } cases[] = {
        {"htmlpage", "{\"html\": {\"target.dat\": 4}}", unreadable, "not Base64 data"},
        {"foreign", "", unreadable, "does not belong"},
        {"huge", "{\"huge\": {\"target.dat\": 5000000}}", failed, "larger than 4194304 bytes"},
        {"silent", "{\"slow\": {\"target.dat\": 30}}", failed, "no answer within 1 seconds"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.db);
        Fixture f;
        const auto server = BuildDb(f.scratch.Root(), c.db, {{"Other"}, {"Target", "5"}});
        ASSERT_FALSE(server.empty());
        // Target is revision 1 locally and 5 on the server, so an update of it is attempted in
        // every case.
        InstallLocal(f.home, c.db, {{"Other"}, {"Target", "1"}});
        // Target's local package becomes a copy of Other's, and both its bytes and the index bytes
        // are recorded, to prove that the failed run changes neither.
        WriteRaw(f.home / "Sites/Target.dat", ReadAll(f.home / "Sites/Other.dat"));
        const std::string before = ReadAll(f.home / "Sites/Target.dat");
        const std::string indexBefore = ReadAll(f.home / "Sites/sites.dat");
        // An empty faults string means no fault file; instead the server's target.dat is
        // overwritten with other.dat, a readable package of the wrong site.
        if (*c.faults)
            WriteRaw(DbFolder(c.db) / "faults.json", c.faults);
        else
            std::filesystem::copy_file(DbFolder(c.db) / "packages/other.dat",
                                       DbFolder(c.db) / "packages/target.dat",
                                       std::filesystem::copy_options::overwrite_existing);
        std::filesystem::create_directories(f.home);
        auto config = f.Config(server);
        // A one-second time-out keeps the silent case short: each of the four attempts gives up
        // after a second, which matches the reason text.
        config.timeoutSeconds = 1;
        SiteDatabaseUpdate update(DataFolder(f.home), f.scratch / "Temp00001", config, f.events);
        const auto result = update.Run();
        EXPECT_FALSE(result.successful);
        EXPECT_EQ(f.events.errors, (Names{c.error}));
        // Four failure reports, one per attempt, the same count as in the short-answer test.
        ASSERT_EQ(f.events.failures.size(), 4u) << ::testing::PrintToString(f.events.failures);
        for (const auto& failure : f.events.failures) {
            // Failures name the server's lower-case package file, target.dat.
            EXPECT_EQ(failure.rfind("target.dat: ", 0), 0u) << failure;
            EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
        }
        EXPECT_EQ(ReadAll(f.home / "Sites/Target.dat"), before);
        EXPECT_EQ(ReadAll(f.home / "Sites/sites.dat"), indexBefore);
        EXPECT_FALSE(std::filesystem::exists(f.home / "Sites/tempsite.dat"));
    }
}

// A Stop during Beta's download: Alpha is finished and kept, Beta is dropped, and Gamma never
// starts.
TEST(SiteUpdate, StopDuringASlowDownloadEndsAtOnceAndKeepsTheSitesDone) {
    Fixture f;
    const auto server = BuildDb(f.scratch.Root(), "slow", {{"Alpha"}, {"Beta"}, {"Gamma"}});
    ASSERT_FALSE(server.empty());
    // Beta's answer is held until the test releases it, after the run ended:
    // a run that waited for it would never end.
    WriteRaw(DbFolder("slow") / "faults.json", "{\"hold\": {\"beta.dat\": \"release-beta\"}}");
    std::filesystem::create_directories(f.home);
    SiteDatabaseUpdate update(DataFolder(f.home), f.scratch / "Temp00001", f.Config(server), f.events);
    // Run goes to another thread so that this thread can wait for a status and then call Stop;
    // update outlives the lambda's reference because get is called before the test ends.
    auto running = std::async(std::launch::async, [&] { return update.Run(); });
    // Blocks until Beta's turn has begun; Alpha's download line comes before it.
    f.events.WaitForStatus("Downloading Beta...");
    // Let the request reach the server before stopping.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // Called from this thread while Run is waiting on Beta's held answer.
    update.Stop();
    // get returns only once Run has returned, so reaching the next line shows that the stop ended
    // the run without Beta's answer.
    const auto result = running.get();
    // Lets the server send the held answer now that the run is over.
    WriteRaw(DbFolder("slow") / "release-beta", "");
    EXPECT_FALSE(result.successful);
    // stopped tells a user's Stop apart from a failure; both leave successful false.
    EXPECT_TRUE(result.stopped);
    EXPECT_TRUE(f.events.errors.empty()) << "Stop shows no error box";
    // The index was rewritten with Alpha alone, not with all three server sites.
    EXPECT_EQ(f.IndexNames(), (Names{"Alpha"}));
    EXPECT_TRUE(std::filesystem::exists(f.home / "Sites/Alpha.dat"));
    EXPECT_FALSE(std::filesystem::exists(f.home / "Sites/Beta.dat"));
    EXPECT_FALSE(std::filesystem::exists(f.home / "Sites/tempsite.dat"));
    // Gamma's download was never started.
    EXPECT_EQ(f.events.Count("Downloading Gamma"), 0);
}

// A hand-cut index: Cut's record lacks its closing line and ends in blank lines, and the server
// has Cut at the same revision plus a new site, Whole.
TEST(SiteUpdate, ALastRecordWithoutItsClosingLineIsMendedOnRewrite) {
    Fixture f;
    const auto server = BuildDb(f.scratch.Root(), "mend", {{"Cut"}, {"Whole"}});
    ASSERT_FALSE(server.empty());
    InstallLocal(f.home, "mend", {{"Cut"}});
    // The record was cut short: no "</SITE>", empty lines after it.
    WriteRaw(f.home / "Sites/sites.dat",
             "<SITE>\r\n<SITENAME>Cut</SITENAME>\r\n<UPDATE>1</UPDATE>\r\n\r\n\r\n");
    const auto result = f.Run(server);
    ASSERT_TRUE(result.successful);
    // In the rewritten index the blank lines are gone, Cut gets its closing tag, Whole is
    // appended, and records are joined by CR LF with no final line end. Both records show revision
    // 1, the default BuildDb gives.
    EXPECT_EQ(ReadAll(f.home / "Sites/sites.dat"),
              "<SITE>\r\n<SITENAME>Cut</SITENAME>\r\n<UPDATE>1</UPDATE>\r\n</SITE>\r\n"
              "<SITE>\r\n<SITENAME>Whole</SITENAME>\r\n<UPDATE>1</UPDATE>\r\n</SITE>");
    // The mended file also loads with the program's parser.
    EXPECT_EQ(f.IndexNames(), (Names{"Cut", "Whole"}));
}

// The server's version text is newer than the program's; the question shows the server's version
// as given and the program's own.
TEST(SiteUpdate, ANewerProgramVersionIsOfferedAndYesEndsTheRun) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        Fixture f;
        // answerYes is set before Run because the question is asked during it.
        f.events.answerYes = yes;
        const auto server = BuildDb(f.scratch.Root(), "newer", {{"Alpha"}}, "1.900 (released 2027)");
        ASSERT_FALSE(server.empty());
        const auto result = f.Run(server);
        EXPECT_EQ(
            f.events.questions,
            (Names{"New version of Quillon was detected on server. Would you like to be forwarded to the "
                   "download page?\n\nCurrent version:1.900 (released 2027)\nYour version: 1.853"}));
        // Yes opens the download page and ends the run unsuccessfully before any package is
        // fetched; no carries on to a normal update.
        EXPECT_EQ(result.successful, !yes);
        EXPECT_EQ(f.events.pages, yes ? Names{"http://127.0.0.1:9/download"} : Names{});
        EXPECT_EQ(std::filesystem::exists(f.home / "Sites/Alpha.dat"), !yes);
    }
}

TEST(SiteUpdate, AWrongAccountKeyFailsWithTheIndexError) {
    Fixture f;
    const auto server = BuildDb(f.scratch.Root(), "account", {{"Alpha"}});
    ASSERT_FALSE(server.empty());
    std::filesystem::create_directories(f.home);
    auto config = f.Config(server);
    // Appending one character to the key is enough for the server to refuse the index.
    config.key += "x";
    SiteDatabaseUpdate update(DataFolder(f.home), f.scratch / "Temp00001", config, f.events);
    const auto result = update.Run();
    EXPECT_FALSE(result.successful);
    // The index error message is compared with its trailing space.
    EXPECT_EQ(f.events.errors, (Names{"An error occurred while downloading the site database index. "}));
    ASSERT_FALSE(f.events.failures.empty());
    // The last attempt's reason carries the server's 403 status.
    EXPECT_NE(f.events.failures.back().find("403"), std::string::npos) << f.events.failures.back();
    EXPECT_FALSE(std::filesystem::exists(f.home / "Sites/Alpha.dat"));
}

TEST(SiteUpdate, HttpsWorksWithTheServersCertificateCheckedAndFailsWithoutTrust) {
    // The TLS server's base address comes from the test server's settings; the test cannot run
    // without it.
    const std::string tls = TestServer("DBSERVER_TLS_BASE");
    ASSERT_FALSE(tls.empty()) << "the fixture's TLS database server is not running";
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "not trusted");
        Fixture f;
        ASSERT_FALSE(BuildDb(f.scratch.Root(), "tls", {{"Secure"}}).empty());
        std::filesystem::create_directories(f.home);
        // The /tls path selects the database built above under the same name.
        auto config = f.Config(tls + "/tls");
        // Only the trusted case names the test certificate as its CA file; the other case keeps
        // default trust, which must refuse the server's certificate.
        if (trusted) config.http.caFile = TestServer("DBSERVER_TLS_CERT");
        SiteDatabaseUpdate update(DataFolder(f.home), f.scratch / "Temp00001", config, f.events);
        const auto result = update.Run();
        EXPECT_EQ(result.successful, trusted) << ::testing::PrintToString(f.events.failures);
        EXPECT_EQ(std::filesystem::exists(f.home / "Sites/Secure.dat"), trusted);
        if (!trusted) {
            EXPECT_EQ(f.events.errors,
                      (Names{"An error occurred while downloading the site database index. "}));
            ASSERT_FALSE(f.events.failures.empty());
            // The reason mentions the certificate, so the run failed on verification rather than
            // on the connection.
            EXPECT_NE(f.events.failures.back().find("certificate"), std::string::npos)
                << f.events.failures.back();
        }
    }
}

} // namespace
} // namespace quillon::test
