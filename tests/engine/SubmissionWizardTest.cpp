/*
 * Tests the submission wizard's flow against a real site table and site list built in a temporary
 * data tree, with the site table and list fixed to one reference date. The fixture writes seven
 * site records and their packages, loads them into the table and list, and gives the wizard the
 * fixture's list and product record. Most tests drive the wizard in the order Enter, PressStart,
 * BeginPass, PassEnded, then check the page, stage, buttons and counters it leaves behind. Other
 * tests cover the category warning figures, the new-passwords and final-submit steps, completion,
 * and resuming from saved resume files.
 */
#include <gtest/gtest.h>

#include "../catalogue/CatalogueTestSupport.h"
#include "../sites/SitesTestSupport.h"
#include "accounts/AccountStore.h"
#include "catalogue/ProductHooks.h"
#include "categories/CategoryChoice.h"
#include "engine/ResumeFiles.h"
#include "engine/SubmissionWizard.h"
#include "sites/PackageMembers.h"
#include "sites/SiteList.h"
#include "sites/SiteProduct.h"
#include "sites/SiteTable.h"

namespace quillon {
namespace {

using Page = SubmissionWizard::Page;
using Buttons = SubmissionWizard::Buttons;

// A product that passes the product check.
ProductRecord ReadyRecord() {
    // Starts from the shared full record and sets the fields the product check looks at; changing
    // only the icon URL to a .bmp address, as EnterRefusesFaultyProductOrNoSites does, is enough
    // to make the check fail.
    ProductRecord r = test::FullRecord();
    r.English.Char_Desc_2000 = u"A long description of the writer.";
    r.furtherLanguages.clear();
    r.Application_Icon_URL = "http://www.example.com/icon.gif";
    r.ShareItCompanyAff = "12345";
    r.ESellerateCompanyAff = "STR123456789";
    return r;
}

// Six indexed sites: four with categories (Tools, Games), two without, and
// "Future" that needs a newer program (never ready).
class WizardFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // This fragment marks a site as offering categories; Plain and Simple are written without
        // it and so count as "not available" in the category figures.
        const std::string cats = "<CATEGORIES>YES</CATEGORIES>\r\n";
        // Future also carries a minimum version of 99.0, which keeps it from reaching the Ready
        // state; SiteNotReadyCountsInNoFigure relies on that.
        test::WriteRaw(tree / "Sites/sites.dat",
                       test::Record("Alpha", cats) + test::Record("Beta", cats) +
                           test::Record("Delta", cats) + test::Record("Epsilon", cats) +
                           test::Record("Plain") + test::Record("Simple") +
                           test::Record("Future", cats + "<MINIMUM_VERSION>99.0</MINIMUM_VERSION>\r\n"));
        // Every package gets the same two members; "cat" lists the two category names Tools and
        // Games, so ChooseCategory can pick either on any site.
        const std::map<std::string, std::string> members = {{"sub", "page"},
                                                            {"cat", "Tools\r\n1\r\nGames\r\n2"}};
        for (const char* name : {"Alpha", "Beta", "Delta", "Epsilon", "Plain", "Simple", "Future"})
            test::WritePackage(tree / "Sites", name, members, std::string(kBuiltInPackageKey));
        // The packages above are written with kBuiltInPackageKey, so the table must be given the
        // same key before LoadSitePackage reads them.
        table.SetPackageKey(kBuiltInPackageKey, kBuiltInDefaultKey);
        // The list's clock and the context's reference date return the same fixed value, so
        // results do not depend on the day the tests run.
        list.now = [] { return 45000.0; };
        list.blacklist = &blacklist;
        // The context is built on each call from the fixture's current record, so changes a test
        // makes to record are seen by later list work.
        list.context = [this] {
            SiteListContext context;
            context.product = SiteProduct::FromRecord(record);
            context.referenceDate = 45000.0;
            return context;
        };
        // The list is connected to the hooks before the startup hooks load the columns and the
        // filter; each site's package is then loaded by index before ProcessIcons runs over the
        // list.
        list.Connect(startup, product);
        startup.loadColumns();
        startup.loadFilter();
        table.LoadSites();
        for (int i = 0; i < table.Count(); ++i) table.LoadSitePackage(i);
        list.ProcessIcons();
    }

    // Finds a list row by exact site name in row order and returns -1 when no row has that name.
    int RowOf(const std::string& name) const {
        for (int r = 0; r < list.rows.RowCount(); ++r)
            if (list.rows.Row(r).name == name) return r;
        return -1;
    }
    void Tick(std::initializer_list<const char*> names) {
        for (const char* n : names) list.SetChecked(RowOf(n), true);
    }
    void Choose(const char* name, const char* category) {
        // ASSERT_TRUE in a void helper only returns from the helper; the calling test keeps
        // running after a failed choice, with the failure recorded.
        ASSERT_TRUE(ChooseCategory(table, table.FindDBIndex(name), category));
    }
    // Names come back in list row order, not in the order they were ticked.
    Lines Ticked() const {
        Lines names;
        for (const auto& row : list.rows.Rows())
            if (row.checked) names.push_back(row.name);
        return names;
    }

    test::TempTree tree;
    // The table is declared before the list and the list before the wizard, because each member is
    // built from the ones before it.
    SiteTable table{DataFolder(tree.Root()), {}};
    SiteList list{DataFolder(tree.Root()), table};
    Lines blacklist;
    StartupHooks startup;
    ProductHooks product;
    ProductRecord record = ReadyRecord();
    // The tests rely on the wizard seeing later edits to record
    // (EnterRefusesFaultyProductOrNoSites) and on Complete writing Version_Submitted back into it.
    SubmissionWizard wizard{list, record};
};

TEST_F(WizardFixture, WarningFiguresByCategoryCell) {
    struct Case {
        std::vector<const char*> manual; // ticked with a category chosen
        std::vector<const char*> other; // ticked as they are
        CategoryWarning expected;
        std::string readyText;
    };
    // Second figure counts ticked sites with a chosen category, third ticked sites without
    // categories, fourth ticked sites whose category is still "-". The ready text is the other
    // ticked sites over all ticked ones: in the third case 3 + 1 = 4 of 5 gives "4 (80%)".
    const std::vector<Case> cases = {
        // Every ticked site has a category: no warning.
        {{"Alpha", "Beta"}, {"Plain"}, {0, 2, 1, 0}, "3 (100%)"},
        // One site left unselected and no other.
        {{}, {"Alpha"}, {0, 0, 0, 1}, "0 (0%)"},
        // Three manual, one not available, one unselected.
        {{"Alpha", "Beta", "Delta"}, {"Plain", "Epsilon"}, {0, 3, 1, 1}, "4 (80%)"},
    };
    for (const auto& c : cases) {
        // Each case starts with nothing ticked and every category site reset to "-", so no tick or
        // choice leaks from the case before.
        list.DeselectAll();
        for (const char* n : {"Alpha", "Beta", "Delta", "Epsilon"}) Choose(n, "-");
        for (const char* n : c.manual) {
            Choose(n, "Tools");
            Tick({n});
        }
        for (const char* n : c.other) Tick({n});
        const CategoryWarning w = SubmissionWizard::CountCategories(list);
        EXPECT_EQ(w, c.expected);
        EXPECT_EQ(w.ReadyText(), c.readyText);
        EXPECT_EQ(w.Needed(), c.expected.unselected > 0);
    }
}

TEST_F(WizardFixture, SiteNotReadyCountsInNoFigure) {
    list.SetChecked(RowOf("Future"), true); // ticked by hand after the icons
    ASSERT_NE(list.rows.Row(RowOf("Future")).state, SiteState::Ready);
    // A ticked site that is not Ready adds to no figure at all, so the warning equals the default
    // one.
    EXPECT_EQ(SubmissionWizard::CountCategories(list), CategoryWarning{});
}

TEST_F(WizardFixture, EnterWarnsUnticksSitesWithoutCategoryAndEnablesStart) {
    Choose("Alpha", "Tools");
    Tick({"Alpha", "Beta", "Plain"});
    // Alpha has a category, Plain offers none and Beta was left at "-". Two of three are ready,
    // giving "2 (66%)" with the percentage rounded down, and Enter unticks Beta, leaving two sites
    // to submit.
    const auto result = wizard.Enter();
    EXPECT_TRUE(result.message.empty()) << result.message;
    for (const auto& f : result.faults) ADD_FAILURE() << f.field << ": " << f.error;
    ASSERT_TRUE(result.warning.has_value());
    EXPECT_EQ(result.warning->ReadyText(), "2 (66%)");
    EXPECT_TRUE(wizard.warningPending);
    EXPECT_EQ(result.untickedSites, Lines{"Beta"});
    EXPECT_EQ(Ticked(), (Lines{"Alpha", "Plain"}));
    EXPECT_EQ(wizard.numberToSubmit, 2);
    EXPECT_EQ(wizard.mainPage.left, "2");
    EXPECT_EQ(wizard.buttons, (Buttons{true, false, false}));
    EXPECT_EQ(wizard.status, SubmissionWizard::kStartStatus);
    EXPECT_EQ(wizard.page, Page::MainSubmit);
    EXPECT_TRUE(wizard.CanLeave());
}

TEST_F(WizardFixture, EnterRefusesFaultyProductOrNoSites) {
    // No site ticked.
    auto result = wizard.Enter();
    // With nothing ticked, Enter refuses and disables all three buttons.
    EXPECT_EQ(result.message, SubmissionWizard::kNoSitesMessage);
    EXPECT_EQ(wizard.buttons, Buttons{});

    // A faulty product: the product check comes first.
    Tick({"Plain"});
    record.Application_Icon_URL = "http://www.example.com/icon.bmp";
    // Plain is now ticked, yet the product fault is what is reported, and no category warning is
    // built.
    result = wizard.Enter();
    EXPECT_EQ(result.message, SubmissionWizard::kFaultyProductMessage);
    EXPECT_FALSE(result.faults.empty());
    EXPECT_EQ(wizard.buttons, Buttons{});
    EXPECT_FALSE(result.warning.has_value());
}

TEST_F(WizardFixture, StartCaptionCyclesAndPassQueuesTickedSitesInListOrder) {
    Tick({"Simple", "Plain"});
    wizard.Enter();
    // Zeroed so the two Tick calls below give an exact count.
    wizard.seconds = 0;
    EXPECT_EQ(wizard.PressStart(), SubmissionWizard::StartAction::StartRun);
    const ResumeData state = wizard.BeginPass();
    EXPECT_EQ(state.stage, 1);
    // The queue follows the list order, Plain before Simple, not the order the sites were ticked.
    EXPECT_EQ(state.queue, (Lines{"Plain", "Simple"}));
    EXPECT_TRUE(wizard.busy);
    EXPECT_FALSE(wizard.CanLeave());
    EXPECT_EQ(wizard.buttons, (Buttons{true, true, true}));
    EXPECT_EQ(wizard.startCaption, "Pause");
    // While a pass runs, each Start press flips between Pause and Resume, and the caption shows
    // the next action.
    EXPECT_EQ(wizard.PressStart(), SubmissionWizard::StartAction::Pause);
    EXPECT_EQ(wizard.startCaption, "Resume");
    EXPECT_EQ(wizard.PressStart(), SubmissionWizard::StartAction::Resume);
    EXPECT_EQ(wizard.startCaption, "Pause");

    // The clock counts while busy only.
    EXPECT_TRUE(wizard.Tick());
    EXPECT_TRUE(wizard.Tick());
    EXPECT_EQ(wizard.seconds, 2);
    RunSummary summary;
    summary.errorCount = 1; // the error report: no longer busy
    ResumeData after = state;
    after.queue.clear();
    after.mainSubmit.processed = "2";
    // An error count sends the wizard to the error report and clears busy. Tick then returns false
    // and stops counting, and the pass's main-submit counters are copied into mainPage.
    wizard.PassEnded(summary, after);
    EXPECT_FALSE(wizard.Tick());
    EXPECT_EQ(wizard.seconds, 2);
    EXPECT_EQ(wizard.mainPage.processed, "2");
}

TEST_F(WizardFixture, NextStepAfterAPass) {
    struct Case {
        const char* name;
        bool stopped;
        int errors;
        Lines captcha;
        Lines pending;
        Page page;
        int stage;
        bool busy;
    };
    // Errors outrank a clean end (stage 4 instead of 5), but captcha sites come first, and pending
    // new-password sites keep the wizard at stage 1 on the main page. A stopped run still goes to
    // the report unless captcha sites remain. Only the report stage leaves the wizard busy.
    const std::vector<Case> cases = {
        {"clean end", false, 0, {}, {}, Page::SubmissionReport, 5, true},
        {"errors", false, 2, {}, {}, Page::ErrorReport, 4, false},
        {"captcha first", false, 0, {"PixelSoft"}, {"GameDepot"}, Page::Captcha, 1, false},
        {"new passwords", false, 1, {}, {"GameDepot"}, Page::MainSubmit, 1, false},
        {"stopped", true, 0, {}, {}, Page::SubmissionReport, 5, true},
        {"stopped with captcha", true, 1, {"PixelSoft"}, {}, Page::Captcha, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh wizard per case, so no stage, lock or counter carries over from the case before.
        SubmissionWizard w(list, record);
        list.DeselectAll();
        Tick({"Plain"});
        w.Enter();
        w.PressStart();
        ResumeData state = w.BeginPass();
        if (c.stopped) w.Stopped();
        RunSummary summary;
        summary.stopped = c.stopped;
        summary.errorCount = c.errors;
        summary.captchaSites = c.captcha;
        state.pending = c.pending;
        w.PassEnded(summary, state);
        EXPECT_EQ(w.page, c.page);
        EXPECT_EQ(w.stage, c.stage);
        EXPECT_EQ(w.busy, c.busy);
        EXPECT_TRUE(w.stepLock);
        EXPECT_EQ(w.captchaActive, !c.captcha.empty());
        EXPECT_EQ(w.buttons, (Buttons{true, false, false}));
        EXPECT_EQ(w.startCaption, "Start");
        EXPECT_EQ(w.errorCount, c.errors);
    }
}

TEST_F(WizardFixture, LinksRefusedLeavesTheWizardReadyToStartAgain) {
    Tick({"Plain"});
    wizard.Enter();
    wizard.PressStart();
    ResumeData state = wizard.BeginPass();
    RunSummary summary;
    // Refused links send the wizard back to stage 1 on the main page, with Start offered again and
    // not busy.
    summary.linksRefused = true;
    wizard.PassEnded(summary, state);
    EXPECT_FALSE(wizard.busy);
    EXPECT_EQ(wizard.page, Page::MainSubmit);
    EXPECT_EQ(wizard.stage, 1);
    EXPECT_EQ(wizard.startCaption, "Start");
    EXPECT_EQ(wizard.buttons, (Buttons{true, false, false}));
}

TEST_F(WizardFixture, ResumeRestoresStageQueueTicksAndCounters) {
    const auto folder = tree / "Resume";
    ResumeData saved;
    saved.stage = 1;
    // "Gone" is in no row of the list, so resuming drops it; the ticks are replaced by the queued
    // sites that do exist, unticking Plain and Beta.
    saved.queue = {"Simple", "Gone", "Alpha"};
    saved.mainSubmit.left = "2";
    saved.mainSubmit.processed = "3";
    saved.mainSubmit.successful = "1";
    saved.mainSubmit.progress = 60;
    saved.mainSubmit.log = {{"10:00:01", "Plain", "Done"}};
    saved.pending = {"Delta"};
    // The saved submission seconds become the wizard's running clock.
    saved.statistics[RunStatistics::SubmissionSeconds] = 42;
    ResumeFiles(folder, RecordSync::System).SaveResumeInfo(saved);
    ASSERT_TRUE(SubmissionWizard::HasInterrupted(folder));

    Tick({"Plain", "Beta"});
    Choose("Alpha", "Tools");
    ASSERT_TRUE(wizard.ResumeInterrupted(folder).ok);
    EXPECT_TRUE(wizard.resuming);
    EXPECT_EQ(Ticked(), (Lines{"Alpha", "Simple"}));
    EXPECT_EQ(wizard.queue, (Lines{"Simple", "Alpha"})); // "Gone" is no site of the list
    EXPECT_EQ(wizard.pending, Lines{"Delta"});
    EXPECT_EQ(wizard.seconds, 42);
    EXPECT_EQ(wizard.page, Page::MainSubmit);

    // Entering the tab keeps the restored counters and lists.
    const auto result = wizard.Enter();
    EXPECT_TRUE(result.message.empty());
    EXPECT_EQ(wizard.mainPage, saved.mainSubmit);
    EXPECT_EQ(wizard.pending, Lines{"Delta"});
    wizard.PressStart();
    const ResumeData state = wizard.BeginPass();
    EXPECT_TRUE(state.resuming);
    // The wizard's own queue keeps the saved order, Simple then Alpha, while BeginPass hands out
    // the sites in list order.
    EXPECT_EQ(state.queue, (Lines{"Alpha", "Simple"})); // list order
    EXPECT_EQ(state.mainSubmit.processed, "3");
    EXPECT_EQ(state.statistics[RunStatistics::SubmissionSeconds], 42);

    // Dropping the resume data removes the whole folder, not just the saved file.
    SubmissionWizard::DropInterrupted(folder);
    EXPECT_FALSE(SubmissionWizard::HasInterrupted(folder));
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(WizardFixture, ResumeAtNewPasswordsOpensThatPage) {
    const auto folder = tree / "Resume";
    ResumeData saved;
    saved.stage = 2;
    saved.queue = {"Delta"};
    saved.pending = {"Delta"};
    ResumeFiles(folder, RecordSync::System).SaveResumeInfo(saved);
    // A saved stage 2 opens the new-passwords page directly, and the wizard cannot be left there.
    ASSERT_TRUE(wizard.ResumeInterrupted(folder).ok);
    EXPECT_EQ(wizard.stage, 2);
    EXPECT_EQ(wizard.page, Page::NewPasswords);
    EXPECT_FALSE(wizard.CanLeave());
}

TEST_F(WizardFixture, NewPasswordsFinalSubmitAndComplete) {
    // A main pass ends with two sites that mailed their accounts.
    Tick({"Plain", "Simple", "Delta"});
    Choose("Delta", "Tools");
    wizard.Enter();
    wizard.PressStart();
    ResumeData state = wizard.BeginPass();
    // The pending names need not match the site's case: "simple" still finds Simple, and the rows
    // keep the case used in the account list.
    state.pending = {"simple", "Plain"};
    wizard.PassEnded(RunSummary{}, state);
    ASSERT_EQ(wizard.page, Page::MainSubmit);
    EXPECT_TRUE(wizard.CanOpen(Page::NewPasswords));
    EXPECT_FALSE(wizard.CanOpen(Page::SubmissionReport));

    AccountStore accounts;
    accounts.AddRow("Simple", "MAILPASSWORD", false, false);
    accounts.AddRow("Plain", "LOGINPASSWORD", false, false);
    accounts.AddRow("Delta", "LOGINPASSWORD", false, false);
    accounts.FindRow("Plain")->login = "old";
    table[table.FindDBIndex("Simple")].Validate = "VALIDATE";

    // Rows are built only for pending sites, sorted by name. Each takes its login from the account
    // store and its validate text from the site table. Delta, not pending, is unticked as done.
    auto rows = wizard.ShowNewPasswords(accounts);
    EXPECT_EQ(wizard.stage, 2);
    EXPECT_EQ(wizard.page, Page::NewPasswords);
    EXPECT_EQ(wizard.status, SubmissionWizard::kNewPasswordsStatus);
    EXPECT_FALSE(wizard.stepLock);
    ASSERT_EQ(rows.size(), 2u); // sorted by site name, case kept from the account list
    EXPECT_EQ(rows[0].site, "Plain");
    EXPECT_EQ(rows[0].login, "old");
    EXPECT_EQ(rows[0].validate, "");
    EXPECT_EQ(rows[1].site, "Simple");
    EXPECT_EQ(rows[1].validate, "VALIDATE");
    EXPECT_EQ(Ticked(), (Lines{"Plain", "Simple"})); // Delta is done: unticked

    rows[0].login = "mailed-login";
    rows[0].password = "mailed-pass";
    // Proceed queues only the ticked pending sites, so Simple is left out and Delta's account
    // stays untouched.
    list.SetChecked(RowOf("Simple"), false); // the user leaves one out
    AccountDefaults defaults{"me", "me@example.com", "pw"};
    // Proceed stores the edited logins and passwords and the defaults in the account store. It
    // then moves to stage 3, the final submit, with one site left.
    wizard.ProceedNewPasswords(rows, defaults, accounts);
    EXPECT_EQ(accounts.Defaults(), defaults);
    EXPECT_EQ(accounts.FindRow("Plain")->login, "mailed-login");
    EXPECT_EQ(accounts.FindRow("Plain")->password, "mailed-pass");
    EXPECT_EQ(accounts.FindRow("Delta")->login, "");
    EXPECT_EQ(wizard.queue, Lines{"Plain"});
    EXPECT_EQ(wizard.stage, 3);
    EXPECT_EQ(wizard.page, Page::FinalSubmit);
    EXPECT_EQ(wizard.finalPage.left, "1");
    EXPECT_EQ(wizard.buttons, (Buttons{true, false, false}));
    EXPECT_FALSE(wizard.CanLeave());

    // The final pass runs the queue Proceed made and ends in the report.
    wizard.PressStart();
    const ResumeData final = wizard.BeginPass();
    EXPECT_EQ(final.stage, 3);
    EXPECT_EQ(final.queue, Lines{"Plain"});
    // A final pass with nothing to report ends on the submission report, still busy until Complete
    // is called.
    wizard.PassEnded(RunSummary{}, final);
    EXPECT_EQ(wizard.page, Page::SubmissionReport);
    EXPECT_TRUE(wizard.busy);

    record.Program_Version = "2.5";
    // Complete copies the program version into Version_Submitted, then clears the queue, the
    // pending list, the main-page counters and the busy and resuming flags.
    wizard.Complete();
    EXPECT_EQ(record.Version_Submitted, "2.5");
    EXPECT_FALSE(wizard.busy);
    EXPECT_FALSE(wizard.resuming);
    EXPECT_TRUE(wizard.CanLeave());
    EXPECT_TRUE(wizard.pending.empty());
    EXPECT_TRUE(wizard.queue.empty());
    EXPECT_EQ(wizard.mainPage, StagePage{});
}

TEST_F(WizardFixture, CaptchaSitesAndNewPasswordSitesBothGetTheirStep) {
    Tick({"Plain"});
    wizard.Enter();
    wizard.PressStart();
    ResumeData state = wizard.BeginPass();
    state.pending = {"Plain"};
    RunSummary summary;
    summary.captchaSites = {"Other"};
    wizard.PassEnded(summary, state);
    ASSERT_EQ(wizard.page, Page::Captcha);
    // After the captcha step the pending new-password site still gets its turn, so the wizard goes
    // back to the main page instead of the reports.
    wizard.CaptchaEnded();
    // Not the reports yet: the new passwords and the final submit follow.
    EXPECT_EQ(wizard.page, Page::MainSubmit);
    EXPECT_TRUE(wizard.CanOpen(Page::NewPasswords));
    EXPECT_FALSE(wizard.busy);
}

TEST_F(WizardFixture, TheErrorReportFollowsFailedSitesOfTheLists) {
    // A resumed submission counts no errors of its own: the lists decide.
    Tick({"Plain"});
    wizard.Enter();
    wizard.PressStart();
    ResumeData state = wizard.BeginPass();
    // The summary counts no errors, but a log entry marked "Error" is enough to send the wizard to
    // the error report.
    state.mainSubmit.log = {{"10:00:02", "Plain", "Done"}, {"10:00:01", "Gone", "Error"}};
    wizard.PassEnded(RunSummary{}, state);
    EXPECT_EQ(wizard.page, Page::ErrorReport);
}

TEST_F(WizardFixture, CaptchaEndAndErrorReportLeadToTheReport) {
    Tick({"Plain"});
    wizard.Enter();
    wizard.PressStart();
    ResumeData state = wizard.BeginPass();
    RunSummary summary;
    summary.captchaSites = {"Plain"};
    summary.errorCount = 1;
    wizard.PassEnded(summary, state);
    ASSERT_EQ(wizard.page, Page::Captcha);
    // Other pages stay locked while the captcha stage runs.
    EXPECT_FALSE(wizard.CanOpen(Page::MainSubmit)); // pages locked while the stage runs
    wizard.CaptchaEnded();
    EXPECT_FALSE(wizard.captchaActive);
    EXPECT_EQ(wizard.page, Page::ErrorReport);
    EXPECT_EQ(wizard.stage, 4);
    EXPECT_FALSE(wizard.CanLeave());
    // Proceeding from the error report moves to stage 5, the submission report, and sets busy
    // again.
    wizard.ProceedErrorReport();
    EXPECT_EQ(wizard.page, Page::SubmissionReport);
    EXPECT_EQ(wizard.stage, 5);
    EXPECT_TRUE(wizard.busy);
}

TEST_F(WizardFixture, PadGenerationAskedForByTheProductFlags) {
    Tick({"Plain"});
    record.padImported = true;
    // An imported product asks for no PAD generation; otherwise the no-PAD text is used, and a
    // changed version switches to its own text even with padImported false.
    EXPECT_EQ(wizard.Enter().padGeneration, "");
    record.padImported = false;
    EXPECT_EQ(wizard.Enter().padGeneration, SubmissionWizard::kNoPadText);
    record.versionChanged = true;
    EXPECT_EQ(wizard.Enter().padGeneration, SubmissionWizard::kVersionChangedPadText);
}

TEST(WizardTexts, ResumeQuestion) {
    // The product name and version are placed on their own lines between the fixed question and
    // the warning.
    EXPECT_EQ(SubmissionWizard::ResumeQuestion("Quillon Demo", "1.5"),
              "The last submission was not finished. Would you like to resume the last submission?\n"
              "Product Name: Quillon Demo\nProduct Version: 1.5\n\n"
              "Warning! If you choose \"No\", the resume data will be lost!");
}

} // namespace
} // namespace quillon
