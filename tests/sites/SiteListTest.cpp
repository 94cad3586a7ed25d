/*
 * Tests SiteList, which ties a SiteTable, its SiteListRows, the filter, the columns and the
 * blacklist to files in a data folder and to startup and product hooks. The fixture writes an
 * index of four records of which three have packages, fixes the clock, keeps the blacklist in
 * memory with a callback that saves it to a file, counts change notifications, and lets Connect
 * fill the hook objects. Tests then call those hooks or the list's own methods and compare the
 * shown names and the files written.
 */
#include <gtest/gtest.h>

#include "SitesTestSupport.h"
#include "catalogue/ProductHooks.h"
#include "core/text/FileIO.h"
#include "sites/PackageMembers.h"
#include "sites/SiteList.h"
#include "sites/SiteTable.h"

namespace quillon {
namespace {

using test::ReadRaw;
using test::Record;
using test::TempTree;
using test::WritePackage;
using test::WriteRaw;

// A data folder with four indexed sites; "Gone" has no package.
class SiteListFiles : public ::testing::Test {
protected:
    void SetUp() override {
        WriteRaw(tree / "Sites/sites.dat",
                 Record("Alpha", "<CATEGORIES>YES</CATEGORIES>\r\n") + Record("Gone") +
                     Record("Gamma", "<ACCEPTS>Games only</ACCEPTS>\r\n") + Record("Delta"));
        // Each package carries a page and a category list naming "Tools", which the product-hook
        // test relies on.
        const std::map<std::string, std::string> members = {{"sub", "page"}, {"cat", "Tools\r\n1"}};
        for (const char* name : {"Alpha", "Gamma", "Delta"})
            WritePackage(tree / "Sites", name, members, std::string(kBuiltInPackageKey));
        // All three packages were written with the built-in key, so the table must read them with
        // that key.
        table.SetPackageKey(kBuiltInPackageKey, kBuiltInDefaultKey);
        // A fixed now makes the default filter equal to ShowEverything(45000.0).
        list.now = [] { return 45000.0; };
        list.blacklist = &blacklist;
        list.saveBlacklist = [this] { SaveLines(tree / "blacklist.ini", blacklist); };
        list.changed = [this] { ++changes; };
        // Connect fills the startup and product hook objects that the tests call afterwards.
        list.Connect(startup, product);
    }

    std::vector<std::string> Shown() const {
        std::vector<std::string> names;
        for (const auto& row : list.rows.Rows()) names.push_back(row.name);
        return names;
    }

    TempTree tree;
    SiteTable table{DataFolder(tree.Root()), {}};
    SiteList list{DataFolder(tree.Root()), table};
    Lines blacklist;
    StartupHooks startup;
    ProductHooks product;
    int changes = 0;
};

TEST_F(SiteListFiles, StartupStepsLoadColumnsFilterAndCheckTheDatabase) {
    startup.loadColumns();
    EXPECT_TRUE(std::filesystem::exists(tree / "columns.ini"));
    // The folder had no columns.ini, so loading the columns writes one and yields the 20 default
    // captions.
    EXPECT_EQ(list.rows.Captions().size(), 20u);
    startup.loadFilter();
    EXPECT_EQ(list.filter.filter, SiteFilter::ShowEverything(45000.0));

    table.LoadSites(); // the table's rebuild hook fills the list
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Alpha", "Delta", "Gamma", "Gone"}));
    EXPECT_GT(changes, 0);

    // The check drops "Gone" because it has no package, leaving three records and moving those
    // after it.
    startup.checkSites();
    ASSERT_EQ(table.Count(), 3);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Alpha", "Delta", "Gamma"}));
    // Every row's index leads to its own site after the check moved records.
    for (int r = 0; r < list.rows.RowCount(); ++r) {
        EXPECT_EQ(table[list.rows.Row(r).tableIndex].SiteName, list.rows.Row(r).name);
        // FindDBIndexBySiteIndex maps a row position back to the same table index the row holds.
        EXPECT_EQ(table.FindDBIndexBySiteIndex(r), list.rows.Row(r).tableIndex);
    }
}

TEST_F(SiteListFiles, FilterWindowOkWritesTheFileAndRebuilds) {
    list.LoadColumns();
    list.LoadFilter();
    table.LoadSites();
    FilterR f = list.filter.filter;
    f.ShowGames = false;
    // ApplyFilter saves filter.ini and rebuilds; "Gamma" accepts games only, so it disappears.
    list.ApplyFilter(f);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Alpha", "Delta", "Gone"}));
    EXPECT_NE(ReadRaw(tree / "filter.ini").find("<Games>N</Games>"), std::string::npos);

    // A second list reading the same file proves the filter survives the round trip.
    SiteList again{DataFolder(tree.Root()), table};
    again.LoadFilter();
    EXPECT_EQ(again.filter.filter, f);
}

TEST_F(SiteListFiles, BlacklistedSiteLeavesAndComesBack) {
    list.LoadColumns();
    table.LoadSites();
    const int row = list.rows.RowOfTableIndex(table.FindDBIndex("Delta"));
    // BlacklistRow adds the row's name, saves through saveBlacklist and removes the row.
    ASSERT_TRUE(list.BlacklistRow(row));
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Alpha", "Gamma", "Gone"}));
    EXPECT_EQ(ReadRaw(tree / "blacklist.ini"), "Delta");
    // The name stays on the blacklist, so a full refresh keeps "Delta" out.
    list.RefreshSites();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Alpha", "Gamma", "Gone"}));
    // Row 99 does not exist, so nothing is blacklisted and the call returns false.
    EXPECT_FALSE(list.BlacklistRow(99));

    // The window: "Remove from list", then "OK".
    list.SetBlacklist({});
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Alpha", "Delta", "Gamma", "Gone"}));
    EXPECT_EQ(ReadRaw(tree / "blacklist.ini"), "");
}

TEST_F(SiteListFiles, ColumnsEditorOkRebuildsWithTheNewColumns) {
    list.LoadColumns();
    table.LoadSites();
    std::vector<ColumnsR> columns = {
        {"Site Name", "Y", "140"}, {"Accepts", "Y", "90"}, {"Comments", "N", "100"}};
    // Only "Y" columns become captions, in their given order; all three, the hidden one included,
    // are written to columns.ini.
    list.ApplyColumns(columns);
    EXPECT_EQ(list.rows.Captions(), (std::vector<std::string>{"Site Name", "Accepts"}));
    const int gamma = list.rows.RowOfTableIndex(table.FindDBIndex("Gamma"));
    EXPECT_EQ(list.rows.Cell(gamma, 1), "Games only");
    EXPECT_EQ(SiteColumns::ParseColumns(LoadLines(tree / "columns.ini")), columns);

    // Column 1 is "Accepts" both among the captions and in the saved list, so the new width shows
    // up at index 1.
    EXPECT_TRUE(list.SetColumnWidth(1, 60));
    list.SaveColumns();
    EXPECT_EQ(SiteColumns::ParseColumns(LoadLines(tree / "columns.ini"))[1].Size, "60");
}

TEST_F(SiteListFiles, ProductHooksRefreshAndKeepCategoryCells) {
    list.LoadColumns();
    table.LoadSites();
    for (int i = 0; i < table.Count(); ++i) table.LoadSitePackage(i);
    const int alpha = table.FindDBIndex("Alpha");
    table[alpha].Category = "Tools";
    // The refresh keeps "Tools" because the loaded Cat of Alpha names it.
    product.refreshSiteList();
    const int row = list.rows.RowOfTableIndex(alpha);
    const int category = list.rows.ColumnOf("Category");
    EXPECT_EQ(list.rows.Cell(row, category), "Tools");

    // What the product's save copies back: the Category cells with indices.
    const auto cells = table.list.categoryCells();
    EXPECT_NE(std::find(cells.begin(), cells.end(), std::make_pair(alpha, std::string("Tools"))),
              cells.end());
    // ClearSites resets the cells the way the list shows no product.
    table.ClearSites();
    EXPECT_EQ(list.rows.Cell(row, category), "-");
    EXPECT_EQ(list.rows.Cell(list.rows.RowOfTableIndex(table.FindDBIndex("Delta")), category),
              "--== Not Available ==--");
}

} // namespace
} // namespace quillon
