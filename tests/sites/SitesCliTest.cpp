// quillon-cli package and sites commands, run as the built program against
// a temporary data folder.
#include <sys/wait.h>

#include <cstdio>

#include <gtest/gtest.h>

#include "tests/support/CliRunner.h"
#include "SitesTestSupport.h"
#include "core/text/FileIO.h"
#include "sites/PackageMembers.h"
#include "sites/SitePackage.h"
#include "sites/SiteTable.h"

namespace quillon {
namespace {

using test::ReadRaw;
using test::Record;
using test::ServerEncipher;
using test::TempTree;
using test::WriteRaw;

struct Result {
    // Stays -1 until Cli fills it from the run.
    int code = -1;
    std::string out;
};

// stdout only, or (withErrors) stderr after it.
Result Cli(const std::vector<std::string>& args, bool withErrors = false) {
    // RunCli runs the built program; stderr joins only when withErrors is set and is placed after
    // stdout, so one search finds lines from both streams.
    const test::CliResult ran = test::RunCli(args);
    return {ran.code, withErrors ? ran.out + ran.err : ran.out};
}

// Each test gets its own TempTree, with a home data folder inside it that the CLI is pointed at by
// --home.
class CliFixture : public ::testing::Test {
protected:
    TempTree tree;
    std::filesystem::path home = tree / "home";

    void Prefs(const std::string& key, const std::string& defaultKey) {
        // Prefs.ini sets the code page and the two package keys that the CLI reads from home; a
        // key may be empty, as the default-key test writes it.
        WriteRaw(home / "Prefs.ini", "<Code_Page>CP1252</Code_Page>\r\n<Package_Key>" + key +
                                         "</Package_Key>\r\n<Package_Default_Key>" + defaultKey +
                                         "</Package_Default_Key>");
    }
    // A package enciphered by the test's own cipher.
    void ServerPackage(const std::string& site, const std::string& ext, const std::string& plain,
                       const std::string& key, int first) {
        // Two members: site.ext holding plain enciphered by ServerEncipher with key and first, and
        // a plain cat member with one name and one number. first is passed through unchanged; the
        // tests vary it from 0 to 255.
        std::vector<PackageMember> members = {{site + "." + ext, ext, ServerEncipher(plain, key, first)},
                                              {site + ".cat", "cat", "A\r\n1"}};
        // Written as home/Sites/site.dat, the file that the CLI finds by site name.
        ASSERT_TRUE(SitePackage::Write(home / "Sites" / (site + ".dat"), members));
    }
    Result Member(const std::string& site, const std::string& ext) {
        // Reads one member through home's site table; only stdout is returned.
        return Cli({"--home", home.string(), "sites", "member", site, ext});
    }
};

// CR LF line ends, no final line end, code page bytes and a blank line, as a package member stores
// a script.
const std::string kScript = "First line\r\n|ProgramName| \xE9t\xE9\r\n\r\nHTTP\r\n127.0.0.1\r\n@\r\n-2";
// The same script as the CLI prints it: UTF-8, LF line ends, and a closing line end added.
const std::string kScriptUtf8 = "First line\n|ProgramName| \xC3\xA9t\xC3\xA9\n\nHTTP\n127.0.0.1\n@\n-2\n";

// Each package is enciphered with a different first value, including both ends, 0 and 255, and
// must read back as the same UTF-8 text.
TEST_F(CliFixture, ServerEncipheredPackagesReadBackExactlyWithThePackageKey) {
    Prefs(std::string(kBuiltInPackageKey), std::string(kBuiltInDefaultKey));
    std::string index;
    const std::vector<int> firsts = {0, 1, 77, 128, 254, 255};
    // The index lists every site before the packages exist, since the CLI finds sites through it.
    for (int first : firsts) index += Record("Server" + std::to_string(first));
    WriteRaw(home / "Sites/sites.dat", index);
    for (int first : firsts)
        ServerPackage("Server" + std::to_string(first), "sub", kScript, std::string(kBuiltInPackageKey),
                      first);
    for (int first : firsts) {
        SCOPED_TRACE(first);
        // Each site is read separately through the sites member command.
        const Result r = Member("Server" + std::to_string(first), "sub");
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, kScriptUtf8);
    }
}

TEST_F(CliFixture, WithoutAPackageKeyTheDefaultKeyReads) {
    // With an empty package key the default key is used; the package is enciphered with the
    // default key and a first value of 200.
    Prefs("", std::string(kBuiltInDefaultKey));
    WriteRaw(home / "Sites/sites.dat", Record("Fallback"));
    ServerPackage("Fallback", "12", kScript, std::string(kBuiltInDefaultKey), 200);
    const Result r = Member("Fallback", "12");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, kScriptUtf8);
    // The same package read with the 16-character key is other text.
    Prefs(std::string(kBuiltInPackageKey), std::string(kBuiltInDefaultKey));
    // Reading with the other key must not yield the script, so the key actually decides the
    // result.
    EXPECT_NE(Member("Fallback", "12").out, kScriptUtf8);
}

TEST_F(CliFixture, BuildCatAndMemberRoundTrip) {
    // A 16-character home key and a different default; the build below has no --key, so it takes
    // the home key.
    Prefs("MyOwnKey12345678", "Other07");
    const auto src = tree / "src";
    WriteRaw(src / "Round.sub", kScriptUtf8);
    WriteRaw(src / "ROUND.SSS", "a\nb\nc\nd"); // any letter case, no final line end
    WriteRaw(src / "Round.cat", "Caf\xC3\xA9\r\n1\r\nTools\r\n2\r\n");
    WriteRaw(src / "Round.cod", "<a href=\"x\">y</a>\n");
    // A .txt file and another site's file sit in the folder but must not become members.
    WriteRaw(src / "Round.txt", "not a member\n");
    WriteRaw(src / "Other.sub", "another site\n");
    // The index marks Round as having categories.
    WriteRaw(home / "Sites/sites.dat", Record("Round", "<CATEGORIES>YES</CATEGORIES>\r\n"));
    const std::string package = (home / "Sites/Round.dat").string();
    ASSERT_EQ(
        Cli({"--home", home.string(), "package", "build", "--site", "Round", "--out", package, src.string()})
            .code,
        0);

    std::vector<PackageMember> stored;
    // Reads the stored members back without deciphering, so each member's bytes can be checked by
    // extension.
    ASSERT_TRUE(SitePackage::ReadMembers(package, "Round", stored));
    std::map<std::string, std::string> byExt;
    for (const auto& m : stored) byExt[m.ext] = m.bytes;
    // Four members, sub, sss, cat and cod: the txt file and Other.sub were skipped, and the
    // upper-case ROUND.SSS is stored under the lower-case ext sss.
    ASSERT_EQ(byExt.size(), 4u);
    EXPECT_EQ(byExt["cat"], "Caf\xE9\r\n1\r\nTools\r\n2"); // plain, code page, CR LF
    // The cod member is stored plain, with its final line end dropped.
    EXPECT_EQ(byExt["cod"], "<a href=\"x\">y</a>");
    // Script members are stored enciphered with the home key and with CR LF ends, the same form
    // kScript has.
    EXPECT_EQ(DecipherMember(byExt["sub"], "MyOwnKey12345678"), kScript);
    EXPECT_EQ(DecipherMember(byExt["sss"], "MyOwnKey12345678"), "a\r\nb\r\nc\r\nd");

    // Without --key, package cat reads with home's key and prints the member as UTF-8 with LF
    // ends.
    const Result cat = Cli({"--home", home.string(), "package", "cat", package, "sub"});
    EXPECT_EQ(cat.code, 0);
    EXPECT_EQ(cat.out, kScriptUtf8);
    // The category member is plain, so any key reads it.
    EXPECT_EQ(Cli({"package", "cat", package, "cat", "--key", "irrelevant"}).out,
              "Caf\xC3\xA9\n1\nTools\n2\n");
    // A wrong key yields other text rather than the script.
    EXPECT_NE(Cli({"package", "cat", package, "sub", "--key", "WrongKey"}).out, kScriptUtf8);
    // Extension matching ignores letter case.
    EXPECT_EQ(Member("Round", "SUB").out, kScriptUtf8);
    EXPECT_EQ(Member("Round", "sss").out, "a\nb\nc\nd\n");
    EXPECT_EQ(Member("Round", "cat").out, "Caf\xC3\xA9\n1\nTools\n2\n");
    EXPECT_EQ(Member("Round", "zam").out, ""); // absent member: empty

    // An explicit key on both ends.
    const std::string second = (tree / "elsewhere/Round.dat").string();
    std::filesystem::create_directories(tree / "elsewhere");
    // A second build with --key and no --home: the key comes from the command line, and reading
    // back needs the same key.
    ASSERT_EQ(Cli({"package", "build", "--site", "Round", "--out", second, "--key", "K", src.string()}).code,
              0);
    EXPECT_EQ(Cli({"package", "cat", second, "sss", "--key", "K"}).out, "a\nb\nc\nd\n");
}

// sites list prints one tab-separated line per site that has a package: name, accepts, password,
// categories, language and URL, with All, n/a, NO, English and an empty URL when the record lacks
// them.
TEST_F(CliFixture, SitesListFollowsTheTable) {
    Prefs(std::string(kBuiltInPackageKey), std::string(kBuiltInDefaultKey));
    WriteRaw(home / "Sites/sites.dat",
             Record("First",
                    "<ACCEPTS>Games only</ACCEPTS>\r\n<PASSWORD>MAILPASSWORD</PASSWORD>\r\n"
                    "<CATEGORIES>YES</CATEGORIES>\r\n<LANGUAGE>Fran\xE7"
                    "ais</LANGUAGE>\r\n"
                    "<URL>http://first/</URL>\r\n") +
                 Record("NoPackage") + Record("Last"));
    // NoPackage gets no package file, so it is left out of the list.
    ServerPackage("First", "sub", "x", std::string(kBuiltInPackageKey), 1);
    ServerPackage("Last", "sub", "x", std::string(kBuiltInPackageKey), 1);
    const Result r = Cli({"--home", home.string(), "sites", "list"});
    EXPECT_EQ(r.code, 0);
    // The language field is converted from code page bytes to UTF-8 on output.
    EXPECT_EQ(r.out,
              "First\tGames only\tMAILPASSWORD\tYES\tFran\xC3\xA7"
              "ais\thttp://first/\n"
              "Last\tAll\tn/a\tNO\tEnglish\t\n");
}

// An index saved by an editor with LF line ends (or mixed ones) lists the
// same sites as the CR LF file; the site's category list may use LF too.
TEST_F(CliFixture, SitesListReadsLfAndCrLfIndexesAlike) {
    // Replaces each CR LF with end: it copies the text up to each CR LF and appends end only where
    // one was found. With end LF, "a CR LF b" becomes "a LF b".
    auto withEnds = [](std::string text, const std::string& end) {
        std::string out;
        for (size_t pos = 0; pos < text.size();) {
            size_t crlf = text.find("\r\n", pos);
            // With no CR LF left, the rest of the text is taken, and pos becomes size + 2, which
            // ends the loop.
            if (crlf == std::string::npos) crlf = text.size();
            out += text.substr(pos, crlf - pos);
            if (crlf < text.size()) out += end;
            pos = crlf + 2;
        }
        return out;
    };
    const std::string index =
        Record("First", "<CATEGORIES>YES</CATEGORIES>\r\n<URL>http://first/</URL>\r\n") +
        Record("Last", "<ACCEPTS>Games only</ACCEPTS>\r\n");
    const std::string expected =
        "First\tAll\tn/a\tYES\tEnglish\thttp://first/\n"
        "Last\tGames only\tn/a\tNO\tEnglish\t\n";
    struct Case {
        const char* what;
        std::string text;
    };
    // Four forms of one index: CR LF, all LF, all LF with the last LF cut off, and mixed, with the
    // first record in LF and the second in CR LF.
    const Case cases[] = {
        {"CR LF", index},
        {"LF", withEnds(index, "\n")},
        {"LF without a last line end", withEnds(index, "\n").substr(0, withEnds(index, "\n").size() - 1)},
        {"mixed",
         withEnds(Record("First", "<CATEGORIES>YES</CATEGORIES>\r\n<URL>http://first/</URL>\r\n"), "\n") +
             Record("Last", "<ACCEPTS>Games only</ACCEPTS>\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty home.
        std::filesystem::remove_all(home);
        Prefs(std::string(kBuiltInPackageKey), std::string(kBuiltInDefaultKey));
        WriteRaw(home / "Sites/sites.dat", c.text);
        ServerPackage("First", "sub", "x", std::string(kBuiltInPackageKey), 1);
        ServerPackage("Last", "sub", "x", std::string(kBuiltInPackageKey), 1);
        const Result r = Cli({"--home", home.string(), "sites", "list"});
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.out, expected);
        // Reading changed nothing on disk.
        EXPECT_EQ(ReadRaw(home / "Sites/sites.dat"), c.text);
    }
}

// Exit code 2 for an unknown site, a refused member extension or a site name with a path part; 1
// for a member or package that cannot be read and for a build that has nothing valid to write.
TEST_F(CliFixture, FailuresExitWithTheirCodes) {
    Prefs(std::string(kBuiltInPackageKey), std::string(kBuiltInDefaultKey));
    WriteRaw(home / "Sites/sites.dat", Record("Only"));
    ServerPackage("Only", "sub", "x", std::string(kBuiltInPackageKey), 1);
    EXPECT_EQ(Member("Nobody", "sub").code, 2);
    EXPECT_EQ(Member("Only", "exe").code, 2);
    // package cat of an absent member exits with 1, whereas sites member printed empty output for
    // one.
    EXPECT_EQ(Cli({"package", "cat", (home / "Sites/Only.dat").string(), "zam", "--key", "k"}).code, 1);
    EXPECT_EQ(Cli({"package", "cat", (tree / "missing.dat").string(), "sub", "--key", "k"}).code, 1);
    const auto empty = tree / "empty";
    std::filesystem::create_directories(empty);
    // A folder with no member files: the build fails with 1 and writes no output file.
    EXPECT_EQ(Cli({"package", "build", "--site", "X", "--out", (tree / "x.dat").string(), "--key", "k",
                   empty.string()})
                  .code,
              1);
    EXPECT_FALSE(std::filesystem::exists(tree / "x.dat"));
    // The same empty folder with ../X as the site gives 2, not 1, so the site name is rejected
    // before the folder is read.
    EXPECT_EQ(Cli({"package", "build", "--site", "../X", "--out", (tree / "x.dat").string(), "--key", "k",
                   empty.string()})
                  .code,
              2);
    // The length argument of 8 keeps the NUL inside the member text, and building from it fails
    // with 1.
    WriteRaw(empty / "X.sub", std::string("nul\0byte", 8));
    EXPECT_EQ(Cli({"package", "build", "--site", "X", "--out", (tree / "x.dat").string(), "--key", "k",
                   empty.string()})
                  .code,
              1);
}

// Refused packages, members and index records are named with the reason
// where the user asks for sites; the sites that remain work.
TEST_F(CliFixture, RefusedSitesAndMembersAreNamedWithTheirReason) {
    Prefs(std::string(kBuiltInPackageKey), std::string(kBuiltInDefaultKey));
    const std::string key(kBuiltInPackageKey);
    // Good appears twice and GOOD once in upper case, and two further records are dropped, so site
    // names compare without letter case and the first record is kept.
    WriteRaw(home / "Sites/sites.dat",
             Record("Good") + Record("Dup", "<LinkRequired>YES</LinkRequired>\r\n") + Record("NotZip") +
                 Record("Cut") + Record("Good", "<URL>http://127.0.0.1/second</URL>\r\n") + Record("GOOD"));
    test::WritePackage(home / "Sites", "Good", {{"sub", "good page"}}, key);
    // Dup's package gets an extra member Dup.suX, which RenameStoredMember then renames inside the
    // archive to Dup.sub, so that name appears twice.
    test::WritePackage(home / "Sites", "Dup",
                       {{"sub", "real page"}, {"=Dup.suX", "hostile copy"}, {"cat", "A\r\n1"}}, key);
    test::RenameStoredMember(home / "Sites/Dup.dat", "Dup.suX", "Dup.sub");
    WriteRaw(home / "Sites/NotZip.dat", "plain text, no archive");
    test::WritePackage(home / "Sites", "Cut", {{"sub", std::string(2000, 'c')}}, key);
    const std::string whole = ReadRaw(home / "Sites/Cut.dat");
    // Cut's package loses its last 30 bytes, so it is no longer a readable ZIP archive.
    WriteRaw(home / "Sites/Cut.dat", whole.substr(0, whole.size() - 30));

    const Result list = Cli({"--home", home.string(), "sites", "list"});
    EXPECT_EQ(list.code, 0);
    // stdout lists only Good and Dup: NotZip and Cut are refused as whole sites, while Dup keeps
    // its other members.
    EXPECT_EQ(list.out, "Good\tAll\tn/a\tNO\tEnglish\t\nDup\tAll\tn/a\tNO\tEnglish\t\n");
    // With stderr added, each refusal appears with its reason.
    const Result all = Cli({"--home", home.string(), "sites", "list"}, true);
    for (const char* line :
         {"refused: Good: 2 further records of this site name dropped; the first is kept\n",
          "refused: NotZip: the package is not a readable ZIP archive (",
          "refused: Cut: the package is not a readable ZIP archive (",
          "refused: Dup: member \"Dup.sub\" refused: it appears 2 times\n"})
        EXPECT_NE(all.out.find(line), std::string::npos) << line << "\n" << all.out;

    const Result notZip = Cli({"--home", home.string(), "sites", "member", "NotZip", "sub"}, true);
    EXPECT_EQ(notZip.code, 1);
    // Only the first 71 characters are compared, since the text in parentheses after them is not
    // fixed by the test.
    EXPECT_EQ(notZip.out.substr(0, 71),
              "the site NotZip was refused: the package is not a readable ZIP archive ");
    EXPECT_EQ(Cli({"--home", home.string(), "sites", "member", "Nobody", "sub"}).code, 2);
    // Exit 0 with no stdout: Dup's duplicated sub is refused, and only the refusal reaches stderr.
    const Result dup = Cli({"--home", home.string(), "sites", "member", "Dup", "sub"}, true);
    EXPECT_EQ(dup.code, 0);
    EXPECT_EQ(dup.out, "refused: Dup: member \"Dup.sub\" refused: it appears 2 times\n");
    // Dup's other members still read.
    EXPECT_EQ(Member("Dup", "cat").out, "A\n1\n");
    // Good still reads even though its duplicate records were dropped.
    EXPECT_EQ(Member("Good", "sub").out, "good page\n");
}

// Seeds home from the installed defaults and demo folders, imports the demo product's description,
// then chooses categories for two sites.
TEST(DemoSites, ChooseKeepsTheProductsCategories) {
    TempTree tree;
    const auto home = tree / "home";
    for (const char* seed : {"../share/quillon/defaults", "../share/quillon/demo"})
        std::filesystem::copy(std::filesystem::path(QUILLON_BIN_DIR) / seed, home,
                              std::filesystem::copy_options::recursive);
    const std::string pad = std::string(QUILLON_SOURCE_DIR) + "/data/demo/quillon-demo.xml";
    ASSERT_EQ(Cli({"--home", home.string(), "pad", "import", pad}).code, 0);
    // Base arguments naming the company and product; with appends site=category choices to them.
    const std::vector<std::string> choose = {"--home",    home.string(),        "sites",     "choose",
                                             "--company", "Quillon Demo Works", "--product", "Quillon Demo"};
    auto with = [&](std::initializer_list<std::string> more) {
        std::vector<std::string> args = choose;
        args.insert(args.end(), more);
        return Cli(args);
    };
    // Choices are given in UTF-8; the second one carries a non-ASCII category.
    ASSERT_EQ(with({"FreewareHarbor=Utilities", "ProgrammiItalia=Utilit\xC3\xA0"}).code, 0);
    const auto state = home / "Products/Quillon Demo Works/Quillon Demo/sites.dat";
    const std::string chosen = ReadRaw(state);
    // The product's sites file puts each Site_Name and its Category on consecutive lines joined by
    // CR LF.
    EXPECT_NE(chosen.find("<Site_Name>FreewareHarbor</Site_Name>\r\n<Category>Utilities</Category>"),
              std::string::npos);
    // The product's files keep code page bytes.
    EXPECT_NE(chosen.find("<Category>Utilit\xE0</Category>"), std::string::npos);
    // A name the site's list lacks, an unknown site or no choice: nothing is written.
    EXPECT_EQ(with({"FreewareHarbor=Nowhere"}).code, 2);
    EXPECT_EQ(with({"NoSuchSite=Utilities"}).code, 2);
    EXPECT_EQ(with({}).code, 2);
    // The refused calls left the file byte for byte as the first choice wrote it.
    EXPECT_EQ(ReadRaw(state), chosen);
}

// A choice made on the command line replaces the former one and "-" clears
// it, on disk, as the Category tab and the Site Properties window do.
TEST(DemoSites, ChooseChangesAndClearsAChoice) {
    TempTree tree;
    const auto home = tree / "home";
    for (const char* seed : {"../share/quillon/defaults", "../share/quillon/demo"})
        std::filesystem::copy(std::filesystem::path(QUILLON_BIN_DIR) / seed, home,
                              std::filesystem::copy_options::recursive);
    const std::string pad = std::string(QUILLON_SOURCE_DIR) + "/data/demo/quillon-demo.xml";
    ASSERT_EQ(Cli({"--home", home.string(), "pad", "import", pad}).code, 0);
    const auto state = home / "Products/Quillon Demo Works/Quillon Demo/sites.dat";
    struct Step {
        std::vector<std::string> choices;
        std::string freeware, shareSpot; // the Category lines afterwards
    };
    // Each step lists the choices of one call and the two Category values expected after it. A
    // later choice for the same site in one call wins, as in steps 3 and 6, and "-" is written as
    // "-".
    const Step steps[] = {
        {{"FreewareHarbor=Utilities", "ShareSpot=Utilities"}, "Utilities", "Utilities"},
        {{"FreewareHarbor=Internet"}, "Internet", "Utilities"},
        {{"FreewareHarbor=Multimedia", "FreewareHarbor=Education"}, "Education", "Utilities"},
        {{"ShareSpot=-"}, "Education", "-"},
        {{"FreewareHarbor=-", "ShareSpot=Utilities"}, "-", "Utilities"},
        {{"FreewareHarbor=Utilities", "FreewareHarbor=-"}, "-", "Utilities"},
    };
    for (const Step& step : steps) {
        // Arguments are rebuilt for each step, so choices from earlier steps are not passed again.
        std::vector<std::string> args = {"--home",    home.string(),        "sites",     "choose",
                                         "--company", "Quillon Demo Works", "--product", "Quillon Demo"};
        args.insert(args.end(), step.choices.begin(), step.choices.end());
        SCOPED_TRACE(step.choices.front());
        ASSERT_EQ(Cli(args).code, 0);
        // The state carries across steps: a site not named in a step keeps its earlier value, as
        // the second site does in steps 2 and 3.
        const std::string text = ReadRaw(state);
        EXPECT_NE(
            text.find("<Site_Name>FreewareHarbor</Site_Name>\r\n<Category>" + step.freeware + "</Category>"),
            std::string::npos)
            << text;
        EXPECT_NE(
            text.find("<Site_Name>ShareSpot</Site_Name>\r\n<Category>" + step.shareSpot + "</Category>"),
            std::string::npos)
            << text;
    }
}

TEST(DemoSites, EveryDemoSiteLoadsWithTheDefaultKey) {
    const std::filesystem::path demo = std::filesystem::path(QUILLON_BIN_DIR) / "../share/quillon/demo";
    SiteTable table(DataFolder(demo), {});
    table.SetPackageKey(std::string(kBuiltInPackageKey), std::string(kBuiltInDefaultKey));
    table.LoadSites();
    // Counted before CheckSites; the equal count after it proves the check refused no demo site.
    const int indexed = table.Count();
    EXPECT_GE(indexed, 5);
    table.CheckSites();
    EXPECT_EQ(table.Count(), indexed);
    for (int i = 0; i < table.Count(); ++i) {
        const std::string name = table[i].SiteName;
        SCOPED_TRACE(name);
        // Each site is made current before its members are read.
        table.LoadCurrentSite(name);
        const Lines page = table.ReadMember(name + ".sub");
        // A sub member has more than eight lines, and the fourth, index 3, is HTTP, as in
        // kScript's layout.
        ASSERT_GT(page.size(), 8u);
        EXPECT_EQ(page[3], "HTTP");
        if (table[i].HasCategories) {
            const Lines names = table.CategoryNames(i);
            EXPECT_GE(names.size(), 3u);
            // The cat member holds two lines per category, a name and a number, like the cat
            // members built above.
            EXPECT_EQ(table.ReadMember(name + ".cat").size(), 2 * names.size());
        }
        // Every line of the err member must be non-empty.
        for (const std::string& line : table.ReadMember(name + ".err")) EXPECT_FALSE(line.empty());
    }
}

} // namespace
} // namespace quillon
