/*
 * Tests how a category is chosen for each site of the site table: the names a site offers come
 * from the odd lines of its package's cat member, and the values sent in forms are looked up in
 * cat and then ca0. Choices are made through ChooseCategory or CategoryGrid, are checked against
 * the site's names, and are copied both ways between the table and a SiteRowTable site list. The
 * grid sorts sites without regard to case, counts selections and resets stale choices as it fills.
 * The product hooks save choices into sites.dat and read them back on opening, checking them
 * against the current lists. FastCategories is loaded through a startup hook and only knows
 * "none".
 */
#include <gtest/gtest.h>

#include "catalogue/ProductFiles.h"
#include "catalogue/ProductRecord.h"
#include "categories/CategoryChoice.h"
#include "categories/CategoryGrid.h"
#include "categories/CategoryHooks.h"
#include "categories/CategoryLists.h"
#include "categories/FastCategories.h"
#include "categories/SiteRowTable.h"
#include "core/text/FileIO.h"
#include "sites/SiteHooks.h"
#include "tests/categories/SiteDbFixture.h"

namespace quillon {
namespace {

using test::IndexSite;
using test::TempDataFolder;

// Zeta Soft offers three names; its ca0 gives second values for two of them, and "Utilities -
// Backup" has none.
const Lines kZetaCat = {"Games - Action", "12", "Utilities - Backup", "34", "Internet", "56"};
const Lines kZetaCa0 = {"Games - Action", "sub-a", "Internet", "sub-i"};
// A value line ("Internet") equals a name.
const Lines kAlphaCat = {"Audio", "Internet", "Internet", "77"};

// Table order: Zeta Soft, alpha downloads, Beta, gamma, Mu.
class CategoryTable : public ::testing::Test {
protected:
    // gamma's lowercase tag is not read as categories (the assert below on table[3] shows this),
    // so only Zeta Soft, alpha downloads and Mu offer choices.
    void SetUp() override {
        test::WriteIndex(home.Root(), {{"Zeta Soft", {"<CATEGORIES>YES</CATEGORIES>"}},
                                       {"alpha downloads", {"<CATEGORIES>YES</CATEGORIES>"}},
                                       {"Beta", {"<CATEGORIES>NO</CATEGORIES>"}},
                                       {"gamma", {"<categories>yes</categories>"}},
                                       {"Mu", {"<CATEGORIES>YES</CATEGORIES>"}}});
        test::WritePackage(home.Root(), "Zeta Soft",
                           {{"cat", kZetaCat}, {"ca0", kZetaCa0}, {"sub", {"page"}}});
        test::WritePackage(home.Root(), "alpha downloads", {{"cat", kAlphaCat}});
        test::WritePackage(home.Root(), "Beta", {{"cat", {"Games", "1"}}});
        test::WritePackage(home.Root(), "gamma", {{"cat", {"Games", "1"}}});
        test::WritePackage(home.Root(), "Mu", {{"cat", {"Mu One", "m1", "Mu Two", "m2"}}});
        // After loading, table indices follow the index order, which is checked before every test.
        test::LoadWholeTable(table);
        ASSERT_EQ(table.Count(), 5);
        ASSERT_EQ(table[0].SiteName, "Zeta Soft");
        ASSERT_TRUE(table[0].HasCategories);
        ASSERT_FALSE(table[3].HasCategories);
    }

    // A site list of every site, in table order, with the Category cells
    // as the list shows them.
    SiteRowTable MakeList(bool allChecked = false) {
        // Row i of the list holds table index i, so list rows and table indices line up in these
        // tests.
        SiteRowTable list({"Site Name", "Category", "Login", "Password"});
        for (int i = 0; i < table.Count(); ++i) {
            const int row = list.AddRow(table[i].SiteName, i, allChecked);
            // The cell shows the choice or "-", or "--== Not Available ==--" for a site without
            // categories.
            list.SetCell(row, "Category", CategoryCellText(table, i));
        }
        return list;
    }

    TempDataFolder home;
    // The table reads the fixture's data folder and uses Temp00001 under it as its work folder.
    SiteTable table{DataFolder(home.Root()), home.Root() / "Temp00001"};
};

TEST_F(CategoryTable, NamesOnlyForSitesWithCategories) {
    // Only name lines are returned; alpha's value line "Internet" does not add a second
    // "Internet".
    EXPECT_EQ(SiteCategoryNames(table, 0), (Lines{"Games - Action", "Utilities - Backup", "Internet"}));
    EXPECT_EQ(SiteCategoryNames(table, 1), (Lines{"Audio", "Internet"}));
    // Beta and gamma carry a .cat member but have no categories.
    EXPECT_TRUE(SiteCategoryNames(table, 2).empty());
    EXPECT_TRUE(SiteCategoryNames(table, 3).empty());
    // An index past the end gives an empty list rather than failing.
    EXPECT_TRUE(SiteCategoryNames(table, 99).empty());
}

TEST_F(CategoryTable, ChooseAcceptsOnlyNamesOfTheSite) {
    struct Case {
        int index;
        std::string name;
        bool accepted;
    } cases[] = {
        {0, "Internet", true},  {0, "56", false}, // a value line
        {0, "internet", false}, // case matters
        {1, "Internet", true},  {0, "-", true},          {2, "Games", false}, // no categories at this site
        {2, "-", true},         {-1, "Internet", false}, {5, "Internet", false},
    };
    for (const auto& c : cases) {
        // Each in-range case starts from "-", so a refused name can be checked as leaving "-" in
        // place.
        if (c.index >= 0 && c.index < table.Count()) table[c.index].Category = "-";
        // A name is accepted only when it is an exact name line of that site; "-" is accepted even
        // at Beta, which has no categories, and out-of-range indices are refused.
        EXPECT_EQ(ChooseCategory(table, c.index, c.name), c.accepted) << c.index << c.name;
        if (c.index >= 0 && c.index < table.Count()) {
            EXPECT_EQ(table[c.index].Category, c.accepted ? c.name : "-");
        }
    }
}

TEST_F(CategoryTable, StaleChoiceFallsBackToDash) {
    table[0].Category = "Games - Action";
    table[1].Category = "Games - Action"; // not a name of alpha downloads
    table[2].Category = "Games"; // site without categories
    // The count is of choices reset: alpha's name from another site and Beta's choice at a site
    // without categories, so 2.
    EXPECT_EQ(ValidateCategories(table), 2);
    EXPECT_EQ(table[0].Category, "Games - Action");
    EXPECT_EQ(table[1].Category, "-");
    EXPECT_EQ(table[2].Category, "-");
    EXPECT_EQ(CategoryCellText(table, 1), "-");
    // A site without categories shows the Not Available text whatever it stores.
    EXPECT_EQ(CategoryCellText(table, 2), "--== Not Available ==--");
}

TEST_F(CategoryTable, FormValuesFromTheCategoryLists) {
    struct Case {
        int index;
        std::string category;
        CategoryValues values;
    } cases[] = {
        {0, "Games - Action", {"12", "sub-a"}},
        {0, "Utilities - Backup", {"34", "Utilities - Backup"}}, // not in .ca0
        {0, "Internet", {"56", "sub-i"}},
        {0, "-", {"-", "-"}},
        {1, "Internet", {"Internet", "Internet"}}, // value line found first
        {1, "Audio", {"Internet", "Audio"}},
        {2, "Games", {"Games", "Games"}}, // no categories: not mapped
    };
    // The first value is the line after the choice in cat, searching every line; the second comes
    // from ca0, or is the name itself when ca0 lacks it. For alpha, "Internet" first matches the
    // value line of "Audio", so the line after it ("Internet") is taken.
    for (const auto& c : cases) {
        table[c.index].Category = c.category;
        EXPECT_EQ(SiteCategoryValues(table, c.index), c.values) << c.index << c.category;
    }
}

TEST_F(CategoryTable, GridRowsSortedWithoutCaseAndCounted) {
    table[0].Category = "Internet";
    table[4].Category = "No Longer There";
    // Before Fill there are no rows, so the header is not fixed.
    CategoryGrid grid(table);
    EXPECT_FALSE(grid.FixedHeader());
    grid.Fill();
    // Each row is site name, choice and table index; Beta and gamma are left out, and "alpha"
    // sorts before "Mu" without regard to case.
    const std::vector<CategoryGrid::Row> expected = {
        {"alpha downloads", "-", 1}, {"Mu", "-", 4}, {"Zeta Soft", "Internet", 0}};
    EXPECT_EQ(grid.Rows(), expected);
    EXPECT_TRUE(grid.FixedHeader());
    // The stale choice counts as not selected and is reset in the table.
    EXPECT_EQ(grid.CounterText(), "Selected: [1/3]");
    EXPECT_EQ(table[4].Category, "-");
}

TEST_F(CategoryTable, CounterWithoutSitesWithCategories) {
    // With no site offering categories, the grid stays empty and the header stays unfixed.
    for (auto& site : table.Sites()) site.HasCategories = false;
    CategoryGrid grid(table);
    grid.Fill();
    EXPECT_TRUE(grid.Rows().empty());
    EXPECT_FALSE(grid.FixedHeader());
    EXPECT_EQ(grid.CounterText(), "Selected: [0/0]");
    // The initial counter text differs from the filled one only by its trailing colon.
    EXPECT_EQ(CategoryGrid::kInitialCounter, "Selected: [0/0]:");
}

TEST_F(CategoryTable, DropDownListsOnlyNames) {
    table[0].Category = "Utilities - Backup";
    CategoryGrid grid(table);
    grid.Fill();
    ASSERT_EQ(grid.Rows()[2].siteName, "Zeta Soft");
    // Closed, the drop-down shows only the current choice; open, it lists every name and reports
    // the current choice's position.
    EXPECT_EQ(grid.ClosedItems(2), (Lines{"Utilities - Backup"}));
    // Preset to -7 so the test shows OpenItems always writes the position.
    int selected = -7;
    EXPECT_EQ(grid.OpenItems(2, &selected), (Lines{"Games - Action", "Utilities - Backup", "Internet"}));
    EXPECT_EQ(selected, 1);
    EXPECT_EQ(grid.OpenItems(0, &selected), (Lines{"Audio", "Internet"}));
    // alpha downloads is still "-", which is not a name, so the position is -1.
    EXPECT_EQ(selected, -1); // "-" is not in the list
}

TEST_F(CategoryTable, ChoosingInTheGridUpdatesSiteAndSiteList) {
    SiteRowTable list = MakeList();
    // Given the list, Choose updates the grid row, the table entry and the site's list cell
    // together.
    CategoryGrid grid(table, &list);
    grid.Fill();
    // Grid row 2 is Zeta Soft, which is table index 0 and list row 0.
    EXPECT_TRUE(grid.Choose(2, "Games - Action"));
    EXPECT_EQ(grid.Rows()[2].category, "Games - Action");
    EXPECT_EQ(table[0].Category, "Games - Action");
    EXPECT_EQ(list.Cell(0, "Category"), "Games - Action");
    EXPECT_EQ(list.Cell(2, "Category"), "--== Not Available ==--");
    EXPECT_EQ(grid.CounterText(), "Selected: [1/3]");

    // "12" is a value line, so it is refused and the earlier choice stays.
    EXPECT_FALSE(grid.Choose(2, "12")); // a value line is no choice
    EXPECT_EQ(table[0].Category, "Games - Action");
}

TEST_F(CategoryTable, SiteListCellsBothWays) {
    SiteRowTable list = MakeList();
    // A row whose caption differs from the site's name is left alone.
    SiteRowTable renamed({"Category"});
    renamed.AddRow("zeta soft", 0);
    table[0].Category = "Internet";
    table[1].Category = "Audio";
    // Writes each site's cell text into the list row whose caption equals the site name exactly.
    RefreshSitesCategories(table, list);
    RefreshSitesCategories(table, renamed);
    EXPECT_EQ(list.Cell(0, "Category"), "Internet");
    EXPECT_EQ(list.Cell(1, "Category"), "Audio");
    EXPECT_EQ(list.Cell(2, "Category"), "--== Not Available ==--");
    EXPECT_EQ(renamed.Cell(0, "Category"), "");

    // Choices made in the list survive a rebuild.
    list.SetCell(0, "Category", "Utilities - Backup");
    list.SetCell(1, "Category", "-");
    // RememberCats reads the cells back into the table; a Not Available cell is not taken as a
    // choice.
    RememberCats(table, list);
    EXPECT_EQ(table[0].Category, "Utilities - Backup");
    EXPECT_EQ(table[1].Category, "-");
    EXPECT_EQ(table[2].Category, "-"); // the "Not Available" cell is not taken
}

TEST_F(CategoryTable, SubmissionUnchecksOnlySitesMissingACategory) {
    SiteRowTable list = MakeList(true);
    table[0].Category = "Internet";
    table[1].Category = "-";
    table[4].Category = "";
    // Only rows of sites that have categories but no choice ("-" or empty) are unchecked: alpha
    // downloads and Mu, so 2. Beta and gamma stay checked.
    EXPECT_EQ(DeCheckUnCategorized(table, list), 2);
    const bool expected[] = {true, false, true, true, false};
    for (int row = 0; row < list.RowCount(); ++row)
        EXPECT_EQ(list.Checked(row), expected[row]) << list.RowName(row);
}

// The choices go through the product's site-state file: saved with the
// product, emptied when another product is opened, read back on opening.
TEST_F(CategoryTable, ChoiceRoundTripThroughTheProductSiteState) {
    SiteRowTable list = MakeList();
    // The table gets each list row's table index and Category cell text through this hook.
    table.list.categoryCells = [&list] {
        std::vector<std::pair<int, std::string>> cells;
        for (int row = 0; row < list.RowCount(); ++row)
            cells.emplace_back(list.RowTableIndex(row), list.Cell(row, "Category"));
        return cells;
    };
    ProductFiles files{DataFolder(home.Root())};
    files.currentCompany = "Norbury Labs";
    files.currentProduct = "Quill Writer";
    ProductRecord record;
    record.Program_Name = "Quill Writer";
    record.Program_Version = "1.0";
    // Links the table to the product's save and open hooks; sites.dat is located in the current
    // product's folder.
    ConnectProductHooks(table, files.hooks,
                        [&files] { return files.ProductFolder(files.currentCompany, files.currentProduct); });
    FastCategories fast;
    CategoryGrid grid(table, &list);
    // Also hooks the fast categories and the grid into product opening, which is why the open
    // below reapplies Fast_Category and refills the counter.
    ConnectCategoryProductHooks(files.hooks, fast, record, &grid);

    grid.Fill();
    ASSERT_TRUE(grid.Choose(2, "Internet")); // Zeta Soft
    ASSERT_TRUE(grid.Choose(0, "Internet")); // alpha downloads
    // Mu's skipped flag must survive the round trip with its "-" choice.
    table[4].Skipped = true;
    // An empty string means the save succeeded.
    ASSERT_EQ(files.Save(record), "");

    // Each site takes three lines in table order, so the first three belong to Zeta Soft.
    const Lines state = LoadLines(files.ProductFile("sites.dat"));
    const Lines zeta(state.begin(), state.begin() + 3);
    EXPECT_EQ(zeta, (Lines{"<Site_Name>Zeta Soft</Site_Name>", "<Category>Internet</Category>",
                           "<Submitted>0</Submitted>"}));

    // Clearing the sites resets every choice to "-", so anything restored afterwards must come
    // from sites.dat.
    table.ClearSites();
    for (const auto& site : table.Sites()) EXPECT_EQ(site.Category, "-");

    record.ClearProgramData();
    files.OpenProgramData(record);
    EXPECT_EQ(table[0].Category, "Internet");
    EXPECT_EQ(table[1].Category, "Internet");
    EXPECT_EQ(table[4].Category, "-");
    EXPECT_TRUE(table[4].Skipped);
    // The open applied the fast category and refilled the grid.
    EXPECT_EQ(record.Fast_Category, "none");
    EXPECT_EQ(grid.CounterText(), "Selected: [2/3]");

    // The site drops "Internet" from its list: the stored choice reads as "-".
    test::WritePackage(home.Root(), "Zeta Soft", {{"cat", {"Games - Action", "12"}}});
    test::LoadWholeTable(table);
    record.ClearProgramData();
    files.OpenProgramData(record);
    EXPECT_EQ(table[0].Category, "-");
    EXPECT_EQ(table[1].Category, "Internet");
    EXPECT_EQ(grid.CounterText(), "Selected: [1/3]");
}

// The list is empty until the startup hook loads it; after that, Apply stores "none" whatever
// Fast_Category held, including an empty or upper-case value.
TEST(FastCategories, OnlyNoneIsKnownAndApplied) {
    FastCategories fast;
    EXPECT_FALSE(fast.Loaded());
    StartupHooks hooks;
    ConnectCategoryStartup(hooks, fast);
    ASSERT_TRUE(hooks.loadFastCats);
    hooks.loadFastCats();
    EXPECT_EQ(fast.Names(), (Lines{"none"}));
    ProductRecord record;
    for (const char* stored : {"Games", "", "none", "NONE"}) {
        record.Fast_Category = stored;
        fast.Apply(record);
        EXPECT_EQ(record.Fast_Category, "none") << stored;
    }
}

} // namespace
} // namespace quillon
