// PAD files fetched from their address: quillon-cli pad import URL and
// pad validate URL against the loopback HTTP server, through the loopback
// proxy of the settings, with certificates checked.
#include <gtest/gtest.h>

#include "CatalogueTestSupport.h"
#include "catalogue/PadDownload.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestServers.h"

namespace quillon::test {
namespace {

// Runs the command-line tool against loopback servers whose addresses come from TestServer, with a
// separate home folder for each test.
class PadAddressTest : public ::testing::Test {
protected:
    void SetUp() override {
        base = TestServer("HTTP_BASE");
        // Fails instead of skipping when the servers are missing, so a broken fixture does not
        // pass.
        if (base.empty()) GTEST_FAIL() << "the loopback servers are not running";
    }

    CliResult Run(std::vector<std::string> args) {
        // Every run points --home at the test's own home, so the settings and products stay inside
        // it.
        args.insert(args.begin(), {"--home", home.Root().string()});
        return RunCli(std::move(args));
    }

    // Settings with an HTTP proxy on the loopback proxy that wants a login.
    void UseProxy(bool withLogin) {
        // CRLF-separated settings lines that send requests through the proxy port that asks for a
        // login.
        std::string prefs =
            "<Proxy_Type>HTTP Proxy</Proxy_Type>\r\n<Proxy_Server>127.0.0.1</Proxy_Server>\r\n"
            "<Proxy_Port>" +
            TestServer("HTTP_PROXY_AUTH_PORT") + "</Proxy_Port>\r\n";
        if (withLogin)
            prefs += "<Proxy_Auth>Y</Proxy_Auth>\r\n<Proxy_User>" + TestServer("PROXY_USER") +
                     "</Proxy_User>\r\n<Proxy_Password>" + TestServer("PROXY_PASS") + "</Proxy_Password>";
        SaveFileString(home / "Prefs.ini", prefs);
    }

    TempHome home;
    std::string base;
};

TEST_F(PadAddressTest, ImportFetchesThroughTheConfiguredProxy) {
    const std::string url = base + "/pads/shellscape_Gmail-Notifier-Plus_pad.xml";
    // The proxy of the settings is used: without its login it refuses.
    UseProxy(false);
    // Without the login the proxy answers 407, the import exits with code 1, and no Products
    // folder is created.
    CliResult r = Run({"pad", "import", url});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("The PAD file could not be downloaded from " + url + ": the server answered 407"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(home / "Products"));

    UseProxy(true);
    r = Run({"pad", "import", url});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "company: Shellscape Software (created)\nproduct: Gmail Notifier Plus 3.6 (created)\n");
    // The downloaded file is kept under PAD Files with a name derived from the address, and it
    // equals the source file byte for byte.
    const auto copy = home / "PAD Files" / PadDownload::LocalName(url);
    EXPECT_EQ(ReadBytes(copy),
              ReadBytes(SourcePath("tests/catalogue/pads/shellscape_Gmail-Notifier-Plus_pad.xml")));
    r = Run({"product", "get", "--company", "Shellscape Software", "--product", "Gmail Notifier Plus",
             "Upload_PAD_Location", "Program_OS_Support"});
    // Win7 x32,Win7 x64,WinOther in the file.
    EXPECT_EQ(r.out,
              "Upload_PAD_Location=" + copy.string() + "\nProgram_OS_Support=Windows 7,Windows Other\n")
        << r.err;
}

TEST_F(PadAddressTest, FailedDownloadsChangeNothing) {
    struct Case {
        std::string url;
        std::string error;
    };
    const std::vector<Case> cases = {
        {base + "/pads/none.xml", "the server answered 404"},
        {base + "/large/3", "is larger than the 2097152 bytes a PAD file may have"},
        {base + "/page", "Selected file is not correct PAD XML."},
        // The test server's certificate is trusted by no one: refused.
        {"https://127.0.0.1:" + TestServer("HTTPS_PORT") + "/pads/dvorka_hstr_pad.xml",
         "The PAD file could not be downloaded from https://127.0.0.1:"},
    };
    // Each failure exits with code 1, names its reason, and creates no Products folder.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        const CliResult r = Run({"pad", "import", c.url});
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(home / "Products"));
    }
}

// Validate takes addresses and local paths together, reports each one under its own name, and
// exits with 1 when any of them fails.
TEST_F(PadAddressTest, ValidateReadsAddressesAndFiles) {
    const CliResult r =
        Run({"pad", "validate", base + "/pads/palchukovsky_TunnelEx_pad.xml",
             SourcePath("tests/catalogue/pads/dvorka_hstr_pad.xml").string(), base + "/pads/none.xml"});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find(base + "/pads/palchukovsky_TunnelEx_pad.xml\n  passes\n"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("dvorka_hstr_pad.xml\n  Sales_Email: \"\" breaks the PAD 4.0 rule"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(base + "/pads/none.xml\n  The PAD file could not be downloaded from "),
              std::string::npos)
        << r.out;
}

} // namespace
} // namespace quillon::test
