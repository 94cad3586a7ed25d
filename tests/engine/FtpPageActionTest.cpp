// FTP pages against the FTP server and SOCKS proxy of the test fixture.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "core/Settings.h"
#include "core/net/FtpClient.h"
#include "engine/FtpPageAction.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestServers.h"

namespace quillon {
namespace {
using test::TestServer;

// Sets active ASCII mode, the opposite of what the action chooses, so the checks after Run show
// that the action changed both.
void HoldFixtureServer(FtpClient& client) {
    client.HostName = "127.0.0.1";
    client.Port = std::stoi(TestServer("FTP_PORT"));
    client.UserName = TestServer("FTP_USER");
    client.Password = TestServer("FTP_PASS");
    client.Passive = false;
    client.Binary = false;
    client.TimeoutSeconds = 10;
}

// Collects every error text the action would show in a box, so the tests can count them.
struct Boxes {
    std::vector<std::string> shown;
    FtpPageAction::ShowError Show() {
        // The lambda captures this, so the Boxes object must outlive every call the action makes
        // through it.
        return [this](std::string_view text) { shown.emplace_back(text); };
    }
};

// With the proxy not switched on in the settings, the action clears the proxy the client already
// holds, connects directly, and forces passive and binary mode.
TEST(FtpPageActionTest, OpensTheServerTheClientHoldsDirectlyInPassiveBinaryMode) {
    ASSERT_FALSE(TestServer("FTP_PORT").empty()) << "FTP fixture not running";
    FtpClient client;
    HoldFixtureServer(client);
    client.ProxyKind = FtpProxyKind::Socks5;
    client.ProxyHost = "127.0.0.1";
    // A free loopback port has no listener, so using either proxy by mistake would make the open
    // fail.
    client.ProxyPort = test::FreeLoopbackPort();
    Settings prefs;
    prefs.FTPProxy_Auth = false;
    prefs.FTPProxy_Server = "127.0.0.1"; // filled in, but not switched on
    prefs.FTPProxy_Port = std::to_string(test::FreeLoopbackPort());
    Boxes boxes;
    FtpPageAction action(client);
    const auto outcome = action.Run(prefs, boxes.Show());
    EXPECT_TRUE(outcome.attempted);
    EXPECT_FALSE(outcome.aborted);
    EXPECT_EQ(outcome.errorCode, 0) << client.ErrorText();
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(client.Connected());
    EXPECT_TRUE(client.Passive);
    EXPECT_TRUE(client.Binary);
    EXPECT_EQ(client.ProxyKind, FtpProxyKind::None);
    EXPECT_EQ(client.ProxyHost, "");

    // A second FTP page closes the open connection and opens a new one.
    const auto again = action.Run(prefs, boxes.Show());
    EXPECT_EQ(again.errorCode, 0) << client.ErrorText();
    EXPECT_TRUE(client.Connected());
    EXPECT_TRUE(boxes.shown.empty());
}

// Here FTPProxy_Auth switches the proxy on, and the type text "Socks 5" selects SOCKS5.
TEST(FtpPageActionTest, TheProxyOfTheSettingsIsUsedWhenSwitchedOn) {
    FtpClient client;
    HoldFixtureServer(client);
    Settings prefs;
    prefs.FTPProxy_Auth = true;
    prefs.FTPProxy_Server = "127.0.0.1";
    prefs.FTPProxy_Port = TestServer("SOCKS5_PORT");
    prefs.FTPProxy_Type = "Socks 5";
    Boxes boxes;
    const auto through = FtpPageAction(client).Run(prefs, boxes.Show());
    EXPECT_EQ(through.errorCode, 0) << client.ErrorText();
    EXPECT_EQ(client.ProxyKind, FtpProxyKind::Socks5);
    EXPECT_EQ(client.ProxyPort, std::stoi(TestServer("SOCKS5_PORT")));
    EXPECT_TRUE(boxes.shown.empty());

    // A proxy that is not there: the open fails, so the proxy was really
    // used; an unnamed kind means an FTP proxy.
    prefs.FTPProxy_Port = std::to_string(test::FreeLoopbackPort());
    prefs.FTPProxy_Type = "";
    const auto failed = FtpPageAction(client).Run(prefs, boxes.Show());
    EXPECT_GT(failed.errorCode, 0);
    EXPECT_EQ(client.ProxyKind, FtpProxyKind::FtpProxy);
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Error connecting host"}));
}

// A failed open reports a positive error code, shows exactly one box and marks the outcome as
// having shown its error.
TEST(FtpPageActionTest, AFailedOpenShowsTheErrorOnceAndDoesNotFailTheSite) {
    FtpClient client;
    HoldFixtureServer(client);
    client.Port = test::FreeLoopbackPort();
    Boxes boxes;
    const auto outcome = FtpPageAction(client).Run(Settings{}, boxes.Show());
    EXPECT_TRUE(outcome.attempted);
    EXPECT_GT(outcome.errorCode, 0);
    EXPECT_TRUE(outcome.errorShown);
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(boxes.shown, (std::vector<std::string>{"Error connecting host"}));
}

// A flag already set makes Run return before connecting, so the outcome is aborted but not
// attempted. Clearing the flag lets the same client connect normally.
TEST(FtpPageActionTest, AnAbortFlagSetBeforeTheOpenPreventsIt) {
    FtpClient client;
    HoldFixtureServer(client);
    std::atomic<bool> skip{true};
    Boxes boxes;
    const auto outcome = FtpPageAction(client).Run(Settings{}, boxes.Show(), skip);
    EXPECT_FALSE(outcome.attempted);
    EXPECT_TRUE(outcome.aborted);
    EXPECT_FALSE(client.Connected());
    EXPECT_TRUE(boxes.shown.empty());
    skip = false;
    EXPECT_EQ(FtpPageAction(client).Run(Settings{}, boxes.Show(), skip).errorCode, 0) << client.ErrorText();
    EXPECT_TRUE(client.Connected());
}

TEST(FtpPageActionTest, SkipDuringTheOpenEndsItWithoutAnErrorBox) {
    // A server that accepts the connection and never greets.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding to port 0 lets the system pick a free port, which getsockname then reads back.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t len = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len);

    FtpClient client;
    HoldFixtureServer(client);
    client.Port = ntohs(a.sin_port);
    // A long timeout means the open can end only through the abort, not by timing out.
    client.TimeoutSeconds = 60;
    // Skip through the action itself, and through a flag of the caller.
    for (bool byFlag : {false, true}) {
        FtpPageAction action(client);
        std::atomic<bool> skip{false};
        Boxes boxes;
        FtpPageOutcome outcome;
        // Run blocks waiting for a greeting that never comes, so it runs on its own thread while
        // this one aborts it.
        std::thread run([&] {
            outcome =
                byFlag ? action.Run(Settings{}, boxes.Show(), skip) : action.Run(Settings{}, boxes.Show());
        });
        // Once accept returns, the client has connected and is waiting, so the abort lands during
        // the open.
        const int conn = ::accept(listener, nullptr, nullptr); // the open is under way
        if (byFlag)
            skip = true;
        else
            action.Abort();
        run.join();
        ::close(conn);
        EXPECT_TRUE(outcome.attempted) << byFlag;
        EXPECT_TRUE(outcome.aborted) << byFlag;
        // An abort during the open reports kErrAborted, shows no box and leaves the client
        // disconnected, whichever way the skip came.
        EXPECT_EQ(outcome.errorCode, FtpClient::kErrAborted) << byFlag;
        EXPECT_TRUE(boxes.shown.empty()) << byFlag;
        EXPECT_FALSE(client.Connected()) << byFlag;
    }
    ::close(listener);
}

} // namespace
} // namespace quillon
