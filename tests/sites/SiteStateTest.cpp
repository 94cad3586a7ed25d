/*
 * Covers how SiteTable saves, clears and reloads the per-product state of each site: Category,
 * submission data, ratings, Must_Be_Checked and Skipped. The fixture builds three sites, Alpha and
 * Beta with category lists and Gamma without one, and loads them the way start-up does. The tests
 * check the round trip, the exact file layout, the reader's limits and fallbacks, and ClearSites.
 * They also check the list-cell hooks, skipping unchanged saves, save errors and the product
 * hooks. The decimal-comma switch is process-wide, so every test starts from the period setting
 * and ReaderRules restores it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "SitesTestSupport.h"
#include "catalogue/ProductHooks.h"
#include "core/text/FileIO.h"
#include "sites/SiteHooks.h"
#include "sites/SiteTable.h"

namespace quillon {
namespace {

using test::ReadRaw;
using test::Record;
using test::TempTree;
using test::WritePackage;
using test::WriteRaw;

class StateFixture : public ::testing::Test {
protected:
    TempTree tree;
    // Each table gets its own temp folder name, so the second table in the round-trip test never
    // shares unpacked files with this one.
    SiteTable table{DataFolder(tree.Root()), tree / "Temp00042"};

    void SetUp() override {
        SetDecimalComma(false);
        WriteRaw(tree / "Sites/sites.dat", Record("Alpha", "<CATEGORIES>YES</CATEGORIES>\r\n") +
                                               Record("Beta", "<CATEGORIES>YES</CATEGORIES>\r\n") +
                                               Record("Gamma"));
        // Category lists alternate name and value lines. That makes Alpha's names Utilities and
        // Games, and Beta's names Office and Audio, with Utilities there sitting on a value line.
        WritePackage(tree / "Sites", "Alpha", {{"cat", "Utilities\r\n10\r\nGames\r\n20"}}, "k");
        WritePackage(tree / "Sites", "Beta", {{"cat", "Office\r\nUtilities\r\nAudio\r\n7"}}, "k");
        // Gamma has no CATEGORIES flag, so Reload never loads a category list for it. This is why
        // any Category read back for Gamma becomes "-".
        WritePackage(tree / "Sites", "Gamma", {{"sub", "x"}}, "k");
        Reload(table);
    }
    // What start-up does for these sites: the index, then the category lists.
    void Reload(SiteTable& t) {
        // Only sites flagged HasCategories get their list loaded, which mirrors start-up. A
        // category is only accepted when it is one of these loaded names.
        t.LoadSites();
        for (int i = 0; i < t.Count(); ++i)
            if (t[i].HasCategories) t.LoadSiteCategories(i);
    }
    // Fills every product field with text tagged by n so that each site differs. Odd n gives
    // Listed YES, and n == 1 alone gives MustBeChecked YES with Skipped false; every other n
    // leaves MustBeChecked empty and sets Skipped true.
    void SetProductState(SitesR& s, int n) {
        const std::string tag = std::to_string(n);
        s.Submitted = "45000.5";
        s.VersionSubmitted = "2." + tag;
        s.VersionListed = "1." + tag;
        s.Listed = n % 2 ? "YES" : "NO";
        s.Downloads = "10" + tag;
        s.SiteRating = "4/5";
        s.UserRating = "3." + tag;
        s.Votes = "7" + tag;
        s.MustBeChecked = n == 1 ? "YES" : "";
        s.Skipped = n != 1;
    }
};

TEST_F(StateFixture, RoundTripKeepsTheStateOfEverySite) {
    table[0].Category = "Games";
    table[1].Category = "Audio";
    for (int i = 0; i < table.Count(); ++i) SetProductState(table[i], i);
    const auto file = tree / "Products/Co/Prod/sites.dat";
    std::filesystem::create_directories(file.parent_path());
    table.SaveSites(file);

    // A separate table reads the file, after loading the sites and clearing them the way a product
    // switch does. Every value therefore has to come from the file and not from leftover state.
    SiteTable reread(DataFolder(tree.Root()), tree / "Temp00043");
    Reload(reread);
    reread.ClearSites();
    reread.LoadSiteState(file);
    ASSERT_EQ(reread.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const SitesR& a = table[i];
        const SitesR& b = reread[i];
        EXPECT_EQ(b.Category, a.Category);
        EXPECT_EQ(b.Submitted, a.Submitted);
        EXPECT_EQ(b.VersionSubmitted, a.VersionSubmitted);
        EXPECT_EQ(b.VersionListed, a.VersionListed);
        EXPECT_EQ(b.Listed, a.Listed);
        EXPECT_EQ(b.Downloads, a.Downloads);
        EXPECT_EQ(b.SiteRating, a.SiteRating);
        EXPECT_EQ(b.UserRating, a.UserRating);
        EXPECT_EQ(b.Votes, a.Votes);
        EXPECT_EQ(b.MustBeChecked, a.MustBeChecked);
        EXPECT_EQ(b.Skipped, a.Skipped);
    }
    EXPECT_EQ(reread[1].MustBeChecked, "YES");
    EXPECT_TRUE(reread[0].Skipped);
    EXPECT_FALSE(reread[1].Skipped);
    // Gamma has no category list, so the cleared value "-" is all it can read back.
    EXPECT_EQ(reread[2].Category, "-");
}

// Each site is written as one tag line per field, in a fixed order. Must_Be_Checked is left out
// when it is empty, so a site takes 12 lines at most and 11 otherwise.
TEST_F(StateFixture, FileLayoutIsTwelveLinesAtMostPerSite) {
    SetProductState(table[0], 1); // MustBeChecked YES
    SetProductState(table[1], 2);
    table[0].Category = "Games";
    const auto file = tree / "state.dat";
    table.SaveSites(file);
    const std::string text = ReadRaw(file);
    // Compares everything before Beta's first line. Empty fields are still written for the other
    // sites; only an empty Must_Be_Checked is dropped.
    EXPECT_EQ(text.substr(0, text.find("<Site_Name>Beta")),
              "<Site_Name>Alpha</Site_Name>\r\n"
              "<Category>Games</Category>\r\n"
              "<Submitted>45000.5</Submitted>\r\n"
              "<Version_Submitted>2.1</Version_Submitted>\r\n"
              "<Version_Listed>1.1</Version_Listed>\r\n"
              "<Listed>YES</Listed>\r\n"
              "<Downloads>101</Downloads>\r\n"
              "<Site_Rating>4/5</Site_Rating>\r\n"
              "<User_Rating>3.1</User_Rating>\r\n"
              "<Votes>71</Votes>\r\n"
              "<Must_Be_Checked>YES</Must_Be_Checked>\r\n"
              "<Skipped>NO</Skipped>\r\n");
    const Lines lines = LoadLines(file);
    // Alpha has 12 lines because MustBeChecked is YES. Beta (n = 2) and the untouched Gamma have
    // an empty MustBeChecked, so they get 11 lines each.
    EXPECT_EQ(lines.size(), 12u + 11u + 11u); // Beta and Gamma without Must_Be_Checked
    EXPECT_EQ(lines.back(), "<Skipped>NO</Skipped>");
    // Lines are joined with CRLF, and the last line has no line break after it.
    EXPECT_NE(text.substr(text.size() - 2), "\r\n");
}

TEST_F(StateFixture, ReaderRules) {
    SetDecimalComma(false);
    table.ClearSites();
    table.ApplySiteState(
        SplitLines("<Site_Name>alpha</Site_Name>\r\n" // any letter case
                   "<Category>10</Category>\r\n" // a value line, not a name
                   "<Submitted>letters</Submitted>\r\n"
                   "<Must_Be_Checked>YESYESYES</Must_Be_Checked>\r\n"
                   "<Listed>" +
                   std::string(300, 'L') +
                   "</Listed>\r\n"
                   "<Skipped>yes</Skipped>\r\n"
                   "<Site_Name>Unknown</Site_Name>\r\n"
                   "<Category>Games</Category>\r\n" // belongs to no site: ignored
                   "<Votes>99</Votes>\r\n"
                   "<Site_Name>BETA</Site_Name>\r\n"
                   "<Category>Utilities</Category>\r\n" // Beta's names: Office, Audio
                   "<Submitted>45123,25</Submitted>\r\n"
                   "<Site_Name>Gamma</Site_Name>\r\n"
                   "<Category>--== Not Available ==--</Category>\r\n"
                   "<Submitted>-</Submitted>\r\n"
                   "<Skipped>YES</Skipped>\r\n"));
    // "10" is a value line in Alpha's list, not a name, so the category falls back to "-".
    EXPECT_EQ(table[0].Category, "-");
    // "letters" does not parse as a date number, so Submitted stays empty.
    EXPECT_EQ(table[0].Submitted, "");
    // MustBeChecked is cut to five characters, and Listed, below, to 255.
    EXPECT_EQ(table[0].MustBeChecked, "YESYE");
    EXPECT_EQ(table[0].Listed.size(), 255u);
    // Only the exact text "YES" sets Skipped; lower-case "yes" leaves it false.
    EXPECT_FALSE(table[0].Skipped);
    // Votes 99 follows the Unknown site name, which matches no site. Every line up to the next
    // Site_Name is dropped, so nothing of it lands on Alpha.
    EXPECT_EQ(table[0].Votes, "");
    EXPECT_EQ(table[1].Category, "-");
    // With the period setting, a comma in the stored number is rewritten as a period.
    EXPECT_EQ(table[1].Submitted, "45123.25");
    // Even the not-available text becomes "-" for Gamma, because Gamma has no category list to
    // check it against.
    EXPECT_EQ(table[2].Category, "-");
    EXPECT_EQ(table[2].Submitted, "");
    EXPECT_TRUE(table[2].Skipped);

    // Either separator loads on a system that uses the comma.
    SetDecimalComma(true);
    // This is applied without ClearSites. The last Category line has no line break after it and
    // must still be applied to Beta.
    table.ApplySiteState(
        SplitLines("<Site_Name>Alpha</Site_Name>\r\n<Submitted>45000.75</Submitted>\r\n"
                   "<Site_Name>Beta</Site_Name>\r\n<Submitted>45000,5</Submitted>\r\n"
                   "<Category>Office</Category>"));
    // With the comma setting, both separators are accepted and the value is stored with a comma.
    EXPECT_EQ(table[0].Submitted, "45000,75");
    EXPECT_EQ(table[1].Submitted, "45000,5");
    EXPECT_EQ(table[1].Category, "Office");
    SetDecimalComma(false);
}

// ClearSites resets Category to "-", empties every product field and clears Skipped. It keeps the
// site's own data, such as Url and the loaded category list, and calls the list's clearCells hook
// exactly once.
TEST_F(StateFixture, ClearSitesResetsTheProductFieldsOnly) {
    int cleared = 0;
    table.list.clearCells = [&] { ++cleared; };
    SetProductState(table[1], 1);
    table[1].Category = "Audio";
    table[1].Url = "kept";
    table.ClearSites();
    const SitesR& s = table[1];
    EXPECT_EQ(s.Category, "-");
    EXPECT_EQ(s.Submitted + s.VersionSubmitted + s.VersionListed + s.Listed + s.Downloads + s.SiteRating +
                  s.UserRating + s.Votes + s.MustBeChecked,
              "");
    EXPECT_FALSE(s.Skipped);
    EXPECT_EQ(s.Url, "kept");
    EXPECT_FALSE(s.Cat.empty());
    EXPECT_EQ(cleared, 1);
}

TEST_F(StateFixture, SaveTakesTheCategoryCellsOfTheSiteList) {
    table[0].Category = "Games";
    // The hook hands SaveSites (row, text) pairs from the visible list, and these are applied
    // before writing. Row 0's "-" does not overwrite Games, and rows 9 and -1 lie outside the
    // table and are ignored.
    table.list.categoryCells = [] {
        return std::vector<std::pair<int, std::string>>{
            {1, "Audio"}, {0, "-"}, {2, std::string(SiteTable::kNotAvailable)}, {9, "Bad"}, {-1, "Bad"}};
    };
    const auto file = tree / "state.dat";
    table.SaveSites(file);
    EXPECT_EQ(table[0].Category, "Games");
    EXPECT_EQ(table[1].Category, "Audio");
    // The table takes the not-available text for Gamma, but the file does not carry it back,
    // because Gamma has no category list to accept it.
    EXPECT_EQ(table[2].Category, SiteTable::kNotAvailable);
    table.ClearSites();
    table.LoadSiteState(file);
    EXPECT_EQ(table[0].Category, "Games");
    EXPECT_EQ(table[1].Category, "Audio");
    EXPECT_EQ(table[2].Category, "-");
}

TEST_F(StateFixture, SavingAnUnchangedTableLeavesTheFileAsItIs) {
    const auto file = tree / "state.dat";
    table[0].Category = "Games";
    table.SaveSites(file);
    // A save replaces the file by a new one; an unchanged table keeps it.
    const auto inode = [&] {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0);
        return st.st_ino;
    };
    const auto first = inode();
    table.SaveSites(file);
    EXPECT_EQ(inode(), first);
    std::string text = ReadRaw(file);
    const auto at = text.find("Games");
    ASSERT_NE(at, std::string::npos);
    // Editing the file on disk makes it differ from the table. The next save compares against the
    // file's contents and rewrites it, instead of trusting the earlier save.
    text.replace(at, 5, "Gxxxx");
    WriteRaw(file, text);
    table.SaveSites(file); // the file differs from the table: written
    EXPECT_EQ(ReadRaw(file).find("Gxxxx"), std::string::npos);
    EXPECT_NE(ReadRaw(file).find("Games"), std::string::npos);
    table[0].Category = "Audio";
    table.SaveSites(file);
    EXPECT_NE(ReadRaw(file).find("Audio"), std::string::npos);
}

TEST_F(StateFixture, SaveFailureReachesTheCaller) {
    // A non-empty directory sits where the file should go, so the save cannot write it and has to
    // throw IoError to the caller.
    std::filesystem::create_directories(tree / "blocked/sites.dat/inside");
    EXPECT_THROW(table.SaveSites(tree / "blocked/sites.dat"), IoError);
}

TEST_F(StateFixture, ProductHooksSaveClearAndReload) {
    ProductHooks hooks;
    const auto folder = tree / "Products/Company/Product";
    std::filesystem::create_directories(folder);
    // The lambda supplies the current product folder. saveSites writes sites.dat there, clearSites
    // calls ClearSites, and loadSites reads the file back.
    ConnectProductHooks(table, hooks, [&] { return folder; });
    table[0].Category = "Utilities";
    table[0].MustBeChecked = "YES";
    table[2].Skipped = true;
    hooks.saveSites();
    EXPECT_TRUE(std::filesystem::exists(folder / "sites.dat"));
    hooks.clearSites();
    EXPECT_EQ(table[0].Category, "-");
    hooks.loadSites();
    EXPECT_EQ(table[0].Category, "Utilities");
    EXPECT_EQ(table[0].MustBeChecked, "YES");
    EXPECT_TRUE(table[2].Skipped);

    // A product without a state file keeps what ClearSites set.
    std::filesystem::remove(folder / "sites.dat");
    hooks.clearSites();
    hooks.loadSites();
    EXPECT_EQ(table[0].Category, "-");
    EXPECT_FALSE(table[2].Skipped);
}

} // namespace
} // namespace quillon
