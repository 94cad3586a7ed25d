// PAD upload against the loopback FTP server of the test fixture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "catalogue/PadUpload.h"
#include "core/text/FileIO.h"
#include "tests/support/FtpServerLog.h"
#include "tests/support/LoopbackPort.h"
#include "tests/support/TestServers.h"

namespace quillon::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh local folder and an upload whose status texts and progress values are
// collected for the checks.
class PadUploadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(TestServer("FTP_PORT").empty()) << "the FTP fixture did not run";
        root = TestServer("FTP_ROOT");
        // The process id and the test name keep parallel runs and different tests from sharing one
        // folder.
        local = fs::temp_directory_path() / ("pad-upload-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes anything left by an earlier run before creating the folder.
        fs::remove_all(local);
        fs::create_directories(local);
        fields.host = "127.0.0.1";
        fields.port = TestServer("FTP_PORT");
        fields.user = TestServer("FTP_USER");
        fields.password = TestServer("FTP_PASS");
        upload.onStatus = [this](std::string_view s) { statuses.emplace_back(s); };
        upload.onProgress = [this](int p) { progress.push_back(p); };
    }
    void TearDown() override { fs::remove_all(local); }

    // The FTP root is shared by every test, so the process id and a counter that only grows give
    // each remote name a fresh value within and across runs.
    std::string Unique(const std::string& stem) const {
        static int n = 0;
        return stem + "-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
    }

    // Adds padding lines after an XML header until there are at least size bytes; the last line
    // can take the file past size.
    fs::path WritePad(const std::string& name, size_t size) {
        std::string bytes = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<XML_DIZ_INFO>\r\n";
        while (bytes.size() < size) bytes += "<!-- padding padding padding -->\r\n";
        SaveFileString(local / name, bytes);
        return local / name;
    }

    fs::path root;
    fs::path local;
    FtpClient client;
    // upload is built on client, which the tests also inspect through Connected and set up through
    // CaFile.
    PadUpload upload{client};
    PadUploadFields fields;
    std::vector<std::string> statuses;
    std::vector<int> progress;
};

// The status texts of a full run, in order; a failed run stops partway through this list.
const std::vector<std::string> kAllSteps = {"Connecting...", "Authorizing...", "Creating dir...",
                                            "Uploading..."};

TEST_F(PadUploadTest, NestedFolderLowerCaseNamePassiveAndActive) {
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        statuses.clear();
        progress.clear();
        const std::string top = Unique(passive ? "pasv" : "actv");
        const fs::path pad = WritePad("MyTool.XML", 200 * 1024);
        // Backslashes, a doubled separator and a trailing one, which normalisation turns into
        // /top/pad//files/.
        fields.remoteDir = top + "\\pad\\\\files\\";
        fields.passive = passive;
        // Lower-case names are used only in the passive run, so each mode also covers one naming
        // choice.
        fields.lowerCase = passive; // active mode keeps the name's letter case
        int between = 0;
        // processEvents runs between folder steps; three folder names give two calls.
        upload.processEvents = [&] { ++between; };

        const PadUpload::Result result = upload.Upload(pad, fields);
        ASSERT_TRUE(result.ok) << result.message << ": " << result.detail;
        EXPECT_EQ(result.message, "PAD file was successfully uploaded");
        // Upload writes the normalised folder back into fields.
        EXPECT_EQ(fields.remoteDir, "/" + top + "/pad//files/") << "the field shows the normalised text";
        EXPECT_EQ(between, 2) << "between the three folder names";
        EXPECT_EQ(statuses, kAllSteps);
        ASSERT_FALSE(progress.empty());
        EXPECT_EQ(progress.front(), 0);
        EXPECT_EQ(progress.back(), 100);
        EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
        EXPECT_FALSE(client.Connected()) << "the session is closed";

        // The empty part between the doubled slashes adds no folder, so the file lands in
        // top/pad/files.
        const fs::path stored = root / top / "pad" / "files" / (passive ? "mytool.xml" : "MyTool.XML");
        EXPECT_EQ(LoadFileAsString(stored), LoadFileAsString(pad));
        // The server's log of this file's session shows which data-connection command was sent.
        const auto commands = SessionCommands(stored);
        ASSERT_FALSE(commands.empty()) << "no server log for " << stored;
        EXPECT_EQ(SentCommand(commands, {"EPSV", "PASV"}), passive);
        EXPECT_EQ(SentCommand(commands, {"EPRT", "PORT"}), !passive);
        EXPECT_TRUE(SentCommand(commands, {"TYPE I"}));
        EXPECT_TRUE(SentCommand(commands, {"QUIT"}));
    }
}

// A second upload into an existing folder overwrites the file, and an empty folder sends the file
// to the login folder, shown as /.
TEST_F(PadUploadTest, ExistingFolderAndLoginFolder) {
    const std::string top = Unique("again");
    const fs::path pad = WritePad("again.xml", 1000);
    fields.remoteDir = "/" + top;
    ASSERT_TRUE(upload.Upload(pad, fields).ok);
    SaveFileString(pad, "second");
    const PadUpload::Result again = upload.Upload(pad, fields);
    ASSERT_TRUE(again.ok) << again.detail;
    EXPECT_EQ(LoadFileAsString(root / top / "again.xml"), "second");

    const std::string name = Unique("top") + ".xml";
    const fs::path atTop = WritePad(name, 10);
    fields.remoteDir = "";
    const PadUpload::Result result = upload.Upload(atTop, fields);
    ASSERT_TRUE(result.ok) << result.detail;
    EXPECT_EQ(fields.remoteDir, "/");
    EXPECT_TRUE(fs::is_regular_file(root / name));
}

TEST_F(PadUploadTest, FailuresNameTheirStep) {
    const fs::path pad = WritePad("fail.xml", 100);

    // A refused login: its own message; the password is in no text.
    fields.password = "wrong-" + TestServer("FTP_PASS");
    PadUpload::Result r = upload.Upload(pad, fields);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedStep, PadUpload::Step::Login);
    EXPECT_EQ(r.message, PadUpload::kLoginFailed);
    EXPECT_FALSE(r.detail.empty());
    // The wrong password appears nowhere in the detail text.
    EXPECT_EQ(r.detail.find(fields.password), std::string::npos);
    // The statuses stop at Authorizing..., the step that failed.
    EXPECT_EQ(statuses, (std::vector<std::string>{"Connecting...", "Authorizing..."}));
    EXPECT_FALSE(client.Connected());
    fields.password = TestServer("FTP_PASS");

    // No server.
    fields.port = std::to_string(FreeLoopbackPort());
    // A free loopback port has no listener, so the connect step fails.
    r = upload.Upload(pad, fields);
    EXPECT_EQ(r.failedStep, PadUpload::Step::Connect);
    EXPECT_EQ(r.message, "Unable to connect to FTP server");
    fields.port = TestServer("FTP_PORT");

    // A remote folder that cannot be entered (a file of that name is there).
    const std::string blocker = Unique("blocker");
    // A plain file named like the first folder makes the folder step fail.
    SaveFileString(root / blocker, "a file");
    fields.remoteDir = blocker + "/sub";
    r = upload.Upload(pad, fields);
    EXPECT_EQ(r.failedStep, PadUpload::Step::Folders);
    EXPECT_EQ(r.message, "Unable to create remote folder");
    EXPECT_FALSE(client.Connected());

    // A local file that is missing.
    fields.remoteDir = "/";
    // The folder step passes with /, so the missing local file fails at the upload step and leaves
    // nothing on the server.
    r = upload.Upload(local / "missing.xml", fields);
    EXPECT_EQ(r.failedStep, PadUpload::Step::Upload);
    EXPECT_EQ(r.message, "Error while uploading the file");
    EXPECT_FALSE(fs::exists(root / "missing.xml"));
}

// A server that offers TLS gets the upload encrypted, its certificate
// checked: one the client does not trust stops the upload at the connect
// step with the library's reason, before the account is sent.
TEST_F(PadUploadTest, TlsWhenTheServerOffersItWithItsCertificateChecked) {
    ASSERT_FALSE(TestServer("FTPS_PORT").empty()) << "the FTPS fixture did not run";
    fields.port = TestServer("FTPS_PORT");
    fields.user = TestServer("FTPS_USER");
    fields.password = TestServer("FTPS_PASS");
    const std::string top = Unique("tls");
    fields.remoteDir = "/" + top;
    fields.passive = true;
    const fs::path pad = WritePad("secure.xml", 5000);
    // The FTPS fixture logs each command to ftps.log, beside the test environment file.
    const fs::path log = fs::path(QUILLON_TEST_ENV).parent_path() / "ftps.log";

    PadUpload::Result r = upload.Upload(pad, fields);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedStep, PadUpload::Step::Connect);
    EXPECT_EQ(r.message, "Unable to connect to FTP server");
    EXPECT_NE(r.detail.find("certificate"), std::string::npos) << r.detail;
    // No PASS line in the log means the login was not sent before the certificate check failed.
    EXPECT_EQ(LoadFileAsString(log).find("<- PASS"), std::string::npos) << "the account went before TLS";

    // Trusting the fixture's certificate authority lets the same upload pass.
    client.CaFile = TestServer("FTPS_CA");
    r = upload.Upload(pad, fields);
    ASSERT_TRUE(r.ok) << r.message << ": " << r.detail;
    EXPECT_EQ(LoadFileAsString(fs::path(TestServer("FTPS_ROOT")) / top / "secure.xml"),
              LoadFileAsString(pad));
    const std::string commands = LoadFileAsString(log);
    // The 234 answer to AUTH and the PROT P command show that the control and data channels were
    // encrypted.
    EXPECT_NE(commands.find("-> 234 AUTH"), std::string::npos) << commands;
    EXPECT_NE(commands.find("<- PROT P"), std::string::npos) << commands;
}

// A proxy from the settings is used only when FTPProxy_Auth is set; without the flag the upload
// goes direct, even though the proxy port is closed.
TEST_F(PadUploadTest, ProxyOnlyWhenItsAuthFlagIsSet) {
    Settings settings;
    settings.FTPProxy_Server = "127.0.0.1";
    // A free port with nothing listening, so any use of the proxy fails to connect.
    settings.FTPProxy_Port = std::to_string(FreeLoopbackPort());
    settings.FTPProxy_Type = "Socks 5";
    settings.FTPProxy_Auth = false;
    upload.UseProxyFrom(settings);
    const fs::path pad = WritePad(Unique("direct") + ".xml", 100);
    fields.remoteDir = "/";
    PadUpload::Result r = upload.Upload(pad, fields);
    EXPECT_TRUE(r.ok) << r.message << ": " << r.detail;

    settings.FTPProxy_Auth = true;
    upload.UseProxyFrom(settings);
    r = upload.Upload(pad, fields);
    EXPECT_EQ(r.failedStep, PadUpload::Step::Connect) << "the closed proxy port is used";
}

// FromSettings and StoreTo copy the upload fields both ways, and the static helpers normalise and
// split folders, pick the remote file name and compute progress.
TEST(PadUploadFieldsTest, SettingsRoundTripAndNames) {
    Settings s;
    s.Upload_FTP_Dir = "pad\\files";
    s.Upload_FTP_Host = "ftp.example.com";
    s.Upload_FTP_Port = "2121";
    s.Upload_FTP_User = "ann";
    s.Upload_FTP_Password = "pw";
    s.Upload_FTP_Passive = true;
    s.Upload_FTP_LowerCase = true;
    PadUploadFields f = PadUploadFields::FromSettings(s);
    EXPECT_EQ(f.remoteDir, "pad\\files");
    EXPECT_TRUE(f.passive);
    f.remoteDir = "/pad/files";
    f.lowerCase = false;
    Settings back;
    f.StoreTo(back);
    EXPECT_EQ(back.Upload_FTP_Dir, "/pad/files");
    EXPECT_EQ(back.Upload_FTP_Host, "ftp.example.com");
    EXPECT_EQ(back.Upload_FTP_Port, "2121");
    EXPECT_EQ(back.Upload_FTP_User, "ann");
    EXPECT_EQ(back.Upload_FTP_Password, "pw");
    EXPECT_TRUE(back.Upload_FTP_Passive);
    EXPECT_FALSE(back.Upload_FTP_LowerCase);

    EXPECT_EQ(PadUpload::NormaliseRemoteDir("pad\\files"), "/pad/files");
    EXPECT_EQ(PadUpload::NormaliseRemoteDir(""), "/");
    // Empty parts from doubled slashes are dropped, and the root alone gives no folders.
    EXPECT_EQ(PadUpload::RemoteFolders("//pad//files/"), (std::vector<std::string>{"pad", "files"}));
    EXPECT_TRUE(PadUpload::RemoteFolders("/").empty());
    EXPECT_EQ(PadUpload::RemoteFileName("/home/ann/PAD/MyTool.XML", true), "mytool.xml");
    EXPECT_EQ(PadUpload::RemoteFileName("/home/ann/PAD/MyTool.XML", false), "MyTool.XML");
    // Progress rounds to the nearest whole percent: 1 of 200 is 0.5 and gives 1, 199 of 200 is
    // 99.5 and gives 100, and a total of zero gives 0.
    EXPECT_EQ(PadUpload::ProgressPercent(0, 200), 0);
    EXPECT_EQ(PadUpload::ProgressPercent(1, 200), 1); // 0.5 rounds up
    EXPECT_EQ(PadUpload::ProgressPercent(199, 200), 100);
    EXPECT_EQ(PadUpload::ProgressPercent(5, 0), 0);
}

} // namespace
} // namespace quillon::test
