/*
 * Runs a full start-up over five index records and checks what each site holds afterwards: Linked
 * and OsCats have their whole package loaded, Cats has only its category list, Bare has nothing,
 * and Missing, which has no package, is dropped. It also checks the reporter's messages and that
 * the temp folder is left empty. Cats then gets its whole package through LoadCurrentSite.
 */
#include <gtest/gtest.h>

#include "SitesTestSupport.h"
#include "core/AppCore.h"
#include "sites/PackageMembers.h"
#include "sites/SiteTable.h"

namespace quillon {
namespace {

using test::Record;
using test::TempTree;
using test::WritePackage;
using test::WriteRaw;

// Keeps every Status and Count text so the test can search the statuses and read the last count.
// Percent updates are thrown away.
struct Recorder : StartupReporter {
    std::vector<std::string> statuses, counts;
    void Status(const std::string& text) override { statuses.push_back(text); }
    void Count(const std::string& text) override { counts.push_back(text); }
    void Percent(int) override {}
};

TEST(SiteStartup, LoadsWholePackagesCategoryListsOrNothingAndChecksThePackages) {
    TempTree tree;
    const auto sites = tree / "Sites";
    // Linked demands a back link, OsCats has both the OS_Cat and CATEGORIES flags, Cats has only
    // CATEGORIES, Bare has no flags, and Missing claims categories but gets no package below.
    WriteRaw(sites / "sites.dat",
             Record("Linked", "<LinkRequired>YES</LinkRequired>\r\n") +
                 Record("OsCats", "<OS_Cat>YES</OS_Cat>\r\n<CATEGORIES>YES</CATEGORIES>\r\n") +
                 Record("Cats", "<CATEGORIES>YES</CATEGORIES>\r\n") + Record("Bare") +
                 Record("Missing", "<CATEGORIES>YES</CATEGORIES>\r\n"));
    // The packages are written with the built-in key, so reading them only works if SetPackageKey
    // leaves the table on that key when the preferences are defaults.
    const std::string key(kBuiltInPackageKey);
    const std::map<std::string, std::string> members = {
        {"sub", "page"}, {"cat", "Name\r\nvalue"}, {"prb", ""}};
    // Missing is left out of this loop on purpose, so its index record points at no package on
    // disk.
    for (const char* name : {"Linked", "OsCats", "Cats", "Bare"}) WritePackage(sites, name, members, key);

    AppCore core{DataFolder(tree.Root())};
    core.PrepareSession();
    SiteTable table(core.Folder(), core.TempFolder());
    table.SetPackageKey(core.Prefs());
    StartupHooks hooks;
    // The table has to be connected to the hooks before RunStartup drives them, or start-up never
    // reaches the sites.
    table.ConnectStartup(hooks);
    Recorder recorder;
    ASSERT_TRUE(core.RunStartup(recorder, hooks));

    ASSERT_EQ(table.Count(), 4); // Missing is gone, the last slot was its own
    const SitesR& linked = table[0];
    const SitesR& osCats = table[1];
    const SitesR& cats = table[2];
    const SitesR& bare = table[3];
    EXPECT_EQ(bare.SiteName, "Bare");
    EXPECT_TRUE(linked.PackageLoaded && linked.HasPrb);
    EXPECT_EQ(table.ReadMember("Linked.sub"), (Lines{"page"}));
    EXPECT_TRUE(osCats.PackageLoaded);
    EXPECT_EQ(table.ReadMember("OsCats.cat"), (Lines{"Name", "value"}));
    // A site flagged only for categories gets just its cat member copied into Cat during start-up;
    // its pages stay empty until the package is loaded in full.
    EXPECT_FALSE(cats.PackageLoaded);
    EXPECT_EQ(cats.Cat, "Name\r\nvalue");
    EXPECT_TRUE(cats.Pages[0].empty());
    EXPECT_FALSE(bare.PackageLoaded);
    EXPECT_TRUE(bare.Cat.empty());

    EXPECT_NE(std::find(recorder.statuses.begin(), recorder.statuses.end(), "Loading site: Cats"),
              recorder.statuses.end());
    EXPECT_EQ(recorder.counts.back(), "All sites loaded.");
    std::error_code ec;
    // The temp folder may not exist at all. If it does exist, start-up must have removed
    // everything it unpacked there.
    if (std::filesystem::exists(core.TempFolder())) {
        EXPECT_TRUE(std::filesystem::is_empty(core.TempFolder(), ec));
    }

    // Later the whole package comes on demand.
    table.LoadCurrentSite("Cats");
    EXPECT_EQ(table.ReadMember("Cats.sub"), (Lines{"page"}));
}

} // namespace
} // namespace quillon
