/*
 * Uploads a PAD file through the FTP client. Upload normalises the remote directory and copies the
 * window's fields, plus the proxy chosen by UseProxyFrom, into the client. It then connects, logs
 * in, makes and enters each folder in turn, and stores the file, reporting each step's status text
 * first. The first failing step ends the run through Fail. Whatever the outcome, an open session
 * is quit and the progress callback is removed.
 */
#include "catalogue/PadUpload.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/text/FileIO.h"
#include "core/text/TextHelpers.h"

namespace quillon {

namespace {

constexpr int kDefaultFtpPort = 21;

// Trims blanks, and the whole remaining text must be digits giving 1..65535, else fallback comes
// back: " 2121 " gives 2121, while "21x", "0", "70000" or an empty field give fallback.
int PortNumber(std::string_view text, int fallback) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value <= 0 || value > 65535)
        return fallback;
    return value;
}

} // namespace

// The braces follow the member order of PadUploadFields (remoteDir, host, port, user, password,
// passive, lowerCase); reordering the struct would pair fields with the wrong settings.
PadUploadFields PadUploadFields::FromSettings(const Settings& s) {
    return {s.Upload_FTP_Dir,      s.Upload_FTP_Host,    s.Upload_FTP_Port,     s.Upload_FTP_User,
            s.Upload_FTP_Password, s.Upload_FTP_Passive, s.Upload_FTP_LowerCase};
}

void PadUploadFields::StoreTo(Settings& s) const {
    s.Upload_FTP_Dir = remoteDir;
    s.Upload_FTP_Host = host;
    s.Upload_FTP_Port = port;
    s.Upload_FTP_User = user;
    s.Upload_FTP_Password = password;
    s.Upload_FTP_Passive = passive;
    s.Upload_FTP_LowerCase = lowerCase;
}

// A trailing slash or doubled slashes are kept; RemoteFolders drops the empty names they make.
std::string PadUpload::NormaliseRemoteDir(std::string_view dir) {
    std::string out(dir);
    for (char& c : out)
        if (c == '\\') c = '/';
    if (out.empty() || out.front() != '/') out.insert(out.begin(), '/');
    return out;
}

// "/pad//files/" gives "pad" and "files", "/" gives nothing; the loop runs while start <= size so
// the last piece is taken, and start passes size after it.
std::vector<std::string> PadUpload::RemoteFolders(std::string_view dir) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= dir.size()) {
        size_t slash = dir.find('/', start);
        if (slash == std::string_view::npos) slash = dir.size();
        if (slash > start) names.emplace_back(dir.substr(start, slash - start));
        start = slash + 1;
    }
    return names;
}

std::string PadUpload::RemoteFileName(const std::filesystem::path& local, bool lowerCase) {
    const std::string name = local.filename().string();
    return lowerCase ? LowerCase(name) : name;
}

// 512 of 2048 gives 25; a count past total is clamped to 100, and an unknown or zero total gives
// 0.
int PadUpload::ProgressPercent(long long transferred, long long total) {
    if (total <= 0) return 0;
    const long percent = std::lround(static_cast<double>(transferred) * 100.0 / static_cast<double>(total));
    return static_cast<int>(std::clamp(percent, 0L, 100L));
}

PadUpload::PadUpload(FtpClient& client) : client_(client) {}

void PadUpload::UseProxyFrom(const Settings& settings) {
    useFtpProxy = settings.FTPProxy_Auth;
    proxyHost = settings.FTPProxy_Server;
    proxyPort = PortNumber(settings.FTPProxy_Port, 0);
}

// result is taken by value, so the remote folder and name already set stay in the returned copy.
PadUpload::Result PadUpload::Fail(Result result, Step step, std::string_view message) {
    result.ok = false;
    result.failedStep = step;
    result.message = std::string(message);
    result.detail = client_.ErrorText();
    return result;
}

PadUpload::Result PadUpload::Upload(const std::filesystem::path& padFile, PadUploadFields& fields) {
    auto status = [this](std::string_view text) {
        if (onStatus) onStatus(text);
    };
    if (onProgress) onProgress(0);

    // Written back into fields so the window can show the normalised directory.
    fields.remoteDir = NormaliseRemoteDir(fields.remoteDir);
    const std::vector<std::string> folders = RemoteFolders(fields.remoteDir);

    client_.Binary = true;
    client_.TimeoutSeconds = kTimeoutSeconds;
    client_.HostName = fields.host;
    client_.Port = PortNumber(fields.port, kDefaultFtpPort);
    client_.UserName = fields.user;
    client_.Password = fields.password;
    client_.Passive = fields.passive;
    // The file and the account travel encrypted when the server can (in
    // passive mode).
    client_.TryTls = true;
    // Only the proxy's address is used here, never its kind or account.
    client_.ProxyKind = useFtpProxy ? FtpProxyKind::FtpProxy : FtpProxyKind::None;
    client_.ProxyHost = useFtpProxy ? proxyHost : std::string();
    client_.ProxyPort = useFtpProxy ? proxyPort : 0;
    client_.ProxyUser.clear();
    client_.ProxyPassword.clear();

    const long long total = FileSizeOf(padFile);
    // The client's own total is ignored; the percentage is against the local size read before the
    // session starts.
    client_.SetProgressCallback([this, total](std::int64_t done, std::int64_t) {
        if (onProgress) onProgress(ProgressPercent(done, total));
        return true;
    });

    Result result;
    result.remoteFolder = fields.remoteDir;
    result.remoteName = RemoteFileName(padFile, fields.lowerCase);
    // Every step returns from this lambda, so each failure still reaches the quit and the callback
    // reset below.
    auto run = [&]() -> Result {
        status(kConnecting);
        if (!client_.Open()) return Fail(result, Step::Connect, kConnectFailed);
        status(kAuthorizing);
        if (!client_.Login()) return Fail(result, Step::Login, kLoginFailed);
        status(kCreatingDir);
        for (size_t i = 0; i < folders.size(); ++i) {
            // The window processes its events before each folder after the first, not before the
            // first.
            if (i > 0 && processEvents) processEvents();
            client_.MakeFolder(folders[i]); // an existing folder is fine
            if (!client_.ChangeFolder(folders[i])) return Fail(result, Step::Folders, kFolderFailed);
        }
        client_.LocalFileName = padFile;
        client_.HostFileName = result.remoteName;
        status(kUploading);
        // A negative size is reported as an unreadable local file; this is checked only after the
        // folders were made, so they stay on the server.
        if (total < 0 || result.remoteName.empty()) {
            Result failed = Fail(result, Step::Upload, kUploadFailed);
            failed.detail = "cannot read the local file";
            return failed;
        }
        if (!client_.Upload()) return Fail(result, Step::Upload, kUploadFailed);
        result.ok = true;
        result.message = std::string(kUploaded);
        return result;
    };
    Result outcome = run();
    if (client_.Connected()) client_.Quit();
    // The callback captures this, so it is removed before Upload returns.
    client_.SetProgressCallback(nullptr);
    return outcome;
}

} // namespace quillon
