/*
 * Tests how DataFolder picks and prepares the data root. Resolve takes the first usable source in
 * order: the explicit argument, the environment home, a portable folder beside the program, an
 * absolute XDG data home, then the user's home. A new or empty folder is seeded whole from the
 * defaults. A folder already in use only gets the required lists it lacks. Demo mode uses a folder
 * of its own, seeded with the simulated sites. The tests also cover Seed never overwriting a file
 * in any letter case, how the sources are read from the environment, and case-insensitive path
 * lookup.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "CoreTestSupport.h"
#include "core/DataFolder.h"
#include "core/text/FileIO.h"

namespace fs = std::filesystem;

namespace quillon {
namespace {

using test::EntryExists;
using test::ReadRaw;
using test::ScopedEnv;
using test::TempTree;
using test::WriteRaw;

class DataFolderSearch : public ::testing::Test {
protected:
    // SetUp lays out a defaults tree, a demo tree, and empty exe and xdg folders. The home folder
    // is never created.
    void SetUp() override {
        WriteRaw(tree / "defaults/states.dat", "TX\r\nTexas");
        WriteRaw(tree / "defaults/resources/os.txt", "Linux\r\nWin11");
        WriteRaw(tree / "defaults/Sites/sites.dat", "<Site_Name>Demo</Site_Name>");
        WriteRaw(tree / "demo/Sites/sites.dat", "<Site_Name>Simulated</Site_Name>");
        WriteRaw(tree / "demo/Sites/Simulated.dat", "package");
        fs::create_directories(tree / "exe");
        fs::create_directories(tree / "xdg");
        sources.exeDir = tree / "exe";
        sources.xdgDataHome = (tree / "xdg").string();
        sources.userHome = (tree / "home").string();
        sources.defaultsDir = tree / "defaults";
        sources.demoDir = tree / "demo";
    }
    TempTree tree;
    DataFolderSources sources;
};

// Each clear removes the winning source, and the next one takes over. A relative XDG value is
// ignored, so the home fallback .local/share/quillon is used.
TEST_F(DataFolderSearch, FirstMatchWins) {
    WriteRaw(tree / "exe/Prefs.ini", "");
    sources.homeArg = (tree / "arg").string();
    sources.envHome = (tree / "env").string();
    EXPECT_EQ(DataFolder::Resolve(sources).Root(), tree / "arg");
    sources.homeArg.clear();
    EXPECT_EQ(DataFolder::Resolve(sources).Root(), tree / "env");
    sources.envHome.clear();
    EXPECT_EQ(DataFolder::Resolve(sources).Root(), tree / "exe");
    fs::remove(tree / "exe/Prefs.ini");
    EXPECT_EQ(DataFolder::Resolve(sources).Root(), tree / "xdg/quillon");
    sources.xdgDataHome = "relative/path";
    EXPECT_EQ(DataFolder::Resolve(sources).Root(), tree / "home/.local/share/quillon");
}

// A portable folder is marked by Prefs.ini or by a sites directory, in any letter case.
TEST_F(DataFolderSearch, PortableFolderIsRecognisedInAnyCase) {
    WriteRaw(tree / "exe/PREFS.INI", "");
    EXPECT_EQ(DataFolder::Resolve(sources).Root(), tree / "exe");
    // A folder in use gets its missing resource lists, not the site database.
    EXPECT_TRUE(EntryExists(tree / "exe/states.dat"));
    EXPECT_FALSE(EntryExists(tree / "exe/Sites"));
    fs::remove(tree / "exe/PREFS.INI");
    fs::create_directories(tree / "exe/sites");
    EXPECT_EQ(DataFolder::Resolve(sources).Root(), tree / "exe");
    // A plain file named Sites does not make a portable folder.
    fs::remove(tree / "exe/sites");
    // A plain file named Sites is not a directory, so the search passes on to XDG and leaves the
    // file untouched.
    WriteRaw(tree / "exe/Sites", "");
    EXPECT_EQ(DataFolder::Resolve(sources).Root(), tree / "xdg/quillon");
    EXPECT_EQ(ReadRaw(tree / "exe/Sites"), "");
}

// A folder that does not exist yet is created, nested parents included, and gets every default
// including Sites.
TEST_F(DataFolderSearch, NewFolderIsCreatedAndSeeded) {
    DataFolder folder = DataFolder::Resolve(sources);
    EXPECT_EQ(ReadRaw(folder.Root() / "states.dat"), "TX\r\nTexas");
    EXPECT_EQ(ReadRaw(folder.Root() / "resources/os.txt"), "Linux\r\nWin11");
    EXPECT_EQ(ReadRaw(folder.Root() / "Sites/sites.dat"), "<Site_Name>Demo</Site_Name>");

    sources.homeArg = (tree / "fresh/nested").string();
    EXPECT_EQ(ReadRaw(DataFolder::Resolve(sources).Root() / "states.dat"), "TX\r\nTexas");
}

// The simulated sites never reach the user's own folder: --demo has a
// folder of its own (or the one named), seeded with them, and skips the
// portable folder.
TEST_F(DataFolderSearch, DemoSitesOnlyWithDemo) {
    // With exeDir cleared, the portable Prefs.ini is never seen, and the user's own folder gets no
    // simulated sites.
    WriteRaw(tree / "exe/Prefs.ini", "");
    sources.exeDir.clear();
    DataFolder own = DataFolder::Resolve(sources);
    EXPECT_EQ(own.Root(), tree / "xdg/quillon");
    EXPECT_FALSE(EntryExists(own.Root() / "Sites/Simulated.dat"));

    // In demo mode the portable folder is skipped even though its Prefs.ini exists, and the root
    // is quillon-demo under XDG.
    sources.exeDir = tree / "exe";
    sources.demo = true;
    DataFolder demo = DataFolder::Resolve(sources);
    EXPECT_EQ(demo.Root(), tree / "xdg/quillon-demo");
    EXPECT_EQ(ReadRaw(demo.Root() / "Sites/Simulated.dat"), "package");
    EXPECT_EQ(ReadRaw(demo.Root() / "states.dat"), "TX\r\nTexas");

    // A named folder in use gets the demo's files it lacks; its own stay.
    WriteRaw(tree / "mine/SITES/sites.dat", "<Site_Name>Mine</Site_Name>");
    // The named folder already has SITES in upper case. The demo package is added inside that same
    // folder, and the user's index is kept.
    sources.homeArg = (tree / "mine").string();
    DataFolder named = DataFolder::Resolve(sources);
    EXPECT_EQ(named.Root(), tree / "mine");
    EXPECT_EQ(ReadRaw(tree / "mine/SITES/sites.dat"), "<Site_Name>Mine</Site_Name>");
    EXPECT_EQ(ReadRaw(tree / "mine/SITES/Simulated.dat"), "package");
}

TEST_F(DataFolderSearch, FolderInUseGetsOnlyItsMissingResourceLists) {
    // A company file under Products is enough to mark the folder as in use, so Sites is not
    // copied.
    WriteRaw(tree / "mine/Products/Acme/company.dat", "<Company_Name>Acme</Company_Name>");
    sources.envHome = (tree / "mine").string();
    DataFolder folder = DataFolder::Resolve(sources);
    EXPECT_EQ(ReadRaw(folder.Root() / "states.dat"), "TX\r\nTexas");
    EXPECT_EQ(ReadRaw(folder.Root() / "resources/os.txt"), "Linux\r\nWin11");
    EXPECT_FALSE(EntryExists(folder.Root() / "Sites"));
}

TEST_F(DataFolderSearch, EmptyExplicitFolderIsSeeded) {
    // An existing but empty folder counts as new and is seeded.
    fs::create_directories(tree / "empty");
    sources.homeArg = (tree / "empty").string();
    DataFolder folder = DataFolder::Resolve(sources);
    EXPECT_TRUE(EntryExists(folder.Root() / "states.dat"));
}

TEST_F(DataFolderSearch, UnusableFolderIsAnError) {
    WriteRaw(tree / "blocker", "a file where the folder should be");
    // The path runs through a regular file, so the folder cannot be created, and Resolve throws
    // IoError.
    sources.homeArg = (tree / "blocker/data").string();
    EXPECT_THROW(DataFolder::Resolve(sources), IoError);
}

// A folder in use that lacks resource lists gets them back from the
// defaults, never over a user's file; what no default holds is named.
TEST(DataFolderRequired, MissingFilesAreRestoredOrNamed) {
    struct Case {
        const char* what;
        std::vector<std::string> present; // user files already in the folder
        bool defaults;
        std::vector<std::string> missing;
    };
    const std::vector<std::string> all(DataFolder::RequiredFiles().begin(),
                                       DataFolder::RequiredFiles().end());
    // The last case shows there are five required files. With three present and no defaults,
    // exactly states.dat and engine.ini are missing, listed in RequiredFiles order.
    const Case cases[] = {
        {"nothing there, defaults installed", {}, true, {}},
        {"user lists kept", {"resources/os.txt", "STATES.DAT"}, true, {}},
        {"no defaults", {}, false, all},
        {"no defaults, some present",
         {"resources/os.txt", "resources/language.txt", "resources/padclass.txt"},
         false,
         {"states.dat", "engine.ini"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempTree tree;
        for (const auto& name : all) WriteRaw(tree / "defaults" / name, "default " + name);
        WriteRaw(tree / "data/Products/Acme/company.dat", "<Company_Name>Acme</Company_Name>");
        for (const auto& name : c.present) WriteRaw(tree / "data" / name, "user " + name);
        DataFolderSources sources;
        sources.homeArg = (tree / "data").string();
        sources.defaultsDir = c.defaults ? tree / "defaults" : tree / "no-defaults";
        const DataFolder folder = DataFolder::Resolve(sources);
        EXPECT_EQ(folder.Missing(), c.missing);
        EXPECT_EQ(folder.MissingMessage().empty(), c.missing.empty());
        for (const auto& name : c.missing) EXPECT_NE(folder.MissingMessage().find(name), std::string::npos);
        for (const auto& name : all) {
            const bool user = std::find(c.present.begin(), c.present.end(), name) != c.present.end();
            const bool missing = std::find(c.missing.begin(), c.missing.end(), name) != c.missing.end();
            if (user) {
                EXPECT_EQ(ReadRaw(tree / "data" / name), "user " + name);
            } else if (!missing && name != "states.dat") {
                EXPECT_EQ(ReadRaw(tree / "data" / name), "default " + name) << name;
            } else if (missing) {
                EXPECT_FALSE(EntryExists(tree / "data" / name)) << name;
            }
        }
        // A user's STATES.DAT in another letter case stands for states.dat.
        if (!c.present.empty() && c.present.back() == "STATES.DAT") {
            EXPECT_FALSE(EntryExists(tree / "data/states.dat"));
        }
        EXPECT_FALSE(EntryExists(tree / "data/Sites"));
    }
}

TEST(DataFolderSeed, NeverReplacesAFileWhateverItsCase) {
    TempTree tree;
    WriteRaw(tree / "defaults/states.dat", "default states");
    WriteRaw(tree / "defaults/resources/os.txt", "default os");
    WriteRaw(tree / "defaults/resources/language.txt", "default languages");
    WriteRaw(tree / "outside/secret.txt", "outside");
    fs::create_symlink(tree / "outside/secret.txt", tree / "defaults/linked.txt");
    WriteRaw(tree / "data/STATES.DAT", "user states");
    WriteRaw(tree / "data/Resources/OS.TXT", "user os");

    // Only language.txt is copied, into the existing Resources folder, so Seed returns 1. The
    // symlink in the defaults is not followed or copied. Defaults that do not exist give 0.
    EXPECT_EQ(DataFolder::Seed(tree / "data", tree / "defaults"), 1);
    EXPECT_EQ(ReadRaw(tree / "data/STATES.DAT"), "user states");
    EXPECT_FALSE(EntryExists(tree / "data/states.dat"));
    EXPECT_EQ(ReadRaw(tree / "data/Resources/OS.TXT"), "user os");
    EXPECT_EQ(ReadRaw(tree / "data/Resources/language.txt"), "default languages");
    EXPECT_FALSE(EntryExists(tree / "data/resources"));
    EXPECT_FALSE(EntryExists(tree / "data/linked.txt"));
    EXPECT_EQ(DataFolder::Seed(tree / "data", tree / "missing-defaults"), 0);
}

TEST(DataFolderEnvironment, VariablesChooseFolderAndDefaults) {
    TempTree tree;
    WriteRaw(tree / "defaults/states.dat", "from env defaults");
    // QUILLON_HOME chooses the folder and QUILLON_DEFAULTS the seed source. An argument passed to
    // Locate still takes precedence over the environment.
    ScopedEnv home("QUILLON_HOME", (tree / "home").c_str());
    ScopedEnv defaults("QUILLON_DEFAULTS", (tree / "defaults").c_str());
    DataFolder folder = DataFolder::Locate();
    EXPECT_EQ(folder.Root(), tree / "home");
    EXPECT_EQ(ReadRaw(folder.Root() / "states.dat"), "from env defaults");
    EXPECT_EQ(DataFolder::Locate((tree / "arg").string()).Root(), tree / "arg");
}

TEST(DataFolderEnvironment, DefaultsSitBesideTheProgram) {
    ScopedEnv defaults("QUILLON_DEFAULTS", nullptr);
    ScopedEnv xdg("XDG_DATA_HOME", "/srv/data");
    ScopedEnv demo("QUILLON_DEMO", nullptr);
    DataFolderSources s = DataFolderSources::FromEnvironment("--given--");
    EXPECT_EQ(s.homeArg, "--given--");
    EXPECT_EQ(s.xdgDataHome, "/srv/data");
    // exeDir comes from the running program's path, and defaults and demo sit under
    // ../share/quillon next to it. demo stays false while QUILLON_DEMO is unset.
    EXPECT_EQ(fs::canonical(s.exeDir), fs::canonical(fs::read_symlink("/proc/self/exe").parent_path()));
    EXPECT_EQ(s.defaultsDir, s.exeDir / ".." / "share" / "quillon" / "defaults");
    EXPECT_EQ(s.demoDir, s.exeDir / ".." / "share" / "quillon" / "demo");
    EXPECT_FALSE(s.demo);
}

TEST(DataFolderPaths, NamesAreLookedUpWithoutCase) {
    TempTree tree;
    WriteRaw(tree / "Products/ACME Corp/product.DAT", "x");
    DataFolder folder(tree.Root().string() + "/");
    // Root drops the trailing slash that PathText keeps.
    EXPECT_EQ(folder.Root(), tree.Root());
    EXPECT_EQ(folder.PathText(), tree.Root().string() + "/");
    // Existing components are matched without regard to case and returned in their on-disk
    // spelling. Components that do not exist keep the spelling given, and an empty name is the
    // root.
    EXPECT_EQ(folder.Path("products/acme corp/PRODUCT.dat"), tree / "Products/ACME Corp/product.DAT");
    EXPECT_EQ(folder.Path(DataFolder::kProducts), tree / "Products");
    EXPECT_EQ(folder.Path("PRODUCTS/New Co/company.dat"), tree / "Products/New Co/company.dat");
    EXPECT_EQ(folder.Path(""), tree.Root());
    EXPECT_TRUE(folder.Exists("PRODUCTS/acme corp/product.dat"));
    EXPECT_FALSE(folder.Exists("Products/Other"));
    // A name from outside cannot climb out of the folder.
    EXPECT_EQ(folder.Path("../Products/x").parent_path().parent_path(), tree.Root());
}

} // namespace
} // namespace quillon
