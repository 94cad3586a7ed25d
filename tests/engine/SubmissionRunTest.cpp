// The submission run on real site packages against the loopback test
// server: result words and their records, the listing check, accounts,
// e-mail pages, Skip, Stop and Pause, parallel sites and the resume files.
#include <gtest/gtest.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>

#include "VariablesFixture.h"
#include "core/text/FileIO.h"
#include "engine/LinkCheck.h"
#include "engine/RequestComposer.h"
#include "engine/ResumeFiles.h"
#include "engine/SubmissionRun.h"
#include "sites/SiteDates.h"
#include "tests/support/TestServers.h"

namespace quillon::test {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Builds the lines of one HTTP page member: three header lines, the word HTTP, then host, path,
// request kind and status text, the fields, the failure and success targets with their texts, and
// any command lines. In these tests a success target of -1 ends the site after the page, a page
// number moves on to that page, and -3 (as in Handled) ends it as Pending. Every page here gives
// -2 as its failure target.
Lines HttpPage(const std::string& host, const std::string& path, const std::string& kind,
               const std::string& status, const Fields& fields, int failure, const std::string& failureText,
               int success, const std::string& successText, const Lines& commands = {}) {
    Lines l{"Test page", "written by the test", "", "HTTP", host, path, kind, status};
    // Each field becomes two lines, name then value, so the member alternates names and values up
    // to the "@" line.
    for (const auto& [n, v] : fields) {
        l.push_back(n);
        l.push_back(v);
    }
    // The "@" line closes the fields. The failure target and its text come next, then the success
    // target and its text, with blank lines between them in this fixed order.
    for (const auto& line : Lines{"@", "", std::to_string(failure), failureText, "", "",
                                  std::to_string(success), successText, ""})
        l.push_back(line);
    // Command lines follow the page as pairs of a command word and its argument, such as FINDTEXT
    // or ADDASPASSWORD.
    for (const auto& c : commands) l.push_back(c);
    return l;
}

// An EMAIL page: recipient, subject and status, then body lines up to "@". In
// EmailPagesSendTheirMessageOrFail, |ProgramName| and |ProgramVersion| expand to "Super Tool 2"
// and "3.0.1" in both subject and body.
Lines MailPageLines(const std::string& status) {
    return {"Mail page",
            "",
            "",
            "EMAIL",
            "editor@site.example",
            "New: |ProgramName|",
            status,
            "Program |ProgramName| |ProgramVersion|",
            "Thanks",
            "@"};
}

// Collects the events; lets a test wait for one.
class Recorder : public RunEvents {
public:
    // Wakes WaitFor so that the Skip and Stop tests can act once a site has begun.
    void SiteStarted(const LogRow& row) override {
        std::lock_guard lock(mutex_);
        started.push_back(row.site);
        changed_.notify_all();
    }
    // Kept without notifying, since no test waits on finished pages.
    void PageFinished(const DetailRow& row, bool done) override {
        std::lock_guard lock(mutex_);
        pages.push_back(row.site + " - " + row.action + " - " + row.result + (done ? " (done)" : ""));
    }
    // The hook is copied under the lock but called after the lock is released. The Pause test's
    // hook calls into the run, and a std::mutex may not be locked again by the thread that holds
    // it. Waiters are woken only after the hook ran.
    void SiteFinished(const SiteOutcome& outcome) override {
        std::function<void(const SiteOutcome&)> hook;
        {
            std::lock_guard lock(mutex_);
            // There is one entry per site name, so a later run of the same site, as in the
            // repeated e-mail runs, replaces the earlier outcome.
            outcomes[outcome.site] = outcome;
            order.push_back(outcome.site);
            hook = onSiteFinished;
        }
        if (hook) hook(outcome);
        changed_.notify_all();
    }
    // Only the latest counters are kept.
    void CountersChanged(const RunCounters& c) override {
        std::lock_guard lock(mutex_);
        counters = c;
    }
    // Tests treat a new action as the sign that a page's request is about to go out, then sleep
    // briefly before calling Skip or Stop.
    void PageAction(const std::string& site, const std::string& action) override {
        std::lock_guard lock(mutex_);
        actions.push_back(site + ": " + action);
        changed_.notify_all();
    }
    void AccountStored(const std::string& site) override {
        std::lock_guard lock(mutex_);
        accounts.push_back(site);
    }
    void Message(const std::string& text) override {
        std::lock_guard lock(mutex_);
        messages.push_back(text);
    }
    // Several Stop and Skip tests wait on this flag with the bounded WaitFor rather than blocking
    // in Wait. A run that never ends then fails an assertion instead of hanging the test.
    void RunFinished(const RunSummary&) override {
        std::lock_guard lock(mutex_);
        finished = true;
        changed_.notify_all();
    }
    // Waits (bounded) until pred holds; gives whether it did.
    bool WaitFor(const std::function<bool()>& pred) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(60), pred);
    }

    // Public so that PauseHoldsTheRunBeforeItsNextSite can wait on changed_ itself for a fixed
    // time.
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> started;
    std::vector<std::string> pages;
    std::vector<std::string> actions;
    std::map<std::string, SiteOutcome> outcomes;
    // Sites in the order their outcomes arrived, which under parallel lanes may differ from the
    // queue.
    std::vector<std::string> order;
    std::vector<std::string> accounts;
    std::vector<std::string> messages;
    RunCounters counters;
    bool finished = false;
    // Set by a test before Start. It is called from SiteFinished on whichever thread raised that
    // event.
    std::function<void(const SiteOutcome&)> onSiteFinished;
};

// Each test gets a fresh temporary home with a product record, a site table and an account store.
// Sites are added one by one with AddSite, then run through MakeRun or RunAll.
class SubmissionRunTest : public ::testing::Test {
protected:
    // Without the loopback server's base address every test fails here, before any site is
    // written.
    void SetUp() override {
        const std::string base = TestServer("HTTP_BASE");
        ASSERT_FALSE(base.empty()) << "the loopback test server is not running";
        host_ = base.substr(std::string("http://").size());
        table_.SetPackageKey(kKey, "");
        // The product record is built from a minimal PAD file written into the temporary home.
        WriteRaw(home_ / "files/pad.xml", "<XML_DIZ_INFO/>");
        record_ = std::make_unique<ProductRecord>(VariablesFixture::Product(home_ / "files/pad.xml"));
        std::filesystem::create_directories(ProductFolder());
        // Passwords go to password.dat in the product folder, the file that
        // AccountsCreatedOnTheWayAreStored reads back.
        accounts_.productFile = [this] { return ProductFolder() / "password.dat"; };
    }

    std::filesystem::path ProductFolder() const { return home_ / "Products/Super Soft/Super Tool 2"; }
    // Named after the product and today's run date. A resumed run may use an older folder instead,
    // as ResumedRunContinuesTheCountersAndTheRunFolder shows.
    std::filesystem::path RunFolder() const {
        return home_ / "Submits" / ("Super Tool 2_" + RunRecords::FormatRunDate(RunRecords::Today()));
    }
    std::filesystem::path ResumeFolder() const { return ProductFolder() / "Resume"; }

    // Writes the package, appends the site's record to the accumulated index and rewrites
    // sites.dat with every record so far. It then reloads the table and the passwords, so each
    // call leaves all sites added so far loadable. indexExtra adds tags to this site's record,
    // such as STATS_INFO or PASSWORD.
    void AddSite(const std::string& name, const std::map<std::string, Lines>& members,
                 const std::string& indexExtra = {}) {
        std::map<std::string, std::string> plain;
        // Each member is keyed by its extension, such as sub, a page number, sss, ref or os, and
        // is stored as one joined text.
        for (const auto& [ext, lines] : members) plain[ext] = JoinLines(lines);
        WritePackage(home_ / "Sites", name, plain, std::string(kKey));
        index_ += Record(name, indexExtra);
        WriteRaw(home_ / "Sites/sites.dat", index_);
        table_.LoadSites();
        accounts_.LoadPasswords(table_.Sites());
    }

    // A site whose one page asks the test server for path and judges it.
    void AddOnePageSite(const std::string& name, const std::string& path, const std::string& successText,
                        const std::string& status = "Sending the program") {
        // GET, no fields, failure target -2, success target -1. The site is Done when successText
        // is in the answer and Failed otherwise, as Good and Refused show.
        AddSite(name, {{"sub", HttpPage(host_, path, "GET", status, {}, -2, "", -1, successText)}});
    }

    // Settings, the expiry, the account-keeping site and the mail sender are read at call time, so
    // tests set expire_, keeper_ and sendMail_ before calling. Link checking is turned on only
    // when a validator is given. The queue given here replaces any queue held in state.
    std::unique_ptr<SubmissionRun> MakeRun(const Lines& queue, RunOptions options = {}, ResumeData state = {},
                                           LinkValidator validate = {}) {
        RunEnvironment env{DataFolder(home_.Root())};
        env.sites = &table_;
        env.record = record_.get();
        env.accounts = &accounts_;
        env.settings = Settings::Defaults(home_.Root().string() + "/");
        env.settings.Validate_Links = false;
        env.settings.HTTP_Expire = expire_;
        env.config = FixtureConfig();
        env.config.accountEachPageSite = keeper_;
        // Login, e-mail and common password handed to the run. The tests find "superuser" in the
        // echoed login and "commonpass" as the kept site's password.
        env.inputs.accounts = {"superuser", "super@mail.example", "commonpass"};
        // Site state is saved to sites.dat in the product folder, which the first test reads back
        // into a fresh table.
        env.stateFile = ProductFolder() / "sites.dat";
        env.resumeFolder = ResumeFolder();
        env.sync = RecordSync::System;
        env.sendMail = sendMail_;
        if (validate) {
            env.settings.Validate_Links = true;
            env.validateLinks = std::move(validate);
        }
        state.queue = queue;
        return std::make_unique<SubmissionRun>(std::move(env), options, std::move(state), &events_);
    }

    // Tests that must act while a site is under way use Start and then Wait, not this.
    RunSummary RunAll(const Lines& queue, RunOptions options = {}) {
        auto run = MakeRun(queue, options);
        run->Run();
        return run->Summary();
    }

    Lines FileLines(const std::filesystem::path& path) { return LoadLines(path); }
    const SitesR& Site(const std::string& name) { return table_[table_.FindDBIndex(name)]; }
    // The date number form that Submitted holds for a site sent today.
    std::string Today() { return FormatDateTimeNumber(DateNumber(RunRecords::Today())); }

    // home_ is declared before table_, whose initializer reads home_.Root(), so these two members
    // must stay in this order.
    TempTree home_;
    SiteTable table_{DataFolder(home_.Root()), {}};
    std::unique_ptr<ProductRecord> record_;
    AccountStore accounts_;
    std::string index_;
    std::string host_;
    // HTTP expiry in seconds for the settings. TimeOutEndsTheSiteAndTheRunGoesOn lowers it to 1.
    int expire_ = 30;
    std::string keeper_; // the site that stores its account after each page
    // Empty unless a test sets it. EmailPagesSendTheirMessageOrFail uses an empty sender to stand
    // for having no SMTP server.
    MailSender sendMail_;
    Recorder events_;
};

// Seven one-page sites cover the result words. Good finds its text and is Done, and Refused does
// not and Fails. Broken's 500 answer gives Error with the reason from the query. Creator's account
// page Fails, NoForm's command fails before any request, and Handled's success target of -3 gives
// Pending.
TEST_F(SubmissionRunTest, EachResultWordWithItsRecordsAndCounters) {
    AddOnePageSite("Good", "/page", "Hello from the test server");
    AddOnePageSite("Refused", "/page", "Thank you for your submission");
    AddOnePageSite("Broken", "/status/500?reason=Database%20Down", "Thank you");
    AddOnePageSite("PadSender", "/page", "Thank you", "Uploading the PAD file");
    AddSite("Creator",
            {{"sub", HttpPage(host_, "/page", "GET", "Creating new account", {}, -2, "", -1, "")}});
    // The commands fail on an answer that does not hold the text: no request.
    AddSite("NoForm", {{"sub", HttpPage(host_, "/page", "GET", "Reading the form", {}, -2, "", -1, "",
                                        {"FINDTEXT", "no such text"})}});
    AddSite("Handled", {{"sub", HttpPage(host_, "/page", "GET", "Open", {}, -2, "", -3, "Hello")}});

    const RunSummary summary =
        RunAll({"Good", "Refused", "Broken", "PadSender", "Creator", "NoForm", "Handled"});

    struct Expect {
        std::string site, word, status;
    };
    const std::vector<Expect> expected = {
        {"Good", "Done", "Submission successful to Good"},
        {"Refused", "Failed", "Submission failed to Refused"},
        {"Broken", "Error", "Submission failed to Broken  -  Database Down"},
        {"PadSender", "Done", "Submission successful to PadSender"},
        {"Creator", "Failed", "Submission failed to Creator"},
        {"NoForm", "Failed", "Submission failed to NoForm"},
        {"Handled", "Pending", "Submission is pending to Handled  -  Waiting for account activation"},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.site);
        ASSERT_EQ(events_.outcomes.count(e.site), 1u);
        EXPECT_EQ(events_.outcomes[e.site].word, e.word);
        EXPECT_EQ(events_.outcomes[e.site].status, e.status);
    }
    // Sites that ended while their page was read leave no Result.txt line.
    EXPECT_EQ(FileLines(RunFolder() / "Result.txt"),
              (Lines{"Good - Done", "Refused - Failed", "Broken - Error", "PadSender - Done",
                     "NoForm - Failed", "Handled - Pending"}));
    // Every site has a detail row, Creator and Handled included. Creator's row names the action
    // Entering login information rather than its page status, and Handled's row says Done though
    // its outcome is Pending.
    EXPECT_EQ(FileLines(RunFolder() / "DetailResult.txt"),
              (Lines{"Good - Sending the program - Done", "Refused - Sending the program - Failed",
                     "Broken - Sending the program - Error", "PadSender - Uploading the PAD file - Done",
                     "Creator - Entering login information - Failed", "NoForm - Reading the form - Failed",
                     "Handled - Open - Done"}));
    EXPECT_FALSE(std::filesystem::exists(RunFolder() / "NoForm.htm1")) << "no request after failed commands";
    EXPECT_TRUE(std::filesystem::exists(RunFolder() / "Good.htm1"));

    // processed counts all seven sites. The two successes are Good and PadSender. The four errors
    // are Refused, Broken, Creator and NoForm, so Pending counts as neither. Five requests went
    // out, so NoForm and one other site sent none.
    EXPECT_EQ(summary.counters.processed, 7);
    EXPECT_EQ(summary.counters.left, 0);
    EXPECT_EQ(summary.counters.successful, 2);
    EXPECT_EQ(summary.counters.progress, 100);
    EXPECT_EQ(summary.errorCount, 4);
    // Pairs of site and server reason; only Broken got an HTTP error answer.
    EXPECT_EQ(summary.httpErrors, (Lines{"Broken", "Database Down"}));
    // Handled, the pending site, is listed among the sites with new passwords.
    EXPECT_EQ(summary.newPasswordSites, (Lines{"Handled"}));
    EXPECT_EQ(summary.statistics[RunStatistics::SitesFinished], 7);
    EXPECT_EQ(summary.statistics[RunStatistics::SitesSuccessful], 2);
    EXPECT_EQ(summary.statistics[RunStatistics::HttpRequests], 5);

    // The site records, saved with the product.
    EXPECT_EQ(Site("Good").VersionSubmitted, "3.0.1");
    // Good's record takes today's date and the product version. Refused keeps Submitted at "0" and
    // is marked to be checked.
    EXPECT_EQ(Site("Good").Submitted, Today());
    EXPECT_EQ(Site("Good").MustBeChecked, "");
    EXPECT_EQ(Site("Refused").MustBeChecked, "YES");
    EXPECT_EQ(Site("Refused").Submitted, "0");
    // A fresh table that loads the product's state file shows the records were saved, not only
    // changed in memory.
    SiteTable reread{DataFolder(home_.Root()), {}};
    reread.LoadSites();
    reread.LoadSiteState(ProductFolder() / "sites.dat");
    EXPECT_EQ(reread[reread.FindDBIndex("Good")].Submitted, Today());
    EXPECT_EQ(reread[reread.FindDBIndex("Refused")].MustBeChecked, "YES");

    // The resume files describe a finished queue.
    ResumeData back;
    ASSERT_TRUE(ResumeFiles::OpenResumeInfo(ResumeFolder(), back).ok);
    EXPECT_TRUE(back.queue.empty());
    EXPECT_EQ(back.mainSubmit.processed, "7");
    EXPECT_EQ(back.mainSubmit.successful, "2");
    EXPECT_EQ(back.mainSubmit.log.size(), 7u);
    // The log holds the newest row first, so Handled, last in the queue, is on top.
    EXPECT_EQ(back.mainSubmit.log.front().site, "Handled");
    EXPECT_EQ(back.mainSubmit.log.front().result, "Pending");
    EXPECT_EQ(back.pending, (Lines{"Handled"}));
}

// /slow/20 answers far later than the one-second expiry, so Slow times out. After, queued behind
// it, still runs and is Done.
TEST_F(SubmissionRunTest, TimeOutEndsTheSiteAndTheRunGoesOn) {
    expire_ = 1;
    AddOnePageSite("Slow", "/slow/20", "slow answer");
    AddOnePageSite("After", "/page", "Hello");
    RunAll({"Slow", "After"});
    EXPECT_EQ(events_.outcomes["Slow"].word, "Timeout");
    EXPECT_EQ(events_.outcomes["Slow"].status, "Submission failed to Slow  -  Connection timed out");
    EXPECT_EQ(events_.outcomes["After"].word, "Done");
    EXPECT_EQ(FileLines(RunFolder() / "Result.txt"), (Lines{"Slow - Timeout", "After - Done"}));
}

// /empty and /drop give no usable answer. Both become Error with the connection text and add one
// httpErrors pair each. Answered shows the server itself answers: /page lacks "Thank you", so that
// site Fails.
TEST_F(SubmissionRunTest, NoAnswerAtAllIsAnUnreachableHost) {
    AddOnePageSite("Silent", "/empty", "Thank you");
    AddOnePageSite("Dropped", "/drop", "Thank you");
    AddOnePageSite("Answered", "/page", "Thank you");
    const RunSummary summary = RunAll({"Silent", "Dropped", "Answered"});
    for (const char* site : {"Silent", "Dropped"}) {
        SCOPED_TRACE(site);
        EXPECT_EQ(events_.outcomes[site].word, "Error");
        EXPECT_EQ(events_.outcomes[site].errorText, "Error connecting to host.");
        EXPECT_EQ(events_.outcomes[site].status,
                  "Submission failed to " + std::string(site) + "  -  Error connecting to host.");
    }
    EXPECT_EQ(events_.outcomes["Answered"].word, "Failed");
    EXPECT_EQ(summary.httpErrors,
              (Lines{"Silent", "Error connecting to host.", "Dropped", "Error connecting to host."}));
}

// The parameters are the path that page 150 requests, the expected result word and the expected
// Listed value.
class ListingCheckTest
    : public SubmissionRunTest,
      public ::testing::WithParamInterface<std::tuple<std::string, std::string, std::string>> {};

TEST_P(ListingCheckTest, TheCheckDecidesBeforeTheSubmission) {
    const auto& [listedPath, word, listedState] = GetParam();
    // 150 searches, 151 reads the version out of the answer, 0 submits.
    AddSite("Checked",
            {{"sss", {"Not listed", "0", "Older version", "0"}},
             {"150", HttpPage(host_, listedPath, "GET", "Checking the listing", {}, -2, "", 151, "ver=")},
             {"151", HttpPage("", "", "", "Reading the version", {}, -2, "", -1, "",
                              {"CLEANEXTRACTTEXT", "ver= |Custom1|"})},
             {"sub", HttpPage(host_, "/page", "GET", "Sending the program", {}, -2, "", -1, "Hello")}},
            "<STATS_INFO>1</STATS_INFO>\r\n");
    // Page 150 goes on to 151 only when its answer holds "ver=". Page 151 has no host or kind and
    // extracts the version into Custom1. With /echo?ver=3.0.1 the echoed version equals the
    // record's 3.0.1, giving Exists. With 2.0 the program is listed but older, so it is still
    // sent. /page holds no version, so Listed is NO.
    RunAll({"Checked"});
    EXPECT_EQ(events_.outcomes["Checked"].word, word);
    EXPECT_EQ(Site("Checked").Listed, listedState);
    if (word == "Exists") {
        EXPECT_EQ(events_.outcomes["Checked"].status,
                  "Submission cancelled to Checked  -  Latest version is already listed");
        // Even with nothing submitted, the record takes the listed version as the one submitted.
        EXPECT_EQ(Site("Checked").VersionSubmitted, "3.0.1");
        EXPECT_FALSE(std::filesystem::exists(RunFolder() / "Checked.htm2")) << "nothing submitted";
    } else {
        EXPECT_TRUE(std::filesystem::exists(RunFolder() / "Checked.htm2")) << "submitted after the check";
    }
}

INSTANTIATE_TEST_SUITE_P(Listing, ListingCheckTest,
                         ::testing::Values(std::make_tuple("/echo?ver=3.0.1", "Exists",
                                                           "YES"), // same version listed
                                           std::make_tuple("/echo?ver=2.0", "Done", "YES"), // an older one
                                           std::make_tuple("/page", "Done", "NO"))); // not listed

TEST_F(SubmissionRunTest, AccountsCreatedOnTheWayAreStored) {
    // Page sub moves on to page 1, which posts the login field. Its success text "login=superuser"
    // appears in the echo only if |SiteLogin| expanded to the given login. ADDASPASSWORD then sets
    // the site's password to "madeup-" plus the expanded version, kept in the account store and
    // written to password.dat.
    AddSite("Members",
            {{"sub", HttpPage(host_, "/page", "GET", "Entering login information", {}, -2, "", 1, "Hello")},
             {"1", HttpPage(host_, "/echo", "POST", "Sending the program", {{"login", "|SiteLogin|"}}, -2, "",
                            -1, "login=superuser", {"ADDASPASSWORD", "madeup-|ProgramVersion|"})}},
            "<PASSWORD>LOGINPASSWORD</PASSWORD>\r\n");
    RunAll({"Members"});
    EXPECT_EQ(events_.outcomes["Members"].word, "Done");
    const AccountRow* row = accounts_.FindRow("Members");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->login, "superuser");
    EXPECT_EQ(row->password, "madeup-3.0.1");
    const std::string file = ReadRaw(ProductFolder() / "password.dat");
    EXPECT_NE(file.find("madeup-3.0.1"), std::string::npos);
    EXPECT_FALSE(events_.accounts.empty());
}

TEST_F(SubmissionRunTest, TheConfiguredSiteStoresItsAccountAfterEachPage) {
    // Two pages without an "entering login" status: only the site named in
    // the engine settings stores its login and password on the way.
    const std::map<std::string, Lines> pages{
        {"sub", HttpPage(host_, "/page", "GET", "Sending the program", {}, -2, "", 1, "Hello")},
        {"1", HttpPage(host_, "/page", "GET", "Sending the description", {}, -2, "", -1, "Hello")}};
    AddSite("Keeper", pages, "<PASSWORD>LOGINPASSWORD</PASSWORD>\r\n");
    AddSite("Plain", pages, "<PASSWORD>LOGINPASSWORD</PASSWORD>\r\n");
    // Must be set before RunAll, because MakeRun reads keeper_ into the config.
    keeper_ = "Keeper";
    RunAll({"Keeper", "Plain"});
    EXPECT_EQ(events_.outcomes["Keeper"].word, "Done");
    EXPECT_EQ(events_.outcomes["Plain"].word, "Done");
    const AccountRow* kept = accounts_.FindRow("Keeper");
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->login, "superuser");
    EXPECT_EQ(kept->password, "commonpass");
    const AccountRow* plain = accounts_.FindRow("Plain");
    // Plain may have no row at all, or a row with both fields empty; either means nothing was
    // stored for it.
    EXPECT_TRUE(plain == nullptr || (plain->login.empty() && plain->password.empty()));
}

TEST_F(SubmissionRunTest, EmailPagesSendTheirMessageOrFail) {
    AddSite("MailSite", {{"sub", MailPageLines("Sending the program by mail")}});
    std::vector<MailPage> sent;
    // Returning no text stands for a sent message. The sender receives the page with its variables
    // already expanded.
    sendMail_ = [&](const MailPage& mail) -> std::optional<std::string> {
        sent.push_back(mail);
        return std::nullopt;
    };
    RunSummary summary = RunAll({"MailSite"});
    EXPECT_EQ(events_.outcomes["MailSite"].word, "Done");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].recipient, "editor@site.example");
    EXPECT_EQ(sent[0].subject, "New: Super Tool 2");
    EXPECT_EQ(sent[0].body, (Lines{"Program Super Tool 2 3.0.1", "Thanks"}));
    EXPECT_EQ(summary.statistics[RunStatistics::EmailPages], 1);
    EXPECT_EQ(Site("MailSite").Submitted, Today());
    EXPECT_FALSE(std::filesystem::exists(RunFolder() / "Result.txt")) << "e-mail pages write no Result line";
    EXPECT_EQ(FileLines(RunFolder() / "DetailResult.txt"),
              (Lines{"MailSite - Sending the program by mail - Done"}));

    // Refused, or no SMTP server in the settings: the site fails, nothing
    // counts as sent.
    for (bool viaSettings : {false, true}) {
        SCOPED_TRACE(viaSettings ? "no SMTP server" : "refused");
        // A null sender and a sender that returns an error text both end the site as Failed, with
        // the same error text, and mark it to be checked.
        if (viaSettings)
            sendMail_ = nullptr;
        else
            sendMail_ = [](const MailPage&) -> std::optional<std::string> {
                return std::string("550 refused");
            };
        summary = RunAll({"MailSite"});
        EXPECT_EQ(events_.outcomes["MailSite"].word, "Failed");
        EXPECT_EQ(events_.outcomes["MailSite"].errorText, "Error sending e-mail.");
        EXPECT_EQ(summary.counters.successful, 0);
        EXPECT_EQ(summary.errorCount, 1);
        EXPECT_EQ(Site("MailSite").MustBeChecked, "YES");
    }
    // All three runs share today's run folder, so DetailResult.txt collects one row per run: first
    // Done, then two Failed.
    EXPECT_EQ(FileLines(RunFolder() / "DetailResult.txt"),
              (Lines{"MailSite - Sending the program by mail - Done",
                     "MailSite - Sending the program by mail - Failed",
                     "MailSite - Sending the program by mail - Failed"}));
}

// The FTP page ends its site with no result word, only a message. The site still counts as
// processed, but as neither a success nor an error, and it leaves no Result.txt line.
TEST_F(SubmissionRunTest, FtpPageWithoutAClientEndsTheSiteWithoutAResult) {
    AddSite("FtpSite", {{"sub",
                         {"Ftp page", "", "", "FTP", "ftp.site.example", "/", "GET", "Opening FTP", "@", "",
                          "-2", "", "", "", "-1", "", ""}}});
    AddOnePageSite("After", "/page", "Hello");
    const RunSummary summary = RunAll({"FtpSite", "After"});
    EXPECT_EQ(events_.outcomes["FtpSite"].word, "");
    EXPECT_EQ(events_.messages, (std::vector<std::string>{"Error connecting host"}));
    EXPECT_EQ(summary.counters.processed, 2);
    EXPECT_EQ(summary.counters.successful, 1);
    EXPECT_EQ(summary.errorCount, 0);
    EXPECT_EQ(FileLines(RunFolder() / "Result.txt"), (Lines{"After - Done"}));
}

// /stall never answers, so only Skip can end Stuck. The bounded wait for RunFinished proves that
// Skip cut the request off rather than waiting for it, and Next still runs.
TEST_F(SubmissionRunTest, SkipGivesUpTheSiteUnderWayAtOnce) {
    AddOnePageSite("Stuck", "/stall", "never");
    AddOnePageSite("Next", "/page", "Hello");
    auto run = MakeRun({"Stuck", "Next"});
    run->Start();
    ASSERT_TRUE(events_.WaitFor([&] { return !events_.started.empty(); }));
    // The first site is in its request (the server never answers).
    run->Skip("Stuck");
    ASSERT_TRUE(events_.WaitFor([&] { return events_.finished; })) << "Skip did not end the request";
    run->Wait();
    EXPECT_EQ(events_.outcomes["Stuck"].word, "Abort");
    EXPECT_EQ(events_.outcomes["Stuck"].errorText, "User Abort");
    EXPECT_EQ(events_.outcomes["Stuck"].status, "Submission failed to Stuck  -  User abort");
    EXPECT_EQ(events_.outcomes["Next"].word, "Done");
}

TEST_F(SubmissionRunTest, SkipLetsAPostUnderWayFinish) {
    // What was posted may already be at the site: the answer is waited for.
    AddSite("Poster", {{"sub", HttpPage(host_, "/slow/2", "POST", "Posting", {{"name", "|ProgramName|"}}, -2,
                                        "", -1, "slow answer")}});
    auto run = MakeRun({"Poster"});
    run->Start();
    ASSERT_TRUE(events_.WaitFor([&] { return !events_.actions.empty(); }));
    // The request goes out right after its action is shown; the server
    // holds its answer for two seconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run->Skip("Poster");
    run->Wait();
    EXPECT_EQ(events_.outcomes["Poster"].word, "Abort");
    const RunSummary summary = run->Summary();
    EXPECT_GT(summary.statistics[RunStatistics::BytesReceived], 0) << "the POST was cut off";
}

// Stop comes while Stuck waits on /stall. It ends the run, marks Stuck as stopped and keeps it,
// with Later, in the resume queue, while only First counts as processed.
TEST_F(SubmissionRunTest, StopEndsTheRunAndKeepsTheSiteForResume) {
    AddOnePageSite("First", "/page", "Hello");
    AddOnePageSite("Stuck", "/stall", "never");
    AddOnePageSite("Later", "/page", "Hello");
    auto run = MakeRun({"First", "Stuck", "Later"});
    run->Start();
    // Two started sites mean First is behind and Stuck is under way.
    ASSERT_TRUE(events_.WaitFor([&] { return events_.started.size() >= 2; }));
    run->Stop();
    ASSERT_TRUE(events_.WaitFor([&] { return events_.finished; })) << "Stop did not end the request";
    run->Wait();
    const RunSummary summary = run->Summary();
    EXPECT_TRUE(summary.stopped);
    EXPECT_TRUE(events_.outcomes["Stuck"].stopped);
    EXPECT_EQ(events_.outcomes.count("Later"), 0u) << "no site starts after Stop";
    EXPECT_EQ(FileLines(RunFolder() / "Result.txt"), (Lines{"First - Done"}));
    ResumeData back;
    ASSERT_TRUE(ResumeFiles::OpenResumeInfo(ResumeFolder(), back).ok);
    EXPECT_EQ(back.queue, (Lines{"Stuck", "Later"}));
    EXPECT_EQ(back.mainSubmit.processed, "1");
}

TEST_F(SubmissionRunTest, PauseHoldsTheRunBeforeItsNextSite) {
    AddOnePageSite("One", "/page", "Hello");
    AddOnePageSite("Two", "/page", "Hello");
    auto run = MakeRun({"One", "Two"});
    // The hook pauses the run from inside One's SiteFinished, before the next site is taken.
    events_.onSiteFinished = [&](const SiteOutcome& o) {
        if (o.site == "One") run->Pause();
    };
    run->Start();
    ASSERT_TRUE(events_.WaitFor([&] { return events_.outcomes.count("One") == 1; }));
    EXPECT_TRUE(run->Paused());
    // The run stays where it is until Resume.
    {
        std::unique_lock lock(events_.mutex_);
        // There is no predicate, so this waits the full 300 ms unless an event wakes it, then
        // checks that Two has not started.
        events_.changed_.wait_for(lock, std::chrono::milliseconds(300));
        EXPECT_EQ(events_.started.size(), 1u);
    }
    run->Resume();
    ASSERT_TRUE(events_.WaitFor([&] { return events_.finished; }));
    run->Wait();
    EXPECT_EQ(events_.outcomes["Two"].word, "Done");
}

TEST_F(SubmissionRunTest, ParallelSitesKeepEveryRecordOnce) {
    Lines queue;
    // Twelve two-page sites run on four lanes. The first page sets a cookie naming its site, and
    // the second shows the cookies back. Success needs "site=" plus the site's own name, so a
    // cookie from another site in the same lane would fail it.
    for (int i = 0; i < 12; ++i) {
        const std::string name = "Par" + std::to_string(i);
        // Two pages each, the cookie of the first sent with the second.
        AddSite(name,
                {{"sub",
                  HttpPage(host_, "/cookies/set?site=" + name, "GET", "Open", {}, -2, "", 1, "cookies set")},
                 {"1", HttpPage(host_, "/cookies/show", "GET", "Send", {}, -2, "", -1, "site=" + name)}});
        queue.push_back(name);
    }
    RunOptions options;
    options.parallel = 4;
    const RunSummary summary = RunAll(queue, options);
    EXPECT_EQ(summary.counters.processed, 12);
    EXPECT_EQ(summary.counters.successful, 12) << "each lane keeps its own cookie";
    // Lanes finish in any order, so both lists are sorted before they are compared.
    Lines result = FileLines(RunFolder() / "Result.txt");
    std::sort(result.begin(), result.end());
    Lines expected;
    for (const auto& name : queue) expected.push_back(name + " - Done");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(result, expected);
    // Two detail rows per site: 12 × 2 = 24.
    EXPECT_EQ(FileLines(RunFolder() / "DetailResult.txt").size(), 24u);
    ResumeData back;
    ASSERT_TRUE(ResumeFiles::OpenResumeInfo(ResumeFolder(), back).ok);
    EXPECT_TRUE(back.queue.empty());
    EXPECT_EQ(back.mainSubmit.log.size(), 12u);
    EXPECT_EQ(back.mainSubmit.details.size(), 24u);
}

TEST_F(SubmissionRunTest, ResumedRunContinuesTheCountersAndTheRunFolder) {
    AddOnePageSite("Rest", "/page", "Hello");
    // The interrupted submission ran yesterday.
    const auto yesterday =
        std::chrono::year_month_day{std::chrono::sys_days{RunRecords::Today()} - std::chrono::days{1}};
    const auto earlier = home_ / "Submits" / ("Super Tool 2_" + RunRecords::FormatRunDate(yesterday));
    // The existing folder dated yesterday is the one the resumed run must use.
    std::filesystem::create_directories(earlier);
    ResumeData state;
    state.mainSubmit.processed = "4";
    state.mainSubmit.successful = "3";
    state.mainSubmit.left = "1";
    RunOptions options;
    options.resuming = true;
    auto run = MakeRun({"Rest"}, options, state);
    run->Run();
    const RunSummary summary = run->Summary();
    // The counters go on from the saved ones: processed 4 + 1 = 5, successful 3 + 1 = 4, total 4
    // processed + 1 left = 5, so progress is 100.
    EXPECT_EQ(summary.counters.processed, 5);
    EXPECT_EQ(summary.counters.successful, 4);
    EXPECT_EQ(summary.counters.total, 5);
    EXPECT_EQ(summary.counters.progress, 100);
    EXPECT_EQ(summary.runFolder, earlier);
    EXPECT_EQ(FileLines(earlier / "Result.txt"), (Lines{"Rest - Done"}));
    // Submitted carries yesterday's date, that of the resumed run, not today's.
    EXPECT_EQ(Site("Rest").Submitted, FormatDateTimeNumber(DateNumber(yesterday)));
}

// A validator that refuses the links stops the run before any site starts. RunFinished is still
// raised, and no answer file is written.
TEST_F(SubmissionRunTest, FailedLinkCheckStartsNoSite) {
    AddOnePageSite("Good", "/page", "Hello");
    auto run = MakeRun({"Good"}, {}, {}, [] { return false; });
    run->Run();
    EXPECT_TRUE(run->Summary().linksRefused);
    EXPECT_TRUE(events_.started.empty());
    EXPECT_TRUE(events_.finished);
    EXPECT_FALSE(std::filesystem::exists(RunFolder() / "Good.htm1"));
}

TEST_F(SubmissionRunTest, LinkCheckByHeadRequests) {
    const std::string base = "http://" + host_;
    record_->Company_WebSite_URL = base + "/page";
    record_->Application_Info_URL = base + "/status/401";
    record_->Application_Order_URL = "http://shop.example/eSellerate/buy";
    record_->Application_Screenshot_URL = "https://" + host_ + "/shot.gif";
    record_->Application_Icon_URL = "";
    record_->Application_XML_File_URL = base + "/status/404";
    record_->Primary_Download_URL = "ftp://files.example/demo.zip";
    record_->Secondary_Download_URL = "http://";
    record_->Additional_Download_URL_1 = base + "/page?a b";
    record_->Additional_Download_URL_2 = base + "/status/500";
    auto rows = ProductLinks(*record_);
    HttpClient client;
    // A single failed link is enough for CheckLinks to return false.
    EXPECT_FALSE(CheckLinks(rows, client, 10));
    using R = LinkCheckRow::Result;
    // The https address is checked too: a TLS request to the plain HTTP port fails.
    const std::vector<R> expected{R::Passed, R::Passed,  R::Skipped, R::Failed, R::Skipped,
                                  R::Failed, R::Skipped, R::Skipped, R::Passed, R::Failed};
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].result, expected[i]) << rows[i].label;
    EXPECT_EQ(rows[8].address, base + "/page?a%20b");
}

// --- Stop and Skip never send twice ---------------------------------------------

TEST_F(SubmissionRunTest, StopLetsAPostUnderWayFinishAndRecordsItsOutcome) {
    // The page posts to /slow/2, whose answer holds "slow answer", so the saved answer shows
    // whether it was read after Stop.
    AddSite("Poster", {{"sub", HttpPage(host_, "/slow/2", "POST", "Submitting program information",
                                        {{"name", "|ProgramName|"}}, -2, "", -1, "slow answer")}});
    AddOnePageSite("Later", "/page", "Hello");
    auto run = MakeRun({"Poster", "Later"});
    run->Start();
    ASSERT_TRUE(events_.WaitFor([&] { return !events_.actions.empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the POST is at the server
    run->Stop();
    run->Wait();
    const RunSummary summary = run->Summary();
    EXPECT_TRUE(summary.stopped);
    // The site took the POST: it ends with what its answer says, not Abort,
    // and leaves the queue so that a resumed run never posts it again.
    EXPECT_EQ(events_.outcomes["Poster"].word, "Done");
    EXPECT_FALSE(events_.outcomes["Poster"].stopped);
    EXPECT_EQ(events_.outcomes.count("Later"), 0u);
    EXPECT_EQ(FileLines(RunFolder() / "Result.txt"), (Lines{"Poster - Done"}));
    EXPECT_EQ(FileLines(RunFolder() / "Poster.htm1"), (Lines{"<html>slow answer</html>"}));
    ResumeData back;
    ASSERT_TRUE(ResumeFiles::OpenResumeInfo(ResumeFolder(), back).ok);
    EXPECT_EQ(back.queue, (Lines{"Later"}));
}

TEST_F(SubmissionRunTest, StopAfterAPostLeavesTheSiteOutOfTheQueue) {
    // The POST went out on the first page; Stop comes during the GET of the
    // second, which ends at once.
    AddSite("Twice",
            {{"sub", HttpPage(host_, "/echo", "POST", "Submitting program information",
                              {{"name", "|ProgramName|"}}, -2, "", 1, "POST /echo")},
             {"1", HttpPage(host_, "/stall", "GET", "Loading confirmation", {}, -2, "", -1, "never")}});
    AddOnePageSite("Later", "/page", "Hello");
    auto run = MakeRun({"Twice", "Later"});
    run->Start();
    // The wait needs the HTTP operation action and at least one more, the sign that the GET of the
    // second page has begun. The sleep then lets that GET reach /stall.
    ASSERT_TRUE(events_.WaitFor([&] {
        return std::find(events_.actions.begin(), events_.actions.end(), "Twice: HTTP operation") !=
                   events_.actions.end() &&
               events_.actions.size() >= 2;
    }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run->Stop();
    run->Wait();
    // The aborted GET makes the word Abort. The site is still not marked stopped, and it leaves
    // the queue, since its POST already went out.
    EXPECT_EQ(events_.outcomes["Twice"].word, "Abort");
    EXPECT_FALSE(events_.outcomes["Twice"].stopped);
    EXPECT_EQ(FileLines(RunFolder() / "Result.txt"), (Lines{"Twice - Abort"}));
    ResumeData back;
    ASSERT_TRUE(ResumeFiles::OpenResumeInfo(ResumeFolder(), back).ok);
    EXPECT_EQ(back.queue, (Lines{"Later"}));
    // Its rows say how it ended: the POST done, then the abort.
    ASSERT_GE(back.mainSubmit.details.size(), 2u);
    // Detail rows are newest first: the abort, then the POST page's Done.
    EXPECT_EQ(back.mainSubmit.details[0].result, "Abort");
    EXPECT_EQ(back.mainSubmit.details[1].result, "Done");
}

TEST_F(SubmissionRunTest, StopLetsAnEmailUnderWayFinish) {
    std::mutex m;
    std::condition_variable cv;
    bool sending = false, release = false;
    int sent = 0;
    // The sender blocks until the test releases it, so the Stop below arrives while the e-mail is
    // being sent.
    sendMail_ = [&](const MailPage&) -> std::optional<std::string> {
        std::unique_lock lock(m);
        sending = true;
        cv.notify_all();
        cv.wait(lock, [&] { return release; });
        ++sent;
        return std::nullopt; // the server took it
    };
    AddSite("Mailer", {{"sub", MailPageLines("Sending E-mail submission")}});
    AddOnePageSite("Later", "/page", "Hello");
    auto run = MakeRun({"Mailer", "Later"});
    run->Start();
    {
        std::unique_lock lock(m);
        ASSERT_TRUE(cv.wait_for(lock, std::chrono::seconds(30), [&] { return sending; }));
    }
    // Stop runs on its own thread and is joined before the release. Stop must therefore return
    // while the mail is still blocked; if it waited for the sender, the join would never end.
    std::thread stopper([&] { run->Stop(); });
    stopper.join();
    {
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    run->Wait();
    // Exactly one message went out and the site is Done with no error text. Being sent, it leaves
    // the resume queue, where only Later is kept.
    EXPECT_EQ(sent, 1);
    EXPECT_EQ(events_.outcomes["Mailer"].word, "Done");
    EXPECT_EQ(events_.outcomes["Mailer"].errorText, "");
    ResumeData back;
    ASSERT_TRUE(ResumeFiles::OpenResumeInfo(ResumeFolder(), back).ok);
    EXPECT_EQ(back.queue, (Lines{"Later"}));
}

// A stalled GET is stopped before any POST. Its one detail row says Abort and the site stays
// queued, unlike Twice, which had posted first.
TEST_F(SubmissionRunTest, AStoppedSiteRowSaysAbort) {
    AddOnePageSite("Stuck", "/stall", "never");
    auto run = MakeRun({"Stuck"});
    run->Start();
    ASSERT_TRUE(events_.WaitFor([&] { return !events_.actions.empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    run->Stop();
    run->Wait();
    // The resume data the run holds, read here after Wait.
    const ResumeData state = run->State();
    ASSERT_EQ(state.mainSubmit.details.size(), 1u);
    EXPECT_EQ(state.mainSubmit.details[0].result, "Abort");
    EXPECT_EQ(FileLines(RunFolder() / "DetailResult.txt"), (Lines{"Stuck - Sending the program - Abort"}));
    EXPECT_EQ(state.queue, (Lines{"Stuck"}));
}

// Two stalled sites on two lanes; a Skip that names no site must give up only the current one.
TEST_F(SubmissionRunTest, SkipWithParallelSitesGivesUpOneSite) {
    AddOnePageSite("StuckA", "/stall", "never");
    AddOnePageSite("StuckB", "/stall", "never");
    RunOptions options;
    options.parallel = 2;
    auto run = MakeRun({"StuckA", "StuckB"}, options);
    run->Start();
    ASSERT_TRUE(events_.WaitFor([&] { return events_.actions.size() >= 2; }));
    // The current site is the one whose Log row is on top.
    const std::string latest = run->State().mainSubmit.log.at(0).site;
    run->Skip();
    ASSERT_TRUE(events_.WaitFor([&] { return events_.outcomes.size() == 1; }));
    // After the first outcome, 300 ms more show that no second site was given up. Stop then ends
    // the other stalled site so that Wait returns.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(events_.outcomes.size(), 1u) << "Skip gave up more than one site";
    EXPECT_EQ(events_.outcomes[latest].word, "Abort");
    run->Stop();
    run->Wait();
}

// --- Pages the run must judge soundly ----------------------------------------------

TEST_F(SubmissionRunTest, AnUnknownRequestKindIsJudgedOnThePreviousPage) {
    // Page 1's PUT kind is not sent, and its success text is judged on page 0's answer, which
    // holds "Hello from the test server", so the site moves on to page 2. There the FINDTEXT runs
    // on that same earlier answer before the GET to /echo is sent.
    AddSite("Odd",
            {{"sub", HttpPage(host_, "/page", "GET", "Open", {}, -2, "", 1, "Hello")},
             {"1", HttpPage(host_, "/echo", "PUT", "Odd kind", {}, -2, "", 2, "Hello from the test server")},
             {"2", HttpPage(host_, "/echo", "GET", "Go on", {}, -2, "", -1, "GET /echo",
                            {"FINDTEXT", "Hello from"})}});
    const RunSummary summary = RunAll({"Odd"});
    EXPECT_EQ(events_.outcomes["Odd"].word, "Done");
    EXPECT_FALSE(std::filesystem::exists(RunFolder() / "Odd.htm2")) << "the odd page sent something";
    EXPECT_EQ(summary.errorCount, 0);
}

// Five sites put |SizeSelect| in the success text, the failure text, the .ref Referer, a field and
// an e-mail subject. Each must end as Error before anything goes out, so no mail is sent and no
// answer file appears for the Referer and field cases.
TEST_F(SubmissionRunTest, AFailingVariableAnywhereMakesTheSiteError) {
    // No .siz map: |SizeSelect| fails wherever it stands.
    AddSite("InSuccess",
            {{"sub", HttpPage(host_, "/page", "GET", "Open", {}, -2, "", -1, "Hello |SizeSelect|")}});
    AddSite("InFailure",
            {{"sub", HttpPage(host_, "/page", "GET", "Open", {}, -2, "|SizeSelect|", -1, "nowhere")}});
    AddSite("InReferer", {{"sub", HttpPage(host_, "/echo", "GET", "Open", {}, -2, "", -1, "GET")},
                          {"ref", {"0", "http://|SizeSelect|/"}}});
    AddSite("InField",
            {{"sub", HttpPage(host_, "/echo", "GET", "Open", {{"size", "|SizeSelect|"}}, -2, "", -1, "")}});
    // Counts the sender's calls; it must stay at 0.
    int mails = 0;
    sendMail_ = [&](const MailPage&) -> std::optional<std::string> {
        ++mails;
        return std::nullopt;
    };
    AddSite("InMail", {{"sub",
                        {"Mail page", "", "", "EMAIL", "editor@site.example", "Size |SizeSelect|",
                         "Sending E-mail submission", "Body", "@"}}});
    const Lines sites{"InSuccess", "InFailure", "InReferer", "InField", "InMail"};
    const RunSummary summary = RunAll(sites);
    for (const auto& site : sites) {
        EXPECT_EQ(events_.outcomes[site].word, "Error") << site;
        EXPECT_EQ(events_.outcomes[site].errorText, "Error Processing Site") << site;
    }
    EXPECT_EQ(mails, 0) << "an e-mail went out with a failed field";
    EXPECT_FALSE(std::filesystem::exists(RunFolder() / "InReferer.htm1"));
    EXPECT_FALSE(std::filesystem::exists(RunFolder() / "InField.htm1"));
    EXPECT_EQ(summary.errorCount, 5);
}

TEST_F(SubmissionRunTest, AValueMapThatGrowsWithoutEndFailsTheSite) {
    // Each line names its own variable twice: every expansion quadruples.
    AddSite("Grower",
            {{"sub", HttpPage(host_, "/echo", "GET", "Open", {{"text", "|TextArea|"}}, -2, "", -1, "")},
             {"are", {"a|TextArea||TextArea|", "b|TextArea||TextArea|"}}});
    const auto began = std::chrono::steady_clock::now();
    RunAll({"Grower"});
    // The 20-second bound shows the expansion is cut off rather than left to run; the field is
    // never sent.
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(20));
    EXPECT_EQ(events_.outcomes["Grower"].word, "Error");
    EXPECT_EQ(events_.outcomes["Grower"].errorText, "Error Processing Site");
    EXPECT_FALSE(std::filesystem::exists(RunFolder() / "Grower.htm1")) << "the field was sent";
}

// Hostile scripts and answers end their own site with an error; the run goes
// on with the next site and leaves nothing of them queued for a resume.
TEST_F(SubmissionRunTest, HostileScriptsAndAnswersEndOnlyTheirSite) {
    // As deep as a package member may hold.
    std::string nested = "|";
    // Twenty thousand Limiting(5) wrappers around ProgramName nest the expression that deep. The
    // site must still end as Error with nothing of the field sent.
    for (int i = 0; i < 20000; ++i) nested += "Limiting(5)";
    nested += "ProgramName|";
    // Page 0 leads back to page 0 whenever it succeeds.
    AddSite("Circle",
            {{"sub", HttpPage(host_, "/page", "GET", "Open", {}, -2, "", 0, "Hello from the test server")}});
    AddSite("Nested", {{"sub", HttpPage(host_, "/echo", "GET", "Open", {{"name", nested}}, -2, "", -1, "")}});
    AddOnePageSite("EndlessBody", "/endless-body", "y");
    AddOnePageSite("EndlessHeaders", "/endless-headers", "z");
    AddOnePageSite("Good", "/page", "Hello from the test server");
    const Lines queue{"Circle", "Nested", "EndlessBody", "EndlessHeaders", "Good"};
    const RunSummary summary = RunAll(queue);

    struct Case {
        const char* site;
        const char* detail; // part of what the outcome says went wrong
    };
    // Each failing site's detail names its limit: the page count for Circle and the answer size
    // for EndlessBody. For EndlessHeaders it is the header count, and for Nested the general
    // processing error. Good, queued last, still ends Done.
    for (const Case& c : {Case{"Circle", "more than 200 pages"}, Case{"Nested", "Error Processing Site"},
                          Case{"EndlessBody", "larger than"}, Case{"EndlessHeaders", "header lines"}}) {
        EXPECT_EQ(events_.outcomes[c.site].word, "Error") << c.site;
        EXPECT_EQ(events_.outcomes[c.site].errorText, "Error Processing Site") << c.site;
        EXPECT_NE(events_.outcomes[c.site].detail.find(c.detail), std::string::npos)
            << c.site << ": " << events_.outcomes[c.site].detail;
    }
    EXPECT_EQ(events_.outcomes["Good"].word, "Done");
    EXPECT_EQ(summary.errorCount, 4);

    // The circle made its bounded number of requests.
    int circleFiles = 0;
    // Circle's answer files are counted by their name prefix, and the count must equal
    // kMaxSitePages.
    for (const auto& entry : std::filesystem::directory_iterator(RunFolder()))
        if (entry.path().filename().string().rfind("Circle.htm", 0) == 0) ++circleFiles;
    EXPECT_EQ(circleFiles, SubmissionRun::kMaxSitePages);
    // Nothing of the nested field went out; the cut-off answers left at most
    // the answer limit on disk.
    EXPECT_FALSE(std::filesystem::exists(RunFolder() / "Nested.htm1"));
    for (const char* site : {"EndlessBody", "EndlessHeaders"}) {
        const auto page = RunFolder() / (std::string(site) + ".htm1");
        std::error_code ec;
        const auto size = std::filesystem::file_size(page, ec);
        // A cut-off answer may leave no file, so a missing one is accepted. One that does exist
        // must not exceed the default answer limit.
        if (!ec) {
            EXPECT_LE(size, static_cast<std::uintmax_t>(RequestComposer::kDefaultMaxAnswerBytes)) << site;
        }
    }
    // None of them is an HTTP error of the server.
    EXPECT_TRUE(summary.httpErrors.empty()) << JoinLines(summary.httpErrors);
    ResumeData back;
    ASSERT_TRUE(ResumeFiles::OpenResumeInfo(ResumeFolder(), back).ok);
    EXPECT_TRUE(back.queue.empty()) << "a failed site blocks the resume";
}

// Page 0 sends os once per mapped value from the .os member, with the Referer from .ref and the
// version expanded. Page 1 posts the form HTML to /echo, so its answer holds the form. Page 2,
// with no host or kind, uses FINDFORM 1 to send that form to /echo with the form's own post
// method.
TEST_F(SubmissionRunTest, TheRulesOfThePagesAsTheSiteReceivesThem) {
    // The Referer from .ref, |OSSupportSelectM| copies, FINDFORM's method
    // when the page names none: what the server got, from its echo.
    const std::string form =
        "<form action=\"/echo\" method=\"post\"><input type=\"hidden\" name=\"q\" value=\"v\"></form>";
    AddSite("Rules",
            {{"sub", HttpPage(host_, "/echo", "GET", "Open", {{"os", "|OSSupportSelectM|"}}, -2, "", 1, "")},
             {"1", HttpPage(host_, "/echo", "POSTUPLOAD", "Form", {{"html", form}}, -2, "", 2, "")},
             {"2", HttpPage(host_, "", "", "Post the form", {}, -2, "", -1, "q=v", {"FINDFORM", "1"})},
             {"os", {"Linux / Unix", "1", "Palm OS 3.0 or later", "2", "Windows 95", "4"}},
             {"ref", {"0", "http://ref.example/|ProgramVersion|"}}});
    RunAll({"Rules"});
    EXPECT_EQ(events_.outcomes["Rules"].word, "Done");
    const std::string first = LoadFileAsString(RunFolder() / "Rules.htm1");
    // The first line of the saved answer is the request line the echo got. Two os values, 1 and 2,
    // went out.
    EXPECT_EQ(first.substr(0, first.find('\n')), "GET /echo?os=1&os=2");
    EXPECT_NE(first.find("Referer: http://ref.example/3.0.1\n"), std::string::npos) << first;
    const std::string third = LoadFileAsString(RunFolder() / "Rules.htm3");
    // Rules.htm3 is the answer to the form post: the request line and, after the blank line, the
    // form's hidden field.
    EXPECT_EQ(third.substr(0, third.find('\n')), "POST /echo") << third;
    EXPECT_NE(third.find("\n\nq=v"), std::string::npos) << third;
}

// EXTRACTVERSION reads the version after the product's own name, not the Pro edition's 9.0. The
// listed version is therefore "1.4 beta", and the site is still sent and ends Done.
TEST_F(SubmissionRunTest, TheListingCheckSkipsAnotherEditionsVersion) {
    // The site lists the Pro edition first and the product's own later.
    AddSite("Lister",
            {{"sss", {"", "0", "", "-1"}},
             {"150",
              HttpPage(host_, "/echo", "POSTUPLOAD", "Looking for older version",
                       {{"t", "Super Tool 2 Pro 9.0</b> and Super Tool 2 1.4 beta</b>"}}, -2, "", 151, "")},
             {"151", HttpPage("", "", "", "Looking for older version", {}, -2, "", -1, "",
                              {"EXTRACTVERSION", "Super Tool 2 |Custom1|"})},
             {"sub", HttpPage(host_, "/page", "GET", "Loading submission page", {}, -2, "", -1, "Hello")}});
    RunAll({"Lister"});
    EXPECT_EQ(Site("Lister").Listed, "YES");
    EXPECT_EQ(Site("Lister").VersionListed, "1.4 beta");
    EXPECT_EQ(events_.outcomes["Lister"].word, "Done");
}

TEST(SubmissionRunRules, ProgressRoundsHalfToEven) {
    EXPECT_EQ(SubmissionRun::Progress(0, 0), 0);
    EXPECT_EQ(SubmissionRun::Progress(1, 8), 12); // 12.5
    EXPECT_EQ(SubmissionRun::Progress(3, 8), 38); // 37.5
    EXPECT_EQ(SubmissionRun::Progress(1, 3), 33);
    EXPECT_EQ(SubmissionRun::Progress(2, 3), 67);
    EXPECT_EQ(SubmissionRun::Progress(5, 5), 100);
}

// With "1,2", slot 1 ends as "1.2.3", the text of slots 1, 6 and 7 joined in that order. The three
// later calls leave slot 1 as it was.
TEST(SubmissionRunRules, StatsSumAppendsSlots) {
    VariableContext ctx;
    *ctx.Slot(1) = u"1.";
    *ctx.Slot(6) = u"2";
    *ctx.Slot(7) = u".3";
    SubmissionRun::CalculateStatsSum(ctx, "1,2");
    EXPECT_EQ(*ctx.Slot(1), u"1.2.3");
    SubmissionRun::CalculateStatsSum(ctx, "1"); // no comma
    SubmissionRun::CalculateStatsSum(ctx, "11,1"); // outside the limits
    SubmissionRun::CalculateStatsSum(ctx, "1,6");
    EXPECT_EQ(*ctx.Slot(1), u"1.2.3");
}

// The port text "8080" becomes the number 8080. The user is dropped while Proxy_Auth is false, and
// an empty Proxy_Type gives an empty kind.
TEST(SubmissionRunRules, ProxyFromThePreferences) {
    Settings s;
    s.Proxy_Server = "proxy.example";
    s.Proxy_Port = "8080";
    s.Proxy_Type = "HTTP Proxy";
    s.Proxy_Auth = false;
    s.Proxy_User = "u";
    HttpClientConfig c = SubmissionRun::HttpConfig(s);
    EXPECT_EQ(c.proxy.kind, "HTTP Proxy");
    EXPECT_EQ(c.proxy.host, "proxy.example");
    EXPECT_EQ(c.proxy.port, 8080);
    EXPECT_EQ(c.proxy.user, "") << "no user without authentication";
    s.Proxy_Type = "";
    EXPECT_EQ(SubmissionRun::HttpConfig(s).proxy.kind, "");
}

} // namespace
} // namespace quillon::test
