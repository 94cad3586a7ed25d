/*
 * Runs an FTP session as a series of libcurl requests on one easy handle that is added to a
 * private multi handle for each request. Each step checks its preconditions, fills a Request and
 * hands it to Perform. Perform resets the easy handle, reapplies the connection settings, loops on
 * the multi handle until the request ends or abort_ is set, then records the reply code and
 * whether a live socket remains in connected_. folder_ holds the current folder as segments
 * relative to the login folder; ResolveFolder and FolderUrl turn paths into folder addresses.
 * Every outcome passes through Fail or Succeed into errorCode_ and errorText_.
 */
#include "core/net/FtpClient.h"

#include "core/net/CurlGlobal.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {

namespace {

// ASCII-only case folding; texts of different length never match.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Strips only spaces and tabs; an all-blank text gives "".
std::string Trimmed(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

// Owns the command list given to CURLOPT_POSTQUOTE, which must stay alive until the request has
// finished.
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Percent-encodes one path segment, so a '/' or a blank inside a name stays part of that segment.
// A null result from libcurl becomes "".
std::string Escape(CURL* easy, const std::string& segment) {
    char* e = curl_easy_escape(easy, segment.c_str(), int(segment.size()));
    std::string out = e ? e : "";
    curl_free(e);
    return out;
}

} // namespace

// The name is trimmed first, so " socks 5 " gives Socks5, while "Socks5" without the blank falls
// through to FtpProxy.
FtpProxyKind FtpProxyKindFromName(std::string_view name) {
    std::string n = Trimmed(name);
    if (n.empty() || EqualsNoCase(n, "-no proxy-")) return FtpProxyKind::None;
    if (EqualsNoCase(n, "Socks 4")) return FtpProxyKind::Socks4;
    if (EqualsNoCase(n, "Socks 4a")) return FtpProxyKind::Socks4a;
    if (EqualsNoCase(n, "Socks 5")) return FtpProxyKind::Socks5;
    return FtpProxyKind::FtpProxy;
}

// One libcurl request of a step.
struct FtpClient::Request {
    // With noBody set, the request only walks to the address (login, CWD) and moves no file data.
    // inSize -1 means the size is unknown. postQuote holds commands sent after the request; a
    // leading '*' lets that command fail without failing the request.
    std::string url;
    bool noBody = false;
    bool upload = false;
    std::FILE* in = nullptr;
    std::int64_t inSize = -1;
    std::FILE* out = nullptr;
    bool transfer = false; // a file body moves: report progress
    std::vector<std::string> postQuote;
};

namespace {

// Lives on Perform's stack and is reached through CURLOPT_XFERINFODATA, so it is valid only while
// that Perform runs.
struct CallbackState {
    FtpClient::ProgressFn* progress;
    std::atomic<bool>* abort;
    std::int64_t uploadSize;
    bool transfer;
    bool upload;
};

// Returning 0 at end of file ends the upload; a read error aborts it.
size_t ReadBody(char* buffer, size_t size, size_t count, void* userdata) {
    auto* f = static_cast<std::FILE*>(userdata);
    size_t n = std::fread(buffer, 1, size * count, f);
    if (n == 0 && std::ferror(f)) return CURL_READFUNC_ABORT;
    return n;
}

// A short count, from a failing write, makes libcurl fail the transfer.
size_t WriteBody(char* data, size_t size, size_t count, void* userdata) {
    auto* f = static_cast<std::FILE*>(userdata);
    return std::fwrite(data, 1, size * count, f);
}

// Called for every request, including no-body ones, so abort_ is checked even during login and
// CWD. Progress is reported only for transfers. For uploads the file size is used as the total,
// because ultotal can be 0. A nonzero return makes libcurl end the request with code 42, which
// equals kErrAborted.
int Progress(void* clientp, curl_off_t dltotal, curl_off_t dlnow, curl_off_t ultotal, curl_off_t ulnow) {
    auto* s = static_cast<CallbackState*>(clientp);
    if (s->abort->load()) return 1;
    if (s->transfer && *s->progress) {
        bool go = s->upload ? (*s->progress)(ulnow, s->uploadSize >= 0 ? s->uploadSize : ultotal)
                            : (*s->progress)(dlnow, dltotal);
        if (!go) return 1;
    }
    return 0;
}

} // namespace

// The global set-up must come before any handle is made; a failure there throws std::runtime_error
// out of the constructor.
FtpClient::FtpClient() { EnsureCurlGlobalInit(); }

FtpClient::~FtpClient() { CloseSession(); }

void FtpClient::SetProgressCallback(ProgressFn fn) { progress_ = std::move(fn); }

// For example, {"a","b"} gives "a/b"; the login folder gives "".
std::string FtpClient::CurrentFolder() const {
    std::string out;
    for (const auto& s : folder_) {
        if (!out.empty()) out += '/';
        out += s;
    }
    return out;
}

// Returns false, so callers can write "return Fail(...)".
bool FtpClient::Fail(int code, std::string text) {
    errorCode_ = code;
    errorText_ = std::move(text);
    return false;
}

bool FtpClient::Succeed() {
    errorCode_ = 0;
    errorText_.clear();
    return true;
}

// Handles are created lazily, under the mutex, so Abort never sees multi_ half set.
bool FtpClient::EnsureHandles() {
    std::lock_guard<std::mutex> lock(multiMutex_);
    if (!multi_) multi_ = curl_multi_init();
    if (!easy_) easy_ = curl_easy_init();
    return multi_ && easy_;
}

// After this, the next EnsureHandles makes fresh handles, and the next request opens a new
// connection.
void FtpClient::CloseSession() {
    std::lock_guard<std::mutex> lock(multiMutex_);
    // Cleaning up the multi handle closes its cached connections; libcurl
    // sends QUIT on a control connection that is still in good state.
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
    if (easy_) curl_easy_cleanup(static_cast<CURL*>(easy_));
    multi_ = nullptr;
    easy_ = nullptr;
    connected_ = false;
}

std::string FtpClient::BaseUrl() const {
    std::string host = HostName;
    if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
    return "ftp://" + host + ":" + std::to_string(Port) + "/";
}

// Every segment ends in '/', so libcurl treats the address as a folder and enters it CWD by CWD:
// {"a b","c"} gives ".../a%20b/c/".
std::string FtpClient::FolderUrl(const std::vector<std::string>& folder) const {
    std::string url = BaseUrl();
    for (const auto& s : folder) url += Escape(static_cast<CURL*>(easy_), s) + "/";
    return url;
}

// Trace from folder_ {"a"}: "../x" pops to {} and then gives {"x"}; ".." from {} returns false.
// Empty parts (from "//" or a trailing '/') and "." are skipped. out is overwritten even when
// false is returned.
bool FtpClient::ResolveFolder(std::string_view path, std::vector<std::string>& out) const {
    out = (!path.empty() && path.front() == '/') ? std::vector<std::string>{} : folder_;
    size_t pos = 0;
    // The "<=" also visits the last part after the final '/'; pos then becomes size+1 and the loop
    // ends.
    while (pos <= path.size()) {
        size_t slash = path.find('/', pos);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view part = path.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (out.empty()) return false; // above the login folder
            out.pop_back();
            continue;
        }
        out.emplace_back(part);
    }
    return true;
}

// Must run after every curl_easy_reset, which clears all options. A TimeoutSeconds of 0 or less
// falls back to 15 seconds, and the accept time-out takes milliseconds: 15 gives 15000.
void FtpClient::ApplyConnectionOptions() {
    auto* e = static_cast<CURL*>(easy_);
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, curlError_);
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(e, CURLOPT_USERNAME, UserName.c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, Password.c_str());
    long timeout = TimeoutSeconds > 0 ? TimeoutSeconds : 15;
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, timeout);
    curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, timeout);
    curl_easy_setopt(e, CURLOPT_ACCEPTTIMEOUT_MS, timeout * 1000L);
    // A transfer that moves nothing for the time-out counts as failed.
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, timeout);
    // ASCII mode when Binary is false: libcurl sends TYPE A before the transfer.
    curl_easy_setopt(e, CURLOPT_TRANSFERTEXT, Binary ? 0L : 1L);
    // Active mode: the server connects back to the address of our end of the
    // control connection.
    curl_easy_setopt(e, CURLOPT_FTPPORT, Passive ? nullptr : "-");
    // TLS is tried only in passive mode; in active mode the session stays plain.
    const bool tls = TryTls && Passive;
    curl_easy_setopt(e, CURLOPT_USE_SSL, tls ? long(CURLUSESSL_TRY) : long(CURLUSESSL_NONE));
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!CaFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, CaFile.c_str());

    if (ProxyKind == FtpProxyKind::None || ProxyHost.empty()) {
        // Only our own settings choose a proxy, never the environment.
        curl_easy_setopt(e, CURLOPT_PROXY, "");
        curl_easy_setopt(e, CURLOPT_NOPROXY, "");
        return;
    }
    curl_easy_setopt(e, CURLOPT_PROXY, ProxyHost.c_str());
    curl_easy_setopt(e, CURLOPT_PROXYPORT, long(ProxyPort));
    // The default CURLPROXY_HTTP serves FtpKind::FtpProxy.
    long type = CURLPROXY_HTTP;
    switch (ProxyKind) {
    case FtpProxyKind::Socks4: type = CURLPROXY_SOCKS4; break;
    case FtpProxyKind::Socks4a: type = CURLPROXY_SOCKS4A; break;
    case FtpProxyKind::Socks5: type = CURLPROXY_SOCKS5_HOSTNAME; break;
    default:
        // The FTP proxy: an HTTP proxy that opens a CONNECT tunnel for the
        // control connection and one for each passive data connection, so
        // the FTP commands reach the server unchanged.
        curl_easy_setopt(e, CURLOPT_HTTPPROXYTUNNEL, 1L);
        break;
    }
    curl_easy_setopt(e, CURLOPT_PROXYTYPE, type);
    if (!ProxyUser.empty()) {
        curl_easy_setopt(e, CURLOPT_PROXYUSERNAME, ProxyUser.c_str());
        curl_easy_setopt(e, CURLOPT_PROXYPASSWORD, ProxyPassword.c_str());
    }
}

// Returns the CURLcode of the request, kErrAborted, or CURLE_OUT_OF_MEMORY when no handle could be
// made. ErrorCode and ErrorText are always set to match.
int FtpClient::Perform(const Request& request) {
    replyCode_ = 0;
    if (!EnsureHandles()) {
        Fail(CURLE_OUT_OF_MEMORY, "cannot create a curl handle");
        return CURLE_OUT_OF_MEMORY;
    }
    auto* e = static_cast<CURL*>(easy_);
    auto* m = static_cast<CURLM*>(multi_);
    curl_easy_reset(e); // keeps the live connection
    curlError_[0] = 0;
    ApplyConnectionOptions();
    curl_easy_setopt(e, CURLOPT_URL, request.url.c_str());

    // Pointers to progress_ and abort_ are stored, so a callback set or an Abort made during the
    // request is seen by Progress.
    CallbackState cb{&progress_, &abort_, request.inSize, request.transfer, request.upload};
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Progress);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &cb);

    if (request.noBody) curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    if (request.upload) {
        curl_easy_setopt(e, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(e, CURLOPT_READFUNCTION, &ReadBody);
        curl_easy_setopt(e, CURLOPT_READDATA, request.in);
        curl_easy_setopt(e, CURLOPT_INFILESIZE_LARGE, curl_off_t(request.inSize));
    }
    if (request.out) {
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, request.out);
    }
    curl_slist* list = nullptr;
    for (const auto& q : request.postQuote) list = curl_slist_append(list, q.c_str());
    // quote frees the list when Perform returns; the option is cleared before that happens.
    Slist quote(list);
    if (quote) curl_easy_setopt(e, CURLOPT_POSTQUOTE, quote.get());

    // -1 marks "not finished": every CURLcode and kErrAborted are zero or more.
    int result = -1;
    if (abort_) {
        result = kErrAborted;
    } else if (curl_multi_add_handle(m, e) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
    } else {
        while (result < 0) {
            int running = 0;
            curl_multi_perform(m, &running);
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
                // Messages for other handles are drained and ignored; only the end of our handle
                // sets result.
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == e) result = msg->data.result;
            }
            if (result >= 0) break;
            if (abort_) {
                result = kErrAborted;
                break;
            }
            // Abort() wakes this wait through curl_multi_wakeup.
            curl_multi_poll(m, nullptr, 0, 1000, nullptr);
        }
        // Read even after a failure, so ReplyCode can show a server refusal such as 550.
        long reply = 0;
        curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &reply);
        replyCode_ = int(reply);
        curl_socket_t sock = CURL_SOCKET_BAD;
        // Asked while the handle is still in the multi handle, whose cache
        // holds the connection the request used.
        if (curl_easy_getinfo(e, CURLINFO_ACTIVESOCKET, &sock) != CURLE_OK) sock = CURL_SOCKET_BAD;
        curl_multi_remove_handle(m, e);
        // The session counts as open only when a socket is still cached for the handle; a request
        // that ended with the connection closed leaves connected_ false.
        connected_ = result != kErrAborted && sock != CURL_SOCKET_BAD;
    }
    curl_easy_setopt(e, CURLOPT_POSTQUOTE, nullptr);

    if (result == kErrAborted) {
        // An interrupted session is in an unknown state: close it.
        CloseSession();
        Fail(kErrAborted, "operation aborted");
    } else if (result != CURLE_OK) {
        // libcurl's error buffer holds the more specific text; the generic text is used only when
        // the buffer is empty.
        Fail(result,
             curlError_[0] ? std::string(curlError_) : std::string(curl_easy_strerror(CURLcode(result))));
    } else {
        Succeed();
    }
    return result;
}

// Resets every per-session state, including abort_, so a client can be reopened after Abort or
// Quit.
bool FtpClient::Open() {
    CloseSession();
    abort_ = false;
    folder_.clear();
    loginChecked_ = false;
    loginError_ = 0;
    loginErrorText_.clear();
    if (HostName.empty()) return Fail(CURLE_URL_MALFORMAT, "no host name");

    Request r;
    r.url = BaseUrl();
    r.noBody = true;
    int rc = Perform(r);
    if (rc == CURLE_OK) {
        loginChecked_ = true;
        return true;
    }
    if (rc == CURLE_LOGIN_DENIED) {
        // Reached and greeted by the server; the login step reports this.
        loginChecked_ = true;
        loginError_ = rc;
        loginErrorText_ = errorText_;
        connected_ = true; // the session is open until Login() reports it
        return Succeed();
    }
    return false;
}

// Reports the login outcome that Open found, once. A refused login also closes the session, so a
// second Login then fails with kErrNotConnected.
bool FtpClient::Login() {
    if (!loginChecked_) return Fail(kErrNotConnected, "not connected");
    if (loginError_ != 0) {
        int code = loginError_;
        std::string text = loginErrorText_;
        loginError_ = 0;
        loginChecked_ = false;
        CloseSession();
        return Fail(code, text);
    }
    if (!connected_) return Fail(kErrNotConnected, "not connected");
    return Succeed();
}

// folder_ changes only when the server accepted every CWD; on failure the current folder stays as
// it was.
bool FtpClient::ChangeFolder(std::string_view folder) {
    if (!connected_) return Fail(kErrNotConnected, "not connected");
    std::vector<std::string> target;
    if (!ResolveFolder(folder, target))
        return Fail(CURLE_REMOTE_ACCESS_DENIED, "folder outside the login folder");
    Request r;
    r.url = FolderUrl(target);
    r.noBody = true;
    if (Perform(r) != CURLE_OK) return false;
    folder_ = std::move(target);
    return true;
}

// Trace from folder_ {"a"}: "b/c" gives target {"a","b","c"}, which lies below, so base is {"a"}
// and the commands are "*MKD b" and "MKD b/c". "../x" gives {"x"}, which does not lie below, so
// base is {} and the command is "MKD x". Each MKD path is relative to the base folder.
bool FtpClient::MakeFolder(std::string_view folder) {
    if (!connected_) return Fail(kErrNotConnected, "not connected");
    std::vector<std::string> target;
    if (!ResolveFolder(folder, target) || target.empty())
        return Fail(CURLE_QUOTE_ERROR, "no folder to create");
    // Work from the current folder when the new one lies below it (the usual
    // case: one name in the current folder), else from the login folder.
    std::vector<std::string> base;
    bool below = target.size() > folder_.size() && std::equal(folder_.begin(), folder_.end(), target.begin());
    if (below) base = folder_;
    Request r;
    r.url = FolderUrl(base);
    r.noBody = true;
    std::string path;
    for (size_t i = base.size(); i < target.size(); ++i) {
        if (!path.empty()) path += '/';
        path += target[i];
        // Missing parents are created on the way; their failure (they may
        // exist already) is ignored, only the last folder counts.
        r.postQuote.push_back((i + 1 < target.size() ? "*MKD " : "MKD ") + path);
    }
    return Perform(r) == CURLE_OK;
}

// HostFileName must be a single name. The local file must be a regular file, whose size goes to
// libcurl and serves as the progress total. It is closed when in goes out of scope.
bool FtpClient::Upload() {
    if (!connected_) return Fail(kErrNotConnected, "not connected");
    if (HostFileName.empty() || HostFileName.find('/') != std::string::npos)
        return Fail(CURLE_URL_MALFORMAT, "invalid remote file name");
    File in(std::fopen(LocalFileName.c_str(), "rb"));
    if (!in) return Fail(kErrLocalFile, "cannot read the local file");
    struct stat st {};
    if (fstat(fileno(in.get()), &st) != 0 || !S_ISREG(st.st_mode))
        return Fail(kErrLocalFile, "cannot read the local file");

    Request r;
    // The handle must exist before Escape uses easy_.
    if (!EnsureHandles()) return Fail(CURLE_OUT_OF_MEMORY, "cannot create a curl handle");
    r.url = FolderUrl(folder_) + Escape(static_cast<CURL*>(easy_), HostFileName);
    r.upload = true;
    r.transfer = true;
    r.in = in.get();
    r.inSize = st.st_size;
    return Perform(r) == CURLE_OK;
}

// The target stays untouched on any failure; only the temporary file is removed.
bool FtpClient::Download() {
    if (!connected_) return Fail(kErrNotConnected, "not connected");
    if (HostFileName.empty() || HostFileName.find('/') != std::string::npos)
        return Fail(CURLE_URL_MALFORMAT, "invalid remote file name");
    if (LocalFileName.empty()) return Fail(kErrLocalFile, "no local file name");

    // The answer goes to a temporary file beside the target, renamed over it
    // only after a complete transfer.
    std::filesystem::path target = LocalFileName;
    // "out/data.bin" gives "out/.data.bin.XXXXXX"; the temporary file lies in the target's folder,
    // so the rename stays within one file system.
    std::string tmpl = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    // A bare file name puts the temporary file in the working directory.
    if (target.parent_path().empty()) tmpl = "." + target.filename().string() + ".XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = mkstemp(name.data());
    if (fd < 0) return Fail(kErrLocalFile, "cannot write the local file");
    // mkstemp creates the file readable by its owner only; this widens it to 0644.
    fchmod(fd, 0644);
    std::string tmpName(name.data());
    File out(fdopen(fd, "wb"));
    if (!out) {
        ::close(fd);
        ::unlink(tmpName.c_str());
        return Fail(kErrLocalFile, "cannot write the local file");
    }

    Request r;
    if (!EnsureHandles()) {
        out.reset();
        ::unlink(tmpName.c_str());
        return Fail(CURLE_OUT_OF_MEMORY, "cannot create a curl handle");
    }
    r.url = FolderUrl(folder_) + Escape(static_cast<CURL*>(easy_), HostFileName);
    r.transfer = true;
    r.out = out.get();
    bool ok = Perform(r) == CURLE_OK;
    // Data is flushed and synced before the rename, and a failing fclose also counts as a failed
    // write.
    bool written = std::fflush(out.get()) == 0 && fsync(fileno(out.get())) == 0;
    written = (std::fclose(out.release()) == 0) && written;
    if (ok && !written) {
        ok = false;
        Fail(kErrLocalFile, "cannot write the local file");
    }
    // The rename happens only after a complete transfer and a good write.
    if (ok && std::rename(tmpName.c_str(), target.c_str()) != 0) {
        ok = false;
        Fail(kErrLocalFile, "cannot write the local file");
    }
    if (!ok) ::unlink(tmpName.c_str());
    return ok;
}

// Cleaning up the multi handle sends QUIT on a control connection that is still good.
bool FtpClient::Quit() {
    CloseSession();
    loginChecked_ = false;
    loginError_ = 0;
    folder_.clear();
    return Succeed();
}

// abort_ is set before taking the lock, so the loop in Perform sees it once woken. The lock keeps
// CloseSession from freeing multi_ during the wake-up. abort_ stays set until the next Open, so
// every step before it ends at once with kErrAborted.
void FtpClient::Abort() {
    abort_ = true;
    std::lock_guard<std::mutex> lock(multiMutex_);
    if (multi_) curl_multi_wakeup(static_cast<CURLM*>(multi_));
    connected_ = false;
}

} // namespace quillon
