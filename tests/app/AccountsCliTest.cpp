// quillon-cli accounts list and accounts retrieve on the demo site database
// against the download-site simulator of the ctest fixture. The product's
// addresses hold a tag of the test, so only its own requests are read back
// from the simulator's record.
#include <gtest/gtest.h>
#include <unistd.h>

#include "SubmitTestSupport.h"
#include "core/text/FileIO.h"
#include "engine/PasswordRequester.h"
#include "engine/RunRecords.h"
#include "tests/support/CliRunner.h"
#include "tests/support/SilentServer.h"
#include "tests/support/TestServers.h"

namespace quillon::test {
namespace {

const std::string kCompany = "Quillon Demo Works";
const std::string kProduct = "Quillon Demo";

// Fixture giving each test its own data folder: the installed defaults and demo sites, proxy
// settings that send every request to the simulator's port, the demo PAD imported, product e-mails
// carrying tag_, and a password list with one site account; tag_ is assigned in SetUp before the
// first Address call, since every address embeds it.
class AccountsCliTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string port = TestServer("SITESIM_PORT");
        // ASSERT in SetUp stops the fixture here, and gtest then skips the test body.
        ASSERT_FALSE(port.empty()) << "the download-site simulator is not running";
        // The defaults tree is copied first, then the demo tree into the same root.
        for (const char* seed : {"/../share/quillon/defaults", "/../share/quillon/demo"})
            std::filesystem::copy(BinDir() + seed, home_.Root(), std::filesystem::copy_options::recursive);
        WriteRaw(home_ / "Prefs.ini",
                 "<Proxy_Type>HTTP Proxy</Proxy_Type>\r\n<Proxy_Server>127.0.0.1</Proxy_Server>\r\n"
                 "<Proxy_Port>" +
                     port + "</Proxy_Port>\r\n<HTTP_Expire>30</HTTP_Expire>\r\n");
        // The product has to exist before product set runs and before its password.dat is written
        // below.
        ASSERT_EQ(Cli({"pad", "import", SourceDir() + "/data/demo/quillon-demo.xml"}).code, 0);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name plus process id, such as "ListMasksPasswordsUnlessAsked-4242", keeps addresses
        // distinct across tests and concurrent ctest runs, so the simulator's shared record can be
        // filtered down to this test.
        tag_ = std::string(info->name()) + "-" + std::to_string(::getpid());
        // One address twice (letter case apart), one without an at sign.
        ASSERT_EQ(Cli({"product", "set", "--company", kCompany, "--product", kProduct,
                       "General_Email=" + Address("same"), "Support_Email=" + Address("SAME"),
                       "Sales_Email=noat-" + tag_, "Contact_Email=", "Author_Email="})
                      .code,
                  0);
        // ShareSpot has its account; the others have none.
        WriteRaw(home_ / "Products" / kCompany / kProduct / "password.dat",
                 "<Common_Login>known_login</Common_Login>\r\n<Common_EMail_Login></Common_EMail_Login>\r\n"
                 "<Common_Password>demo-pass</Common_Password>\r\n<Site_Name>ShareSpot</Site_Name>\r\n"
                 "<Site_Login>spotter</Site_Login>\r\n<Site_Password>spot-secret</Site_Password>\r\n"
                 "<Requested></Requested>");
    }

    std::string Address(const std::string& who) const { return who + "-" + tag_ + "@known.test"; }
    // Every run gets --home first, so each command works on this test's folder.
    CliResult Cli(std::vector<std::string> args) {
        args.insert(args.begin(), {"--home", home_.Root().string()});
        return RunCli(args);
    }
    // Builds "accounts <sub> --company <company> --product <product>" and appends the extra
    // arguments.
    CliResult Accounts(const std::string& sub, const std::vector<std::string>& extra) {
        std::vector<std::string> args{"accounts", sub, "--company", kCompany, "--product", kProduct};
        args.insert(args.end(), extra.begin(), extra.end());
        return Cli(args);
    }
    // The e-mail addresses the site's lost-password form received from this test.
    std::vector<std::string> Requested(const std::string& siteKey) {
        // Asks the record helper for "lost" entries of one site key that carry this test's tag;
        // each entry is a form body such as "email=...&send=Send".
        return SimRecord({"lost", TestServer("SITESIM_RECORD"), siteKey, tag_}, home_.Root());
    }
    // Today's date in the form written to <Requested>, so list output and password.dat can be
    // compared with it.
    std::string Today() { return PasswordRequester::FormatRequested(RunRecords::Today()); }

    TempTree home_;
    std::string tag_;
};

TEST_F(AccountsCliTest, RetrieveNamedSitesPrintsResultsAndSavesTheDate) {
    // Only two sites are named; ShareSpot, which has an account, is left out and must receive
    // nothing.
    const CliResult r = Accounts("retrieve", {"--sites", "GameDepot,UtilityVault"});
    ASSERT_EQ(r.code, 0) << r.err;
    // UtilityVault yields two lines: the account read from its answer page, then Not Found.
    EXPECT_EQ(SplitText(r.out), (std::vector<std::string>{
                                    "GameDepot - Done",
                                    "UtilityVault - account read from the answer page and saved",
                                    "UtilityVault - Not Found",
                                    "Account information has been retrieved successfully.",
                                    "Check your e-mail boxes and enter received logins and passwords to the "
                                    "password list.",
                                }));
    // The repeated address went once, the one without an at sign never.
    EXPECT_EQ(Requested("gamedepot"), (std::vector<std::string>{"email=" + Address("SAME") + "&send=Send"}));
    // "same" and "SAME" differ only in case and produce one request, with the SAME spelling; the
    // Sales address without an at sign is never sent.
    EXPECT_EQ(Requested("utilityvault"),
              (std::vector<std::string>{"email=" + Address("SAME") + "&send=Send"}));
    EXPECT_TRUE(Requested("sharespot").empty());

    // Columns are site, login, password and requested date, with "-" for an empty field.
    const CliResult list = Accounts("list", {"--show-passwords"});
    ASSERT_EQ(list.code, 0) << list.err;
    // GameDepot gains today's date, UtilityVault the password read from its answer page, while its
    // date stays "-".
    EXPECT_EQ(SplitText(list.out), (std::vector<std::string>{
                                       "GameDepot\t-\t-\t" + Today(),
                                       "ShareSpot\tspotter\tspot-secret\t-",
                                       "UtilityVault\t-\tknown-secret\t-",
                                   }));
    const std::string saved = ReadAll(home_ / "Products" / kCompany / kProduct / "password.dat");
    // Checks the saved block byte for byte: CRLF separators, empty login and password, then the
    // date.
    EXPECT_NE(saved.find("<Site_Name>GameDepot</Site_Name>\r\n<Site_Login></Site_Login>\r\n<Site_Password></"
                         "Site_Password>\r\n<Requested>" +
                         Today() + "</Requested>"),
              std::string::npos)
        << saved;
}

TEST_F(AccountsCliTest, RetrieveUndefinedLeavesOutSitesWithWholeAccounts) {
    // --undefined picks only sites lacking a whole account; ShareSpot has login and password, so
    // it is neither printed nor asked.
    const CliResult r = Accounts("retrieve", {"--undefined"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("ShareSpot"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("GameDepot - Done"), std::string::npos) << r.out;
    EXPECT_TRUE(Requested("sharespot").empty());
}

TEST_F(AccountsCliTest, ListMasksPasswordsUnlessAsked) {
    // Without --show-passwords a stored password prints as eight asterisks.
    const CliResult masked = Accounts("list", {});
    ASSERT_EQ(masked.code, 0) << masked.err;
    EXPECT_EQ(SplitText(masked.out), (std::vector<std::string>{
                                         "GameDepot\t-\t-\t-",
                                         "ShareSpot\tspotter\t********\t-",
                                         "UtilityVault\t-\t-\t-",
                                     }));
    // The secret may not appear anywhere in the output.
    EXPECT_EQ(masked.out.find("spot-secret"), std::string::npos);
}

TEST_F(AccountsCliTest, InterruptStopsTheRequestUnderWay) {
    // The proxy takes the request and never answers.
    SilentServer silent;
    // A non-positive port means the silent server has nothing listening.
    ASSERT_GT(silent.Port(), 0);
    // Prefs.ini now points the proxy at the silent server, so the first request hangs until the
    // run is interrupted.
    SaveFileString(home_ / "Prefs.ini",
                   "<Proxy_Type>HTTP Proxy</Proxy_Type>\r\n<Proxy_Server>127.0.0.1</Proxy_Server>\r\n"
                   "<Proxy_Port>" +
                       std::to_string(silent.Port()) + "</Proxy_Port>\r\n<HTTP_Expire>600</HTTP_Expire>\r\n");
    TempTree capture;
    // Starts the CLI in the background with its output under capture, because the fixture's Cli
    // waits for the run to end.
    const pid_t pid = StartCli({"--home", home_.Root().string(), "accounts", "retrieve", "--company",
                                kCompany, "--product", kProduct, "--all"},
                               capture.Root());
    // Polls at most 3000 × 10 ms = 30 s until a connection arrives, so SIGINT lands while a
    // request is under way.
    for (int i = 0; i < 3000 && silent.accepted == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_GT(silent.accepted, 0);
    ::kill(pid, SIGINT);
    const CliResult r = WaitCli(pid, capture.Root());
    // 130 is 128 + SIGINT (2).
    EXPECT_EQ(r.code, 130) << r.err;
    // The interrupted site is reported as Not Found and no later site is started.
    EXPECT_EQ(SplitText(r.out), (std::vector<std::string>{"GameDepot - Not Found"}));
    EXPECT_EQ(SplitText(r.err), (std::vector<std::string>{"Passwords information request aborted."}));
    const CliResult list = Accounts("list", {});
    // An aborted request stores no Requested date.
    EXPECT_EQ(list.out.find(Today()), std::string::npos) << list.out;
}

TEST_F(AccountsCliTest, BadArgumentsSayWhyOnOneLineAndExitWith2) {
    // Cases in order: no site selection, --all with --undefined, --all with --sites, an unknown
    // site, an unknown company, list without --product, an unknown subcommand.
    const std::vector<std::vector<std::string>> cases = {
        {"accounts", "retrieve", "--company", kCompany, "--product", kProduct},
        {"accounts", "retrieve", "--company", kCompany, "--product", kProduct, "--all", "--undefined"},
        {"accounts", "retrieve", "--company", kCompany, "--product", kProduct, "--all", "--sites",
         "GameDepot"},
        {"accounts", "retrieve", "--company", kCompany, "--product", kProduct, "--sites", "NoSuchSite"},
        {"accounts", "retrieve", "--company", "Nobody", "--product", kProduct, "--all"},
        {"accounts", "list", "--company", kCompany},
        {"accounts", "forget"},
    };
    for (const auto& args : cases) {
        const CliResult r = Cli(args);
        // args.back() names the failing case in the message.
        EXPECT_EQ(r.code, 2) << args.back();
        EXPECT_EQ(SplitText(r.err).size(), 1u) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
    // No rejected run sent anything to the simulator.
    EXPECT_TRUE(Requested("gamedepot").empty());
}

} // namespace
} // namespace quillon::test
