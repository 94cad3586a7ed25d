/*
 * Checks that ScriptPages acts as kCount text pages that read as empty until written. Const
 * indexing returns empty text and makes no room, writing through the non-const index makes room,
 * clear drops it, and copies, moves and == compare the page texts alone. It also checks that a
 * copied SitesR keeps its own Pages when the source is cleared.
 */
#include "sites/ScriptPages.h"

#include <gtest/gtest.h>

#include "sites/SitesR.h"

namespace quillon {
namespace {

TEST(ScriptPages, AnEmptyOneReadsAsEmptyPagesAndTakesRoomOnlyWhenWritten) {
    ScriptPages pages;
    // Reads go through this const view so they never make room.
    const ScriptPages& view = pages;
    EXPECT_FALSE(pages.HasRoom());
    EXPECT_EQ(view[0], "");
    EXPECT_EQ(view[200], "");
    std::size_t count = 0;
    for (const std::string& page : view) count += page.empty();
    EXPECT_EQ(count, ScriptPages::kCount);
    EXPECT_FALSE(pages.HasRoom()); // reading made no room
    EXPECT_THROW((void)view[201], std::out_of_range);

    pages[150] = "stats page";
    EXPECT_TRUE(pages.HasRoom());
    EXPECT_EQ(view[150], "stats page");
    EXPECT_EQ(view[149], "");
    pages.clear();
    EXPECT_FALSE(pages.HasRoom());
    EXPECT_EQ(view[150], "");
}

TEST(ScriptPages, CopiesAreDeepAndEqualityComparesTheTexts) {
    ScriptPages a, b;
    EXPECT_EQ(a, b);
    b[3] = ""; // room, but every page still empty
    EXPECT_EQ(a, b);
    b[3] = "three";
    EXPECT_FALSE(a == b);
    ScriptPages copy = b;
    EXPECT_EQ(copy, b);
    copy[3] = "changed";
    EXPECT_EQ(b[3], "three");
    a = copy;
    EXPECT_EQ(a[3], "changed");
    ScriptPages moved = std::move(a);
    EXPECT_EQ(moved[3], "changed");

    // A site record copies its pages with it.
    SitesR site;
    site.Pages[0] = "page zero";
    const SitesR other = site;
    site.ClearPackage();
    EXPECT_EQ(other.Pages[0], "page zero");
    EXPECT_EQ(site.Pages[0], "");
}

} // namespace
} // namespace quillon
