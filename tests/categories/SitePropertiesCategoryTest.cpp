/*
 * Tests the category tab of a site's properties by building a three-site database in a temporary
 * data folder and loading it whole. It then checks how SitePropertiesCategory lists a site's
 * categories behind a leading "-" and preselects the site's current category. It also covers
 * stepping through matches of the pad-specific text, ranking names by keyword counts, and writing
 * the choice back to the SiteTable and to a SiteRowTable row. Only sites tagged with CATEGORIES in
 * the index offer a list. "Plain" has a cat member but no tag, and it offers nothing.
 */
#include <gtest/gtest.h>

#include "categories/CategoryChoice.h"
#include "categories/SitePropertiesCategory.h"
#include "categories/SiteRowTable.h"
#include "tests/categories/SiteDbFixture.h"

namespace quillon {
namespace {

using test::TempDataFolder;

// CP1251: "Игры - Аркады", "игры для детей".
const std::string kGamesArcadeCyr = "\xC8\xE3\xF0\xFB - \xC0\xF0\xEA\xE0\xE4\xFB";
const std::string kGamesKidsCyr = "\xE8\xE3\xF0\xFB \xE4\xEB\xFF \xE4\xE5\xF2\xE5\xE9";

class SiteProperties : public ::testing::Test {
protected:
    void SetUp() override {
        // The index order fixes the table indices the tests use: 0 is Soft, 1 is Plain and 2 is
        // Cyr.
        test::WriteIndex(home.Root(), {{"Soft", {"<CATEGORIES>YES</CATEGORIES>"}},
                                       {"Plain", {}},
                                       {"Cyr", {"<CATEGORIES>YES</CATEGORIES>"}}});
        // The cat member pairs each category name with a second line. The Items expected below
        // hold only the first line of each pair, in file order.
        test::WritePackage(home.Root(), "Soft",
                           {{"cat",
                             {"Games - Action", "g1", "Business Finance", "b1", "Games - Puzzle Games", "g2",
                              "Utilities - Games Tools", "u1", "Utilities - File", "u2"}}});
        test::WritePackage(home.Root(), "Plain", {{"cat", {"Games", "1"}}});
        test::WritePackage(home.Root(), "Cyr",
                           {{"cat", {kGamesArcadeCyr, "a", "Utilities", "u", kGamesKidsCyr, "k"}}});
        test::LoadWholeTable(table);
        ASSERT_EQ(table.Count(), 3);
    }

    TempDataFolder home;
    // The member `home` is declared before `table`. Members are built in declaration order, so
    // `home.Root()` already exists when the table's initializer reads it.
    SiteTable table{DataFolder(home.Root()), home.Root() / "Temp00002"};
};

// Index 0 is always "-", so "Games - Puzzle Games", the third name, is item 3. Clear returns the
// selection to "-". A stored category that is not in the list falls back to item 0.
TEST_F(SiteProperties, ListPreselectsTheCategory) {
    table[0].Category = "Games - Puzzle Games";
    SitePropertiesCategory tab(table, 0, "Games");
    EXPECT_TRUE(tab.SearchEnabled());
    EXPECT_EQ(tab.Items(), (Lines{"-", "Games - Action", "Business Finance", "Games - Puzzle Games",
                                  "Utilities - Games Tools", "Utilities - File"}));
    EXPECT_EQ(tab.Selected(), 3);
    tab.Clear();
    EXPECT_EQ(tab.SelectedText(), "-");

    table[0].Category = "Gone";
    EXPECT_EQ(SitePropertiesCategory(table, 0, "").Selected(), 0);
}

// Plain lacks the CATEGORIES tag, so its tab offers only the not-available entry and every search
// fails. Apply returns false and changes neither the site nor the list cell.
TEST_F(SiteProperties, SiteWithoutCategoriesOffersNothing) {
    table[1].Category = "-";
    SitePropertiesCategory tab(table, 1, "Games");
    EXPECT_EQ(tab.Items(), (Lines{"--== Not Available ==--"}));
    EXPECT_FALSE(tab.SearchEnabled());
    EXPECT_FALSE(tab.FindPadSpecific());
    EXPECT_FALSE(tab.FindKeywords("games"));
    EXPECT_FALSE(tab.Result().has_value());
    SiteRowTable list({"Category"});
    list.AddRow("Plain", 1);
    list.SetCell(0, "Category", "--== Not Available ==--");
    EXPECT_FALSE(tab.Apply(table, &list));
    EXPECT_EQ(table[1].Category, "-");
    EXPECT_EQ(list.Cell(0, "Category"), "--== Not Available ==--");
}

// "games" matches whatever the letter case, so the steps land on items 1, 3 and 4. They skip
// "Business Finance" at 2 and "Utilities - File" at 5. Each call searches forward from the current
// selection.
TEST_F(SiteProperties, PadSpecificFindStepsThroughMatches) {
    SitePropertiesCategory tab(table, 0, "games");
    const int expected[] = {1, 3, 4};
    for (int item : expected) {
        EXPECT_TRUE(tab.FindPadSpecific());
        EXPECT_EQ(tab.Selected(), item);
    }
    // Nothing after the last match: the selection stays.
    EXPECT_FALSE(tab.FindPadSpecific());
    EXPECT_EQ(tab.Selected(), 4);
}

// The text and the names are compared after upper-casing, and that holds for the CP1251 letters as
// well.
TEST_F(SiteProperties, PadSpecificFindUpperCasesCyrillic) {
    // "ИГРЫ" in lower case letters matches both spellings once upper-cased.
    SitePropertiesCategory tab(table, 2, "\xE8\xE3\xF0\xFB");
    EXPECT_TRUE(tab.FindPadSpecific());
    EXPECT_EQ(tab.SelectedText(), kGamesArcadeCyr);
    EXPECT_TRUE(tab.FindPadSpecific());
    EXPECT_EQ(tab.SelectedText(), kGamesKidsCyr);
}

// Soft has no pad category list, so FindPadCategory(0) finds nothing and the selection stays at
// "-".
TEST_F(SiteProperties, PadCategoriesListStaysEmpty) {
    SitePropertiesCategory tab(table, 0, "Games");
    EXPECT_TRUE(tab.PadCategories().empty());
    EXPECT_FALSE(tab.FindPadCategory(0));
    EXPECT_EQ(tab.Selected(), 0);
}

// KeywordWords upper-cases the text and cuts it at each blank or comma. Two separators in a row,
// as in "  " or ", ", leave an empty word between them.
TEST(SitePropertiesWords, CutAtBlanksAndCommas) {
    struct Case {
        std::string text;
        Lines words;
    } cases[] = {
        {"games tools", {"GAMES", "TOOLS"}},        {"games  tools", {"GAMES", "", "TOOLS"}},
        {"games, tools", {"GAMES", "", "TOOLS"}},   {"file", {"FILE"}},
        {"\xE8\xE3\xF0\xFB", {"\xC8\xC3\xD0\xDB"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SitePropertiesCategory::KeywordWords(c.text), c.words);
}

// For each name after the selection, FindKeywords counts the words the name contains and takes the
// highest count, the first on ties. Take "finance, business", which splits into FINANCE, "",
// BUSINESS. "Business Finance" scores 3 and every other name scores 1, from the empty word alone.
TEST_F(SiteProperties, KeywordFindTakesTheBestCountAfterTheSelection) {
    struct Case {
        int start;
        std::string text;
        bool found;
        std::string selected;
    } cases[] = {
        {0, "games tools", true, "Utilities - Games Tools"}, // 2 words beat 1
        {0, "games puzzle", true, "Games - Puzzle Games"},
        {0, "games", true, "Games - Action"}, // first on ties
        {1, "games", true, "Games - Puzzle Games"}, // only after the selection
        {5, "games", false, "Utilities - File"},
        {0, "zebra", false, "-"},
        {0, "finance, business", true, "Business Finance"}, // the empty word adds 1 everywhere
        // Two blanks give an empty word that every name contains: with no
        // real word matching, the first name after the selection is taken.
        {0, "zebra  lion", true, "Games - Action"},
        {2, "zebra  lion", true, "Games - Puzzle Games"},
        {0, "", false, "-"},
    };
    for (const auto& c : cases) {
        // Each case opens a fresh tab on Soft with no search text and then moves the selection to
        // the case's start.
        SitePropertiesCategory tab(table, 0, "");
        tab.Select(c.start);
        EXPECT_EQ(tab.FindKeywords(c.text), c.found) << c.text;
        EXPECT_EQ(tab.SelectedText(), c.selected) << c.text;
    }
}

// Apply stores the selected name in `table[0].Category` and in the Category cell of the row added
// as ("Soft", 0). The row added as ("Plain", 1) keeps its empty cell.
TEST_F(SiteProperties, OkAppliesTheSelectionToSiteAndList) {
    SiteRowTable list({"Site Name", "Category"});
    list.AddRow("Plain", 1);
    list.AddRow("Soft", 0);
    list.SetCell(1, "Category", "-");
    SitePropertiesCategory tab(table, 0, "");
    tab.Select(2);
    EXPECT_EQ(tab.Result(), "Business Finance");
    EXPECT_TRUE(tab.Apply(table, &list));
    EXPECT_EQ(table[0].Category, "Business Finance");
    EXPECT_EQ(list.Cell(1, "Category"), "Business Finance");
    EXPECT_EQ(list.Cell(0, "Category"), "");

    // A reopened tab preselects the category stored by the previous Apply. Clear followed by Apply
    // writes "-" back to both places.
    SitePropertiesCategory again(table, 0, "");
    EXPECT_EQ(again.SelectedText(), "Business Finance");
    again.Clear();
    EXPECT_TRUE(again.Apply(table, &list));
    EXPECT_EQ(table[0].Category, "-");
    EXPECT_EQ(list.Cell(1, "Category"), "-");
}

} // namespace
} // namespace quillon
