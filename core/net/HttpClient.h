#pragma once
// HTTP/1.1 client on libcurl. One object per purpose (submission runs, link
// checks, database downloads, report upload); each carries one request at a
// time.
//
// The client keeps its own cookie text ("a=1; b=2"): every Set-Cookie answer
// merges its name=value into it (see AcceptCookie in core/net/Cookies.h) and
// the text is sent as the Cookie header of every request. libcurl's cookie
// engine is not used, so the caller can read, save and restore the whole state
// with CookieText()/SetCookieText().
//
// A POST always goes out on a connection of its own and is never sent again:
// libcurl repeats a request whose reused connection turns out to be closed,
// and a site that took the first POST before dropping the connection would
// get it twice. Other requests may reuse connections.
//
// Redirects are followed by the client itself, at most kMaxRedirects in a row:
// each hop fires OnLocationChange with the new address (percent-decoded first
// when the Location holds an encoded "://"), a 302 sets HttpResult::got302,
// and a 301/302/303 answer to a POST is followed by a GET without body.
//
// Threads: Perform() runs the request on the calling thread (a worker) and
// returns when it has ended; Start() runs it on a thread of the client's own
// and Wait() sleeps until it has ended. Abort() may be called from any thread
// at any time and ends the running request at once (HttpOutcome::Aborted);
// the time-out ends it as HttpOutcome::TimedOut. Both wake the waiting side
// at once (the transfer sleeps in curl_multi_poll and is woken, not polled).
// Events are called on the thread that carries the request; they may call
// Abort(), CookieText() and SetCookieText(), but not Perform, Start, Wait or
// Recreate on the same client.
//
// No address is used with a proxy that the settings did not name: the
// environment's proxy variables are ignored. Passwords never appear in error
// texts.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct curl_slist;

namespace quillon {

// Proxy part of the settings, as the settings layer maps it.
struct HttpProxyConfig {
    // "HTTP Proxy", "Socks 4" or "Socks 5"; any other value means direct.
    std::string kind;
    std::string host;
    int port = 0;
    bool auth = false; // send user and password
    std::string user;
    std::string password;
    // Hosts reached directly: comma-separated names, domains (".example.org"
    // or "example.org" with its subdomains) and addresses; "*" for all.
    std::string noProxy;
};

struct HttpClientConfig {
    HttpProxyConfig proxy;
    // Time-out of one request in seconds (the HTTP_Expire setting), counted
    // over all its redirect hops; 0 = none. A request may override it.
    int expireSeconds = 0;
    // Extra certificate authorities (PEM file) trusted for https besides
    // the system's; empty: the system's only. Certificates are always checked.
    std::string caFile;
};

enum class HttpMethod {
    Get,
    Post,
    Head
};

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    // "https://..." and other addresses with a scheme are used as written
    // (http and https only); a plain "host/path" gets "http://".
    std::string url;
    std::string body; // POST body, composed by the caller
    // Content-Type of a POST body; empty: "application/x-www-form-urlencoded".
    std::string contentType;
    std::string referer; // empty: no Referer header
    // The answer of the final hop goes to this page file; empty: kept in
    // HttpResult::body. The file is written under a temporary name and moved
    // into place when the answer is complete; a broken or aborted transfer
    // leaves a former file as it was.
    std::filesystem::path answerFile;
    std::optional<int> timeoutSeconds; // unset: the config's expireSeconds
    // Ends the request as TimedOut when no byte is sent or received for
    // this many seconds (the whole request may take longer); 0 = no limit.
    int idleSeconds = 0;
    // Ends the request as Failed (AnswerTooLarge) when the answer's body,
    // over all hops, grows past this many bytes; 0 = no limit.
    std::int64_t maxAnswerBytes = 0;
    bool followRedirects = true;

    static HttpRequest Get(std::string url) {
        HttpRequest r;
        r.url = std::move(url);
        return r;
    }
};

enum class HttpOutcome {
    Completed, // an answer arrived (any status; see success)
    Aborted, // Abort() was called
    TimedOut, // the time-out ran out
    TooManyRedirects, // more than kMaxRedirects redirects in a row
    Failed, // no (complete) answer: connection, proxy, TLS, file...
};

const char* HttpOutcomeName(HttpOutcome outcome);

struct HttpResult {
    HttpOutcome outcome = HttpOutcome::Failed;
    // Completed with a status below 400. Link checks that count 401 and 407
    // as reachable look at statusCode themselves.
    bool success = false;
    int statusCode = 0; // of the last answer; 0 when none came
    std::string reasonPhrase; // from its status line, as the server wrote it
    std::vector<std::string> headers; // header lines of the last answer
    std::string url; // the address of the last hop
    std::string location; // last redirect target seen (absolute), or ""
    int redirects = 0; // redirects followed
    bool got302 = false; // some answer of the chain was a 302
    std::int64_t bytesSent = 0; // request body bytes over all hops
    std::int64_t bytesReceived = 0; // answer body bytes over all hops
    std::string error; // what went wrong, "" on Completed
    bool answerTooLarge = false; // maxAnswerBytes was passed
    std::string body; // the answer when no answerFile was given
};

struct HttpEvents {
    // The final answer starts: status code and the address it came from.
    std::function<void(int statusCode, const std::string& url)> onDocumentBegin;
    // A piece of the final answer arrived; total counts this request's bytes.
    std::function<void(std::string_view data, std::int64_t total)> onDocumentData;
    std::function<void()> onDocumentEnd;
    std::function<void(std::int64_t totalSent)> onSendData;
    std::function<void(std::int64_t sent, std::int64_t received)> onProgress;
    // The Set-Cookie value as received, after it was merged into the text.
    std::function<void(const std::string& setCookie)> onCookie;
    std::function<void(const std::string& newUrl)> onLocationChange;
    std::function<void(const HttpResult&)> onRequestDone;
};

class HttpClient {
public:
    static constexpr int kMaxRedirects = 5;
    // The most header bytes one answer may bring.
    static constexpr std::int64_t kMaxHeaderBytes = 256 * 1024;
    static constexpr const char* kAccept =
        "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, "
        "application/x-shockwave-flash, application/x-gsarcade-launch, */*";
    static constexpr const char* kAcceptLanguage = "en";
    static constexpr const char* kUserAgent =
        "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.0.3705)";
    static constexpr const char* kFormContentType = "application/x-www-form-urlencoded";

    explicit HttpClient(HttpClientConfig config = {});
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Aborts any request, waits until the client is idle and takes the new
    // settings. The cookie text and the events survive.
    void Recreate(const HttpClientConfig& config);
    HttpClientConfig Config() const;

    void SetEvents(HttpEvents events);

    // Runs one request on the calling thread. A request still running on
    // another thread is aborted first.
    HttpResult Perform(const HttpRequest& request);

    // Runs the request on the client's own thread; Wait() returns true once
    // it has ended (false when timeoutMs passed first, <0 = no limit), then
    // LastResult() holds its result.
    void Start(HttpRequest request);
    bool Wait(int timeoutMs = -1);
    HttpResult LastResult() const;

    // Ends the running request at once; a no-op when idle. Any thread.
    void Abort();
    bool Busy() const;

    std::string CookieText() const;
    void SetCookieText(std::string text);

    // "http://" + address unless the address names its own scheme.
    static std::string NormalizeUrl(std::string_view address);

private:
    struct Transfer;
    enum AbortReason : int {
        kNone = 0,
        kUserAbort = 1
    };

    HttpResult Execute(const HttpRequest& request);
    HttpResult Run(const HttpRequest& request, const HttpEvents& events);
    // One request of a redirect chain; true when its answer came whole.
    bool RunHop(Transfer& t);
    // How libcurl ended a hop.
    struct HopEnd {
        int code = 0; // CURLcode
        bool gotCode = false; // libcurl reported the end
        bool broken = false; // the multi interface itself failed
    };
    void SetUpHandle(void* h, Transfer& t);
    static void SetUpProxy(void* h, const HttpProxyConfig& p);
    curl_slist* SetUpRequest(void* h, Transfer& t);
    HopEnd Perform(void* m, void* h, Transfer& t);
    bool JudgeHop(Transfer& t, const HopEnd& end);
    void JoinWorker();
    void AbortLocked();

    mutable std::mutex mutex_;
    std::condition_variable idle_;
    bool busy_ = false;
    std::uint64_t finished_ = 0; // requests ended so far
    HttpClientConfig config_;
    HttpEvents events_;
    std::string cookies_;
    HttpResult last_;
    std::atomic<int> abort_{kNone};

    void* easy_ = nullptr; // CURL*
    void* multi_ = nullptr; // CURLM*
    std::thread worker_;
};

} // namespace quillon
