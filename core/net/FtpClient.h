#pragma once
// FTP client on libcurl, driven step by step: Open, Login, MakeFolder,
// ChangeFolder, Upload/Download, Quit. Every step reports its own success, and
// ErrorCode()/ErrorText() describe the last failure, so that a caller can say
// which step went wrong ("could not connect" versus "login refused" versus
// "could not enter the folder").
//
// How the steps map onto libcurl: one easy handle in a private multi handle
// keeps the control connection alive between steps (libcurl's connection
// cache). libcurl cannot stop a session after the server greeting, so Open()
// runs the whole session set-up (connect, greeting, USER, PASS, PWD) with a
// no-body request on the login folder. A refused login (curl error 67) still
// counts as a successful Open -- the server was reached and answered -- and is
// reported by the following Login(). Folder steps are no-body requests on the
// folder's address (CWD by CWD); MakeFolder sends MKD after entering the
// current folder. The transfer type (binary or ASCII) is set by libcurl
// before each transfer.
//
// Threads: one thread drives the client. Abort() and Connected() may be called
// from any other thread; Abort() wakes the waiting transfer at once.
//
// Passwords (account and proxy) are never put into addresses, messages or
// error texts.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// Proxy kinds of the FTP proxy setting.
enum class FtpProxyKind {
    None, // "-no proxy-" or empty: direct
    FtpProxy, // "FTP Proxy": an HTTP proxy used as a CONNECT tunnel (see below)
    Socks4, // "Socks 4"
    Socks4a, // "Socks 4a"
    Socks5, // "Socks 5" (host names are resolved by the proxy)
};

// The kind named by a setting value. "-no proxy-" and the empty text mean
// direct; "Socks 4", "Socks 4a" and "Socks 5" (any case) their SOCKS level;
// "FTP Proxy" and any other name the FTP proxy.
FtpProxyKind FtpProxyKindFromName(std::string_view name);

class FtpClient {
public:
    // Called during transfers with the bytes moved so far and the expected
    // total (0 when unknown). Returning false aborts the transfer.
    using ProgressFn = std::function<bool(std::int64_t done, std::int64_t total)>;

    // Error codes besides libcurl's CURLcode values (0 = success).
    static constexpr int kErrNotConnected = 1001; // no open session
    static constexpr int kErrLocalFile = 1002; // local file unreadable/unwritable
    static constexpr int kErrAborted = 42; // same as CURLE_ABORTED_BY_CALLBACK
    static constexpr int kErrLoginDenied = 67; // same as CURLE_LOGIN_DENIED

    FtpClient();
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // --- Settings (take effect at the next Open) ----------------------------
    std::string HostName;
    int Port = 21;
    std::string UserName;
    std::string Password;
    // Remote folder entered by ChangeFolder() without argument.
    std::string HostDirName;
    std::string HostFileName; // remote file of Upload/Download
    std::filesystem::path LocalFileName;
    bool Binary = true;
    bool Passive = true; // false: active mode (server connects back)
    FtpProxyKind ProxyKind = FtpProxyKind::None;
    std::string ProxyHost;
    int ProxyPort = 0;
    std::string ProxyUser; // empty: the proxy needs no authentication
    std::string ProxyPassword;
    // Explicit TLS (AUTH TLS, then protected data connections) when the
    // server offers it, plain FTP when it does not. The server's certificate
    // is always checked: one that fails makes Open() fail with the reason.
    // Passive mode only: libcurl cannot secure an active data connection
    // of a session driven step by step (the server answers 522).
    bool TryTls = false;
    // Certificates to trust (a PEM file); empty: the system's.
    std::string CaFile;
    // Seconds allowed for connecting, for each server reply and for a stalled
    // transfer; a time-out makes the step fail.
    int TimeoutSeconds = 15;

    void SetProgressCallback(ProgressFn fn);

    // --- Steps --------------------------------------------------------------
    bool Open();
    bool Login();
    // Enters folder: a plain name or a '/'-separated path relative to the
    // current folder; a leading '/' starts from the login folder, ".." goes up.
    bool ChangeFolder(std::string_view folder);
    bool ChangeFolder() { return ChangeFolder(HostDirName); }
    // Creates folder (same path rules) in the current folder; missing parent
    // folders of a nested path are created on the way. Fails when the last
    // folder could not be created (also when it already exists).
    bool MakeFolder(std::string_view folder);
    // Stores LocalFileName as HostFileName in the current folder.
    bool Upload();
    // Fetches HostFileName of the current folder into LocalFileName; the local
    // file is replaced only after a complete transfer.
    bool Download();
    // Ends the session (QUIT) and closes the connection.
    bool Quit();
    // Ends the running step at once (it fails with kErrAborted) and closes the
    // session. Safe from any thread; a no-op when idle and not connected.
    void Abort();
    bool Connected() const { return connected_.load(); }

    // The current folder, as '/'-separated path relative to the login folder.
    std::string CurrentFolder() const;

    // --- Outcome of the last step -------------------------------------------
    int ErrorCode() const { return errorCode_; } // 0 = success
    const std::string& ErrorText() const { return errorText_; }
    // Last FTP reply code seen by the last step (220, 230, 226, 550, ...).
    int ReplyCode() const { return replyCode_; }

private:
    struct Request;
    int Perform(const Request& request);
    bool Fail(int code, std::string text);
    bool Succeed();
    bool EnsureHandles();
    void CloseSession();
    std::string BaseUrl() const;
    std::string FolderUrl(const std::vector<std::string>& folder) const;
    bool ResolveFolder(std::string_view path, std::vector<std::string>& out) const;
    void ApplyConnectionOptions();

    void* easy_ = nullptr; // CURL*
    void* multi_ = nullptr; // CURLM*
    mutable std::mutex multiMutex_; // guards multi_ against Abort() from elsewhere
    std::atomic<bool> abort_{false};
    std::atomic<bool> connected_{false};

    bool loginChecked_ = false; // Open() found the login accepted
    int loginError_ = 0; // the login outcome Open() found
    std::string loginErrorText_;
    std::vector<std::string> folder_;
    ProgressFn progress_;

    int errorCode_ = 0;
    std::string errorText_;
    int replyCode_ = 0;
    char curlError_[256] = {};
};

} // namespace quillon
