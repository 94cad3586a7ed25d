// FtpClient against the loopback pyftpdlib server of the test fixture (and the
// proxies of the proxy fixture).
#include "core/net/FtpClient.h"

#include "tests/support/FtpServerLog.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestServers.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using quillon::FtpClient;
using quillon::FtpProxyKind;
using quillon::test::FreeLoopbackPort;
using quillon::test::SentCommand;
using quillon::test::SessionCommands;
using quillon::test::TestServer;

namespace {

// Whole file as raw bytes; a missing file gives an empty string.
std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binary with truncation, so random bytes are stored exactly and older content is dropped.
void WriteAll(const fs::path& p, const std::string& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// Seeded bytes cover every byte value, so only an exact binary transfer compares equal.
std::string RandomBytes(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = char(gen() & 0xff);
    return s;
}

class FtpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(TestServer("FTP_PORT").empty()) << "the FTP fixture did not run";
        // The fixture's server serves FTP_ROOT, so uploads are checked directly on disk.
        root_ = TestServer("FTP_ROOT");
        local_ =
            fs::temp_directory_path() / ("ftp-client-test-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The folder name carries the pid and the test name. It is cleared first in case an
        // earlier run left it behind.
        fs::remove_all(local_);
        fs::create_directories(local_);
    }
    void TearDown() override { fs::remove_all(local_); }

    // A client set up for the fixture's account.
    void Configure(FtpClient& c, bool passive = true) const {
        c.HostName = "127.0.0.1";
        c.Port = std::stoi(TestServer("FTP_PORT"));
        c.UserName = TestServer("FTP_USER");
        c.Password = TestServer("FTP_PASS");
        c.Passive = passive;
    }

    // A remote folder name no other test (or earlier run) uses.
    std::string Unique(const std::string& stem) const {
        // The counter is shared by every test in the process; the pid keeps names apart across
        // runs.
        static int n = 0;
        return stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
    }

    fs::path root_;
    fs::path local_;
};

// The step sequence of a PAD upload: create and enter each folder of a new
// nested path, store the file, quit -- in passive and in active mode.
TEST_F(FtpClientTest, UploadIntoNewNestedFolderPassiveAndActive) {
    for (bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        const std::string top = Unique(passive ? "pasv" : "actv");
        const std::string data = RandomBytes(300 * 1024 + 17, passive ? 1 : 2);
        WriteAll(local_ / "MyPad.xml", data);

        FtpClient c;
        Configure(c, passive);
        std::int64_t lastDone = -1, lastTotal = -1;
        // Records the last values reported; returning true lets the transfer go on.
        c.SetProgressCallback([&](std::int64_t done, std::int64_t total) {
            lastDone = done;
            lastTotal = total;
            return true;
        });
        ASSERT_TRUE(c.Open()) << c.ErrorText();
        EXPECT_TRUE(c.Connected());
        ASSERT_TRUE(c.Login()) << c.ErrorText();
        EXPECT_EQ(c.ErrorCode(), 0);
        // Each folder is made, then entered, so the next MakeFolder is relative to it.
        for (const char* name : {top.c_str(), "pad", "files"}) {
            EXPECT_TRUE(c.MakeFolder(name)) << name << ": " << c.ErrorText();
            ASSERT_TRUE(c.ChangeFolder(name)) << name << ": " << c.ErrorText();
        }
        // CurrentFolder is relative to the login folder with no leading "/"; at the login folder
        // it is "".
        EXPECT_EQ(c.CurrentFolder(), top + "/pad/files");
        c.LocalFileName = local_ / "MyPad.xml";
        c.HostFileName = "mypad.xml";
        ASSERT_TRUE(c.Upload()) << c.ErrorText();
        // 226 is the FTP reply for a completed transfer.
        EXPECT_EQ(c.ReplyCode(), 226);
        // The last callback reports the full size as both done and total.
        EXPECT_EQ(lastDone, std::int64_t(data.size()));
        EXPECT_EQ(lastTotal, std::int64_t(data.size()));
        EXPECT_TRUE(c.Quit());
        EXPECT_FALSE(c.Connected());

        const fs::path stored = root_ / top / "pad" / "files" / "mypad.xml";
        EXPECT_EQ(ReadAll(stored), data);
        auto commands = SessionCommands(stored);
        ASSERT_FALSE(commands.empty()) << "no server log for " << stored;
        if (passive) {
            EXPECT_TRUE(SentCommand(commands, {"EPSV", "PASV"}));
            EXPECT_FALSE(SentCommand(commands, {"EPRT", "PORT"}));
        } else {
            EXPECT_TRUE(SentCommand(commands, {"EPRT", "PORT"}));
            EXPECT_FALSE(SentCommand(commands, {"EPSV", "PASV"}));
        }
        EXPECT_TRUE(SentCommand(commands, {"TYPE I"}));
        EXPECT_TRUE(SentCommand(commands, {"QUIT"}));
    }
}

// Folders: a nested path made in one call, an existing folder (MKD refused,
// entering it fine), a missing folder (entering refused, current folder kept),
// going back up and to the login folder.
TEST_F(FtpClientTest, FolderSteps) {
    const std::string top = Unique("tree");
    FtpClient c;
    Configure(c);
    ASSERT_TRUE(c.Open() && c.Login()) << c.ErrorText();

    // One call creates every level of the nested path.
    ASSERT_TRUE(c.MakeFolder(top + "/a/b/c")) << c.ErrorText();
    EXPECT_TRUE(fs::is_directory(root_ / top / "a" / "b" / "c"));
    ASSERT_TRUE(c.ChangeFolder(top + "/a")) << c.ErrorText();
    EXPECT_FALSE(c.MakeFolder("b")) << "MKD of an existing folder";
    EXPECT_NE(c.ErrorCode(), 0);
    EXPECT_FALSE(c.ErrorText().empty());
    EXPECT_TRUE(c.Connected()) << "a refused MKD keeps the session";
    EXPECT_TRUE(c.ChangeFolder("b"));
    EXPECT_EQ(c.CurrentFolder(), top + "/a/b");

    // A refused CWD leaves the current folder unchanged.
    EXPECT_FALSE(c.ChangeFolder("missing"));
    EXPECT_EQ(c.ErrorCode(), 9); // CURLE_REMOTE_ACCESS_DENIED
    EXPECT_EQ(c.CurrentFolder(), top + "/a/b");

    // A new folder below the current one, made relative to it.
    EXPECT_TRUE(c.MakeFolder("x y"));
    EXPECT_TRUE(fs::is_directory(root_ / top / "a" / "b" / "x y"));

    WriteAll(local_ / "f.txt", "one");
    c.LocalFileName = local_ / "f.txt";
    c.HostFileName = "f.txt";
    // "../.." goes up two levels, to top. The Upload that follows stores into that folder.
    ASSERT_TRUE(c.ChangeFolder("../..")) << c.ErrorText();
    EXPECT_EQ(c.CurrentFolder(), top);
    ASSERT_TRUE(c.Upload()) << c.ErrorText();
    EXPECT_EQ(ReadAll(root_ / top / "f.txt"), "one");

    // A leading "/" means the login folder; a path above it is refused.
    EXPECT_FALSE(c.ChangeFolder("/../etc")) << "above the login folder";
    ASSERT_TRUE(c.ChangeFolder("/")) << c.ErrorText();
    EXPECT_EQ(c.CurrentFolder(), "");
    c.HostDirName = top + "/a";
    // Called without an argument, ChangeFolder uses HostDirName.
    ASSERT_TRUE(c.ChangeFolder());
    EXPECT_EQ(c.CurrentFolder(), top + "/a");
    c.Quit();
}

// Download replaces the local file only after a complete transfer.
TEST_F(FtpClientTest, Download) {
    const std::string top = Unique("dl");
    fs::create_directories(root_ / top);
    const std::string data = RandomBytes(200 * 1024 + 3, 7);
    WriteAll(root_ / top / "served.bin", data);
    // An older local file that a successful Download must replace.
    WriteAll(local_ / "copy.bin", "old content");

    FtpClient c;
    Configure(c);
    std::int64_t lastDone = 0;
    c.SetProgressCallback([&](std::int64_t done, std::int64_t) {
        lastDone = done;
        return true;
    });
    ASSERT_TRUE(c.Open() && c.Login() && c.ChangeFolder(top)) << c.ErrorText();
    c.LocalFileName = local_ / "copy.bin";
    c.HostFileName = "served.bin";
    ASSERT_TRUE(c.Download()) << c.ErrorText();
    EXPECT_EQ(ReadAll(local_ / "copy.bin"), data);
    EXPECT_EQ(lastDone, std::int64_t(data.size()));

    WriteAll(local_ / "copy.bin", "old content");
    c.HostFileName = "absent.bin";
    // A missing remote file fails, and the older local content stays.
    EXPECT_FALSE(c.Download());
    EXPECT_NE(c.ErrorCode(), 0);
    EXPECT_EQ(ReadAll(local_ / "copy.bin"), "old content");
    int files = 0;
    // Counts the entries of local_; only copy.bin may be there.
    for (auto& e : fs::directory_iterator(local_)) (void)e, ++files;
    EXPECT_EQ(files, 1) << "no temporary file left behind";
    c.Quit();
}

// Failures land on the step that failed.
TEST_F(FtpClientTest, RefusedLoginIsTheLoginStepsFailure) {
    FtpClient c;
    Configure(c);
    c.Password = "wrong-password";
    ASSERT_TRUE(c.Open()) << "the server was reached: " << c.ErrorText();
    EXPECT_FALSE(c.Login());
    // Open succeeded, so this failure belongs to Login.
    EXPECT_EQ(c.ErrorCode(), FtpClient::kErrLoginDenied);
    EXPECT_FALSE(c.ErrorText().empty());
    // The error text must not echo the password.
    EXPECT_EQ(c.ErrorText().find("wrong-password"), std::string::npos);
    EXPECT_FALSE(c.Connected());
    // A refused login ends the session, so later steps report kErrNotConnected.
    EXPECT_FALSE(c.ChangeFolder("x"));
    EXPECT_EQ(c.ErrorCode(), FtpClient::kErrNotConnected);
}

TEST_F(FtpClientTest, UnreachableServerIsTheOpenStepsFailure) {
    FtpClient c;
    Configure(c);
    // FreeLoopbackPort gives a port with no listener, so the connection is refused.
    c.Port = FreeLoopbackPort();
    EXPECT_FALSE(c.Open());
    EXPECT_EQ(c.ErrorCode(), 7); // CURLE_COULDNT_CONNECT
    EXPECT_FALSE(c.Connected());
    EXPECT_FALSE(c.Login());
    EXPECT_EQ(c.ErrorCode(), FtpClient::kErrNotConnected);

    // A client that never opened reports kErrNotConnected.
    FtpClient idle;
    EXPECT_FALSE(idle.Upload());
    EXPECT_EQ(idle.ErrorCode(), FtpClient::kErrNotConnected);
}

TEST_F(FtpClientTest, UnreadableLocalFileIsTheUploadStepsFailure) {
    FtpClient c;
    Configure(c);
    ASSERT_TRUE(c.Open() && c.Login()) << c.ErrorText();
    c.LocalFileName = local_ / "does-not-exist.xml";
    c.HostFileName = "x.xml";
    EXPECT_FALSE(c.Upload());
    // A missing local file fails the upload with kErrLocalFile, but the session stays open and
    // nothing is stored remotely.
    EXPECT_EQ(c.ErrorCode(), FtpClient::kErrLocalFile);
    EXPECT_TRUE(c.Connected());
    EXPECT_FALSE(fs::exists(root_ / "x.xml"));
    c.Quit();
}

// Abort() from another thread ends a running upload and the session.
TEST_F(FtpClientTest, AbortFromAnotherThreadEndsUpload) {
    const std::string top = Unique("abort");
    // 8 MiB, so the callback runs with done > 0 well before the transfer ends.
    const std::string data = RandomBytes(8 * 1024 * 1024, 3);
    WriteAll(local_ / "big.bin", data);

    FtpClient c;
    Configure(c);
    ASSERT_TRUE(c.Open() && c.Login() && c.MakeFolder(top) && c.ChangeFolder(top)) << c.ErrorText();

    std::mutex m;
    std::condition_variable cv;
    bool started = false, aborted = false;
    c.SetProgressCallback([&](std::int64_t done, std::int64_t) {
        // Calls with nothing sent yet pass straight through; the handshake starts once data flows.
        if (done == 0) return true;
        std::unique_lock<std::mutex> lock(m);
        started = true;
        cv.notify_all();
        // Hold the transfer until the other thread has aborted it.
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return aborted; });
        return true;
    });
    std::thread aborter([&] {
        std::unique_lock<std::mutex> lock(m);
        // Both waits end after 10 seconds, so a client that never calls back cannot hang the test.
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return started; });
        // Abort runs while the upload thread sits inside its progress callback.
        c.Abort();
        aborted = true;
        cv.notify_all();
    });
    c.LocalFileName = local_ / "big.bin";
    c.HostFileName = "big.bin";
    bool ok = c.Upload();
    aborter.join();
    EXPECT_TRUE(started);
    EXPECT_FALSE(ok);
    EXPECT_EQ(c.ErrorCode(), FtpClient::kErrAborted);
    EXPECT_FALSE(c.Connected());
    // The remote file is absent or shorter than the data.
    EXPECT_LT(fs::exists(root_ / top / "big.bin") ? fs::file_size(root_ / top / "big.bin") : 0, data.size());
    // The session is over until the next Open.
    EXPECT_FALSE(c.ChangeFolder("/"));
    ASSERT_TRUE(c.Open() && c.Login()) << c.ErrorText();
    // The callback is cleared so the second upload runs to completion.
    c.SetProgressCallback(nullptr);
    ASSERT_TRUE(c.ChangeFolder(top) && c.Upload()) << c.ErrorText();
    EXPECT_EQ(fs::file_size(root_ / top / "big.bin"), data.size());
    c.Quit();
}

// The progress callback stops a transfer by returning false.
TEST_F(FtpClientTest, ProgressCallbackAborts) {
    const std::string top = Unique("stop");
    const std::string data = RandomBytes(8 * 1024 * 1024, 4);
    WriteAll(local_ / "big.bin", data);

    FtpClient c;
    Configure(c);
    ASSERT_TRUE(c.Open() && c.Login() && c.MakeFolder(top) && c.ChangeFolder(top)) << c.ErrorText();
    int calls = 0;
    c.SetProgressCallback([&](std::int64_t done, std::int64_t total) {
        ++calls;
        EXPECT_EQ(total, std::int64_t(data.size()));
        // Returning false once 64 KiB is done stops the transfer. total is always the full file
        // size.
        return done < 64 * 1024;
    });
    c.LocalFileName = local_ / "big.bin";
    c.HostFileName = "big.bin";
    EXPECT_FALSE(c.Upload());
    EXPECT_EQ(c.ErrorCode(), FtpClient::kErrAborted);
    EXPECT_GT(calls, 0);
    EXPECT_LT(fs::exists(root_ / top / "big.bin") ? fs::file_size(root_ / top / "big.bin") : 0, data.size());
}

// Upload and download through each proxy kind of the proxy fixture.
TEST_F(FtpClientTest, ThroughProxies) {
    struct Case {
        // kind goes through FtpProxyKindFromName, portKey names the fixture's proxy port, and auth
        // adds the PROXY_USER and PROXY_PASS credentials.
        const char* kind; // setting value
        const char* portKey;
        bool auth;
    };
    const Case cases[] = {
        {"FTP Proxy", "HTTP_PROXY_PORT", false}, {"FTP Proxy", "HTTP_PROXY_AUTH_PORT", true},
        {"Socks 5", "SOCKS5_PORT", false},       {"Socks 5", "SOCKS5_AUTH_PORT", true},
        {"Socks 4", "SOCKS4_PORT", false},
    };
    int ran = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.kind) + " via " + k.portKey);
        // A missing port fails this case but lets the other kinds run.
        if (TestServer(k.portKey).empty()) {
            ADD_FAILURE() << "the proxy fixture provides no " << k.portKey;
            continue;
        }
        ++ran;
        const std::string top = Unique("proxy");
        const std::string data = RandomBytes(100 * 1024, 5);
        WriteAll(local_ / "p.bin", data);
        FtpClient c;
        Configure(c);
        c.ProxyKind = quillon::FtpProxyKindFromName(k.kind);
        c.ProxyHost = "127.0.0.1";
        c.ProxyPort = std::stoi(TestServer(k.portKey));
        if (k.auth) {
            c.ProxyUser = TestServer("PROXY_USER");
            c.ProxyPassword = TestServer("PROXY_PASS");
        }
        ASSERT_TRUE(c.Open()) << c.ErrorText();
        ASSERT_TRUE(c.Login()) << c.ErrorText();
        ASSERT_TRUE(c.MakeFolder(top) && c.ChangeFolder(top)) << c.ErrorText();
        c.LocalFileName = local_ / "p.bin";
        c.HostFileName = "p.bin";
        ASSERT_TRUE(c.Upload()) << c.ErrorText();
        EXPECT_EQ(ReadAll(root_ / top / "p.bin"), data);
        // Download reuses HostFileName "p.bin" and writes to a new local name.
        c.LocalFileName = local_ / "back.bin";
        ASSERT_TRUE(c.Download()) << c.ErrorText();
        EXPECT_EQ(ReadAll(local_ / "back.bin"), data);
        c.Quit();

        // The setting is really used: with nobody at the proxy's address the
        // session cannot be opened.
        FtpClient off;
        Configure(off);
        off.ProxyKind = c.ProxyKind;
        off.ProxyHost = "127.0.0.1";
        off.ProxyPort = FreeLoopbackPort();
        EXPECT_FALSE(off.Open());
        EXPECT_NE(off.ErrorCode(), 0);
    }
    // At least one proxy case must have run.
    EXPECT_GT(ran, 0) << "the proxy fixture provided no proxy ports";
}

// A proxy that refuses us is a failed Open, not a login failure.
TEST_F(FtpClientTest, ProxyWithoutCredentialsFailsOpen) {
    ASSERT_FALSE(TestServer("HTTP_PROXY_AUTH_PORT").empty()) << "no authenticating HTTP proxy in the fixture";
    FtpClient c;
    Configure(c);
    c.ProxyKind = FtpProxyKind::FtpProxy;
    c.ProxyHost = "127.0.0.1";
    c.ProxyPort = std::stoi(TestServer("HTTP_PROXY_AUTH_PORT"));
    // This proxy requires a login, and none is given, so the failure comes in Open, with a code
    // other than kErrLoginDenied.
    EXPECT_FALSE(c.Open());
    EXPECT_NE(c.ErrorCode(), 0);
    EXPECT_NE(c.ErrorCode(), FtpClient::kErrLoginDenied);
}

TEST(FtpProxyKindTest, FromSettingNames) {
    // Empty text and "-no proxy-", in any letter case, give None. Unknown names give FtpProxy.
    // Socks names match regardless of case, as "socks 4a" shows.
    const std::pair<const char*, FtpProxyKind> cases[] = {
        {"", FtpProxyKind::None},
        {"-no proxy-", FtpProxyKind::None},
        {"-No Proxy-", FtpProxyKind::None},
        {"FTP Proxy", FtpProxyKind::FtpProxy},
        {"something else", FtpProxyKind::FtpProxy},
        {"Socks 4", FtpProxyKind::Socks4},
        {"socks 4a", FtpProxyKind::Socks4a},
        {"Socks 5", FtpProxyKind::Socks5},
    };
    for (const auto& [name, kind] : cases) EXPECT_EQ(quillon::FtpProxyKindFromName(name), kind) << name;
}

} // namespace
