/*
 * Tests RunConnectionTest, which fetches a URL through an HttpClient, directly or through a proxy,
 * into a test file. It passes only when the fetched document has the expected complete first line.
 * Its result carries passed, a reason and the Message text built from them. The cases run against
 * loopback test servers whose ports come from TestServer. After every run the test file is gone,
 * and the client holds the proxy set-up that was tested. ProxyConfigFromFields turns the setting
 * strings into an HttpProxyConfig.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/net/ConnectionTest.h"
#include "core/text/FileIO.h"
#include "tests/core/net/HttpTestSupport.h"
#include "tests/support/TempTree.h"

namespace quillon {
namespace {

using test::HttpUrl;
using test::TestServer;

class ConnectionTestTest : public ::testing::Test {
protected:
    quillon::test::TempTree tree_; // removed with the fixture
    void SetUp() override {
        // Ports and credentials come from the test servers; an empty HTTP_PORT means they are not
        // running.
        ASSERT_FALSE(TestServer("HTTP_PORT").empty()) << "servers not started";
        folder_ = tree_.Root();
        file_ = folder_ / "test.txt";
    }

    // The proxy listens on loopback at the port named by portKey. The user is always PROXY_USER,
    // while auth and password vary by case.
    static HttpProxyConfig HttpProxy(const std::string& portKey, bool auth, const std::string& password) {
        return ProxyConfigFromFields("HTTP Proxy", "127.0.0.1", TestServer(portKey), auth,
                                     TestServer("PROXY_USER"), password);
    }

    std::filesystem::path folder_;
    std::filesystem::path file_;
};

TEST_F(ConnectionTestTest, PassesOnlyWhenTheFirstLineIsComplete) {
    struct Case {
        const char* name;
        HttpProxyConfig proxy;
        std::string path;
        bool passed;
        std::string reason;
    };
    // The reason is the HTTP status text: "/page" fails with reason "OK", so passing depends on
    // content, not status. A proxy refusing a request without login gives its own status text as
    // the reason.
    const Case cases[] = {
        {"direct", {}, "/complete.txt", true, "OK"},
        {"through the http proxy", HttpProxy("HTTP_PROXY_PORT", false, ""), "/complete.txt", true, "OK"},
        {"through the proxy with login", HttpProxy("HTTP_PROXY_AUTH_PORT", true, TestServer("PROXY_PASS")),
         "/complete.txt", true, "OK"},
        {"proxy refuses without login", HttpProxy("HTTP_PROXY_AUTH_PORT", false, ""), "/complete.txt", false,
         "Proxy Authentication Required"},
        {"another document", {}, "/page", false, "OK"},
        {"error page", {}, "/status/503?reason=Service%20Unavailable", false, "Service Unavailable"},
        {"empty document", {}, "/empty", false, "OK"},
    };
    HttpClient client;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConnectionTestResult r = RunConnectionTest(client, c.proxy, HttpUrl(c.path), file_, 10);
        EXPECT_EQ(r.passed, c.passed);
        EXPECT_EQ(r.reason, c.reason);
        // On a pass the message is the bare line; on a failure the reason follows a newline.
        EXPECT_EQ(r.Message(), c.passed ? "Test passed!" : "Test failed!\n" + c.reason);
        EXPECT_FALSE(std::filesystem::exists(file_));
        // The client keeps the tested proxy set-up.
        EXPECT_EQ(client.Config().proxy.port, c.proxy.port);
    }
}

TEST_F(ConnectionTestTest, NoAnswerFailsWithTheReason) {
    HttpClient client;
    // Nothing listens on port 1: the client's error text is the reason.
    ConnectionTestResult refused =
        RunConnectionTest(client, {}, "http://127.0.0.1:1/complete.txt", file_, 10);
    EXPECT_FALSE(refused.passed);
    EXPECT_FALSE(refused.reason.empty());
    EXPECT_EQ(refused.Message().rfind("Test failed!\n", 0), 0u);

    // A server that never answers runs into the time-out.
    int pumped = 0;
    ConnectionTestResult stalled =
        RunConnectionTest(client, {}, HttpUrl("/stall"), file_, 1, [&] { ++pumped; });
    EXPECT_FALSE(stalled.passed);
    EXPECT_EQ(stalled.reason, "Connection timed out.");
    EXPECT_EQ(stalled.Message(), "Test failed!\nConnection timed out.");
    EXPECT_GT(pumped, 0);
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(ConnectionTestTest, AStaleTestFileDoesNotPass) {
    // A file left over with passing content must not count. The failed fetch still gives a
    // failure, and the file is removed.
    SaveFileString(file_, "COMPLETE\r\n");
    HttpClient client;
    const ConnectionTestResult r =
        RunConnectionTest(client, {}, "http://127.0.0.1:1/complete.txt", file_, 10);
    EXPECT_FALSE(r.passed);
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST(ConnectionTestMessage, EmptyReasonGivesTheBareLine) {
    // A default result is not passed and has an empty reason, so no newline is added.
    ConnectionTestResult r;
    EXPECT_EQ(r.Message(), "Test failed!");
    r.passed = true;
    EXPECT_EQ(r.Message(), "Test passed!");
}

TEST(ConnectionTestProxy, FieldsMapToTheClientSettings) {
    HttpProxyConfig p = ProxyConfigFromFields("Socks 5", "proxy.lan", "1080", true, "u", "pw");
    EXPECT_EQ(p.kind, "Socks 5");
    EXPECT_EQ(p.host, "proxy.lan");
    EXPECT_EQ(p.port, 1080);
    EXPECT_TRUE(p.auth);
    EXPECT_EQ(p.user, "u");
    EXPECT_EQ(p.password, "pw");
    // Empty, partly numeric, negative and non-numeric port text all give port 0.
    for (const char* bad : {"", "80x", "-5", "abc"})
        EXPECT_EQ(ProxyConfigFromFields("HTTP Proxy", "h", bad, false, "", "").port, 0) << bad;
}

} // namespace
} // namespace quillon
