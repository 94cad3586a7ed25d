// Password retrieval against the download-site simulator of the ctest
// fixture: the candidates and their filters, e-mails times logins, the
// single request of a script without the address variables, sites without
// a lost-password form, the outcome check, the account read off an answer
// page, Stop, and what the account files hold afterwards. Every test sends
// addresses holding a tag of its own and reads back only the requests that
// carry it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "VariablesFixture.h"
#include "core/text/FileIO.h"
#include "engine/PasswordRequester.h"
#include "engine/RunRecords.h"
#include "tests/support/TestServers.h"

namespace quillon::test {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

// Builds the lines of a site script: a header with the host, path, request kind and status text,
// then one name line and one value line per field, then a fixed trailer whose eighth line is
// successText, then any extra commands.
Lines Page(const std::string& host, const std::string& path, const std::string& kind, const Fields& fields,
           const std::string& successText, const Lines& commands = {}) {
    Lines l{"Lost password", "", "", "HTTP", host, path, kind, "Requesting the password"};
    for (const auto& [n, v] : fields) {
        l.push_back(n);
        l.push_back(v);
    }
    for (const auto& line : Lines{"@", "", "-2", "", "", "", "-1", successText, ""}) l.push_back(line);
    // Extra commands follow the trailer; GameDepot uses one to read its token into |Custom1|.
    for (const auto& c : commands) l.push_back(c);
    return l;
}

// The text the simulator's answer holds when an address belongs to an account; scripts use it as
// their success text.
const std::string kSent = "Your account details have been sent";

// Collects the requester's events under one mutex, because with Start the events arrive on the
// requester's thread while the test thread reads them.
class Recorder : public RequesterEvents {
public:
    void SiteStarted(const std::string& site) override {
        std::lock_guard lock(mutex);
        started.push_back(site);
        // Wakes WaitForStart once the first site has begun.
        changed.notify_all();
    }
    void SiteFinished(const std::string& site, const std::string& result) override {
        std::lock_guard lock(mutex);
        results.push_back(site + " - " + result);
    }
    void AccountStored(const std::string& site) override {
        std::lock_guard lock(mutex);
        stored.push_back(site);
    }
    void Progress(int percent) override {
        std::lock_guard lock(mutex);
        progress.push_back(percent);
    }
    void Finished(bool wasAborted) override {
        std::lock_guard lock(mutex);
        finished = true;
        aborted = wasAborted;
        // Wakes any waiter as well, so the end of a run is seen even if no site started.
        changed.notify_all();
    }
    bool WaitForStart() {
        std::unique_lock lock(mutex);
        // Waits at most 60 seconds, so a requester that never starts fails the assertion instead
        // of hanging the test.
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return !started.empty(); });
    }

    std::mutex mutex;
    std::condition_variable changed;
    Lines started, results, stored;
    std::vector<int> progress;
    bool finished = false;
    bool aborted = false;
};

class PasswordRequesterTest : public ::testing::Test {
protected:
    void SetUp() override {
        port_ = TestServer("SITESIM_PORT");
        ASSERT_FALSE(port_.empty()) << "the download-site simulator is not running";
        // The simulator's record of received requests, which Requests filters by site and tag.
        record_ = TestServer("SITESIM_RECORD");
        // The table reads its packages with the same kKey that AddSite passes to WritePackage.
        table_.SetPackageKey(kKey, "");
        WriteRaw(home_ / "files/pad.xml", "<XML_DIZ_INFO/>");
        product_ = std::make_unique<ProductRecord>(VariablesFixture::Product(home_ / "files/pad.xml"));
        // All five product addresses are cleared, so only the addresses a test sets become
        // candidates.
        for (auto* field : {&product_->General_Email, &product_->Support_Email, &product_->Sales_Email,
                            &product_->Contact_Email, &product_->Author_Email})
            field->clear();
        std::filesystem::create_directories(ProductFolder());
        // Accounts are saved to password.dat in the product folder, the file that SavedAccounts
        // reads back.
        accounts_.productFile = [this] { return ProductFolder() / "password.dat"; };
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name plus the process id keeps this test's requests apart from other tests and
        // from other runs using the same simulator.
        tag_ = std::string(info->name()) + "-" + std::to_string(::getpid());
    }

    std::filesystem::path ProductFolder() const { return home_ / "Products/Super Soft/Super Tool 2"; }
    // An address of the test, unique in the simulator's record.
    std::string Address(const std::string& who, const std::string& domain = "known.test") const {
        // For example, Address("same") gives "same-<tag>@known.test".
        return who + "-" + tag_ + "@" + domain;
    }

    // Writes the site's package with a "sub" member and one member per script extension, then adds
    // a site record with its password kind and, if canRequest, a REQUEST YES line.
    void AddSite(const std::string& name, const std::string& kind, bool canRequest,
                 const std::map<std::string, Lines>& members) {
        std::map<std::string, std::string> plain{{"sub", "page"}};
        for (const auto& [ext, lines] : members) plain[ext] = JoinLines(lines);
        WritePackage(home_ / "Sites", name, plain, std::string(kKey));
        // index_ grows with each call and is written whole, so sites added earlier stay in
        // sites.dat.
        index_ += Record(
            name, "<PASSWORD>" + kind + "</PASSWORD>\r\n" + (canRequest ? "<REQUEST>YES</REQUEST>\r\n" : ""));
        WriteRaw(home_ / "Sites/sites.dat", index_);
        table_.LoadSites();
        // Reloading the table and the account rows lets FindRow find the new site at once.
        accounts_.LoadPasswords(table_.Sites());
    }
    void Tick(const Lines& sites) {
        // Only ticked sites are asked; FindRow must find each name, so Tick is called after
        // AddSite.
        for (const auto& s : sites) accounts_.FindRow(s)->ticked = true;
    }

    std::unique_ptr<PasswordRequester> Make(int expire = 30) {
        RequesterEnvironment env{DataFolder(home_.Root())};
        env.sites = &table_;
        env.record = product_.get();
        env.accounts = &accounts_;
        env.settings = Settings::Defaults(home_.Root().string() + "/");
        env.settings.Proxy_Type = "HTTP Proxy";
        env.settings.Proxy_Server = "127.0.0.1";
        env.settings.Proxy_Port = port_;
        env.settings.HTTP_Expire = expire;
        env.config = FixtureConfig();
        // Empty unless a test sets accountSite_ before calling Make.
        env.config.requestAccountSite = accountSite_;
        return std::make_unique<PasswordRequester>(std::move(env), &events_);
    }
    void RunAll() {
        auto requester = Make();
        // Run returns only at the end of the run, so finished must already be set when it does.
        requester->Run();
        ASSERT_TRUE(events_.finished);
    }

    // The lost-password requests of the site that carry the test's tag.
    Lines Requests(const std::string& siteKey) {
        // Asks simrecord.py for the lost-password requests of one site that carry the tag; each
        // argument is single-quoted for the shell.
        const std::string cmd = "python3 " + std::string(QUILLON_SOURCE_DIR) +
                                "/tests/app/simrecord.py lost '" + record_ + "' '" + siteKey + "' '" + tag_ +
                                "'";
        Lines lines;
        FILE* pipe = ::popen(cmd.c_str(), "r");
        // A failed popen yields a line no test expects, so the comparison fails visibly.
        if (!pipe) return {"popen failed"};
        std::string line;
        // Splits the output at each newline; a last line without a newline is dropped.
        for (int c; (c = std::fgetc(pipe)) != EOF;) {
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += static_cast<char>(c);
            }
        }
        ::pclose(pipe);
        return lines;
    }
    Lines SavedAccounts() { return LoadLines(ProductFolder() / "password.dat"); }
    // Today's date in the same form the requester writes into a row's requested field.
    std::string Today() { return PasswordRequester::FormatRequested(RunRecords::Today()); }

    TempTree home_;
    // Declared after home_, so the table is built from the temporary tree's root.
    SiteTable table_{DataFolder(home_.Root()), {}};
    std::unique_ptr<ProductRecord> product_;
    AccountStore accounts_;
    std::string index_;
    std::string port_;
    std::string record_;
    std::string tag_;
    std::string accountSite_;
    Recorder events_;
};

// GameDepot: a first page with a token and a cookie, then the request.
std::map<std::string, Lines> GameDepotScripts(const std::string& successText = kSent) {
    // GameDepot needs two steps: extension 98 fetches the page and 99 posts the token and address;
    // successText lets a test make every answer count as success.
    return {{"98", Page("www.gamedepot.test", "/lost.php", "GET", {}, "")},
            {"99", Page("www.gamedepot.test", "/lost.php", "POSTSPECIAL",
                        {{"token", "|Custom1|"}, {"email", "|RequestEmail|"}}, successText,
                        {"EXTRACTTEXT", "name=\"token\" value= |Custom1|"})}};
}

TEST(PasswordRequesterRules, CandidateFilters) {
    struct Case {
        Lines in;
        bool needAt;
        Lines out;
    };
    const std::vector<Case> cases = {
        {{"a@x.test", "", " ", "noat", "b@x.test", "A@X.test"}, true, {"b@x.test", "A@X.test"}},
        {{"joe", " ", "", "Ann", "JOE", "ann"}, false, {"JOE", "ann"}},
        {{}, true, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(PasswordRequester::FilterCandidates(c.in, c.needAt), c.out);

    // The date is written day-month-year as dd-Mon-yy: 5 March 2024 gives "05-Mar-24".
    EXPECT_EQ(PasswordRequester::FormatRequested(std::chrono::year_month_day{
                  std::chrono::year{2024}, std::chrono::month{3}, std::chrono::day{5}}),
              "05-Mar-24");
    EXPECT_EQ(PasswordRequester::FormatRequested(std::chrono::year_month_day{
                  std::chrono::year{2009}, std::chrono::month{12}, std::chrono::day{31}}),
              "31-Dec-09");
}

TEST_F(PasswordRequesterTest, CandidatesComeFromTheProductTheDefaultsAndTheRows) {
    AddSite("Mailer", std::string(AccountStore::kMailPassword), true, {});
    AddSite("Logger", std::string(AccountStore::kLoginPassword), true, {});
    product_->General_Email = "one@x.test";
    product_->Support_Email = "ONE@x.test";
    product_->Sales_Email = "sales-without-at";
    product_->Contact_Email = "contact@x.test";
    product_->Author_Email = " ";
    accounts_.Defaults() = {"deflogin", "default@x.test", "pw"};
    accounts_.FindRow("Mailer")->login = "row@x.test";
    accounts_.FindRow("Logger")->login = "rowlogin";
    EXPECT_EQ(PasswordRequester::EmailCandidates(*product_, accounts_),
              (Lines{"ONE@x.test", "contact@x.test", "default@x.test", "row@x.test"}));
    // Login candidates are the default login and the login site's row login; the mail site's row
    // login does not appear here.
    EXPECT_EQ(PasswordRequester::LoginCandidates(accounts_), (Lines{"deflogin", "rowlogin"}));
}

TEST_F(PasswordRequesterTest, SameAddressRequestedOnceAndAddressWithoutAtNever) {
    AddSite("GameDepot", std::string(AccountStore::kMailPassword), true, GameDepotScripts());
    Tick({"GameDepot"});
    product_->General_Email = Address("same");
    product_->Support_Email = Address("SAME");
    product_->Sales_Email = "noat-" + tag_;
    // A second domain, so that the simulator knows only some of the addresses.
    product_->Author_Email = Address("author", "else.test");
    RunAll();

    // Both addresses once, the repeated one where it came last; the address
    // without an at sign never.
    EXPECT_EQ(Requests("gamedepot"),
              (Lines{"email=" + Address("SAME"), "email=" + Address("author", "else.test")}));
    // One answer holding kSent is enough for Done, even though the other address was unknown.
    EXPECT_EQ(events_.results, (Lines{"GameDepot - Done"}));
    // The answers are kept, numbered per request.
    EXPECT_NE(ReadRaw(home_ / "Request/GameDepot.htm0").find(kSent), std::string::npos);
    EXPECT_NE(ReadRaw(home_ / "Request/GameDepot.htm1").find("No account uses the address"),
              std::string::npos);
    // The site's row: Requested today, unticked, saved in the product's file.
    const AccountRow& row = *accounts_.FindRow("GameDepot");
    // After Done the row takes today's date and is unticked.
    EXPECT_EQ(row.requested, Today());
    EXPECT_FALSE(row.ticked);
    const Lines saved = SavedAccounts();
    // Requested is the third line after Site_Name; the bound is checked before reading it.
    const auto at = std::find(saved.begin(), saved.end(), "<Site_Name>GameDepot</Site_Name>");
    ASSERT_NE(at, saved.end());
    ASSERT_LT(at + 3, saved.end());
    EXPECT_EQ(*(at + 3), "<Requested>" + Today() + "</Requested>");
}

TEST_F(PasswordRequesterTest, EmailsTimesLoginsWhenTheScriptAsksForALogin) {
    AddSite("ShareSpot", std::string(AccountStore::kLoginPassword), true,
            {{"99", Page("www.sharespot.test", "/lost.php", "POSTSPECIAL",
                         {{"email", "|RequestEmail|"}, {"login", "|RequestLogin|"}}, kSent)}});
    // This site cannot be asked itself, but its row login still becomes a login candidate.
    AddSite("Other", std::string(AccountStore::kLoginPassword), false, {});
    Tick({"ShareSpot"});
    product_->General_Email = Address("first", "else.test");
    product_->Support_Email = Address("second");
    accounts_.Defaults().login = "known_login";
    accounts_.FindRow("Other")->login = "other-" + tag_;
    RunAll();

    const std::string a = Address("first", "else.test"), b = Address("second");
    const std::string other = "other-" + tag_;
    // The script uses both variables, so every address is paired with every login: addresses in
    // the outer loop, logins in the inner loop.
    EXPECT_EQ(Requests("sharespot"),
              (Lines{"email=" + a + "&login=known_login", "email=" + a + "&login=" + other,
                     "email=" + b + "&login=known_login", "email=" + b + "&login=" + other}));
    // One answer matched an account.
    EXPECT_EQ(events_.results, (Lines{"ShareSpot - Done"}));
    // Four requests give four answer files, numbered 0 to 3.
    for (int n = 0; n < 4; ++n)
        EXPECT_TRUE(std::filesystem::exists(home_ / ("Request/ShareSpot.htm" + std::to_string(n)))) << n;
}

TEST_F(PasswordRequesterTest, OneRequestWhenTheScriptUsesNeitherVariable) {
    AddSite("GameDepot", std::string(AccountStore::kMailPassword), true,
            {{"99",
              Page("www.gamedepot.test", "/lost.php", "POSTSPECIAL", {{"email", Address("fixed")}}, kSent)}});
    Tick({"GameDepot"});
    product_->General_Email = Address("a");
    product_->Support_Email = Address("b");
    product_->Sales_Email = Address("c");
    RunAll();
    // GameDepot wants its token: the one request is refused.
    EXPECT_EQ(Requests("gamedepot"), (Lines{"email=" + Address("fixed")}));
    EXPECT_EQ(events_.results, (Lines{"GameDepot - Not Found"}));
    // Not Found leaves the row as it was: no date and still ticked.
    EXPECT_TRUE(accounts_.FindRow("GameDepot")->requested.empty());
    EXPECT_TRUE(accounts_.FindRow("GameDepot")->ticked);
}

TEST_F(PasswordRequesterTest, SiteWithoutLostPasswordFormIsSkippedAndProgressReaches100) {
    AddSite("GameDepot", std::string(AccountStore::kMailPassword), true, GameDepotScripts());
    // Without REQUEST YES the site is not asked, even though it has a script and is ticked.
    AddSite("ShareSpot", std::string(AccountStore::kLoginPassword), false,
            {{"99",
              Page("www.sharespot.test", "/lost.php", "POSTSPECIAL", {{"email", "|RequestEmail|"}}, kSent)}});
    Tick({"GameDepot", "ShareSpot"});
    product_->General_Email = Address("one");
    product_->Support_Email = Address("two", "else.test");
    RunAll();
    // A site that cannot be asked is not even reported as started.
    EXPECT_EQ(events_.started, (Lines{"GameDepot"}));
    EXPECT_TRUE(Requests("sharespot").empty());
    // Two addresses give two requests.
    EXPECT_EQ(Requests("gamedepot").size(), 2u);
    ASSERT_FALSE(events_.progress.empty());
    EXPECT_EQ(events_.progress.front(), 0);
    EXPECT_EQ(events_.progress.back(), 100);
    // Progress starts at 0, ends at 100 and never goes back.
    EXPECT_TRUE(std::is_sorted(events_.progress.begin(), events_.progress.end()));
}

TEST_F(PasswordRequesterTest, EmptySuccessTextMakesEveryAnswerASuccess) {
    // The addresses are unknown at both sites; only the empty success text
    // makes the first one Done.
    AddSite("GameDepot", std::string(AccountStore::kMailPassword), true, GameDepotScripts(""));
    // The host has no lost-password form in the simulator, so it answers 404.
    AddSite("NoAnswer", std::string(AccountStore::kMailPassword), true,
            {{"99", Page("www.freewareharbor.test", "/lost.php", "POSTSPECIAL", {{"email", "|RequestEmail|"}},
                         kSent)}});
    Tick({"GameDepot", "NoAnswer"});
    product_->General_Email = Address("nobody", "else.test");
    RunAll();
    // The empty success text makes GameDepot's refusal count as Done; NoAnswer's 404 stays Not
    // Found, even though its success text is kSent.
    EXPECT_EQ(events_.results, (Lines{"GameDepot - Done", "NoAnswer - Not Found"}));
    EXPECT_EQ(Requests("gamedepot"), (Lines{"email=" + Address("nobody", "else.test")}));
    // The site without a form was asked all the same, and answered 404.
    EXPECT_EQ(Requests("freewareharbor"), (Lines{"email=" + Address("nobody", "else.test")}));
    EXPECT_EQ(accounts_.FindRow("GameDepot")->requested, Today());
    EXPECT_TRUE(accounts_.FindRow("NoAnswer")->requested.empty());
}

TEST_F(PasswordRequesterTest, AccountShownOnTheAnswerPageIsStoredAndSaved) {
    // Passed as requestAccountSite, so the answer pages are searched for an account.
    accountSite_ = "Vault";
    AddSite("UtilityVault", std::string(AccountStore::kLoginPassword), true,
            {{"99", Page("www.utilityvault.test", "/lost.php", "POSTSPECIAL", {{"email", "|RequestEmail|"}},
                         "UserName")}});
    Tick({"UtilityVault"});
    product_->General_Email = Address("unknown", "else.test");
    product_->Support_Email = Address("vault");
    RunAll();
    EXPECT_EQ(Requests("utilityvault"),
              (Lines{"email=" + Address("unknown", "else.test"), "email=" + Address("vault")}));
    // The account read from the answer is announced once through AccountStored.
    EXPECT_EQ(events_.stored, (Lines{"UtilityVault"}));
    const AccountRow& row = *accounts_.FindRow("UtilityVault");
    // The login and password come from the simulator's answer page, not from the test.
    EXPECT_EQ(row.login, "known-vault");
    EXPECT_EQ(row.password, "known-secret");
    const Lines saved = SavedAccounts();
    const auto at = std::find(saved.begin(), saved.end(), "<Site_Name>UtilityVault</Site_Name>");
    ASSERT_NE(at, saved.end());
    ASSERT_LT(at + 2, saved.end());
    // Site_Login and Site_Password follow Site_Name directly in the saved file.
    EXPECT_EQ(*(at + 1), "<Site_Login>known-vault</Site_Login>");
    EXPECT_EQ(*(at + 2), "<Site_Password>known-secret</Site_Password>");
    // Such answers are read, not judged.
    EXPECT_EQ(events_.results, (Lines{"UtilityVault - Not Found"}));
}

TEST_F(PasswordRequesterTest, SitesWithoutScriptOrAddressesEndNotFoundWithoutRequests) {
    // Only the first-page script (98) without a request script (99): nothing can be requested.
    AddSite("GameDepot", std::string(AccountStore::kMailPassword), true, {{"98", GameDepotScripts()["98"]}});
    AddSite(
        "ShareSpot", std::string(AccountStore::kLoginPassword), true,
        {{"99", Page("www.sharespot.test", "/lost.php", "POSTSPECIAL", {{"email", "|RequestEmail|"}}, "")}});
    Tick({"GameDepot", "ShareSpot"});
    // Without '@' there are no address candidates, so ShareSpot's script is never sent.
    product_->General_Email = "no-address-" + tag_;
    RunAll();
    EXPECT_EQ(events_.results, (Lines{"GameDepot - Not Found", "ShareSpot - Not Found"}));
    EXPECT_TRUE(Requests("sharespot").empty());
    // No request means no answer file either.
    EXPECT_FALSE(std::filesystem::exists(home_ / "Request/ShareSpot.htm0"));
    // Ending for lack of a script or of addresses is not an abort.
    EXPECT_FALSE(events_.aborted);
}

TEST_F(PasswordRequesterTest, StopAbortsTheRequestUnderWay) {
    // SnailSoft's form answers after 90 seconds.
    AddSite("ASnail", std::string(AccountStore::kMailPassword), true,
            {{"99", Page("www.snailsoft.test", "/submit.php", "GET", {{"email", "|RequestEmail|"}}, "")}});
    // With an empty success text GameDepot would be Done if it were reached.
    AddSite("GameDepot", std::string(AccountStore::kMailPassword), true, GameDepotScripts(""));
    Tick({"ASnail", "GameDepot"});
    product_->General_Email = Address("slow");
    // An expire time of 600 means only Stop can end the 90-second wait while the test runs.
    auto requester = Make(600);
    // Start runs the requester on its own thread; Wait collects it after Stop.
    requester->Start();
    // Stop comes only after the first site has begun, so it meets a request under way.
    ASSERT_TRUE(events_.WaitForStart());
    requester->Stop();
    requester->Wait();
    EXPECT_TRUE(events_.finished);
    EXPECT_TRUE(events_.aborted);
    // The aborted answer is no success, and no further site was asked.
    EXPECT_EQ(events_.started, (Lines{"ASnail"}));
    // After Stop no further site is asked.
    EXPECT_TRUE(Requests("gamedepot").empty());
    EXPECT_EQ(events_.results, (Lines{"ASnail - Not Found"}));
    // The aborted site keeps an empty date.
    EXPECT_TRUE(accounts_.FindRow("ASnail")->requested.empty());
}

} // namespace
} // namespace quillon::test
