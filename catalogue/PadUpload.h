#pragma once
// PAD upload: puts the local PAD file onto the author's FTP server, step
// by step through the FTP client (connect, log in, create and enter each
// remote folder, store the file, quit). The upload window presents it: it
// shows the fields (PadUploadFields), disables itself while Upload runs,
// shows the status texts and the progress the callbacks report, and
// finally the box text of the result.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Settings.h"
#include "core/net/FtpClient.h"

namespace quillon {

// What the upload window shows and stores back (apart from the PAD file
// location, which is the open product's field).
struct PadUploadFields {
    std::string remoteDir;
    std::string host;
    std::string port;
    std::string user;
    std::string password;
    bool passive = false;
    bool lowerCase = false;

    // Filled from the settings each time the window is shown.
    static PadUploadFields FromSettings(const Settings& settings);
    // "Continue", Escape or closing: every field back into the settings
    // (the caller then writes them with SaveINI).
    void StoreTo(Settings& settings) const;
};

class PadUpload {
public:
    // The window and its fields.
    static constexpr std::string_view kWindowTitle = "Upload Pad ";
    static constexpr std::string_view kActionName = "Upload PAD";
    static constexpr std::string_view kActionHint = "Upload PAD file to FTP";
    static constexpr std::string_view kLocationLabel = "PAD File Location:";
    static constexpr std::string_view kRemoteDirLabel = "Remote Directory:";
    static constexpr std::string_view kHostLabel = "Host name:";
    static constexpr std::string_view kPortLabel = "Port:";
    static constexpr std::string_view kUserLabel = "User name:";
    static constexpr std::string_view kPasswordLabel = "Password:";
    static constexpr std::string_view kPassiveLabel = "Use passive mode for transfers";
    static constexpr std::string_view kLowerCaseLabel = "Convert file name to lowercase";
    static constexpr std::string_view kSettingsGroup = "FTP Settings";
    static constexpr std::string_view kUploadButton = "Upload";
    static constexpr std::string_view kContinueButton = "Continue";
    static constexpr std::string_view kChooserTitle = "Open XML PAD file";
    static constexpr std::string_view kChooserFilter = "XML PAD file (*.xml)|*.xml";

    // Status texts of the steps.
    static constexpr std::string_view kConnecting = "Connecting...";
    static constexpr std::string_view kAuthorizing = "Authorizing...";
    static constexpr std::string_view kCreatingDir = "Creating dir...";
    static constexpr std::string_view kUploading = "Uploading...";

    // Box texts.
    static constexpr std::string_view kConnectFailed = "Unable to connect to FTP server";
    static constexpr std::string_view kLoginFailed =
        "Unable to log in to FTP server: the user name or password was refused";
    static constexpr std::string_view kFolderFailed = "Unable to create remote folder";
    static constexpr std::string_view kUploadFailed = "Error while uploading the file";
    static constexpr std::string_view kUploaded = "PAD file was successfully uploaded";

    // Seconds each FTP operation may take.
    static constexpr int kTimeoutSeconds = 15;

    enum class Step {
        None,
        Connect,
        Login,
        Folders,
        Upload
    };

    struct Result {
        bool ok = false;
        Step failedStep = Step::None;
        // The box to show: kUploaded, or the failed step's text.
        std::string message;
        // The FTP client's own description of the failure (never holds the
        // password); empty on success.
        std::string detail;
        // Where the file went: the remote folder and file name.
        std::string remoteFolder;
        std::string remoteName;
    };

    // "pad\files" -> "/pad/files"; "" -> "/".
    static std::string NormaliseRemoteDir(std::string_view dir);
    // The folder names of a normalised remote directory, empty names dropped.
    static std::vector<std::string> RemoteFolders(std::string_view dir);
    // The local file's name without its folder, lower-cased when asked.
    static std::string RemoteFileName(const std::filesystem::path& local, bool lowerCase);
    // transferred / total * 100, rounded to the nearest integer, 0..100.
    static int ProgressPercent(long long transferred, long long total);

    explicit PadUpload(FtpClient& client);

    // Step texts as the steps begin.
    std::function<void(std::string_view status)> onStatus;
    // The progress bar (0 to 100): 0 at the start, then while storing.
    std::function<void(int percent)> onProgress;
    // Called between two folder names (the window processes its events).
    std::function<void()> processEvents;

    // The upload of padFile with the window's fields. fields.remoteDir is
    // normalised first (the window shows the result). With useFtpProxy the
    // connection goes through the FTP proxy proxyHost:proxyPort; otherwise
    // it is direct. The session is always closed at the end.
    Result Upload(const std::filesystem::path& padFile, PadUploadFields& fields);

    // The FTP proxy of the settings (FTPProxy_Auth, _Server, _Port).
    void UseProxyFrom(const Settings& settings);
    bool useFtpProxy = false;
    std::string proxyHost;
    int proxyPort = 0;

private:
    Result Fail(Result result, Step step, std::string_view message);

    FtpClient& client_;
};

} // namespace quillon
