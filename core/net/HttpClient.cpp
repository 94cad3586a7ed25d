/*
 * Runs HTTP requests on libcurl's multi interface with one reused easy handle, and follows
 * redirects itself one hop at a time. Perform or Start marks the client busy under mutex_, then
 * Execute copies the events and calls Run, which loops RunHop over the hops; RunHop sets up the
 * handle, drives it with the private Perform and lets JudgeHop turn its end into the result.
 * Transfer holds one request's state, and libcurl calls its static OnHeader, OnWrite and
 * OnProgress with a Transfer pointer during a hop. abort_ is set under mutex_ by AbortLocked and
 * read atomically by the running transfer; busy_ and the idle_ condition let Perform, Start, Wait,
 * Recreate and the destructor wait for the running request to end.
 */
#include "core/net/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "core/net/Cookies.h"
#include "core/net/CurlGlobal.h"
#include "core/text/TextHelpers.h"

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;

// The header keeps the handles as void*; these two casts give back the libcurl types.
CURL* Easy(void* p) { return static_cast<CURL*>(p); }
CURLM* Multi(void* p) { return static_cast<CURLM*>(p); }

// Trailing CR, LF, space and tab are stripped, but only space and tab in front: " Location:
// /a\r\n" becomes "Location: /a".
std::string_view TrimLine(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    return s;
}

// 300, 304 and 305 are not redirects here, so such answers become the document.
bool IsRedirectStatus(int code) {
    return code == 301 || code == 302 || code == 303 || code == 307 || code == 308;
}

// Splits "Name: value" and tells whether Name is name (any case).
bool HeaderIs(std::string_view line, std::string_view name, std::string_view& value) {
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return false;
    if (!SameTextNoCase(TrimLine(line.substr(0, colon)), name)) return false;
    value = TrimLine(line.substr(colon + 1));
    return true;
}

// Resolves location against base (relative forms included); "" when it is no
// usable address.
std::string ResolveLocation(const std::string& base, const std::string& location) {
    CURLU* u = curl_url();
    if (!u) return {};
    std::string out;
    unsigned flags = CURLU_ALLOW_SPACE;
    if (curl_url_set(u, CURLUPART_URL, base.c_str(), flags) == CURLUE_OK &&
        curl_url_set(u, CURLUPART_URL, location.c_str(), flags) == CURLUE_OK) {
        char* full = nullptr;
        if (curl_url_get(u, CURLUPART_URL, &full, 0) == CURLUE_OK && full) {
            out = full;
            curl_free(full);
        }
    }
    curl_url_cleanup(u);
    std::string encoded;
    for (char c : out) {
        if (c == ' ')
            encoded += "%20";
        else
            encoded += c;
    }
    return encoded;
}

} // namespace

const char* HttpOutcomeName(HttpOutcome outcome) {
    switch (outcome) {
    case HttpOutcome::Completed: return "completed";
    case HttpOutcome::Aborted: return "aborted";
    case HttpOutcome::TimedOut: return "timed out";
    case HttpOutcome::TooManyRedirects: return "too many redirects";
    case HttpOutcome::Failed: return "failed";
    }
    // Reached only for a value outside the enumerators, such as one made by a cast.
    return "failed";
}

// State of one request while it runs (all its hops).
struct HttpClient::Transfer {
    // Back pointer through which the static callbacks reach mutex_, cookies_ and abort_.
    HttpClient* client = nullptr;
    // Private copies taken at the start, so callbacks read them without taking mutex_.
    HttpEvents events;
    HttpClientConfig config;
    // Points at the caller's request in Perform, or at the copy held by the worker's lambda in
    // Start; either lives until Run returns.
    const HttpRequest* request = nullptr;

    // Starts as the request's method and may turn from Post to Get on a redirect; sendBody follows
    // it.
    HttpMethod method = HttpMethod::Get;
    std::string url;
    bool sendBody = false;
    bool hasDeadline = false;
    // Set once in Run, so the time-out counts over all hops together.
    Clock::time_point deadline;
    bool timedOut = false;
    int idleSeconds = 0;
    Clock::time_point lastActivity;
    // Limit on body bytes over all hops, redirect bodies included; 0 means none.
    std::int64_t maxAnswer = 0;
    bool tooLarge = false;
    std::int64_t headerBytes = 0; // header lines of the current hop
    bool headersTooLarge = false;

    HttpResult result;

    // The current hop.
    int status = 0;
    std::string reason;
    std::vector<std::string> headers;
    std::string location;
    bool headersDone = false;
    bool follow = false; // this answer is a redirect that will be taken
    bool tooMany = false; // ... but the limit is reached
    bool document = false; // this answer is the document
    std::FILE* file = nullptr;
    std::filesystem::path partPath;
    std::string fileError;
    std::int64_t sentBefore = 0; // bytes sent by earlier hops
    // -1 makes the first progress call count as a change.
    std::int64_t lastUl = -1, lastDl = -1;
    // libcurl writes its message here; the array lives in Transfer so it outlives every hop that
    // uses it.
    char errorBuffer[CURL_ERROR_SIZE] = {};

    // A new hop starts with an empty answer.
    void BeginHop() {
        // Only per-hop state is reset; result, deadline, sentBefore and fileError carry over to
        // the next hop.
        status = 0;
        reason.clear();
        headers.clear();
        location.clear();
        headersDone = follow = tooMany = document = false;
        headerBytes = 0;
        headersTooLarge = false;
        lastUl = lastDl = -1;
        errorBuffer[0] = '\0';
        lastActivity = Clock::now();
    }

    bool DeadlinePassed() const { return hasDeadline && Clock::now() >= deadline; }
    // With idleSeconds 30, a last byte 31 seconds ago makes this true; 0 disables the check.
    bool Idle() const {
        return idleSeconds > 0 && Clock::now() - lastActivity >= std::chrono::seconds(idleSeconds);
    }

    // Called from OnHeader once the final answer's header block ends. "wb" truncates any earlier
    // ".part" file; a failed open is recorded, OnWrite then refuses data and the hop fails, yet
    // onDocumentBegin still fires.
    void BeginDocument() {
        document = true;
        if (!request->answerFile.empty()) {
            partPath = request->answerFile;
            partPath += ".part";
            file = std::fopen(partPath.c_str(), "wb");
            if (!file) fileError = "cannot create " + request->answerFile.string();
        }
        if (events.onDocumentBegin) events.onDocumentBegin(status, url);
    }

    // Closes the page file; a complete answer replaces the target file.
    void EndDocument(bool complete) {
        if (!document) return;
        document = false;
        if (file) {
            bool ok = std::fflush(file) == 0;
            ok = std::fclose(file) == 0 && ok;
            file = nullptr;
            std::error_code ec;
            if (complete && ok && fileError.empty()) {
                std::filesystem::rename(partPath, request->answerFile, ec);
                if (ec) fileError = "cannot write " + request->answerFile.string();
            } else if (complete && fileError.empty()) {
                fileError = "cannot write " + request->answerFile.string();
            }
            if (!complete || !fileError.empty()) std::filesystem::remove(partPath, ec);
        }
        if (events.onDocumentEnd) events.onDocumentEnd();
    }

    // libcurl calls this for each header line, the status line and the blank terminator included;
    // returning anything but n makes it end the transfer with an error.
    static size_t OnHeader(char* buffer, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        t->lastActivity = Clock::now();
        // A server that never ends its header lines fills no memory: the
        // hop fails once they pass the bound.
        t->headerBytes += static_cast<std::int64_t>(n);
        // headerBytes is not reset by a status line, so interim 1xx answers count toward the bound
        // too.
        if (t->headerBytes > HttpClient::kMaxHeaderBytes) {
            t->headersTooLarge = true;
            return 0;
        }
        std::string_view line(buffer, n);
        // A status line starts a fresh header block, dropping the lines of an interim 1xx answer.
        // "HTTP/1.1 302 Found" gives code "302" and reason "Found"; "HTTP/2 200" leaves the reason
        // empty.
        if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
            // Status line: "HTTP/1.1 302 Found".
            t->status = 0;
            t->reason.clear();
            t->headers.clear();
            t->location.clear();
            t->headersDone = false;
            auto rest = TrimLine(line);
            auto sp = rest.find(' ');
            if (sp != std::string_view::npos) {
                rest.remove_prefix(sp + 1);
                auto sp2 = rest.find(' ');
                auto code = rest.substr(0, sp2);
                t->status = static_cast<int>(DigitsToInt(code));
                if (sp2 != std::string_view::npos) t->reason = TrimLine(rest.substr(sp2 + 1));
            }
            return n;
        }
        auto trimmed = TrimLine(line);
        if (trimmed.empty()) {
            // status >= 200 skips the blank line after a 1xx block; headersDone keeps the decision
            // to one per answer.
            if (t->status >= 200 && !t->headersDone) {
                t->headersDone = true;
                const HttpRequest& r = *t->request;
                t->follow = r.followRedirects && IsRedirectStatus(t->status) && !t->location.empty();
                // redirects counts hops already followed: with kMaxRedirects 5 the sixth redirect
                // answer sets tooMany, and its body is not kept as a document.
                if (t->follow && t->result.redirects >= kMaxRedirects) {
                    t->follow = false;
                    t->tooMany = true;
                }
                if (!t->follow && !t->tooMany) t->BeginDocument();
            }
            return n;
        }
        t->headers.emplace_back(trimmed);
        std::string_view value;
        if (HeaderIs(trimmed, "Set-Cookie", value)) {
            bool taken;
            {
                // Merged under mutex_ because CookieText and SetCookieText may run on other
                // threads; onCookie is called after the lock is released, so a handler can call
                // CookieText on this non-recursive mutex.
                std::lock_guard<std::mutex> lock(t->client->mutex_);
                taken = AcceptCookie(t->client->cookies_, value);
            }
            if (taken && t->events.onCookie) t->events.onCookie(std::string(value));
        } else if (HeaderIs(trimmed, "Location", value)) {
            // When several Location lines come, the last one wins.
            t->location = value;
        }
        return n;
    }

    static size_t OnWrite(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        size_t n = size * count;
        // Counted before the limit check and before the document check: with maxAnswer 1000, the
        // write that brings the total to 1001 returns 0, libcurl ends the transfer and JudgeHop
        // reports the size.
        t->result.bytesReceived += static_cast<std::int64_t>(n);
        t->lastActivity = Clock::now();
        if (t->maxAnswer > 0 && t->result.bytesReceived > t->maxAnswer) {
            t->tooLarge = true;
            return 0;
        }
        if (!t->document) return n; // body of a redirect answer
        if (t->file) {
            if (std::fwrite(data, 1, n, t->file) != n) {
                t->fileError = "cannot write " + t->request->answerFile.string();
                return 0;
            }
        } else if (!t->fileError.empty()) {
            return 0;
        } else {
            t->result.body.append(data, n);
        }
        if (t->events.onDocumentData)
            t->events.onDocumentData(std::string_view(data, n), t->result.bytesReceived);
        return n;
    }

    // libcurl calls this periodically, also while no bytes move, which lets abort, deadline and
    // idle time be checked; a nonzero return ends the transfer.
    static int OnProgress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
        auto* t = static_cast<Transfer*>(user);
        if (t->client->abort_.load() != kNone) return 1;
        if (t->DeadlinePassed()) {
            t->timedOut = true;
            return 1;
        }
        bool sentMore = ulnow != t->lastUl;
        bool changed = sentMore || dlnow != t->lastDl;
        // lastActivity is refreshed before the idle check, so a transfer that just moved bytes is
        // never judged idle.
        if (changed) t->lastActivity = Clock::now();
        if (t->Idle()) {
            t->timedOut = true;
            return 1;
        }
        t->lastUl = ulnow;
        t->lastDl = dlnow;
        // sentBefore keeps totals rising over hops: 500 bytes in an earlier hop plus ulnow 200
        // reports 700.
        if (sentMore && ulnow > 0 && t->events.onSendData) t->events.onSendData(t->sentBefore + ulnow);
        if (changed) {
            if (t->events.onProgress) t->events.onProgress(t->sentBefore + ulnow, t->result.bytesReceived);
        }
        return 0;
    }
};

// Either handle may be null here; Run then fails each request with "cannot create a network
// handle".
HttpClient::HttpClient(HttpClientConfig config) : config_(std::move(config)) {
    EnsureCurlGlobalInit();
    easy_ = curl_easy_init();
    multi_ = curl_multi_init();
}

HttpClient::~HttpClient() {
    // Joins the client's own thread first, then aborts a Perform running on another thread and
    // waits for busy_ to clear, so the handles are not cleaned up while in use.
    JoinWorker();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        AbortLocked();
        idle_.wait(lock, [this] { return !busy_; });
    }
    if (easy_) curl_easy_cleanup(Easy(easy_));
    if (multi_) curl_multi_cleanup(Multi(multi_));
}

// The caller holds mutex_. curl_multi_wakeup breaks curl_multi_poll, so the hop loop sees abort_
// at once instead of after up to a second.
void HttpClient::AbortLocked() {
    if (!busy_) return;
    abort_.store(kUserAbort);
    if (multi_) curl_multi_wakeup(Multi(multi_));
}

void HttpClient::Abort() {
    std::lock_guard<std::mutex> lock(mutex_);
    AbortLocked();
}

bool HttpClient::Busy() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_;
}

void HttpClient::JoinWorker() {
    if (!worker_.joinable()) return;
    // A thread cannot join itself; std::thread::join would throw when called from the worker, e.g.
    // by an event handler.
    if (worker_.get_id() == std::this_thread::get_id()) return;
    Abort();
    worker_.join();
}

void HttpClient::Recreate(const HttpClientConfig& config) {
    JoinWorker();
    std::unique_lock<std::mutex> lock(mutex_);
    AbortLocked();
    idle_.wait(lock, [this] { return !busy_; });
    // config_ changes only while idle; a running Transfer keeps its own copy anyway.
    config_ = config;
}

HttpClientConfig HttpClient::Config() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return config_;
}

void HttpClient::SetEvents(HttpEvents events) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_ = std::move(events);
}

std::string HttpClient::CookieText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cookies_;
}

void HttpClient::SetCookieText(std::string text) {
    std::lock_guard<std::mutex> lock(mutex_);
    cookies_ = std::move(text);
}

HttpResult HttpClient::LastResult() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
}

HttpResult HttpClient::Perform(const HttpRequest& request) {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        // A request running on another thread is aborted and awaited. busy_ is set and abort_
        // cleared under the same lock, so an earlier Abort does not end the new request.
        AbortLocked();
        idle_.wait(lock, [this] { return !busy_; });
        busy_ = true;
        abort_.store(kNone);
    }
    return Execute(request);
}

void HttpClient::Start(HttpRequest request) {
    // Assigning to a still joinable std::thread calls std::terminate, so the previous worker is
    // joined first.
    JoinWorker();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        AbortLocked();
        idle_.wait(lock, [this] { return !busy_; });
        busy_ = true;
        abort_.store(kNone);
    }
    worker_ = std::thread([this, request = std::move(request)] { Execute(request); });
}

bool HttpClient::Wait(int timeoutMs) {
    std::unique_lock<std::mutex> lock(mutex_);
    // A negative timeout waits without limit; 0 only reports whether the client is idle now.
    if (timeoutMs < 0) {
        idle_.wait(lock, [this] { return !busy_; });
        return true;
    }
    return idle_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !busy_; });
}

HttpResult HttpClient::Execute(const HttpRequest& request) {
    HttpEvents events;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Copied once, so SetEvents during a run affects only the next request.
        events = events_;
    }
    HttpResult result = Run(request, events);
    // onRequestDone runs before busy_ clears, so Wait returns only after the handler has finished.
    if (events.onRequestDone) events.onRequestDone(result);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        last_ = result;
        busy_ = false;
        abort_.store(kNone);
    }
    idle_.notify_all();
    return result;
}

std::string HttpClient::NormalizeUrl(std::string_view address) {
    std::string_view a = TrimLine(address);
    auto sep = a.find("://");
    if (sep != std::string_view::npos && sep > 0) {
        bool scheme = std::isalpha(static_cast<unsigned char>(a[0])) != 0;
        for (size_t i = 0; scheme && i < sep; ++i) {
            unsigned char c = static_cast<unsigned char>(a[i]);
            scheme = std::isalnum(c) || c == '+' || c == '-' || c == '.';
        }
        if (scheme) return std::string(a);
    }
    return "http://" + std::string(a);
}

HttpResult HttpClient::Run(const HttpRequest& request, const HttpEvents& events) {
    Transfer t;
    t.client = this;
    t.events = events;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        t.config = config_;
    }
    t.request = &request;
    t.method = request.method;
    t.url = NormalizeUrl(request.url);
    t.sendBody = request.method == HttpMethod::Post;
    t.idleSeconds = std::max(0, request.idleSeconds);
    t.maxAnswer = std::max<std::int64_t>(0, request.maxAnswerBytes);
    // The request's own time-out wins over the config's; 0 or negative means no deadline.
    int timeout = request.timeoutSeconds.value_or(t.config.expireSeconds);
    if (timeout > 0) {
        t.hasDeadline = true;
        t.deadline = Clock::now() + std::chrono::seconds(timeout);
    }
    HttpResult& r = t.result;

    if (!easy_ || !multi_) {
        r.error = "cannot create a network handle";
        return r;
    }

    for (;;) {
        bool completed = RunHop(t);
        // Overwritten on each hop, so these fields describe the last hop.
        r.statusCode = t.status;
        r.reasonPhrase = t.reason;
        r.headers = t.headers;
        r.url = t.url;
        // A failed hop has already set outcome and error in RunHop or JudgeHop.
        if (!completed) break;
        if (t.status == 302) r.got302 = true;
        std::string next;
        if (IsRedirectStatus(t.status) && !t.location.empty()) {
            std::string raw = t.location;
            if (ContainsNoCase(raw, "%3A%2F%2F")) raw = UrlDecode(raw);
            next = ResolveLocation(t.url, raw);
            // Set even when the redirect is not followed, e.g. with followRedirects false.
            if (!next.empty()) r.location = next;
        }
        if (t.tooMany) {
            r.outcome = HttpOutcome::TooManyRedirects;
            r.error = "more than " + std::to_string(kMaxRedirects) + " redirects in a row";
            break;
        }
        if (!t.follow) {
            r.outcome = HttpOutcome::Completed;
            // 1xx to 3xx count as success, so an unfollowed 302 succeeds and a 404 does not.
            r.success = t.status >= 100 && t.status < 400;
            break;
        }
        // Take the redirect.
        if (next.empty()) {
            r.outcome = HttpOutcome::Failed;
            r.error = "unusable redirect location: " + t.location;
            break;
        }
        ++r.redirects;
        if (t.events.onLocationChange) t.events.onLocationChange(next);
        // 301, 302 and 303 turn a POST into a GET without body; 307 and 308 repeat the POST with
        // its body.
        if (t.method == HttpMethod::Post && (t.status == 301 || t.status == 302 || t.status == 303)) {
            t.method = HttpMethod::Get;
            t.sendBody = false;
        }
        t.url = next;
    }
    // Any ending but Completed, the redirect limit included, leaves no body.
    if (r.outcome != HttpOutcome::Completed) r.body.clear();
    return r;
}

// The options of one hop's handle: address, callbacks, certificates, the
// user agent and the Referer.
void HttpClient::SetUpHandle(CURL* h, Transfer& t) {
    // curl_easy_reset drops the previous hop's options, such as POST fields, while the handle
    // keeps its open connections for reuse by later hops.
    curl_easy_reset(h);
    curl_easy_setopt(h, CURLOPT_URL, t.url.c_str());
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Run follows redirects itself, so libcurl must not.
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!t.config.caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, t.config.caFile.c_str());
    curl_easy_setopt(h, CURLOPT_ERRORBUFFER, t.errorBuffer);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &Transfer::OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Transfer::OnWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Transfer::OnProgress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &t);
    // A proxy's answer to CONNECT does not reach OnHeader, where it would be taken as the server's
    // answer.
    curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
    if (!t.request->referer.empty()) curl_easy_setopt(h, CURLOPT_REFERER, t.request->referer.c_str());
    SetUpProxy(h, t.config.proxy);
}

// Only the settings choose a proxy; the environment's variables do not.
void HttpClient::SetUpProxy(CURL* h, const HttpProxyConfig& p) {
    long proxyType = -1;
    if (SameTextNoCase(p.kind, "HTTP Proxy"))
        proxyType = CURLPROXY_HTTP;
    else if (SameTextNoCase(p.kind, "Socks 4"))
        proxyType = CURLPROXY_SOCKS4;
    else if (SameTextNoCase(p.kind, "Socks 5"))
        proxyType = CURLPROXY_SOCKS5_HOSTNAME;
    // Set on every hop, since curl_easy_reset cleared it.
    curl_easy_setopt(h, CURLOPT_NOPROXY, p.noProxy.c_str());
    if (proxyType >= 0 && !p.host.empty()) {
        curl_easy_setopt(h, CURLOPT_PROXY, p.host.c_str());
        curl_easy_setopt(h, CURLOPT_PROXYTYPE, proxyType);
        if (p.port > 0) curl_easy_setopt(h, CURLOPT_PROXYPORT, static_cast<long>(p.port));
        if (p.auth) {
            curl_easy_setopt(h, CURLOPT_PROXYUSERNAME, p.user.c_str());
            curl_easy_setopt(h, CURLOPT_PROXYPASSWORD, p.password.c_str());
        }
    } else {
        // An empty proxy string makes libcurl connect directly even when proxy environment
        // variables are set.
        curl_easy_setopt(h, CURLOPT_PROXY, "");
    }
}

// The request's header lines and method; the list belongs to the caller.
curl_slist* HttpClient::SetUpRequest(CURL* h, Transfer& t) {
    curl_slist* headers = nullptr;
    auto add = [&headers](const std::string& line) { headers = curl_slist_append(headers, line.c_str()); };
    add(std::string("Accept: ") + kAccept);
    add(std::string("Accept-Language: ") + kAcceptLanguage);
    add("Pragma: no-cache");
    add("Cache-Control: no-cache");
    {
        // Read per hop through the locking getter, so cookies set by a redirect answer go out on
        // the next hop; mutex_ must not be held here.
        std::string cookies = CookieText();
        if (!cookies.empty()) add("Cookie: " + cookies);
    }
    switch (t.method) {
    case HttpMethod::Get: curl_easy_setopt(h, CURLOPT_HTTPGET, 1L); break;
    case HttpMethod::Head: curl_easy_setopt(h, CURLOPT_NOBODY, 1L); break;
    case HttpMethod::Post: {
        const std::string& body = t.request->body;
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        // libcurl does not copy the body; it stays in the request, which outlives the hop.
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
        add("Content-Type: " +
            (t.request->contentType.empty() ? std::string(kFormContentType) : t.request->contentType));
        // An empty Expect header stops libcurl from sending "Expect: 100-continue" and waiting for
        // an interim answer.
        add("Expect:");
        // A connection of its own: libcurl never repeats a request sent on
        // a fresh connection, and the next request does not reuse it.
        curl_easy_setopt(h, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(h, CURLOPT_FORBID_REUSE, 1L);
        break;
    }
    }
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    return headers;
}

// Runs the handle until it ends, Abort is called or the time runs out.
HttpClient::HopEnd HttpClient::Perform(CURLM* m, CURL* h, Transfer& t) {
    HopEnd end;
    if (curl_multi_add_handle(m, h) != CURLM_OK) {
        end.broken = true;
        return end;
    }
    for (;;) {
        int running = 0;
        if (curl_multi_perform(m, &running) != CURLM_OK) {
            end.broken = true;
            break;
        }
        if (running == 0) break;
        if (abort_.load() != kNone) break;
        if (t.DeadlinePassed() || t.Idle()) {
            t.timedOut = true;
            break;
        }
        // Waits until the deadline plus 1 ms but at most a second, so idle time is checked at
        // least each second: 250 ms left gives 251.
        int waitMs = 1000;
        if (t.hasDeadline) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(t.deadline - Clock::now()).count() + 1;
            waitMs = static_cast<int>(std::clamp<long long>(left, 1, 1000));
        }
        curl_multi_poll(m, nullptr, 0, waitMs, nullptr);
    }
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(m, &left)) {
        if (msg->msg == CURLMSG_DONE && msg->easy_handle == h) {
            end.code = static_cast<int>(msg->data.result);
            end.gotCode = true;
        }
    }
    // Removing the handle lets the next hop reset and add it again.
    curl_multi_remove_handle(m, h);
    return end;
}

// The hop's outcome into the result: true when an answer came whole.
bool HttpClient::JudgeHop(Transfer& t, const HopEnd& end) {
    HttpResult& r = t.result;
    const bool complete = end.gotCode && end.code == CURLE_OK && !end.broken;
    // Runs before every check, so the page file is renamed or removed on each path.
    t.EndDocument(complete);

    // The order of checks picks the reported cause: a write refused for size surfaces in libcurl
    // as a write error, yet the size message is the one kept.
    if (abort_.load() != kNone) {
        r.outcome = HttpOutcome::Aborted;
        r.error = "request aborted";
        return false;
    }
    if (t.timedOut || (end.gotCode && end.code == CURLE_OPERATION_TIMEDOUT)) {
        r.outcome = HttpOutcome::TimedOut;
        r.error = "request timed out";
        return false;
    }
    if (t.tooLarge) {
        r.outcome = HttpOutcome::Failed;
        r.answerTooLarge = true;
        r.error = "the answer is larger than " + std::to_string(t.maxAnswer) + " bytes";
        return false;
    }
    if (t.headersTooLarge) {
        r.outcome = HttpOutcome::Failed;
        r.answerTooLarge = true;
        r.error = "the answer's header lines are longer than " + std::to_string(kMaxHeaderBytes) + " bytes";
        return false;
    }
    if (!t.fileError.empty()) {
        r.outcome = HttpOutcome::Failed;
        r.error = t.fileError;
        return false;
    }
    if (!complete) {
        r.outcome = HttpOutcome::Failed;
        // No code without abort or time-out means the multi interface failed.
        if (!end.gotCode)
            r.error = "request could not be run";
        else if (t.errorBuffer[0])
            r.error = t.errorBuffer;
        else
            r.error = curl_easy_strerror(static_cast<CURLcode>(end.code));
        return false;
    }
    return true;
}

bool HttpClient::RunHop(Transfer& t) {
    HttpResult& r = t.result;
    CURL* h = Easy(easy_);
    CURLM* m = Multi(multi_);
    t.BeginHop();
    // Checked before setup, so no redirect hop starts after Abort or past the deadline.
    if (abort_.load() != kNone) {
        r.outcome = HttpOutcome::Aborted;
        r.error = "request aborted";
        return false;
    }
    if (t.DeadlinePassed()) {
        r.outcome = HttpOutcome::TimedOut;
        r.error = "request timed out";
        return false;
    }
    SetUpHandle(h, t);
    curl_slist* headers = SetUpRequest(h, t);
    const HopEnd end = Perform(m, h, t);
    // The list is detached from the handle before it is freed, so the handle holds no pointer into
    // freed memory.
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(headers);

    curl_off_t uploaded = 0;
    curl_easy_getinfo(h, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    // Upload counts only for hops that sent a body, so redirect GETs add nothing.
    if (t.sendBody) t.sentBefore += uploaded;
    r.bytesSent = t.sentBefore;
    return JudgeHop(t, end);
}

} // namespace quillon
