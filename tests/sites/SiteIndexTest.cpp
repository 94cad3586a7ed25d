/*
 * Checks how SiteTable reads the site index. ParseIndex turns each record between a start line and
 * an end line into a SitesR, fills in defaults, maps tagged lines to fields and drops disabled,
 * unnamed or path-like records. LoadSites reads the index from the data folder into the table and
 * calls list.rebuild. FindDBIndex and FindDBIndexBySiteIndex map a name or a list row back to a
 * table position, and CheckSites removes sites whose package file is missing or unreadable.
 */
#include <gtest/gtest.h>

#include "SitesTestSupport.h"
#include "core/text/FileIO.h"
#include "sites/SiteTable.h"

namespace quillon {
namespace {

using test::Record;
using test::TempTree;
using test::WriteRaw;

// Collects the site names in table order, which is what most checks compare.
std::vector<std::string> Names(const std::vector<SitesR>& sites) {
    std::vector<std::string> names;
    for (const SitesR& s : sites) names.push_back(s.SiteName);
    return names;
}

// Splits the text into lines and parses them as an index, with no file involved.
std::vector<SitesR> Parse(const std::string& text) { return SiteTable::ParseIndex(SplitLines(text)); }

// Every field not in the record keeps its default, and each flag and stats-info slot from 1 to 5
// starts cleared.
TEST(SiteIndex, RecordWithOnlyANameGetsEveryDefault) {
    auto sites = Parse(Record("Plain"));
    ASSERT_EQ(sites.size(), 1u);
    const SitesR& s = sites[0];
    EXPECT_EQ(s.Accepts, "All");
    EXPECT_EQ(s.AccountKind, "n/a");
    EXPECT_EQ(s.OsSupport, "Windows");
    EXPECT_EQ(s.Language, "English");
    EXPECT_EQ(s.MinimumVersion, "1.0");
    EXPECT_EQ(s.Submitted, "0");
    EXPECT_EQ(s.Category, "-");
    for (const std::string* aff :
         {&s.Affiliate, &s.RegNowAff, &s.ShareItAff, &s.RegSoftAff, &s.EsellerateAff})
        EXPECT_EQ(*aff, "-");
    EXPECT_EQ(s.LinkRequired, "");
    EXPECT_EQ(s.Url, "");
    EXPECT_FALSE(s.HasCategories || s.Captcha || s.OsCategories || s.Unique || s.Stats || s.CanRequest ||
                 s.PackageLoaded || s.Skipped);
    for (int n = 1; n <= 5; ++n) EXPECT_FALSE(s.StatsInfoFlag(n));
}

TEST(SiteIndex, EveryPropertyReachesItsField) {
    // Three hundred characters go in under the ACEEPTS tag and come out in Accepts, cut to 255.
    const std::string long300(300, 'x');
    auto sites = Parse(Record("Full",
                              "<SITECOMMENTS>quick review</SITECOMMENTS>\r\n"
                              "<ACEEPTS>" +
                                  long300 +
                                  "</ACEEPTS>\r\n"
                                  "<PASSWORD>LOGINPASSWORD</PASSWORD>\r\n"
                                  "<AFFILIATE>Required</AFFILIATE>\r\n"
                                  "<REGNOWAF>supported r</REGNOWAF>\r\n"
                                  "<SHAREIT>supported s</SHAREIT>\r\n"
                                  "<REGSOFTAF>supported g</REGSOFTAF>\r\n"
                                  "<EsellerateAf>supported e</EsellerateAf>\r\n"
                                  "<LinkRequired>YES</LinkRequired>\r\n"
                                  "<PADSupport>YES</PADSupport>\r\n"
                                  "<OSSupport>ALL</OSSupport>\r\n"
                                  "<URL>http://full.example/</URL>\r\n"
                                  "<CREATE_URL>http://full.example/join</CREATE_URL>\r\n"
                                  "<MINIMUM_VERSION>1.5</MINIMUM_VERSION>\r\n"
                                  "<CAPTCHA>YES</CAPTCHA>\r\n"
                                  "<CAPTCHA_REFRESH>4</CAPTCHA_REFRESH>\r\n"
                                  "<CAPTCHA_SUBMIT>5</CAPTCHA_SUBMIT>\r\n"
                                  "<CAPTCHA_IMG>img.php</CAPTCHA_IMG>\r\n"
                                  "<OS_Cat>YES</OS_Cat>\r\n"
                                  "<STATS>YES</STATS>\r\n"
                                  "<LANGUAGE>German</LANGUAGE>\r\n"
                                  "<VALIDATE>VALIDATE</VALIDATE>\r\n"
                                  "<STATS_SUM>sum</STATS_SUM>\r\n"
                                  "<Votes>12</Votes>\r\n"
                                  "<CATEGORIES>YES</CATEGORIES>\r\n"
                                  "<UNIQUE>YES</UNIQUE>\r\n"
                                  "<STATS_INFO>1,3,5</STATS_INFO>\r\n"
                                  "<REQUEST>yes</REQUEST>\r\n"
                                  "<UPDATE>3.5</UPDATE>\r\n"
                                  "<SOMETHING_ELSE>ignored</SOMETHING_ELSE>\r\n"));
    ASSERT_EQ(sites.size(), 1u);
    const SitesR& s = sites[0];
    EXPECT_EQ(s.Comments, "quick review");
    EXPECT_EQ(s.Accepts, std::string(255, 'x'));
    // The PASSWORD line fills AccountKind.
    EXPECT_EQ(s.AccountKind, "LOGINPASSWORD");
    EXPECT_EQ(s.Affiliate, "Required");
    EXPECT_EQ(s.RegNowAff, "supported r");
    EXPECT_EQ(s.ShareItAff, "supported s");
    EXPECT_EQ(s.RegSoftAff, "supported g");
    EXPECT_EQ(s.EsellerateAff, "supported e");
    EXPECT_EQ(s.LinkRequired, "YES");
    EXPECT_EQ(s.PadSupport, "YES");
    EXPECT_EQ(s.OsSupport, "ALL");
    EXPECT_EQ(s.Url, "http://full.example/");
    EXPECT_EQ(s.CreateUrl, "http://full.example/join");
    EXPECT_EQ(s.MinimumVersion, "1.5");
    EXPECT_TRUE(s.Captcha);
    EXPECT_EQ(s.CaptchaRefresh, "4");
    EXPECT_EQ(s.CaptchaSubmit, "5");
    EXPECT_EQ(s.CaptchaImage, "img.php");
    EXPECT_TRUE(s.OsCategories);
    EXPECT_TRUE(s.Stats);
    EXPECT_EQ(s.Language, "German");
    EXPECT_EQ(s.Validate, "VALIDATE");
    EXPECT_EQ(s.StatsSum, "sum");
    EXPECT_EQ(s.Votes, "12");
    EXPECT_TRUE(s.HasCategories);
    EXPECT_TRUE(s.Unique);
    // STATS_INFO 1,3,5 sets exactly the flags for those digits.
    EXPECT_TRUE(s.StatsInfoFlag(1));
    EXPECT_FALSE(s.StatsInfoFlag(2));
    EXPECT_TRUE(s.StatsInfoFlag(3));
    EXPECT_FALSE(s.StatsInfoFlag(4));
    EXPECT_TRUE(s.StatsInfoFlag(5));
    // REQUEST yes in lower case still sets CanRequest.
    EXPECT_TRUE(s.CanRequest);
}

struct QuirkCase {
    const char* what;
    std::string index;
    std::vector<std::string> names;
};

// Records are kept in file order. DISABLED drops a record only for a value of exactly YES. Start
// and end lines must match exactly, so a trailing space or lower case leaves that record out. A
// record still open at the end of the text is lost. When a second start line comes before an end
// line, one site comes out, named by the later name line. A bare LF does not end a line.
TEST(SiteIndex, RecordBoundariesAndDroppedRecords) {
    // Names that contain a slash or backslash, that are .., or that are empty drop their record,
    // while a dotted name such as B.com stays.
    const std::vector<QuirkCase> cases = {
        {"disabled record leaves the others in file order",
         Record("A") + Record("B", "<DISABLED>YES</DISABLED>\r\n") + Record("C"),
         {"A", "C"}},
        {"disabled value other than YES keeps the record",
         Record("A", "<DISABLED>yes</DISABLED>\r\n") + Record("B", "<DISABLED>NO</DISABLED>\r\n"),
         {"A", "B"}},
        {"unterminated last record is lost",
         Record("A") + Record("B") + "<SITE>\r\n<SITENAME>C</SITENAME>\r\n<URL>u</URL>",
         {"A", "B"}},
        {"unterminated record swallows a later start line",
         "<SITE>\r\n<SITENAME>A</SITENAME>\r\n" + Record("B"),
         {"B"}},
        {"lines between records are ignored",
         "junk\r\n<SITENAME>Stray</SITENAME>\r\n" + Record("A") + "more junk\r\n" + Record("B"),
         {"A", "B"}},
        {"start and end lines must match exactly",
         "<SITE> \r\n<SITENAME>X</SITENAME>\r\n</SITE>\r\n<site>\r\n<SITENAME>Y</SITENAME>\r\n</SITE>\r\n" +
             Record("A"),
         {"A"}},
        {"hostile names are dropped, the rest kept",
         Record("../evil") + Record("A") + Record("sub/dir") + Record("back\\slash") + Record("..") +
             Record("") + Record("B.com"),
         {"A", "B.com"}},
        {"record without a name line is dropped",
         "<SITE>\r\n<URL>u</URL>\r\n</SITE>\r\n" + Record("A"),
         {"A"}},
        {"empty file", "", {}},
        {"only an open line", "<SITE>", {}},
        {"a bare LF does not end a line", "<SITE>\n<SITENAME>A</SITENAME>\n</SITE>\n", {}},
    };
    for (const QuirkCase& c : cases) {
        // SCOPED_TRACE names the case in any failure, since all cases share one loop.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Names(Parse(c.index)), c.names);
    }
}

struct LineCase {
    const char* what;
    std::string lines;
    std::function<void(const SitesR&)> check;
};

// Tag names match ignoring case, but values are compared as written: CATEGORIES and CAPTCHA need
// exactly YES, REQUEST needs yes anywhere in any case, and a later line for the same tag wins.
TEST(SiteIndex, LineTestsAndValueRules) {
    // The SITECOMMENTS case shows that a line goes to the first tag test it passes and that its
    // value stops at the next <, so the PASSWORD inside does not reach AccountKind. CREATE_URL
    // does not count as URL, and fields such as VALIDATE are cut to 255 characters while Comments
    // keeps all 400.
    const std::vector<LineCase> cases = {
        {"lower-case CATEGORIES line leaves the flag cleared", "<categories>yes</categories>\r\n",
         [](const SitesR& s) { EXPECT_FALSE(s.HasCategories); }},
        {"lower-case tag with exact value sets the flag", "<categories>YES</categories>\r\n",
         [](const SitesR& s) { EXPECT_TRUE(s.HasCategories); }},
        {"CATEGORIES cleared by a later line",
         "<CATEGORIES>YES</CATEGORIES>\r\n<CATEGORIES>NO</CATEGORIES>\r\n",
         [](const SitesR& s) { EXPECT_FALSE(s.HasCategories); }},
        {"CAPTCHA needs exactly YES", "<CAPTCHA>Yes</CAPTCHA>\r\n",
         [](const SitesR& s) { EXPECT_FALSE(s.Captcha); }},
        {"REQUEST takes YES in any case anywhere in the line", "<REQUEST>form: yEs</REQUEST>\r\n",
         [](const SitesR& s) { EXPECT_TRUE(s.CanRequest); }},
        {"REQUEST without YES", "<REQUEST>no</REQUEST>\r\n",
         [](const SitesR& s) { EXPECT_FALSE(s.CanRequest); }},
        {"STATS_INFO digits anywhere", "<STATS_INFO>24</STATS_INFO>\r\n",
         [](const SitesR& s) {
             EXPECT_FALSE(s.StatsInfoFlag(1));
             EXPECT_TRUE(s.StatsInfoFlag(2));
             EXPECT_TRUE(s.StatsInfoFlag(4));
         }},
        {"later line overwrites", "<URL>first</URL>\r\n<URL>second</URL>\r\n",
         [](const SitesR& s) { EXPECT_EQ(s.Url, "second"); }},
        {"first matching test takes the line", "<SITECOMMENTS>see <PASSWORD> page</SITECOMMENTS>\r\n",
         [](const SitesR& s) {
             EXPECT_EQ(s.Comments, "see ");
             EXPECT_EQ(s.AccountKind, "n/a");
         }},
        {"CREATE_URL is not URL", "<CREATE_URL>c</CREATE_URL>\r\n",
         [](const SitesR& s) {
             EXPECT_EQ(s.CreateUrl, "c");
             EXPECT_EQ(s.Url, "");
         }},
        {"empty OSSupport becomes Windows", "<OSSupport></OSSupport>\r\n",
         [](const SitesR& s) { EXPECT_EQ(s.OsSupport, "Windows"); }},
        {"short texts are cut to 255", "<VALIDATE>" + std::string(400, 'v') + "</VALIDATE>\r\n",
         [](const SitesR& s) { EXPECT_EQ(s.Validate.size(), 255u); }},
        {"long plain texts are kept", "<SITECOMMENTS>" + std::string(400, 'c') + "</SITECOMMENTS>\r\n",
         [](const SitesR& s) { EXPECT_EQ(s.Comments.size(), 400u); }},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case wraps its lines in one record named S, which must parse to exactly one site.
        auto sites = Parse(Record("S", c.lines));
        ASSERT_EQ(sites.size(), 1u);
        c.check(sites[0]);
    }
}

TEST(SiteIndex, LoadSitesReadsTheIndexAndRebuildsTheList) {
    TempTree tree;
    WriteRaw(tree / "SITES/Sites.DAT", Record("One") + Record("Two"));
    SiteTable table(DataFolder(tree.Root()), tree / "Temp00001");
    int rebuilds = 0;
    // Counts calls to list.rebuild, which LoadSites makes once per load.
    table.list.rebuild = [&] { ++rebuilds; };
    table.LoadSites();
    EXPECT_EQ(Names(table.Sites()), (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(rebuilds, 1);

    std::filesystem::remove(tree / "SITES/Sites.DAT");
    // A missing index empties the table and still rebuilds the list.
    table.LoadSites();
    EXPECT_EQ(table.Count(), 0);
    EXPECT_EQ(rebuilds, 2);
}

TEST(SiteIndex, FindDBIndexIsExact) {
    TempTree tree;
    SiteTable table(DataFolder(tree.Root()), tree / "Temp00001");
    // Sites are set straight into the table, with no file and no list.
    table.Sites() = Parse(Record("Alpha") + Record("Beta") + Record("Gamma"));
    EXPECT_EQ(table.FindDBIndex("Beta"), 1);
    EXPECT_EQ(table.FindDBIndex("Gamma"), 2);
    // The name must match in full and in letter case; a miss gives -1.
    EXPECT_EQ(table.FindDBIndex("beta"), -1);
    EXPECT_EQ(table.FindDBIndex("Bet"), -1);
    EXPECT_EQ(table.FindDBIndex(""), -1);
}

TEST(SiteIndex, FindDBIndexBySiteIndexReadsTheHiddenCell) {
    TempTree tree;
    SiteTable table(DataFolder(tree.Root()), tree / "Temp00001");
    table.Sites() = Parse(Record("Alpha") + Record("Beta") + Record("Gamma"));
    // Without a rowIndexCell callback no row can be read, so the answer is -1.
    EXPECT_EQ(table.FindDBIndexBySiteIndex(0), -1); // no list yet
    const std::vector<std::string> cells = {"2", "0", "x1", "7", "", "-1"};
    // Each list row's hidden cell holds a table position as text; rows past the vector read as
    // empty.
    table.list.rowIndexCell = [&](int row) {
        return row < static_cast<int>(cells.size()) ? cells[static_cast<std::size_t>(row)] : std::string();
    };
    // A cell that reads as a number from 0 to Count-1 gives that position. Negative rows,
    // non-numbers, empty cells, -1, and 7 with only three sites all give -1.
    EXPECT_EQ(table.FindDBIndexBySiteIndex(0), 2);
    EXPECT_EQ(table.FindDBIndexBySiteIndex(1), 0);
    EXPECT_EQ(table.FindDBIndexBySiteIndex(-1), -1);
    EXPECT_EQ(table.FindDBIndexBySiteIndex(2), -1); // not a number
    EXPECT_EQ(table.FindDBIndexBySiteIndex(3), -1); // beyond the table
    EXPECT_EQ(table.FindDBIndexBySiteIndex(4), -1); // empty cell
    EXPECT_EQ(table.FindDBIndexBySiteIndex(5), -1);
    EXPECT_EQ(table.FindDBIndexBySiteIndex(99), -1); // no such row
}

TEST(SiteIndex, PackageCheckRemovesSitesWithoutUsablePackages) {
    TempTree tree;
    std::string index;
    // Five sites, A to E, each with its own URL so the moved records can be told apart.
    for (const char* name : {"A", "B", "C", "D", "E"})
        index += Record(name, std::string("<URL>http://") + name + "/</URL>\r\n");
    WriteRaw(tree / "Sites/sites.dat", index);
    // Only A, C and E get a readable package under Sites.
    for (const char* name : {"A", "C", "E"})
        test::WritePackage(tree / "Sites", name, {{"cat", "x\r\ny"}}, "k");
    WriteRaw(tree / "Sites/D.dat", "this is not an archive"); // B has no package at all

    SiteTable table(DataFolder(tree.Root()), tree / "Temp00001");
    table.LoadSites();
    ASSERT_EQ(table.Count(), 5);
    // CheckSites walks from the last site to the first and fills each removed slot with the
    // current last site, so the order is not kept.
    table.CheckSites();
    // From the last to the first: D takes E, then B takes the last (E).
    EXPECT_EQ(Names(table.Sites()), (std::vector<std::string>{"A", "E", "C"}));
    // The URLs show that whole records moved, not just names.
    EXPECT_EQ(table[1].Url, "http://E/");
    EXPECT_EQ(table[2].Url, "http://C/");
}

TEST(SiteIndex, PackageCheckKeepsATableWhoseLastSiteIsRemoved) {
    TempTree tree;
    WriteRaw(tree / "Sites/sites.dat", Record("A") + Record("Gone"));
    // Site A counts as having a package even though its file name differs in letter case.
    test::WritePackage(tree / "Sites", "a", {{"cat", "x"}}, "k"); // file name in another case
    SiteTable table(DataFolder(tree.Root()), tree / "Temp00001");
    table.LoadSites();
    // Gone has no package and is the last site, so it is removed with nothing moved into its
    // place, leaving A.
    table.CheckSites();
    EXPECT_EQ(Names(table.Sites()), (std::vector<std::string>{"A"}));
}

} // namespace
} // namespace quillon
