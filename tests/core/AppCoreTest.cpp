/*
 * Tests AppCore, the session core. PrepareSession reads a fresh or populated data folder: defaults
 * or saved prefs, the blacklist, the sound file, the code page and the resource lists. The tests
 * also cover the five-digit per-instance temp folder held in use by a lock, the reference date
 * taken from lastrun.dat, and the caption. The startup loading sequence is checked by recording
 * everything it reports through StartupReporter and StartupHooks. Close is driven through
 * CloseHooks whose callbacks may throw. Each test gets its own TempTree with two resource lists.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>

#include "CoreTestSupport.h"
#include "core/AppCore.h"
#include "core/FolderLock.h"
#include "core/FolderOps.h"
#include "core/text/CodePage.h"

namespace fs = std::filesystem;

namespace quillon {
namespace {

using namespace std::chrono_literals;
using test::EntryExists;
using test::ReadRaw;
using test::TempTree;
using test::WriteRaw;

class Start : public ::testing::Test {
protected:
    void SetUp() override {
        // os.txt has no final line break while language.txt has one, and neither list gains an
        // empty entry.
        WriteRaw(tree / "resources/os.txt", "Win2000\r\nWinXP\r\nLinux");
        WriteRaw(tree / "resources/language.txt", "English\r\nGerman\r\n");
    }
    // The current code page is process-wide, and one test switches it to CP1251, so every test
    // ends by setting CP1252 again.
    void TearDown() override { CodePage::Set("CP1252"); }
    TempTree tree;
};

// Without Prefs.ini the settings equal Defaults for the root with a trailing slash. All four
// directories point at that root, no Prefs.ini is written and Submits is created. Activate asks
// about the first run only once.
TEST_F(Start, FirstStartTakesEveryDefault) {
    AppCore core{DataFolder(tree.Root())};
    core.PrepareSession();
    const std::string folder = tree.Root().string() + "/";

    EXPECT_TRUE(core.FirstRun());
    EXPECT_EQ(SettingsToLines(core.Prefs()), SettingsToLines(Settings::Defaults(folder)));
    for (const std::string* dir :
         {&core.Prefs().XML_Dir, &core.Prefs().Icon_Dir, &core.Prefs().Shot_Dir, &core.Prefs().EXE_Dir})
        EXPECT_EQ(*dir, folder);
    EXPECT_EQ(core.Prefs().HTTP_Expire, 60);
    EXPECT_TRUE(core.Blacklist().empty());
    EXPECT_FALSE(EntryExists(tree / "Prefs.ini"));
    EXPECT_TRUE(fs::is_directory(tree / "Submits"));
    EXPECT_EQ(core.OsList(), (Lines{"Win2000", "WinXP", "Linux"}));
    EXPECT_EQ(core.LanguageList(), (Lines{"English", "German"}));
    EXPECT_FALSE(core.HasSound());
    EXPECT_EQ(core.HelpFile(), tree / "quillon.hlp");

    EXPECT_EQ(core.Activate(), AppCore::FirstActivation::AskFirstRun);
    EXPECT_EQ(core.Activate(), AppCore::FirstActivation::Nothing);
}

TEST_F(Start, SavedSettingsAreLoaded) {
    // Prefs.ini holds one tagged value per line, and "Y" reads as true. With Update_On_Start set,
    // the first Activate returns UpdateOnStart, and only the first one does.
    WriteRaw(tree / "Prefs.ini",
             "<Update_On_Start>Y</Update_On_Start>\r\n<SMTP_Server>smtp.local</SMTP_Server>");
    WriteRaw(tree / "blacklist.ini", "Bad Site");
    WriteRaw(tree / "Sound.WAV", "RIFF");
    AppCore core{DataFolder(tree.Root())};
    core.PrepareSession();
    EXPECT_FALSE(core.FirstRun());
    EXPECT_TRUE(core.Prefs().Update_On_Start);
    EXPECT_EQ(core.Prefs().SMTP_Server, "smtp.local");
    EXPECT_EQ(core.Blacklist(), Lines{"Bad Site"});
    EXPECT_TRUE(core.HasSound());
    EXPECT_EQ(core.Activate(), AppCore::FirstActivation::UpdateOnStart);
    EXPECT_EQ(core.Activate(), AppCore::FirstActivation::Nothing);
}

TEST_F(Start, MissingListsAreEmpty) {
    TempTree bare;
    AppCore core{DataFolder(bare.Root())};
    core.PrepareSession();
    EXPECT_TRUE(core.OsList().empty());
    EXPECT_TRUE(core.LanguageList().empty());
    // LanguageList returns a reference that can be changed, so entries added while the program
    // runs are kept.
    core.LanguageList().push_back("Klingon"); // the list grows while running
    EXPECT_EQ(core.LanguageList().size(), 1u);
}

TEST_F(Start, CodePageSettingIsApplied) {
    // Under CP1251, ToWide maps byte C0 to U+0410. An unknown page name leaves the current page in
    // place, and Code_Page is rewritten to that current name, so the same mapping still holds.
    WriteRaw(tree / "Prefs.ini", "<Code_Page>CP1251</Code_Page>");
    AppCore core{DataFolder(tree.Root())};
    core.PrepareSession();
    EXPECT_EQ(ToWide("\xC0"), std::u16string(1, u'\u0410'));

    WriteRaw(tree / "Prefs.ini", "<Code_Page>NO-SUCH-CODEPAGE</Code_Page>");
    AppCore other{DataFolder(tree.Root())};
    other.PrepareSession();
    EXPECT_EQ(other.Prefs().Code_Page, CodePage::Current());
    EXPECT_EQ(ToWide("\xC0"), std::u16string(1, u'\u0410'));
}

// The instance number is five decimal digits. The temp folder is "Temp" plus that number under the
// root, and it is created and held in use.
TEST_F(Start, InstanceTempFolderIsTempAndFiveDigits) {
    AppCore core{DataFolder(tree.Root())};
    core.PrepareSession();
    const std::string number = core.InstanceNumber();
    ASSERT_EQ(number.size(), 5u);
    EXPECT_EQ(number.find_first_not_of("0123456789"), std::string::npos);
    EXPECT_EQ(core.TempFolder(), tree / ("Temp" + number));
    EXPECT_TRUE(fs::is_directory(core.TempFolder()));
    EXPECT_TRUE(FolderInUse(core.TempFolder()));
}

// All twelve cores stay alive in the vector, so each keeps its folder while the next one chooses.
// Every chosen folder is distinct.
TEST_F(Start, InstancesRunningTogetherUseDifferentTempFolders) {
    std::vector<std::unique_ptr<AppCore>> cores;
    std::set<fs::path> folders;
    for (int i = 0; i < 12; ++i) {
        cores.push_back(std::make_unique<AppCore>(DataFolder(tree.Root())));
        cores.back()->ChooseInstance();
        folders.insert(cores.back()->TempFolder());
    }
    EXPECT_EQ(folders.size(), cores.size());
}

// A previous start two hours ago becomes the reference date, and lastrun.dat is rewritten with a
// later time. The inner block ends that core before the next one reads the file.
TEST_F(Start, ReferenceDateUsesThePreviousStart) {
    const auto recent = std::chrono::floor<std::chrono::seconds>(Clock::now() - 2h);
    WriteLastRun(tree / "lastrun.dat", recent);
    {
        AppCore core{DataFolder(tree.Root())};
        core.PrepareSession();
        EXPECT_EQ(core.ReferenceDate(), recent);
        EXPECT_GT(ReadLastRun(tree / "lastrun.dat"), recent);
    }
    // A previous start 240 hours ago is not used as it stands: the reference date comes out more
    // than 200 hours later than it.
    const auto old = std::chrono::floor<std::chrono::seconds>(Clock::now() - 240h);
    WriteLastRun(tree / "lastrun.dat", old);
    AppCore core{DataFolder(tree.Root())};
    core.PrepareSession();
    EXPECT_GT(core.ReferenceDate(), old + 200h);
}

TEST_F(Start, CaptionShowsTheSelectedProduct) {
    AppCore core{DataFolder(tree.Root())};
    // The caption is the title alone until a product is selected. Then " - " and the product name
    // follow, and the company name never appears.
    EXPECT_EQ(core.Caption(), "Quillon 1.853");
    core.selectedCompany = "Acme";
    core.selectedProduct = "Acme Zip";
    EXPECT_EQ(core.Caption(), "Quillon 1.853 - Acme Zip");
}

// Records everything the loading sequence reports and every hook it runs,
// in one stream.
class Recorder : public StartupReporter {
public:
    void Status(const std::string& text) override { events.push_back("status " + text); }
    void Count(const std::string& text) override { events.push_back("count " + text); }
    void Percent(int percent) override { events.push_back("percent " + std::to_string(percent)); }
    // The closure captures `this`, so the Recorder must outlive every hook made from it.
    std::function<void()> Hook(const std::string& name) {
        return [this, name] { events.push_back("hook " + name); };
    }
    Lines events;
};

TEST_F(Start, LoadingSequenceReportsEveryStep) {
    AppCore core{DataFolder(tree.Root())};
    core.PrepareSession();
    // A file left in the temp folder is deleted by RunStartup, while the folder itself stays.
    WriteRaw(core.TempFolder() / "leftover.sub", "x");

    Recorder rec;
    StartupHooks hooks;
    hooks.loadColumns = rec.Hook("columns");
    hooks.loadFilter = rec.Hook("filter");
    hooks.loadSites = rec.Hook("sites");
    // The trace below shows which per-site hook runs. Alpha and Beta get their package loaded,
    // Gamma, with a non-empty last field, gets its categories loaded, and Delta gets neither. Each
    // site first reports "i of 4" and i*100/4 percent.
    hooks.listSites = [] {
        return std::vector<StartupSite>{{"Alpha", true, false, ""},
                                        {"Beta", false, true, ""},
                                        {"Gamma", false, false, "Shareware"},
                                        {"Delta", false, false, ""}};
    };
    hooks.loadSitePackage = [&](int i) { rec.events.push_back("package " + std::to_string(i)); };
    hooks.loadSiteCategories = [&](int i) { rec.events.push_back("categories " + std::to_string(i)); };
    hooks.loadPasswords = rec.Hook("passwords");
    hooks.loadFastCats = rec.Hook("fastcats");
    hooks.checkSites = rec.Hook("check");

    ASSERT_TRUE(core.RunStartup(rec, hooks));
    const Lines expected = {
        "status Loading custom sites columns...",
        "hook columns",
        "status Loading custom site filters...",
        "hook filter",
        "status Loading site database...",
        "hook sites",
        "status Loading sites...",
        "status Loading site: Alpha",
        "count 0 of 4 sites loaded.",
        "percent 0",
        "package 0",
        "status Loading site: Beta",
        "count 1 of 4 sites loaded.",
        "percent 25",
        "package 1",
        "status Loading site: Gamma",
        "count 2 of 4 sites loaded.",
        "percent 50",
        "categories 2",
        "status Loading site: Delta",
        "count 3 of 4 sites loaded.",
        "percent 75",
        "count All sites loaded.",
        "status Loading passwords base...",
        "hook passwords",
        "status Loading fast categories...",
        "hook fastcats",
        "status Checking integrity of the sites index...",
        "status Checking integrity of the site database...",
        "hook check",
    };
    EXPECT_EQ(rec.events, expected);
    EXPECT_FALSE(EntryExists(core.TempFolder() / "leftover.sub"));
    EXPECT_TRUE(fs::is_directory(core.TempFolder()));

    rec.events.clear();
    // A second RunStartup on the same core returns false and reports nothing, so the sequence runs
    // once per core.
    EXPECT_FALSE(core.RunStartup(rec, hooks));
    EXPECT_TRUE(rec.events.empty());
}

// This test has no PrepareSession call, and most hooks are left unset.
TEST_F(Start, LoadingGoesOnPastABrokenSite) {
    AppCore core{DataFolder(tree.Root())};
    Recorder rec;
    StartupHooks hooks;
    hooks.listSites = [] {
        std::vector<StartupSite> sites;
        for (const char* name : {"One", "Two", "Three"}) sites.push_back({name, true, false, ""});
        return sites;
    };
    Lines loaded;
    hooks.loadSitePackage = [&](int i) {
        // The exception from site 1 is caught and loading goes on with site 2. Percent uses
        // rounding: 1*100/3 is 33.3, which gives 33, and 2*100/3 is 66.7, which gives 67.
        if (i == 1) throw std::runtime_error("damaged package");
        loaded.push_back(std::to_string(i));
    };
    ASSERT_TRUE(core.RunStartup(rec, hooks));
    EXPECT_EQ(loaded, (Lines{"0", "2"}));
    // No checkSites hook is set, so the last event is the status line before it.
    EXPECT_EQ(rec.events.back(), "status Checking integrity of the site database...");
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "count All sites loaded."), 1);
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "percent 33"), 1);
    EXPECT_EQ(std::count(rec.events.begin(), rec.events.end(), "percent 67"), 1);
}

TEST_F(Start, CloseRemovesTempFoldersAndSavesTheProduct) {
    // A Temp folder from an earlier run that no lock holds is removed by Close. Temp00002 is held
    // by another FolderLock, so its file survives.
    WriteRaw(tree / "Temp00001/old.sub", "from an earlier run");
    AppCore core{DataFolder(tree.Root())};
    core.PrepareSession();
    WriteRaw(core.TempFolder() / "site.sub", "x");
    FolderLock otherInstance;
    ASSERT_TRUE(otherInstance.Acquire(tree / "Temp00002"));
    WriteRaw(tree / "Temp00002/busy.sub", "in use");

    struct Case {
        const char* name;
        bool modified, hasNameAndVersion, otherTab;
        int saves;
    };
    // Reading the counts: a modified product with name and version is saved once, and being on
    // another tab adds one more save. A modified product without a version is not saved from the
    // Product tab.
    const Case cases[] = {
        {"unchanged on the Product tab", false, true, false, 0},
        {"changed with name and version", true, true, false, 1},
        {"changed without a version", true, false, false, 0},
        {"unchanged on another tab", false, true, true, 1},
        {"changed on another tab", true, true, true, 2},
    };
    // Close runs five times on one core. Each run must still end with sound, abort and release, in
    // that order.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int saves = 0;
        Lines order;
        CloseHooks hooks;
        hooks.productModified = [&] { return c.modified; };
        hooks.productHasNameAndVersion = [&] { return c.hasNameAndVersion; };
        hooks.onOtherTab = [&] { return c.otherTab; };
        hooks.saveProduct = [&] {
            ++saves;
            order.push_back("save");
        };
        hooks.stopSound = [&] { order.push_back("sound"); };
        hooks.abortRequests = [&] { order.push_back("abort"); };
        hooks.releaseLists = [&] { order.push_back("release"); };
        core.Close(hooks);
        EXPECT_EQ(saves, c.saves);
        ASSERT_GE(order.size(), 3u);
        EXPECT_EQ(Lines(order.end() - 3, order.end()), (Lines{"sound", "abort", "release"}));
    }
    EXPECT_FALSE(EntryExists(core.TempFolder()));
    EXPECT_FALSE(EntryExists(tree / "Temp00001"));
    EXPECT_EQ(ReadRaw(tree / "Temp00002/busy.sub"), "in use");
}

TEST_F(Start, CloseSwallowsEveryFailure) {
    AppCore core{DataFolder(tree.Root())};
    core.PrepareSession();
    Lines reached;
    CloseHooks hooks;
    // Every hook throws, one of them with a non-std type. Close still reaches every later step and
    // removes the temp folder. With productModified failing, the save is reached through the
    // other-tab path.
    hooks.productModified = []() -> bool { throw std::runtime_error("editor gone"); };
    hooks.onOtherTab = [] { return true; };
    hooks.saveProduct = [&] {
        reached.push_back("save");
        throw std::runtime_error("disk full");
    };
    hooks.stopSound = [&] {
        reached.push_back("sound");
        throw 42;
    };
    hooks.abortRequests = [&] {
        reached.push_back("abort");
        throw std::logic_error("no request");
    };
    hooks.releaseLists = [&] { reached.push_back("release"); };
    EXPECT_NO_THROW(core.Close(hooks));
    EXPECT_EQ(reached, (Lines{"save", "sound", "abort", "release"}));
    EXPECT_FALSE(EntryExists(core.TempFolder()));
    // A second Close with empty hooks also raises nothing.
    EXPECT_NO_THROW(core.Close(CloseHooks{}));
}

TEST(StartupTexts, FirstRunQuestion) {
    EXPECT_EQ(std::string(AppCore::kFirstRunQuestion),
              "Welcome to Quillon of Norvane!\n\nThis is the first execution of Quillon. It is "
              "recommended to configure program before using it, would you like to do it now?\n\n"
              "You can do it later by clicking the \"Preferences\" menu item.");
    // The title is the product name and the version joined by one blank.
    EXPECT_EQ(std::string(AppCore::kAppTitle),
              std::string(AppCore::kProductName) + " " + std::string(AppCore::kVersion));
}

} // namespace
} // namespace quillon
