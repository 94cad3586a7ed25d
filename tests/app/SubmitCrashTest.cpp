// A submission killed with SIGKILL at random moments and taken up again with
// --resume, until a run finishes: every queued site is submitted, and none
// twice except a site that was in progress when a kill came.
#include <gtest/gtest.h>

#include <random>

#include "SubmitTestSupport.h"
#include "tests/sites/SitesTestSupport.h"

namespace quillon::test {
namespace {

constexpr int kSites = 16;

// A data folder with the generated site database of the simulator's
// generated sites and the demo product; the settings reach the simulator.
void MakeDataFolder(const std::filesystem::path& home, const std::string& port) {
    std::filesystem::copy(BinDir() + "/../share/quillon/defaults", home,
                          std::filesystem::copy_options::recursive);
    std::filesystem::remove_all(home / "Sites");
    ASSERT_EQ(RunProgram({"python3", SourceDir() + "/tools/sitesim/gendb.py", "--count",
                          std::to_string(kSites), "--out", home.string(), "--cli", Cli()},
                         home / "gendb.out"),
              0)
        << ReadAll(home / "gendb.out");
    WriteRaw(home / "Prefs.ini",
             "<Proxy_Type>HTTP Proxy</Proxy_Type>\r\n<Proxy_Server>127.0.0.1</Proxy_Server>\r\n"
             "<Proxy_Port>" +
                 port + "</Proxy_Port>\r\n<Validate_Links>N</Validate_Links>");
    std::filesystem::copy_file(SourceDir() + "/data/demo/quillon-demo.xml", home / "quillon-demo.xml");
    ASSERT_EQ(
        RunProgram({Cli(), "--home", home.string(), "pad", "import", (home / "quillon-demo.xml").string()},
                   home / "import.out"),
        0)
        << ReadAll(home / "import.out");
    WriteRaw(
        home / "Products/Quillon Demo Works/Quillon Demo/password.dat",
        "<Common_Login>author</Common_Login>\r\n<Common_EMail_Login>author@quillon.test</Common_EMail_Login>"
        "\r\n<Common_Password>pw</Common_Password>");
}

TEST(SubmitCrash, KilledRunsResumeWithEverySiteSubmittedOnce) {
    TempTree scratch;
    // Each answer takes 25 ms, so a run lasts long enough to be killed in
    // every part of its work.
    Simulator sim(scratch.Root(), {"--no-demo", "--generate", std::to_string(kSites), "--delay-ms", "25"});
    ASSERT_FALSE(sim.Port().empty()) << ReadAll(scratch / "sim.log");
    const auto home = scratch / "data";
    MakeDataFolder(home, sim.Port());
    if (HasFatalFailure()) return;

    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delay(30, 400);
    int kills = 0;
    int finalStatus = -1;
    std::string output;
    for (int attempt = 0; attempt < 60 && finalStatus < 0; ++attempt) {
        // --all for the first run; later runs take up the resume files (and
        // fall back to --all when a kill came before any were written).
        Child run({Cli(), "--home", home.string(), "submit", "--company", "Quillon Demo Works", "--product",
                   "Quillon Demo", "--all", "--resume"},
                  scratch / "run.out");
        const bool killNow = attempt < 40;
        if (killNow && !run.WaitFor(std::chrono::milliseconds(delay(random)))) {
            run.Kill(SIGKILL);
            const int status = run.Wait();
            if (status == 128 + SIGKILL) {
                ++kills;
                continue;
            }
            // The run finished just before the signal arrived: that is the
            // final run (starting another would submit everything again).
            finalStatus = status;
            output = ReadAll(scratch / "run.out");
            break;
        }
        finalStatus = run.Wait();
        output = ReadAll(scratch / "run.out");
    }
    ASSERT_EQ(finalStatus, 0) << output;
    EXPECT_GE(kills, 3) << "the runs were not interrupted often enough to test anything";

    // Every site's submission reached its site; a repeat only for a site
    // that a kill interrupted (several kills in a row can catch the same
    // site in progress), so never more repeats than kills.
    const auto counts = SimRecord({"count", sim.Record().string(), "submit"}, scratch.Root());
    ASSERT_EQ(counts.size(), static_cast<size_t>(kSites)) << ::testing::PrintToString(counts);
    int extra = 0;
    for (const auto& line : counts) {
        const int n = std::stoi(line.substr(line.find(' ') + 1));
        EXPECT_GE(n, 1) << line;
        EXPECT_LE(n, 1 + kills) << line;
        extra += n - 1;
    }
    EXPECT_LE(extra, kills);

    // Result.txt of the day: each site once, but for the same interrupted ones.
    std::filesystem::path runFolder;
    for (const auto& entry : std::filesystem::directory_iterator(home / "Submits")) runFolder = entry.path();
    std::map<std::string, int> results;
    for (const auto& line : SplitText(ReadAll(runFolder / "Result.txt"))) {
        EXPECT_EQ(line.substr(line.find(" - ")), " - Done") << line;
        ++results[line.substr(0, line.find(" - "))];
    }
    EXPECT_EQ(results.size(), static_cast<size_t>(kSites));
    EXPECT_FALSE(std::filesystem::exists(home / "Products/Quillon Demo Works/Quillon Demo/Resume"));
}

// Interrupts a run after its first site, then resumes it; with
// damageSnapshot the resume snapshot is damaged in between.
void InterruptAndResume(bool damageSnapshot) {
    TempTree scratch;
    Simulator sim(scratch.Root(), {"--no-demo", "--generate", std::to_string(kSites), "--delay-ms", "40"});
    ASSERT_FALSE(sim.Port().empty()) << ReadAll(scratch / "sim.log");
    const auto home = scratch / "data";
    MakeDataFolder(home, sim.Port());
    if (::testing::Test::HasFatalFailure()) return;
    const std::vector<std::string> submit{Cli(),       "--home",       home.string(),
                                          "submit",    "--company",    "Quillon Demo Works",
                                          "--product", "Quillon Demo", "--all"};
    Child run(submit, scratch / "run.out");
    // Interrupted once the first site has finished.
    for (int i = 0; i < 2000 && ReadAll(scratch / "run.out").find(" - Done") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    run.Kill(SIGINT);
    ASSERT_TRUE(run.WaitFor(std::chrono::seconds(20)));
    EXPECT_EQ(run.Wait(), 130) << ReadAll(scratch / "run.out");
    const auto resume = home / "Products/Quillon Demo Works/Quillon Demo/Resume";
    const auto left = SplitText(ReadAll(resume / "sites.dat"));
    ASSERT_FALSE(left.empty());
    EXPECT_LT(left.size(), static_cast<size_t>(kSites));

    if (damageSnapshot) {
        // The first length of the snapshot wraps around when one is added.
        const auto snapshot = resume / "snapshot.dat";
        std::string text = ReadAll(snapshot);
        const std::size_t at = text.find("log.dat ");
        ASSERT_NE(at, std::string::npos);
        text = text.substr(0, at + 8) + "18446744073709551615" + text.substr(text.find('\n', at));
        WriteRaw(snapshot, text);
    }

    std::vector<std::string> again = submit;
    again.push_back("--resume");
    ASSERT_EQ(RunProgram(again, scratch / "run2.out"), 0) << ReadAll(scratch / "run2.out");
    const bool noticed =
        ReadAll(scratch / "run2.out").find("snapshot.dat is damaged and was left aside") != std::string::npos;
    EXPECT_EQ(noticed, damageSnapshot) << ReadAll(scratch / "run2.out");
    const auto out = SplitText(ReadAll(scratch / "run2.out"));
    // The second run did exactly the sites the first left.
    std::vector<std::string> done;
    for (const auto& line : out)
        if (line.size() > 7 && line.substr(line.size() - 7) == " - Done")
            done.push_back(line.substr(0, line.size() - 7));
    EXPECT_EQ(done, left);
    EXPECT_NE(ReadAll(scratch / "run2.out").find("Total Processed: " + std::to_string(kSites)),
              std::string::npos);
}

TEST(SubmitCrash, InterruptStopsTheRunAndKeepsTheRestForResume) { InterruptAndResume(false); }

TEST(SubmitCrash, ADamagedSnapshotIsLeftAsideAndTheResumeGoesOn) { InterruptAndResume(true); }

} // namespace
} // namespace quillon::test
