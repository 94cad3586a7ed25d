// quillon-cli sites update against the database server of the ctest
// fixture: its progress lines and outcome, the settings it reads, a key it
// never prints, and a data folder that survives kill -9 at any moment.
#include <gtest/gtest.h>

#include <csignal>
#include <random>

#include "UpdateTestSupport.h"
#include "core/text/FileIO.h"
#include "core/DataFolder.h"
#include "sites/SiteTable.h"
#include "tests/support/CliRunner.h"

namespace quillon::test {
namespace {

using Names = std::vector<std::string>;

// A data folder in use (it has its settings) without a site database.
std::filesystem::path MakeHome(const TempTree& scratch, const std::string& prefs = {}) {
    const auto home = scratch / "home";
    WriteRaw(home / "Prefs.ini", prefs);
    return home;
}

Names ListedSites(const std::filesystem::path& home, std::string* err = nullptr) {
    const CliResult list = RunCli({"--home", home.string(), "sites", "list"});
    EXPECT_EQ(list.code, 0) << list.err;
    if (err) *err = list.err;
    Names names;
    for (const auto& line : SplitLines(list.out, LineEnds::CrLfOrLf))
        if (!line.empty()) names.push_back(line.substr(0, line.find('\t')));
    return names;
}

TEST(SitesUpdateCli, PrintsOneLinePerStepAndTheOutcome) {
    TempTree scratch;
    const auto server = BuildDb(scratch.Root(), "cli", {{"Alpha"}, {"Beta"}});
    ASSERT_FALSE(server.empty());
    const auto home = MakeHome(scratch);
    const std::string account = TestServer("DBSERVER_ACCOUNT"), key = TestServer("DBSERVER_KEY");
    const CliResult run = RunCli(
        {"--home", home.string(), "sites", "update", "--server", server, "--account", account, "--key", key});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out,
              "Connecting to host...\n"
              "Loading version information...\n"
              "Loading site database index file...\n"
              "Found: 2 new, 0 updated, 0 outdated sites.\n"
              "Downloading Alpha...\n"
              "Downloaded Sites: 1 of 2\n"
              "Downloading Beta...\n"
              "Downloaded Sites: 2 of 2\n"
              "Sites added: 2\n  Alpha\n  Beta\n"
              "Sites updated: 0\n"
              "Obsolete sites deleted: 0\n"
              "Database updated successfully. 2 sites added, 0 sites updated and 0 sites deleted.\n");
    EXPECT_EQ(ListedSites(home), (Names{"Alpha", "Beta"}));

    // The settings stand in for the options.
    WriteRaw(home / "Prefs.ini", "<Database_Server>" + server + "</Database_Server>\r\n<Database_Account>" +
                                     account + "</Database_Account>\r\n<Database_Key>" + key +
                                     "</Database_Key>");
    const CliResult again = RunCli({"--home", home.string(), "sites", "update"});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_NE(again.out.find("\nNo updates was found.\n"), std::string::npos) << again.out;
}

TEST(SitesUpdateCli, AFailedUpdateExitsWithOneAndNeverShowsTheKey) {
    TempTree scratch;
    const auto server = BuildDb(scratch.Root(), "clifail", {{"Alpha"}});
    ASSERT_FALSE(server.empty());
    const std::string wrongKey = "Wr0ng-Secret-Key";
    // From the options and from the settings alike.
    const auto home =
        MakeHome(scratch, "<Database_Server>" + server + "</Database_Server>\r\n<Database_Account>" +
                              TestServer("DBSERVER_ACCOUNT") + "</Database_Account>\r\n<Database_Key>" +
                              wrongKey + "</Database_Key>");
    for (const bool fromOptions : {true, false}) {
        SCOPED_TRACE(fromOptions ? "options" : "settings");
        std::vector<std::string> args{"--home", home.string(), "sites", "update"};
        if (fromOptions)
            args.insert(args.end(), {"--account", TestServer("DBSERVER_ACCOUNT"), "--key", wrongKey});
        const CliResult run = RunCli(args);
        EXPECT_EQ(run.code, 1);
        EXPECT_NE(run.out.find("\nSite database update failed.\n"), std::string::npos) << run.out;
        EXPECT_NE(run.err.find("error: An error occurred while downloading the site database index. "),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(run.out.find(wrongKey), std::string::npos);
        EXPECT_EQ(run.err.find(wrongKey), std::string::npos);
    }
    EXPECT_TRUE(ListedSites(home).empty());

    // No server at all is a usage error.
    const auto bare = scratch / "bare";
    WriteRaw(bare / "Prefs.ini", "");
    EXPECT_EQ(RunCli({"--home", bare.string(), "sites", "update"}).code, 2);
}

TEST(SitesUpdateCli, KilledAtRandomMomentsLeavesADataFolderThatListsItsSites) {
    TempTree scratch;
    std::vector<DbSite> sites;
    std::string slow;
    for (int i = 1; i <= 12; ++i) {
        const std::string name = "Site" + std::to_string(100 + i);
        sites.push_back({name, "1"});
        slow += std::string(slow.empty() ? "" : ", ") + "\"site" + std::to_string(100 + i) + ".dat\": 0.1";
    }
    const auto server = BuildDb(scratch.Root(), "killed", sites);
    ASSERT_FALSE(server.empty());
    WriteRaw(DbFolder("killed") / "faults.json", "{\"slow\": {" + slow + "}}");
    const auto home = MakeHome(scratch);
    const std::vector<std::string> args{"--home",    home.string(),
                                        "sites",     "update",
                                        "--server",  server,
                                        "--account", TestServer("DBSERVER_ACCOUNT"),
                                        "--key",     TestServer("DBSERVER_KEY")};
    std::mt19937 random(20261213);
    std::uniform_int_distribution<int> delay(20, 1600);
    int kills = 0;
    for (int round = 0; round < 12 && kills < 6; ++round) {
        TempTree capture;
        const pid_t pid = StartCli(args, capture.Root());
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(delay(random)));
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ++kills;
        }
        // The folder starts, and every site of its index has a package that loads.
        std::string err;
        const Names listed = ListedSites(home, &err);
        Names indexed;
        for (const auto& site : SiteTable::ParseIndex(LoadLines(home / "Sites/sites.dat")))
            indexed.push_back(site.SiteName);
        // Nothing refused; a folder the update had not reached yet says how
        // to get a site database.
        EXPECT_EQ(err, indexed.empty() ? DataFolder::NoSitesMessage(home / "Sites") + "\n" : "")
            << "round " << round;
        EXPECT_EQ(listed, indexed) << "round " << round;
        // Whole runs add the server's sites in its order, so what is there is a prefix of it.
        for (std::size_t i = 0; i < listed.size(); ++i) EXPECT_EQ(listed[i], sites.at(i).name);
        // A run that got through leaves nothing to download: start afresh.
        if (listed.size() == sites.size()) std::filesystem::remove_all(home / "Sites");
    }
    EXPECT_GE(kills, 3) << "the runs were not interrupted often enough to test anything";
    const CliResult last = RunCli(args);
    EXPECT_EQ(last.code, 0) << last.err;
    EXPECT_EQ(ListedSites(home).size(), sites.size());
}

} // namespace
} // namespace quillon::test
