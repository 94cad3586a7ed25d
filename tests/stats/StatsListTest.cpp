// The stats list and its summary over a site table, the exports' texts,
// and the history file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include "StatsTestSupport.h"
#include "stats/StatsExport.h"
#include "stats/StatsList.h"
#include "stats/StatsTrend.h"

namespace quillon::test {
namespace {

// Fixture giving each test a site table over the data folder of its own temporary home.
class StatsListTest : public ::testing::Test {
protected:
    // The numbers in info are 1-based StatsInfo slots, and the default marks all five slots as
    // reported. The returned reference stays usable only until the next push_back into Sites(),
    // which may move the elements. Each test writes through it before adding another site.
    SitesR& AddSite(const std::string& name, std::initializer_list<int> info = {1, 2, 3, 4, 5}) {
        SitesR s;
        s.SiteName = name;
        s.Stats = true;
        // n - 1 turns the 1-based slot into the array index, so slot 2, the downloads, is index 1.
        for (int n : info) s.StatsInfo[static_cast<std::size_t>(n - 1)] = true;
        table_.Sites().push_back(s);
        return table_.Sites().back();
    }
    TempTree home_;
    // Members are built in declaration order, so home_ already exists when table_ takes its data
    // folder.
    SiteTable table_{DataFolder(home_.Root()), {}};
};

// totalDownloads adds up the Downloads of the sites that report downloads (slot 2). Commas are
// dropped before reading, so "1,234" plus "56" gives 1290. Any text that is not a whole number
// counts 0.
TEST_F(StatsListTest, SummaryRules) {
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, bool>> downloads; // text, StatsInfo 2
        long long total;
    };
    const std::vector<Case> cases = {
        {"thousands separators are dropped", {{"1,234", true}, {"56", true}}, 1290},
        {"a figure without digits counts 0", {{"many", true}, {"56", true}}, 56},
        {"sites that do not report downloads do not count", {{"1,234", true}, {"56", false}}, 1234},
        {"a negative whole number is read as it is", {{"-5", true}, {"10", true}}, 5},
        {"blanks make it no number", {{"1 234", true}, {"6", true}}, 6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table, so its sum sees only its own sites; i restarts,
        // reusing the names S0 and S1.
        table_.Sites().clear();
        int i = 0;
        for (const auto& [text, reported] : c.downloads) {
            SitesR& s =
                reported ? AddSite("S" + std::to_string(i++)) : AddSite("S" + std::to_string(i++), {1});
            s.Downloads = text;
        }
        EXPECT_EQ(StatsList::Summaries(table_, "1.0", 2).totalDownloads, c.total);
    }

    table_.Sites().clear();
    AddSite("A").VersionListed = "1.5";
    AddSite("B").VersionListed = "1.50";
    AddSite("C").VersionListed = "1.4";
    AddSite("D").VersionListed = "Unknown";
    table_[0].Listed = "YES";
    table_[2].Listed = "YES";
    table_[3].Listed = "yes"; // only "YES" counts
    // listedOn counts Listed exactly "YES": A and C, but not D's "yes". latestListedOn matches
    // versions numerically against "1.50", counting A and B, though B is not marked listed.
    // shownSites equals the last argument, 3, not the four sites in the table.
    const StatsSummary s = StatsList::Summaries(table_, "1.50", 3);
    EXPECT_EQ(s.latestListedOn, 2) << "1.5 equals 1.50";
    EXPECT_EQ(s.listedOn, 2);
    EXPECT_EQ(s.shownSites, 3);
}

// Fill leaves out sites with Stats off, so Hidden gives no row. Partial reports only slots 1 and
// 3.
TEST_F(StatsListTest, RowsShowDashesForFiguresASiteDoesNotReport) {
    SitesR& partial = AddSite("Partial", {1, 3});
    partial.Listed = "YES";
    partial.VersionListed = "2.0";
    partial.Downloads = "100";
    AddSite("alpha");
    AddSite("Hidden").Stats = false;
    // false turns auto-hide off; the product is default-built and the blacklist empty.
    const auto rows = StatsList::Fill(table_, false, SiteProduct{}, {});
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].site, "alpha") << "sorted by name without regard to case";
    const auto& cells = rows[1].cells;
    EXPECT_EQ(cells[0], "YES");
    EXPECT_EQ(cells[2], "2.0");
    EXPECT_EQ(cells[3], "---") << "downloads are not reported, whatever is stored";
    EXPECT_EQ(cells[4], "");
    EXPECT_EQ(cells[5], "---");
    EXPECT_EQ(cells[6], "---");
}

// With auto-hide off, every stats site is a row, including the blacklisted one. With it on, sites
// named in the blacklist are dropped. So are sites whose OsSupport ("Mac") does not fit the
// product's systems ("Win10"); "ALL" fits.
TEST_F(StatsListTest, AutoHideLeavesOutBlacklistedAndUnsuitableSites) {
    AddSite("Fine").OsSupport = "ALL";
    AddSite("Listed").OsSupport = "ALL";
    AddSite("MacOnly").OsSupport = "Mac";
    SiteProduct product;
    product.systems = "Win10";
    product.type = "Freeware";
    const Lines blacklist{"Listed"};
    EXPECT_EQ(StatsList::Fill(table_, false, product, blacklist).size(), 3u);
    const auto shown = StatsList::Fill(table_, true, product, blacklist);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].site, "Fine");
}

// FinalName keeps a name already ending in ".html" or ".xml", in any case, whatever the format.
// Otherwise it appends the format's extension, reusing a trailing dot: "stats." becomes
// "stats.html". ".htm" is no accepted ending, so "stats.htm" gets ".html" added.
TEST(StatsExportNames, ChosenNamesAndExtensions) {
    struct Case {
        std::string chosen;
        StatsExportFormat format;
        std::string written;
    };
    const std::vector<Case> cases = {
        {"stats.", StatsExportFormat::Html, "stats.html"},
        {"stats", StatsExportFormat::Xml, "stats.xml"},
        {"stats.xml", StatsExportFormat::Html, "stats.xml"},
        {"stats.HTML", StatsExportFormat::Xml, "stats.HTML"},
        {"stats.htm", StatsExportFormat::Html, "stats.htm.html"},
    };
    for (const auto& c : cases) EXPECT_EQ(StatsExport::FinalName(c.chosen, c.format), c.written) << c.chosen;
    // Only the prefix is checked because the rest depends on the clock; rfind with start 0 returns
    // 0 only on a prefix match.
    EXPECT_EQ(StatsExport::ProposedName("Tool", "1.5", std::chrono::system_clock::now())
                  .rfind("Tool_1.5_Stats_", 0),
              0u);
}

// Every text is escaped in both exports. The XML export writes a "---" cell as an empty element
// and drops control characters such as \x01. The HTML export shows the dashes as they are.
TEST(StatsExportText, EveryTextIsEscapedAndDashCellsAreEmptyInXml) {
    StatsExportData d;
    d.productName = "Fish & <Chips>";
    d.productVersion = "1.0\"b";
    // The third cell, "---", is the one expected as the empty Version_Listed; the seventh,
    // "x\x01y", is the one expected as Number_of_Votes.
    d.rows.push_back({"A&B <Site>", 0, {"YES", "1.0", "---", "1,234", "---", "4'5", "x\x01y"}});
    const Lines xml = StatsExport::XmlLines(d);
    const std::string joined = JoinLines(xml);
    EXPECT_NE(joined.find("<STATS_PRODUCT>Fish &amp; &lt;Chips&gt;</STATS_PRODUCT>"), std::string::npos);
    EXPECT_NE(joined.find("<Name>A&amp;B &lt;Site&gt;</Name>"), std::string::npos);
    EXPECT_NE(joined.find("        <Version_Listed></Version_Listed>"), std::string::npos);
    EXPECT_NE(joined.find("<Number_of_Votes>xy</Number_of_Votes>"), std::string::npos)
        << "control characters go";
    const std::string html = JoinLines(StatsExport::HtmlLines(d));
    EXPECT_EQ(html.find("<Chips>"), std::string::npos);
    EXPECT_EQ(html.find("A&B"), std::string::npos);
    EXPECT_NE(html.find(">---<"), std::string::npos) << "the HTML shows the dashes";
}

// Fields with commas and quotes must round-trip through the CSV. A line cut off without its end
// must not swallow the next append: Read returns exactly a and b, so the fragment is dropped and b
// starts on a line of its own.
TEST(StatsHistoryFile, AppendsSurviveACutOffLine) {
    TempTree home;
    const auto file = home / "Products/P/StatsHistory.csv";
    StatsHistory history(file);
    StatsHistoryEntry a{"2026-01-02 10:00:00", "Site, \"One\"", "YES", "1.5", "1,234", "4", "3.5", "9"};
    history.Append(a);
    // A crash in the middle of the next line.
    {
        // Writing with raw POSIX calls bypasses StatsHistory and leaves 23 bytes without a line
        // end, as a crash mid-line would.
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "2026-01-02 10:00:00,Cut", 23), 23);
        ::close(fd);
    }
    StatsHistoryEntry b{"2026-01-03 10:00:00", "Two", "error", "", "", "", "", ""};
    history.Append(b);
    const auto entries = history.Read();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0], a);
    EXPECT_EQ(entries[1], b);
    // The header line is still first after the damage and the appends.
    EXPECT_EQ(LoadLines(file).front(), StatsHistory::kHeader);
}

} // namespace
} // namespace quillon::test

namespace quillon::test {
namespace {

// Entries are grouped into runs by their run label, in order. Each run's total adds the latest
// known downloads of every site seen so far. run1 gives 1000 + 500 = 1500. In run2, B is not
// visited and keeps 500, so 1500 + 500 = 2000. In run3, B's "NO" removes its figures while A's
// error keeps 1500, so the total is 1500 and listedOn is 1.
TEST(StatsTrendOverRuns, SitesKeepTheirLatestFiguresBetweenRuns) {
    const std::vector<StatsHistoryEntry> history = {
        {"run1", "A", "YES", "1.0", "1,000", "", "", ""},
        {"run1", "B", "YES", "1.0", "500", "", "", ""},
        {"run2", "A", "YES", "1.1", "1,500", "", "", ""}, // B not visited: keeps 500
        {"run3", "B", "NO", "", "", "", "", ""},
        {"run3", "A", "error", "", "", "", "", ""}, // an error changes nothing
    };
    const StatsTrend trend(history);
    ASSERT_EQ(trend.Runs().size(), 3u);
    EXPECT_EQ(trend.Runs()[0].totalDownloads, 1500);
    EXPECT_EQ(trend.Runs()[1].totalDownloads, 2000);
    EXPECT_EQ(trend.Runs()[2].totalDownloads, 1500);
    EXPECT_EQ(trend.Runs()[0].listedOn, 2);
    EXPECT_EQ(trend.Runs()[2].listedOn, 1);
    EXPECT_EQ(trend.Runs()[2].run, "run3");
    // A has points only for runs that gave it a figure: runs 0 and 1, not its error in run3. The
    // run field is the run's index.
    const auto a = trend.SiteDownloads("A");
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[1].run, 1);
    EXPECT_EQ(a[1].downloads, 1500);
    // An empty history gives no runs.
    EXPECT_TRUE(StatsTrend({}).Runs().empty());
}

} // namespace
} // namespace quillon::test
