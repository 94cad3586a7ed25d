#include "core/text/FolderListing.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/text/FileIO.h"
#include "tests/support/TempTree.h"

using namespace quillon;
namespace fs = std::filesystem;

namespace {

void Put(const fs::path& p) { std::ofstream(p, std::ios::binary) << "x"; }

// A listing gives what ResolveNoCase gives for the folder it listed.
TEST(FolderListing, ResolvesEveryNameAsTheFolderLookupDoes) {
    test::TempTree tree;
    const fs::path dir = tree.Root() / "Sites";
    fs::create_directories(dir);
    for (const char* name :
         {"Alpha.dat", "alpha.DAT", "BETA.dat", "beta.dat", "Gamma.DAT", "Soci\xe9t\xe9.dat"})
        Put(dir / name);
    fs::create_directories(dir / "Sub");
    const FolderListing listing(dir);
    ASSERT_TRUE(listing.Read());

    struct C {
        std::string name;
        fs::path out;
    };
    const std::vector<C> cases = {
        {"Alpha.dat", dir / "Alpha.dat"}, // the exact name wins
        {"alpha.DAT", dir / "alpha.DAT"},
        {"ALPHA.DAT", dir / "Alpha.dat"}, // else the smallest of the candidates
        {"Beta.dat", dir / "BETA.dat"},
        {"gamma.dat", dir / "Gamma.DAT"},
        {"Missing.dat", dir / "Missing.dat"}, // kept as written
        {"sub", dir / "Sub"},
        {"Soci\u00e9t\u00e9.dat", dir / "Soci\xe9t\xe9.dat"}, // code page bytes of older versions
        {"Sub/alpha.dat", dir / "Sub" / "alpha.dat"},
        {"..", dir},
    };
    for (const C& c : cases) {
        EXPECT_EQ(listing.Resolve(c.name), c.out) << c.name;
        EXPECT_EQ(listing.Resolve(c.name), ResolveNoCase(dir, c.name)) << c.name;
    }
}

TEST(FolderListing, ShowsTheFolderAsItWasAndFallsBackWithoutOne) {
    test::TempTree tree;
    const fs::path dir = tree.Root() / "Sites";
    fs::create_directories(dir);
    Put(dir / "old.dat");
    const FolderListing listing(dir);
    Put(dir / "New.dat"); // made after the listing was read
    EXPECT_EQ(listing.Resolve("OLD.dat"), dir / "old.dat");
    EXPECT_EQ(listing.Resolve("new.dat"), dir / "new.dat");
    EXPECT_EQ(ResolveNoCase(dir, "new.dat"), dir / "New.dat");

    // A folder that cannot be listed leaves every name to ResolveNoCase.
    const FolderListing none(tree.Root() / "absent");
    EXPECT_FALSE(none.Read());
    EXPECT_EQ(none.Resolve("x.dat"), tree.Root() / "absent" / "x.dat");
    const FolderListing empty;
    EXPECT_FALSE(empty.Read());
}

} // namespace
