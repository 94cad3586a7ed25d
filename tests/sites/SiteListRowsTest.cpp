/*
 * Exercises SiteListRows, which turns the records of a SiteTable into displayed rows. RefreshSites
 * passes each record through the filter and the blacklist, fills one cell per visible column, and
 * gives each row a colour and a state. SortBy orders the rows by the kind SortKindOf picks for the
 * column's caption. The fixture sets the default visible captions before any refresh, and Col
 * looks a caption up so tests do not depend on column positions. Site and Context build minimal
 * records and a shareware product context that the expectations rely on.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "SitesTestSupport.h"
#include "core/text/FileIO.h"
#include "sites/SiteDates.h"
#include "sites/SiteList.h"
#include "sites/SiteListRows.h"
#include "sites/SiteSort.h"
#include "sites/SiteTable.h"

namespace quillon {
namespace {

using test::TempTree;

// Passed both to ShowEverything and to the context's referenceDate, so the filter and the rows
// work from the same reference value.
constexpr double kRef = 45000.5;

// OsSupport "ALL" keeps a plain record clear of WrongSystem, which a value such as "Mac" triggers
// below.
SitesR Site(std::string name) {
    SitesR s;
    s.SiteName = std::move(name);
    s.OsSupport = "ALL";
    return s;
}

// The product type "Shareware" is what makes "Freeware only" sites Unable or WrongType, and
// version "2.0" is what Counters matches VersionSubmitted against.
SiteListContext Context() {
    SiteListContext c;
    c.product.version = "2.0";
    c.product.type = "Shareware";
    c.product.systems = "WinXP";
    c.referenceDate = kRef;
    return c;
}

// Row names in current row order, so one comparison checks both which rows survived and how they
// were sorted.
std::vector<std::string> Names(const SiteListRows& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows.Rows()) names.push_back(row.name);
    return names;
}

class SiteRowsTest : public ::testing::Test {
protected:
    TempTree tree;
    // The data folder is empty; tests assign Sites() directly instead of loading files.
    SiteTable table{DataFolder(tree.Root()), {}};
    SiteListRows rows;
    // A filter that hides nothing; tests copy it and narrow single fields.
    FilterR all = SiteFilter::ShowEverything(kRef);

    // Columns must be in place before RefreshSites, Cell or ColumnOf, since all of them index into
    // the column list.
    void SetUp() override { rows.SetColumns(SiteColumns().VisibleCaptions()); }
    int Col(const char* caption) { return rows.ColumnOf(caption); }
    // Each call re-sorts the same rows, so one expectation does not depend on the sort before it.
    std::vector<std::string> SortedBy(const char* caption, bool descending = false) {
        rows.SortBy(table, Col(caption), descending);
        return Names(rows);
    }
};

TEST_F(SiteRowsTest, BuildsRowsInTableOrderThroughFilterAndBlacklist) {
    auto& sites = table.Sites();
    // The empty name, "Hidden" (blacklisted) and "Games" (ShowGames off) drop out; "beta" does not
    // match "Beta" on the blacklist.
    sites = {Site("Beta"), Site("alpha"), Site(""), Site("Hidden"), Site("Games")};
    sites[4].Accepts = "Games only";
    FilterR filter = all;
    filter.ShowGames = false;
    // The sort column is chosen before the refresh, so the refresh builds the rows already in that
    // order.
    rows.SortBy(table, 0, false);
    rows.RefreshSites(table, filter, {"Hidden", "beta"}, Context());
    // Sorted by site name (upper-cased texts); blacklist names match exactly.
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"alpha", "Beta"}));
    // tableIndex leads back to the record: "alpha" is record 1 even though it is shown first.
    EXPECT_EQ(rows.Row(0).tableIndex, 1);
    EXPECT_EQ(rows.Row(1).tableIndex, 0);
    EXPECT_EQ(rows.Cell(1, 0), "Beta");
    // total counts all five table records, hidden ones included; showing counts only the two rows.
    const SiteCounters counters = rows.Counters(table, "2.0");
    EXPECT_EQ(counters.total, 5);
    EXPECT_EQ(counters.showing, 2);
}

TEST_F(SiteRowsTest, FillsCellsByColumnContent) {
    SitesR s = Site("One");
    s.HasCategories = true;
    s.Category = "Games";
    // Cat holds name and number lines joined by CRLF; Category "Games" is one of its names, so it
    // stays.
    s.Cat = "Games\r\n10\r\nTools\r\n11";
    s.Accepts = "Freeware only";
    s.Language = "Italian";
    s.Submitted = FormatDateTimeNumber(DateTimeNumber(DateTimeParts{2024, 5, 6, 7, 8, 9}));
    s.Listed = "YES";
    s.VersionSubmitted = "1.1";
    s.VersionListed = "1.0";
    s.Downloads = "1,234";
    s.Affiliate = "Required";
    s.RegNowAff = "supported";
    s.PadSupport = "YES";
    s.Comments = "Nice";
    s.Url = "http://one.test/";
    s.OsSupport = "Windows";
    // HasCategories is false here, so the Category cell shows the not-available text.
    SitesR two = Site("Two"); // no categories, defaults
    SitesR bad = Site("Three");
    bad.HasCategories = true;
    // "Gone" is not among the names in Cat, so the refresh writes "-" back into the table record
    // itself.
    bad.Category = "Gone";
    bad.Cat = "Games\r\n10";
    table.Sites() = {s, two, bad};
    rows.RefreshSites(table, all, {}, Context());
    ASSERT_EQ(rows.RowCount(), 3);
    // Rows follow the sort order, not table order, so each record's row is looked up by its table
    // index.
    const int one = rows.RowOfTableIndex(0);
    const std::pair<const char*, const char*> expected[] = {
        {"Category", "Games"},        {"Site Language", "Italian"},
        {"Accepts", "Freeware only"}, {"Submitted", "06.05.2024 07:08:09"},
        {"Version Submitted", "1.1"}, {"Program Listed", "YES"},
        {"Version Listed", "1.0"},    {"No. Downloads", "1,234"},
        {"Affiliate", "Required"},    {"RegNow Aff.", "supported"},
        {"RegSoft Aff.", "-"},        {"PAD Submission", "YES"},
        {"Comments", "Nice"},         {"Home URL", "http://one.test/"},
        {"OS Supported", "Windows"},  {"Login", "n/a"},
        {"Password", "n/a"},
    };
    for (const auto& [caption, text] : expected) EXPECT_EQ(rows.Cell(one, Col(caption)), text) << caption;

    // The default record has an empty AccountKind, which is why Login and Password show "n/a"
    // above.
    const int second = rows.RowOfTableIndex(1);
    EXPECT_EQ(rows.Cell(second, Col("Category")), "--== Not Available ==--");
    EXPECT_EQ(rows.Cell(second, Col("Submitted")), ""); // "0": never submitted
    // A category that is not one of the site's names is dropped.
    EXPECT_EQ(table[2].Category, "-");
    EXPECT_EQ(rows.Cell(rows.RowOfTableIndex(2), Col("Category")), "-");
    // A category site without a valid category gets NeedsCategory, a record without categories is
    // Ready.
    EXPECT_EQ(rows.ColourOf(rows.RowOfTableIndex(2)), RowColour::NeedsCategory);
    EXPECT_EQ(rows.ColourOf(second), RowColour::Ready);
    EXPECT_EQ(rows.ColourOf(one), RowColour::Unable); // freeware only, shareware product
}

TEST_F(SiteRowsTest, AccountCellsFollowTheAccountKind) {
    table.Sites() = {Site("None"), Site("Pw"), Site("Lp"), Site("Mail"), Site("Empty")};
    table[1].AccountKind = "PASSWORD";
    table[2].AccountKind = "LOGINPASSWORD";
    table[3].AccountKind = "MAILPASSWORD";
    table[4].AccountKind = "";
    SiteListContext context = Context();
    rows.RefreshSites(table, all, {}, context);
    auto cells = [&](int index) {
        const int row = rows.RowOfTableIndex(index);
        return std::make_pair(rows.Cell(row, Col("Login")), rows.Cell(row, Col("Password")));
    };
    using P = std::pair<std::string, std::string>;
    // Without values: no kind or an empty kind gives "n/a" for both; PASSWORD gives no login but a
    // "-" password; LOGINPASSWORD and MAILPASSWORD give "-" for both.
    EXPECT_EQ(cells(0), P("n/a", "n/a"));
    EXPECT_EQ(cells(1), P("n/a", "-"));
    EXPECT_EQ(cells(2), P("-", "-"));
    EXPECT_EQ(cells(3), P("-", "-"));
    EXPECT_EQ(cells(4), P("n/a", "n/a"));

    // PlaceAccounts asks this lookup for each site name; nullopt means nothing is stored, so the
    // placeholders stay.
    context.accountValues = [](std::string_view name) -> std::optional<SiteAccountValues> {
        if (name == "Pw") return SiteAccountValues{"ignored", "secret"};
        if (name == "Lp") return SiteAccountValues{"me", ""};
        return std::nullopt;
    };
    rows.PlaceAccounts(table, context);
    // The login "ignored" is not shown because a PASSWORD site has no login cell; an empty stored
    // password leaves "-" in place.
    EXPECT_EQ(cells(1), P("n/a", "secret"));
    EXPECT_EQ(cells(2), P("me", "-"));
    EXPECT_EQ(cells(3), P("-", "-"));

    // ClearCells returns the account cells to the placeholders their kind gives, dropping placed
    // values.
    rows.ClearCells();
    EXPECT_EQ(cells(0), P("n/a", "n/a"));
    EXPECT_EQ(cells(2), P("-", "-"));
}

TEST_F(SiteRowsTest, IconsUncheckAndSelectAllLeavesUnsuitableUnchecked) {
    table.Sites() = {Site("Ok"), Site("Free"), Site("Mac")};
    table[1].Accepts = "Freeware only";
    table[2].OsSupport = "Mac";
    table[1].MustBeChecked = "YES";
    table[0].MustBeChecked = "YES";
    SiteListContext context = Context();
    // With autoSelectFailed, records marked MustBeChecked "YES" start checked on refresh.
    context.autoSelectFailed = true;
    rows.RefreshSites(table, all, {}, context);
    auto row = [&](int index) { return rows.Row(rows.RowOfTableIndex(index)); };
    EXPECT_TRUE(row(0).checked); // auto-selected failed site
    // "Free" is auto-checked first and then unchecked because a freeware-only site cannot take a
    // shareware product.
    EXPECT_FALSE(row(1).checked); // auto-selected, then unsuitable
    EXPECT_EQ(row(1).state, SiteState::WrongType);
    EXPECT_EQ(row(2).state, SiteState::WrongSystem);

    rows.DeselectAll();
    EXPECT_TRUE(rows.CheckedTableIndices().empty());
    // SelectAll checks only suitable rows, so the WrongType and WrongSystem rows stay unchecked.
    rows.SelectAll(table, context);
    EXPECT_EQ(rows.CheckedTableIndices(), std::vector<int>{0});

    // ProcessIcons with hideUnsuitable removes unsuitable rows from the current rows without a new
    // refresh.
    context.hideUnsuitable = true;
    rows.ProcessIcons(table, context);
    EXPECT_EQ(Names(rows), std::vector<std::string>{"Ok"});
}

TEST_F(SiteRowsTest, CountersAndSideLists) {
    table.Sites() = {Site("A"), Site("B"), Site("C")};
    table[0].VersionSubmitted = "2.0";
    table[1].VersionSubmitted = "1.0";
    table[0].Listed = "YES";
    table[2].Listed = "YES";
    table[1].LinkRequired = "YES";
    table[2].Affiliate = "Required";
    FilterR filter = all;
    // No record has a German language, so every row is hidden while the table still holds three
    // records.
    filter.Languages = "German, "; // hides them all
    rows.RefreshSites(table, filter, {}, Context());
    // total 3, showing 0, submittedTo 1 (only A submitted "2.0"), and 2 for the records whose
    // Listed is "YES" (A and C); the counts come from the table, not the rows.
    EXPECT_EQ(rows.Counters(table, "2.0"), (SiteCounters{3, 0, 1, 2}));
    EXPECT_EQ(rows.Counters(table, "").submittedTo, 0);
    // Both side lists hold table indices and are filled although every row is hidden by the
    // filter.
    EXPECT_EQ(rows.LinkSites(), std::vector<int>{1});
    EXPECT_EQ(rows.AffiliateSites(), std::vector<int>{2});
}

TEST_F(SiteRowsTest, EachColumnSortsInItsOwnOrder) {
    table.Sites() = {Site("d"), Site("B"), Site("a"), Site("C")};
    auto& s = table.Sites();
    s[0].Submitted = "45000.5";
    s[1].Submitted = "";
    s[2].Submitted = "44000";
    s[3].Submitted = "45000,75";
    s[0].VersionListed = "1.10";
    s[1].VersionListed = "2.0";
    s[2].VersionListed = "1.9";
    s[3].VersionListed = "";
    s[0].Downloads = "1,200";
    s[1].Downloads = "";
    s[2].Downloads = "99";
    s[3].Downloads = "-5";
    s[0].Listed = "NO";
    s[1].Listed = "";
    s[2].Listed = "YES";
    s[3].Listed = "Pending";
    s[0].Comments = "";
    s[1].Comments = "zeta";
    s[2].Comments = "Alpha";
    s[3].Comments = "";
    s[0].AccountKind = "n/a";
    s[1].AccountKind = "LOGINPASSWORD";
    s[2].AccountKind = "PASSWORD";
    s[3].AccountKind = "n/a";
    s[0].RegNowAff = "-";
    s[1].RegNowAff = "supported";
    s[2].RegNowAff = "-";
    s[3].RegNowAff = "Supported!";
    s[0].Language = "english";
    s[1].Language = "English";
    s[2].Language = "German";
    s[3].Language = "Czech";
    rows.RefreshSites(table, all, {}, Context());

    using V = std::vector<std::string>;
    EXPECT_EQ(SortedBy("Site Name"), (V{"a", "B", "C", "d"}));
    EXPECT_EQ(SortedBy("Site Name", true), (V{"d", "C", "B", "a"}));
    // Later first; empty counts as 0; either decimal separator.
    EXPECT_EQ(SortedBy("Submitted"), (V{"C", "d", "a", "B"}));
    EXPECT_EQ(SortedBy("Submitted", true), (V{"B", "a", "d", "C"}));
    // Text, higher first.
    EXPECT_EQ(SortedBy("Version Listed"), (V{"B", "a", "d", "C"}));
    // DigitsToInt ascending, empty = -1, ties by name (case-sensitive).
    EXPECT_EQ(SortedBy("No. Downloads"), (V{"C", "B", "a", "d"}));
    // "NO" after other values, empty after that.
    EXPECT_EQ(SortedBy("Program Listed"), (V{"C", "a", "d", "B"}));
    EXPECT_EQ(SortedBy("Program Listed", true), (V{"B", "d", "a", "C"}));
    // Empty cells last.
    EXPECT_EQ(SortedBy("Comments"), (V{"a", "B", "C", "d"}));
    // "n/a" last; PASSWORD sites show "n/a" as Login.
    EXPECT_EQ(SortedBy("Login"), (V{"B", "C", "a", "d"}));
    EXPECT_EQ(SortedBy("Password"), (V{"B", "a", "C", "d"}));
    // "-" last for affiliate columns.
    EXPECT_EQ(SortedBy("RegNow Aff."), (V{"B", "C", "a", "d"}));
    // Plain text: upper-cased, ties by the case-sensitive name.
    EXPECT_EQ(SortedBy("Site Language"), (V{"C", "B", "d", "a"}));
}

// SortKindOf works from the caption alone, without rows or a table.
TEST(SiteSortKinds, ByCaption) {
    EXPECT_EQ(SortKindOf("Submitted"), SortKind::Submitted);
    EXPECT_EQ(SortKindOf("Version Submitted"), SortKind::TextDescending);
    EXPECT_EQ(SortKindOf("No. Downloads"), SortKind::Number);
    EXPECT_EQ(SortKindOf("PAD Submission"), SortKind::EmptyLast);
    EXPECT_EQ(SortKindOf("Affiliate"), SortKind::DashLast);
    EXPECT_EQ(SortKindOf("eSellerate Aff."), SortKind::DashLast);
    EXPECT_EQ(SortKindOf("Home URL"), SortKind::Text);
}

} // namespace
} // namespace quillon
