// cmake --install into a temporary prefix, as a packager or a user installing
// from source does: the programs (stripped, working from the prefix), the
// defaults, the launcher, the AppStream metainfo, the icons and the manual
// pages, each checked with the tool a distribution checks it with.
#include <gtest/gtest.h>

#include <algorithm>

#include "SubmitTestSupport.h"
#include "tests/support/TempTree.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

TEST(Install, IntoATemporaryPrefix) {
    TempTree scratch;
    const fs::path prefix = scratch / "prefix";
    const fs::path build = fs::path(BinDir()).parent_path();
    ASSERT_EQ(RunProgram({"cmake", "--install", build.string(), "--prefix", prefix.string()},
                         scratch / "install.out"),
              0)
        << ReadAll(scratch / "install.out");

    const bool gui = fs::exists(build / "bin/quillon");
    std::vector<std::string> programs = {"quillon-cli"};
    if (gui) programs.push_back("quillon");
    for (const std::string& program : programs) {
        SCOPED_TRACE(program);
        const fs::path installed = prefix / "bin" / program;
        ASSERT_TRUE(fs::exists(installed));
        // Stripped: no symbol table, no debug sections.
        ASSERT_EQ(RunProgram({"readelf", "-S", "-W", installed.string()}, scratch / "sections.out"), 0);
        const std::string sections = ReadAll(scratch / "sections.out");
        EXPECT_EQ(sections.find(".debug_info"), std::string::npos);
        EXPECT_EQ(sections.find(".symtab"), std::string::npos);
        // It runs from the prefix; --version needs no display.
        EXPECT_EQ(RunProgram({installed.string(), "--version"}, scratch / "version.out",
                             {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}),
                  0)
            << ReadAll(scratch / "version.out");
        EXPECT_NE(ReadAll(scratch / "version.out").find("1.853"), std::string::npos);
    }
    // A fresh data folder is seeded from the installed defaults.
    EXPECT_EQ(RunProgram({(prefix / "bin/quillon-cli").string(), "--home", (scratch / "home").string(),
                          "sites", "list"},
                         scratch / "sites.out"),
              0)
        << ReadAll(scratch / "sites.out");
    EXPECT_TRUE(fs::exists(scratch / "home/resources"));
    // It holds no simulated demo sites, and says how to get a site database.
    const std::string fresh = ReadAll(scratch / "sites.out");
    EXPECT_EQ(fresh.find(".test/"), std::string::npos) << fresh;
    EXPECT_NE(fresh.find("There is no site database in " + (scratch / "home/Sites").string()),
              std::string::npos)
        << fresh;
    EXPECT_NE(fresh.find("quillon-cli sites update"), std::string::npos) << fresh;
    // --demo gives a folder of its own the ten demo sites.
    EXPECT_EQ(RunProgram({(prefix / "bin/quillon-cli").string(), "--home", (scratch / "demo").string(),
                          "--demo", "sites", "list"},
                         scratch / "demo.out"),
              0);
    const std::string demo = ReadAll(scratch / "demo.out");
    EXPECT_NE(demo.find("FreewareHarbor\tAll\t"), std::string::npos) << demo;
    EXPECT_EQ(std::count(demo.begin(), demo.end(), '\n'), 10) << demo;
    EXPECT_FALSE(fs::exists(scratch / "home/Sites/FreewareHarbor.dat"));

    const fs::path share = prefix / "share";
    for (const char* size : {"16x16", "32x32", "48x48", "128x128", "256x256"})
        EXPECT_TRUE(fs::exists(share / "icons/hicolor" / size / "apps/org.quillon.Quillon.png")) << size;
    EXPECT_TRUE(fs::exists(share / "icons/hicolor/scalable/apps/org.quillon.Quillon.svg"));

    // The user guide F1 shows, with its pictures.
    EXPECT_TRUE(fs::exists(share / "doc/quillon/guide/user-guide.md"));
    EXPECT_TRUE(fs::exists(share / "doc/quillon/guide/images/sites-tab.png"));

    const fs::path desktop = share / "applications/org.quillon.Quillon.desktop";
    ASSERT_TRUE(fs::exists(desktop));
    // scripts/setup installs the validators.
    EXPECT_EQ(RunProgram({"desktop-file-validate", desktop.string()}, scratch / "desktop.out"), 0)
        << ReadAll(scratch / "desktop.out");
    const fs::path metainfo = share / "metainfo/org.quillon.Quillon.metainfo.xml";
    ASSERT_TRUE(fs::exists(metainfo));
    EXPECT_EQ(RunProgram({"appstreamcli", "validate", "--no-net", metainfo.string()}, scratch / "as.out"), 0)
        << ReadAll(scratch / "as.out");

    for (const char* page : {"quillon.1", "quillon-cli.1"}) {
        const fs::path man = share / "man/man1" / page;
        ASSERT_TRUE(fs::exists(man)) << page;
        ASSERT_EQ(RunProgram({"man", "-l", man.string()}, scratch / "man.out",
                             {{"MANWIDTH", "80"}, {"MANPAGER", "cat"}, {"PAGER", "cat"}}),
                  0)
            << ReadAll(scratch / "man.out");
        const std::string text = ReadAll(scratch / "man.out");
        EXPECT_NE(text.find("SYNOPSIS"), std::string::npos) << text;
        EXPECT_NE(text.find("--home"), std::string::npos) << text;
    }
}

} // namespace
} // namespace quillon::test
