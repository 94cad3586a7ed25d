// scripts/demo end to end: the demo product submitted by quillon-cli submit
// to the simulator's demo sites; each site's result word, the run records
// and what the simulated sites received.
#include <gtest/gtest.h>

#include "SubmitTestSupport.h"
#include "core/archive/ZipArchive.h"
#include "tests/sites/SitesTestSupport.h"

namespace quillon::test {
namespace {

// Reads a whole file and splits it with SplitText, so CRLF endings compare like LF and a missing
// final newline still yields the last line.
std::vector<std::string> Lines(const std::filesystem::path& file) { return SplitText(ReadAll(file)); }

// Runs the demo script as a user would, then checks four things: the progress lines, the counters,
// the run records and resume files in the demo home, and what the simulated sites recorded.
TEST(SubmitEndToEnd, TheDemoProductReachesEveryDemoSite) {
    TempTree scratch;
    const auto home = scratch / "data";
    // The build folder handed to the script is one level above BinDir; stdout and stderr both land
    // in demo.out, and the status is the exit code, or 128 plus the signal if the script was
    // killed.
    const int status = RunProgram({SourceDir() + "/scripts/demo", "--cli"}, scratch / "demo.out",
                                  {{"QUILLON_BUILD_DIR", BinDir() + "/.."},
                                   {"QUILLON_DEMO_HOME", home.string()},
                                   {"QUILLON_DEMO_EXPIRE", "2"}});
    const std::string output = ReadAll(scratch / "demo.out");
    // ASSERT stops the test here, because every later check reads files that only a finished demo
    // run leaves behind.
    ASSERT_EQ(status, 0) << output;

    // Ten sites in the order their words appear in Result.txt; this is also the order the progress
    // lines must follow.
    const std::vector<std::string> expected{
        "FreewareHarbor - Done",    "ShareSpot - Done",       "UtilityVault - Exists", "GameDepot - Pending",
        "ProgrammiItalia - Failed", "DownloadPlanet - Error", "SnailSoft - Timeout",   "PixelSoft - Pending",
        "NullDownloads - Error",    "LostPacket - Error",
    };
    // One progress line per site as it finished (an Error with its reason),
    // then the counters.
    std::vector<std::string> printed = expected;
    // Entries 5, 8 and 9 are the three Error sites; their progress lines add the reason in
    // parentheses, while Result.txt keeps only the word.
    printed[5] = "DownloadPlanet - Error (Database Unavailable)";
    printed[8] = "NullDownloads - Error (Error connecting to host.)";
    printed[9] = "LostPacket - Error (Empty reply from server)";
    std::vector<std::string> progress;
    // Keeps only output lines that equal one of the expected lines exactly, so the comparison
    // below checks both that each one was printed and the order they were printed in.
    for (const auto& line : SplitText(output))
        for (const auto& e : printed)
            if (line == e) progress.push_back(line);
    EXPECT_EQ(progress, printed) << output;
    // The three counters are matched as one substring, so they must be adjacent and in this order;
    // Total Processed 10 equals the number of demo sites.
    EXPECT_NE(output.find("Left to submit: 0\nTotal Processed: 10\nSucessful: 3\n"), std::string::npos)
        << output;
    EXPECT_NE(output.find("Waiting for CAPTCHA codes: PixelSoft"), std::string::npos);
    EXPECT_NE(output.find("Waiting for account data by mail: GameDepot"), std::string::npos);

    std::filesystem::path runFolder;
    // directory_iterator order is unspecified and the loop keeps the last entry; this is exact
    // only because the fresh scratch home holds a single run folder.
    for (const auto& entry : std::filesystem::directory_iterator(home / "Submits")) runFolder = entry.path();
    ASSERT_FALSE(runFolder.empty());
    EXPECT_NE(output.find("Run records:     " + runFolder.string()), std::string::npos) << output;
    // The plain result words, without Error reasons, in the same site order as the expected list.
    EXPECT_EQ(Lines(runFolder / "Result.txt"), expected);
    const auto details = Lines(runFolder / "DetailResult.txt");
    EXPECT_EQ(details.front(), "FreewareHarbor - Loading submission page - Done");
    EXPECT_NE(std::find(details.begin(), details.end(), "ShareSpot - Sending PAD file... - Done"),
              details.end());
    EXPECT_NE(std::find(details.begin(), details.end(), "SnailSoft - Loading submission page - Timeout"),
              details.end());
    // PixelSoft waits for its CAPTCHA code and GameDepot for its mailed
    // account: the resume files take them to the desktop program.
    const auto resume = home / "Products/Quillon Demo Works/Quillon Demo/Resume";
    // Each file is checked by its full list of lines, so a stray extra site in either list fails
    // the test.
    EXPECT_EQ(Lines(resume / "sites.dat"), (std::vector<std::string>{"PixelSoft"}));
    EXPECT_EQ(Lines(resume / "pending.dat"), (std::vector<std::string>{"GameDepot"}));
    EXPECT_EQ(Lines(resume / "resume.dat").at(0), "1");
    EXPECT_NE(output.find("open \"Quillon Demo\" in the desktop program (quillon) and accept to resume"),
              std::string::npos)
        << output;

    // What the sites received.
    const auto record = home / "sitesim-requests.jsonl";
    // The reader returns the fields of freewareharbor's submit request in order; if the reader
    // itself fails, it returns one "failed: ..." line, which then fails the comparisons below.
    auto fields = SimRecord({"fields", record.string(), "freewareharbor", "submit"}, scratch.Root());
    ASSERT_FALSE(fields.empty());
    // The token changes from run to run, so only its prefix and a non-empty value are checked
    // (size above 6 means at least one character after "token="). It is then erased so the
    // remaining fields can be compared exactly.
    EXPECT_TRUE(fields[0].rfind("token=", 0) == 0 && fields[0].size() > 6) << fields[0];
    fields.erase(fields.begin());
    EXPECT_EQ(fields,
              (std::vector<std::string>{
                  "name=Quillon Demo", "version=1.5", "type=Shareware", "email=author@quillon.test",
                  "url=http://www.quillon.test/demo.html", "download=http://www.quillon.test/demo.zip",
                  "pad_url=http://www.quillon.test/pad.xml", "os=WinXP,Linux", "category=101",
                  "description=Quillon Demo is a small notebook for quick notes. Tag a note, search it "
                  "back in a moment, and keep everything in one tidy file. Notes can be printed, exported "
                  "as plain text and moved between computers.",
                  "send=Submit"}));
    // Login form fields that sharespot received, checked one by one because their order and any
    // extra fields are not pinned.
    auto login = SimRecord({"fields", record.string(), "sharespot", "login"}, scratch.Root());
    EXPECT_NE(std::find(login.begin(), login.end(), "login=author"), login.end())
        << ::testing::PrintToString(login);
    EXPECT_NE(std::find(login.begin(), login.end(), "password=demo-pass"), login.end());
    // The PAD file went byte for byte.
    const auto pad = SimRecord({"sha256", (home / "quillon-demo.xml").string()}, scratch.Root());
    const auto files = SimRecord({"files", record.string(), "sharespot", "submit"}, scratch.Root());
    ASSERT_EQ(pad.size(), 1u);
    EXPECT_EQ(
        files,
        (std::vector<std::string>{"pad " + pad[0] + " " +
                                  std::to_string(std::filesystem::file_size(home / "quillon-demo.xml"))}));
    // The listing check kept UtilityVault from a second submission, and
    // every site got its submission POST once: LostPacket, which drops the
    // connection after taking it, too.
    const auto posts = SimRecord({"count", record.string(), "submit"}, scratch.Root());
    // No line may start with utilityvault: its Exists result came without a submission POST.
    for (const auto& line : posts) EXPECT_EQ(line.rfind("utilityvault", 0), std::string::npos) << line;
    EXPECT_NE(std::find(posts.begin(), posts.end(), "lostpacket 1"), posts.end())
        << ::testing::PrintToString(posts);
    // The text from the last space on must be " 1", so no site got its POST twice.
    for (const auto& line : posts) EXPECT_EQ(line.substr(line.rfind(' ')), " 1") << line;
}

// Each argument set is a usage error and must exit with 2; out.txt is truncated on every run, so a
// failure shows only that case's output.
TEST(SubmitEndToEnd, BadArgumentsExitWithTwo) {
    TempTree scratch;
    // A one-field struct, so each case can be a brace list with its own trailing note.
    struct Case {
        std::vector<std::string> args;
    };
    const std::vector<Case> cases{
        {{"submit", "--company", "C", "--product", "P"}}, // no sites
        {{"submit", "--company", "C", "--product", "P", "--all", "--sites", "A"}}, // both
        {{"submit", "--company", "C", "--product", "P", "--all", "--parallel", "0"}}, // bad count
        {{"submit", "--product", "P", "--all"}}, // no company
        {{"submit", "--company", "C", "--product", "P", "--all", "--bogus", "1"}},
        {{"submit", "--company", "C", "--product", "P", "--resume", "--sites",
          "A"}}, // resume names its sites
    };
    for (const auto& c : cases) {
        // The global --home option comes before the subcommand and points at the empty scratch
        // root.
        std::vector<std::string> argv{Cli(), "--home", scratch.Root().string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(RunProgram(argv, scratch / "out.txt"), 2) << ReadAll(scratch / "out.txt");
    }
}

// scripts/demo --update: the demo's site database server, reached through
// the simulator like the sites, adds one site, updates one and drops one.
TEST(SubmitEndToEnd, TheDemoUpdatesItsSiteDatabaseFromItsServer) {
    TempTree scratch;
    const auto home = scratch / "data";
    // The update run needs no expiry setting; its output goes to update.out.
    const int status =
        RunProgram({SourceDir() + "/scripts/demo", "--update"}, scratch / "update.out",
                   {{"QUILLON_BUILD_DIR", BinDir() + "/.."}, {"QUILLON_DEMO_HOME", home.string()}});
    const std::string output = ReadAll(scratch / "update.out");
    ASSERT_EQ(status, 0) << output;
    // The third entry spans several lines, which pins each name directly under its own heading.
    for (const char* line :
         {"Found: 1 new, 1 updated, 1 outdated sites.", "Downloaded Sites: 2 of 2",
          "Sites added: 1\n  HarborExpress\nSites updated: 1\n  ShareSpot\n"
          "Obsolete sites deleted: 1\n  LostPacket\n",
          "Database updated successfully. 1 sites added, 1 sites updated and 1 sites deleted."})
        EXPECT_NE(output.find(line), std::string::npos) << line << "\n" << output;
    // The site index is read as text: the added site's SITENAME tag must be present and the
    // dropped one's gone, and the added site also gets its own .dat file.
    const std::string index = ReadAll(home / "Sites/sites.dat");
    EXPECT_NE(index.find("<SITENAME>HarborExpress</SITENAME>"), std::string::npos);
    EXPECT_EQ(index.find("<SITENAME>LostPacket</SITENAME>"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(home / "Sites/HarborExpress.dat"));
    // The update's requests went through the simulator, as the proxy setting says.
    EXPECT_NE(ReadAll(home / "sitesim-requests.jsonl").find("db.quillon.test"), std::string::npos);
}

// quillon-cli report errors on the records of a real demo run: the list,
// its export, and the archive with what may leave the machine.
TEST(SubmitEndToEnd, TheErrorReportOfTheDemoRun) {
    TempTree scratch;
    const auto home = scratch / "data";
    // A full demo run first, so the report has real run records to read.
    ASSERT_EQ(RunProgram({SourceDir() + "/scripts/demo", "--cli"}, scratch / "demo.out",
                         {{"QUILLON_BUILD_DIR", BinDir() + "/.."},
                          {"QUILLON_DEMO_HOME", home.string()},
                          {"QUILLON_DEMO_EXPIRE", "2"}}),
              0)
        << ReadAll(scratch / "demo.out");
    const std::string cli = BinDir() + "/quillon-cli";
    const std::vector<std::string> report = {cli,           "--home",    home.string(),        "report",
                                             "errors",      "--company", "Quillon Demo Works", "--product",
                                             "Quillon Demo"};
    // Copies the base report command and appends the extra arguments; report itself is never
    // changed, so every call starts from the same command.
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = report;
        args.insert(args.end(), extra.begin(), extra.end());
        return args;
    };
    const auto html = scratch / "errors.html";
    const auto archive = scratch / "report.zip";
    // One run writes both the HTML page and the archive.
    ASSERT_EQ(
        RunProgram(with({"--html", html.string(), "--archive", archive.string()}), scratch / "report.out"), 0)
        << ReadAll(scratch / "report.out");
    // Four tab-separated columns per site, for the five sites that neither succeeded nor wait.
    // LostPacket's reason here differs from the "Empty reply from server" shown in its progress
    // line.
    const std::vector<std::string> expected = {
        "ProgrammiItalia\tUnknown\tUnknown\tUnknown",
        "DownloadPlanet\tError submitting program information\tDatabase Unavailable\tUpdate Site Database and "
        "try again later",
        "SnailSoft\tHTTP request timed out\tHOST is unreachable. Possibly site is down.\tTry to resubmit later",
        "NullDownloads\tError submitting program information\tError connecting to host.\tUpdate Site Database "
        "and try again later",
        "LostPacket\tError submitting program information\tError connecting to host.\tUpdate Site Database and "
        "try again later",
    };
    std::vector<std::string> printed;
    for (const auto& line : SplitText(ReadAll(scratch / "report.out")))
        if (line.find('\t') != std::string::npos && line.rfind("  ", 0) != 0) printed.push_back(line);
    EXPECT_EQ(printed, expected) << ReadAll(scratch / "report.out");
    const std::string page = ReadAll(html);
    EXPECT_NE(page.find("<title>Quillon Error report for Quillon Demo 1.5</title>"), std::string::npos);
    EXPECT_NE(page.find("href=\"http://www.downloadplanet.test/\""), std::string::npos);

    ZipArchive zip;
    std::string bytes;
    EXPECT_TRUE(zip.ReadMember(archive, "product.dat", bytes));
    // The member names show which records are packed: the product data, the run's page capture for
    // DownloadPlanet and the text export.
    EXPECT_TRUE(zip.ReadMember(archive, "DownloadPlanet.htm2", bytes));
    EXPECT_TRUE(zip.ReadMember(archive, "ErrorReport.txt", bytes));
    // bytes still holds the last member read, ErrorReport.txt, so this check depends on that read
    // coming just before it. The export starts with the first site and uses CRLF line breaks.
    EXPECT_EQ(bytes.rfind("ProgrammiItalia\r\nUnknown", 0), 0u) << bytes;
    // Password and key files and the pages of successful sites must not be in the archive; a
    // failed ReadMember means the member is absent.
    for (const char* never : {"password.dat", "regkey.dat", "UtilityVault.htm1", "FreewareHarbor.htm1"})
        EXPECT_FALSE(zip.ReadMember(archive, never, bytes)) << never;

    // Sending without a report address sends nothing; bad arguments change nothing.
    EXPECT_EQ(RunProgram(with({"--send"}), scratch / "send.out"), 1);
    EXPECT_NE(ReadAll(scratch / "send.out").find("No error report address is configured"), std::string::npos);
    // Usage errors exit 2: a date that does not exist (31 February), --html without its value,
    // --archive given twice, and a stray argument.
    for (const auto& bad : std::vector<std::vector<std::string>>{
             {"--date", "31-02-2026"}, {"--html"}, {"--archive", "a.zip", "--archive", "b.zip"}, {"extra"}})
        EXPECT_EQ(RunProgram(with(bad), scratch / "bad.out"), 2) << ReadAll(scratch / "bad.out");
    // A well-formed date exits 1 rather than with the usage status 2.
    EXPECT_EQ(RunProgram(with({"--date", "01-01-2020"}), scratch / "none.out"), 1);
}

// What a release pipeline and a script meet: --quiet prints only the sites
// that did not succeed (each with its reason), --fail-on-error turns them
// into exit status 3, and --format json gives every list and get command
// JSON that a real parser reads.
TEST(SubmitEndToEnd, PipelineOptionsAndJsonOutput) {
    TempTree scratch;
    const auto home = scratch / "data";
    // The extra submit arguments make the run exit 3, because failed sites remain. EXPECT rather
    // than ASSERT keeps the later checks running, since the home is filled either way.
    EXPECT_EQ(RunProgram({SourceDir() + "/scripts/demo", "--cli"}, scratch / "demo.out",
                         {{"QUILLON_BUILD_DIR", BinDir() + "/.."},
                          {"QUILLON_DEMO_HOME", home.string()},
                          {"QUILLON_DEMO_EXPIRE", "2"},
                          {"QUILLON_DEMO_SUBMIT_ARGS", "--quiet --fail-on-error"}}),
              3);
    const std::string run = ReadAll(scratch / "demo.out");
    EXPECT_EQ(run.find("FreewareHarbor - Done"), std::string::npos) << run;
    EXPECT_EQ(run.find("Left to submit:"), std::string::npos) << run;
    // The leading newline makes each match start a line, and the trailing one makes the reason end
    // it; SnailSoft has no reason, so only its start is pinned.
    for (const char* line : {"\nDownloadPlanet - Error (Database Unavailable)\n",
                             "\nLostPacket - Error (Empty reply from server)\n", "\nSnailSoft - Timeout"})
        EXPECT_NE(run.find(line), std::string::npos) << line << "\n" << run;
    EXPECT_NE(run.find(" sites did not succeed"), std::string::npos) << run;

    const std::string cli = BinDir() + "/quillon-cli";
    const std::string company = "Quillon Demo Works";
    const std::string product = "Quillon Demo";
    // In the stored value, \n is a backslash followed by n, and the tab is a real tab. The get
    // case below expects Python to see a real newline and a real tab, so set turns the \n escape
    // into a newline and the JSON must escape both characters.
    ASSERT_EQ(RunProgram({cli, "--home", home.string(), "product", "set", "--company", company, "--product",
                          product, "English.Char_Desc_2000=Say \"hi\"\\nthen\ttab"},
                         scratch / "set.out"),
              0)
        << ReadAll(scratch / "set.out");
    // Each command's JSON, read by Python's parser and boiled down to a line.
    struct Case {
        std::vector<std::string> args;
        // The expression is evaluated with print(repr(...)), so a comma list becomes a tuple, e.g.
        // "(10, 'FreewareHarbor', True, 'PASSWORD')".
        std::string digest; // Python expression over d, the parsed output
        std::string expected;
    };
    const std::vector<Case> cases{
        {{"sites", "list"},
         "len(d), d[0]['name'], d[0]['categories'], d[2]['account_kind']",
         "(10, 'FreewareHarbor', True, 'PASSWORD')"},
        {{"company", "list"}, "d", "[{'name': 'Quillon Demo Works'}]"},
        {{"product", "list", "--company", company},
         "d[0]['name'], d[0]['version']",
         "('Quillon Demo', '1.5')"},
        {{"product", "get", "--company", company, "--product", product, "Program_Name",
          "English.Char_Desc_2000"},
         "d",
         "{'Program_Name': 'Quillon Demo', 'English.Char_Desc_2000': 'Say \"hi\"\\nthen\\ttab'}"},
        {{"accounts", "list", "--company", company, "--product", product},
         "[(r['site'], r['login'], r['password']) for r in d if r['site'] == 'ShareSpot']",
         "[('ShareSpot', 'author', '********')]"},
        {{"categories", "show", "--company", company, "--product", product},
         "sorted(r.keys()) == ['category', 'site'] and len(d) > 0 for r in d[:1]",
         "[True]"},
        {{"report", "errors", "--company", company, "--product", product},
         "len(d), d[0]['site'], d[1]['reason']",
         "(5, 'ProgrammiItalia', 'Database Unavailable')"},
        {{"sites", "member", "FreewareHarbor", "sub"},
         "type(d).__name__, type(d[0]).__name__",
         "('list', 'str')"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{cli, "--home", home.string()};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        // --format json goes after the subcommand's own arguments here; the yaml check below puts
        // --format before the subcommand.
        argv.insert(argv.end(), {"--format", "json"});
        const auto out = scratch / "out.json";
        ASSERT_EQ(RunProgram(argv, out), 0) << c.args[0] << " " << c.args[1] << "\n" << ReadAll(out);
        // A digest that starts with "sorted" is a bare generator clause, so it is wrapped in
        // brackets to make a list: "[sorted(r.keys()) == [...] and len(d) > 0 for r in d[:1]]"
        // gives "[True]".
        const std::string digest = c.digest.rfind("sorted", 0) == 0 ? "[" + c.digest + "]" : c.digest;
        ASSERT_EQ(
            RunProgram({"python3", "-c",
                        "import json,sys\nd=json.load(open(sys.argv[1]))\nprint(repr((" + digest + ")))",
                        out.string()},
                       scratch / "digest.out"),
            0)
            << ReadAll(out) << ReadAll(scratch / "digest.out");
        // print adds a newline, so the expected repr gets one too.
        EXPECT_EQ(ReadAll(scratch / "digest.out"), c.expected + "\n") << c.args[0] << " " << c.args[1];
    }
    // An output format the program does not know is a usage error.
    EXPECT_EQ(RunProgram({cli, "--home", home.string(), "--format", "yaml", "company", "list"},
                         scratch / "bad.out"),
              2);
}

} // namespace

} // namespace quillon::test
