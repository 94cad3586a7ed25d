/*
 * Checks how SiteColumns loads, defaults, edits and saves the column layout file, how captions map
 * to ColumnContent, and how ColumnsEditor reorders and checks columns. Each column is three tagged
 * lines (name, visible, size) joined by CRLF. Loading with no file gives DefaultColumns and,
 * unless told not to, writes them. ColumnsEditor takes a column list and applies moves and checks,
 * and Result gives the list back with each width still tied to its caption.
 */
#include <gtest/gtest.h>

#include "SitesTestSupport.h"
#include "core/text/FileIO.h"
#include "sites/ColumnsEditor.h"
#include "sites/SiteColumns.h"

namespace quillon {
namespace {

using test::ReadRaw;
using test::TempTree;
using test::WriteRaw;

TEST(SiteColumns, MissingFileWritesAndUsesTheDefaultSet) {
    TempTree tree;
    const auto file = tree / "columns.ini";
    SiteColumns columns;
    // Emptied first so the loaded list can only come from the default set.
    columns.Columns().clear();
    columns.LoadColumns(file);

    const std::vector<std::string> expected = {
        "Site Name",         "Category",        "Site Language",  "Accepts",       "Submitted",
        "Version Submitted", "Program Listed",  "Version Listed", "No. Downloads", "Login",
        "Password",          "Affiliate",       "RegNow Aff.",    "RegSoft Aff.",  "ShareIt! Aff.",
        "PAD Submission",    "eSellerate Aff.", "Comments",       "Home URL",      "OS Supported"};
    EXPECT_EQ(columns.VisibleCaptions(), expected);
    for (const auto& c : columns.Columns()) EXPECT_EQ(c.Size, "100") << c.Caption;

    const std::string written = ReadRaw(file);
    // The first 106 characters cover exactly the first column's three lines with their CRLF
    // endings.
    EXPECT_EQ(written.substr(0, 106),
              "<Column_Name>Site Name</Column_Name>\r\n<Column_Visible>Y</Column_Visible>\r\n"
              "<Column_Size>100</Column_Size>\r\n");
    // Lines are joined, not terminated, so the file ends without a line break.
    EXPECT_NE(written.back(), '\n');
    // Reading the written file back gives the default set again.
    EXPECT_EQ(SiteColumns::ParseColumns(LoadLines(file)), SiteColumns::DefaultColumns());
}

TEST(SiteColumns, DefaultsWithoutWritingWhenAskedTo) {
    TempTree tree;
    SiteColumns columns;
    columns.Columns().clear();
    // Passing false keeps the defaults in memory but leaves the disk untouched.
    columns.LoadColumns(tree / "columns.ini", false);
    EXPECT_EQ(columns.Columns(), SiteColumns::DefaultColumns());
    EXPECT_FALSE(std::filesystem::exists(tree / "columns.ini"));
}

TEST(SiteColumns, ReadsLinesForTheLastNamedColumnAndKeepsOrder) {
    TempTree tree;
    const auto file = tree / "columns.ini";
    WriteRaw(file,
             "<Column_Visible>N</Column_Visible>\r\n" // before any name: ignored
             "  <column_name>Site Name</column_name>\r\n"
             "<Column_Name>Comments</Column_Name>\r\n"
             "<Column_Size>250</Column_Size>\r\n"
             "<Column_Visible>N</Column_Visible>\r\n"
             "<Column_Name>Category</Column_Name>\r\n"
             "<Column_Size></Column_Size>\r\n"
             "<Column_Visible>y</Column_Visible>");
    // Site Name had no visible or size line, so it takes Y and 100; Category's empty size also
    // becomes 100, while its lower-case y is kept as written.
    SiteColumns columns;
    columns.LoadColumns(file);
    ASSERT_EQ(columns.Columns().size(), 3u);
    EXPECT_EQ(columns.Columns()[0], (ColumnsR{"Site Name", "Y", "100"}));
    EXPECT_EQ(columns.Columns()[1], (ColumnsR{"Comments", "N", "250"}));
    EXPECT_EQ(columns.Columns()[2], (ColumnsR{"Category", "y", "100"}));
    // Only "Y" shows a column; the first one is always shown.
    EXPECT_EQ(columns.VisibleCaptions(), std::vector<std::string>{"Site Name"});
    EXPECT_EQ(columns.WidthOf("Comments"), 250);

    // SetWidth returns true only when a known caption's width actually changes, so a repeat with
    // the same width and an unknown caption both give false.
    EXPECT_TRUE(columns.SetWidth("Comments", 180));
    EXPECT_FALSE(columns.SetWidth("Comments", 180));
    EXPECT_FALSE(columns.SetWidth("Unknown", 50));
    // Saving and loading again carries the edited width through.
    columns.SaveColumns(file);
    SiteColumns again;
    again.LoadColumns(file);
    EXPECT_EQ(again.Columns(), columns.Columns());
    EXPECT_EQ(again.WidthOf("Comments"), 180);
}

TEST(SiteColumns, WidthFallsBackTo100) {
    // Empty, non-numeric, zero, negative and partly numeric sizes all fall back to 100.
    for (const char* size : {"", "abc", "0", "-5", "12x"})
        EXPECT_EQ((ColumnsR{"A", "Y", size}).Width(), 100) << size;
    EXPECT_EQ((ColumnsR{"A", "Y", "75"}).Width(), 75);
}

TEST(SiteColumns, CaptionsFindTheirContents) {
    // As these cases show, captions match ignoring letter case; Category is found inside a longer
    // caption, while Submitted must be the whole caption.
    const std::pair<const char*, ColumnContent> cases[] = {
        {"Site Name", ColumnContent::SiteName},
        {"Category", ColumnContent::Category},
        {"my category", ColumnContent::Category},
        {"Site Language", ColumnContent::Language},
        {"Accepts", ColumnContent::Accepts},
        {"Submitted", ColumnContent::Submitted},
        {"submitted", ColumnContent::Submitted},
        {"Submitted at", ColumnContent::None}, // "Submitted" must be the whole caption
        {"Version Submitted", ColumnContent::VersionSubmitted},
        {"Program Listed", ColumnContent::Listed},
        {"Version Listed", ColumnContent::VersionListed},
        {"No. Downloads", ColumnContent::Downloads},
        {"Login", ColumnContent::Login},
        {"Password", ColumnContent::Password},
        {"Affiliate", ColumnContent::Affiliate},
        {"RegNow Aff.", ColumnContent::RegNowAff},
        {"RegSoft Aff.", ColumnContent::RegSoftAff},
        {"ShareIt! Aff.", ColumnContent::ShareItAff},
        {"eSellerate Aff.", ColumnContent::EsellerateAff},
        {"PAD Submission", ColumnContent::PadSupport},
        {"Comments", ColumnContent::Comments},
        {"Home URL", ColumnContent::Url},
        {"OS Supported", ColumnContent::OsSupport},
        {"Link required", ColumnContent::LinkRequired},
        {"Votes", ColumnContent::Votes},
        {"Site's Rating", ColumnContent::SiteRating},
        {"User's Rating", ColumnContent::UserRating},
        {"Something else", ColumnContent::None},
    };
    for (const auto& [caption, content] : cases) EXPECT_EQ(ContentOfCaption(caption), content) << caption;
}

TEST(ColumnsEditor, KeepsSiteNameFirstAndCheckedAndWidthsByCaption) {
    std::vector<ColumnsR> columns = {
        {"Site Name", "N", "150"}, {"Category", "Y", "120"}, {"Comments", "N", "300"}, {"Login", "Y", "90"}};
    ColumnsEditor editor(columns);
    EXPECT_TRUE(editor.Entries()[0].checked); // shown whatever the file said
    EXPECT_TRUE(editor.Locked(0));
    editor.SetChecked(0, false);
    EXPECT_TRUE(editor.Entries()[0].checked);

    // "Site Name" does not move, and nothing passes above it.
    EXPECT_EQ(editor.MoveDown(0), 0);
    EXPECT_EQ(editor.ToTop(3), 1);
    EXPECT_EQ(editor.MoveUp(1), 1);
    EXPECT_EQ(editor.ToBottom(2), 3); // Category to the bottom
    EXPECT_EQ(editor.MoveUp(3), 2);
    EXPECT_EQ(editor.MoveDown(9), -1);

    editor.SetChecked(1, false); // Login
    // Result keeps each column's width with its caption after the moves and writes the checks as Y
    // or N.
    editor.SetChecked(3, true); // Comments
    const std::vector<ColumnsR> expected = {
        {"Site Name", "Y", "150"}, {"Login", "N", "90"}, {"Category", "Y", "120"}, {"Comments", "Y", "300"}};
    EXPECT_EQ(editor.Result(), expected);
}

TEST(ColumnsEditor, FirstEntryStaysCheckedWhenSiteNameIsElsewhere) {
    // Here Site Name sits second, so the first entry is kept checked as well as Site Name.
    ColumnsEditor editor({{"Category", "N", "100"}, {"Site Name", "N", "100"}, {"Votes", "Y", "100"}});
    EXPECT_TRUE(editor.Entries()[0].checked);
    EXPECT_TRUE(editor.Entries()[1].checked);
    EXPECT_EQ(editor.ToTop(2), 0); // no pinned entry: Votes may go first
    EXPECT_TRUE(editor.Entries()[0].checked);
    // The lock follows whichever entry is first, not a caption.
    EXPECT_TRUE(editor.Locked(0));
    EXPECT_FALSE(editor.Locked(1)); // Category, no longer first
}

} // namespace
} // namespace quillon
