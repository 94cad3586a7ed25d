/*
 * Drives HttpClient against local test servers whose ports and certificate path come from
 * test::TestServer, checking the headers sent, URL normalization, HTTPS certificate checks, cookie
 * keeping, form and multipart bodies, redirects and their limit, status handling, answer files,
 * failures, aborts, time-outs and event order. Most tests build a request with HttpUrl, run it
 * synchronously with Perform, then inspect HttpResult fields and the callbacks registered through
 * SetEvents. The echo route sends back the received request, which ParseEcho splits into method,
 * path, headers and body. The asynchronous tests use Start, Wait, Busy, Abort and LastResult
 * instead, and Recreate swaps the configuration while keeping the cookie text.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>
#include <vector>

#include "core/net/HttpClient.h"
#include "core/text/FileIO.h"
#include "tests/core/net/HttpTestSupport.h"
#include "tests/support/TempTree.h"

namespace quillon {
namespace {

using test::HttpBase;
using test::HttpUrl;
using test::ParseEcho;
namespace fs = std::filesystem;

// Upper bound that only catches hangs; the requests in question end far sooner.
constexpr auto kHangLimit = std::chrono::seconds(5);

// Shorthand for a GET with default request fields: HttpUrl turns the server path into a full
// address on the plain test server, and Perform returns the result synchronously.
HttpResult Get(HttpClient& client, const std::string& path) {
    HttpRequest req;
    req.url = HttpUrl(path);
    return client.Perform(req);
}

// Each test gets a fresh temporary directory for answer files and runs only when the plain
// server's port is known.
class HttpClientTest : public ::testing::Test {
protected:
    quillon::test::TempTree tree_; // removed with the fixture
    void SetUp() override {
        // A fatal assertion in SetUp keeps the test body from running, so a missing server gives
        // one clear message instead of a cascade of connection failures.
        ASSERT_FALSE(test::TestServer("HTTP_PORT").empty()) << "test servers not started";
        dir_ = tree_.Root();
    }
    fs::path dir_;
};

TEST_F(HttpClientTest, SendsTheBrowserHeaders) {
    HttpClient client;
    HttpRequest req;
    req.url = HttpUrl("/echo?q=1");
    // Referer is sent only because it is set here; the Cookie and Content-Type checks below show
    // that unset parts add no header.
    req.referer = "http://example.invalid/form.html";
    HttpResult r = client.Perform(req);
    ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_EQ(r.reasonPhrase, "OK");

    auto e = ParseEcho(r.body);
    ASSERT_TRUE(e.valid) << r.body;
    EXPECT_EQ(e.method, "GET");
    EXPECT_EQ(e.path, "/echo?q=1");
    EXPECT_EQ(e.Header("Accept"), HttpClient::kAccept);
    EXPECT_EQ(e.Header("Accept-Language"), "en");
    EXPECT_EQ(e.Header("User-Agent"),
              "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; .NET CLR 1.0.3705)");
    EXPECT_EQ(e.Header("Pragma"), "no-cache");
    EXPECT_EQ(e.Header("Cache-Control"), "no-cache");
    EXPECT_EQ(e.Header("Referer"), "http://example.invalid/form.html");
    // Host must carry the port, since the server does not listen on the default port.
    EXPECT_EQ(e.Header("Host"), "127.0.0.1:" + test::TestServer("HTTP_PORT"));
    // A fresh client has no cookie text, so no Cookie header is sent.
    EXPECT_FALSE(e.Has("Cookie"));
    EXPECT_FALSE(e.Has("Content-Type"));
    // bytesSent counts request body bytes only, so a GET with no body reports zero, while
    // bytesReceived matches the body length.
    EXPECT_EQ(r.bytesSent, 0);
    EXPECT_EQ(r.bytesReceived, static_cast<std::int64_t>(r.body.size()));
}

TEST(HttpClientUrl, PlainHostsGetHttpAndSchemesStay) {
    const std::pair<const char*, const char*> cases[] = {
        {"127.0.0.1:8080/x", "http://127.0.0.1:8080/x"},
        {"www.example.com/submit.php", "http://www.example.com/submit.php"},
        {"https://secure.example.com/a", "https://secure.example.com/a"},
        {"HTTP://Example.com/", "HTTP://Example.com/"},
        {"www.example.com/r?u=http://other/", "http://www.example.com/r?u=http://other/"},
        {"  example.com/p ", "http://example.com/p"},
    };
    for (auto [in, out] : cases) EXPECT_EQ(HttpClient::NormalizeUrl(in), out) << in;
}

TEST_F(HttpClientTest, HttpsIsUsedAsWrittenWithCertificateChecks) {
    const std::string secure = "https://127.0.0.1:" + test::TestServer("HTTPS_PORT") + "/page";
    // The test server's certificate is self-signed: refused unless trusted.
    HttpClient client;
    // The first attempt uses the default trust settings, so the self-signed certificate must fail
    // the request with error text and no body.
    HttpResult r = client.Perform(HttpRequest::Get(secure));
    EXPECT_EQ(r.outcome, HttpOutcome::Failed);
    EXPECT_FALSE(r.success);
    EXPECT_FALSE(r.error.empty());
    EXPECT_TRUE(r.body.empty());

    HttpClientConfig trusted;
    trusted.caFile = test::TestServer("HTTPS_CERT");
    // Recreate with caFile set to the server certificate makes that certificate trusted for later
    // requests on the same client.
    client.Recreate(trusted);
    r = client.Perform(HttpRequest::Get(secure));
    ASSERT_TRUE(r.success) << r.error;
    // No redirect happens here, so the reported url is exactly the one requested.
    EXPECT_EQ(r.url, secure);
    EXPECT_NE(r.body.find("Hello from the test server."), std::string::npos);

    // https against the plain server: the handshake fails, the scheme was
    // not rewritten; schemes other than http and https are refused.
    r = client.Perform(HttpRequest::Get("https://127.0.0.1:" + test::TestServer("HTTP_PORT") + "/page"));
    EXPECT_EQ(r.outcome, HttpOutcome::Failed);
    r = client.Perform(HttpRequest::Get("file:///etc/passwd"));
    EXPECT_EQ(r.outcome, HttpOutcome::Failed);
    EXPECT_TRUE(r.body.empty());
}

TEST_F(HttpClientTest, CookiesAreKeptAcrossRequests) {
    HttpClient client;
    std::vector<std::string> seen;
    HttpEvents ev;
    // onCookie gets each Set-Cookie value as received, attributes included, one call per cookie in
    // arrival order.
    ev.onCookie = [&](const std::string& c) { seen.push_back(c); };
    client.SetEvents(ev);

    ASSERT_TRUE(Get(client, "/cookies/set?a=1&b=2").success);
    // CookieText joins the stored name=value pairs with "; ".
    EXPECT_EQ(client.CookieText(), "a=1; b=2");
    ASSERT_TRUE(Get(client, "/cookies/set?a=3&c=x").success);
    // Setting a=3 replaces a=1 in its place rather than appending, so the order stays a, b, then
    // the new c.
    EXPECT_EQ(client.CookieText(), "a=3; b=2; c=x");
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1; path=/", "b=2; path=/", "a=3; path=/", "c=x; path=/"}));

    // The show route answers with the Cookie header it received, so its body shows what the client
    // sent.
    HttpResult shown = Get(client, "/cookies/show");
    EXPECT_EQ(shown.body, "a=3; b=2; c=x");

    // The run saves and restores the text; Recreate keeps it.
    std::string saved = client.CookieText();
    // SetCookieText replaces the whole stored text; the next request sends only other=1.
    client.SetCookieText("other=1");
    EXPECT_EQ(Get(client, "/cookies/show").body, "other=1");
    client.SetCookieText(saved);
    // Recreate rebuilds the client with a new configuration but keeps the cookie text, both as
    // read back and as sent.
    client.Recreate(HttpClientConfig{});
    EXPECT_EQ(client.CookieText(), saved);
    EXPECT_EQ(Get(client, "/cookies/show").body, saved);

    // After clearing, the show route must see no cookies at all.
    client.SetCookieText("");
    EXPECT_EQ(Get(client, "/cookies/show").body, "");
}

TEST_F(HttpClientTest, CookieSetByARedirectIsSentOnTheNextHop) {
    HttpClient client;
    // The first answer both sets sid and redirects; the cookie must be stored before the next hop
    // so that hop's Cookie header carries it, giving one redirect and a body of "sid=42".
    HttpResult r = Get(client, "/cookies/set-redirect?sid=42&to=/cookies/show");
    ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
    EXPECT_EQ(r.redirects, 1);
    EXPECT_EQ(r.body, "sid=42");
    EXPECT_EQ(client.CookieText(), "sid=42");
}

TEST_F(HttpClientTest, FormPostIsSentByteForByte) {
    HttpClient client;
    HttpRequest req;
    req.method = HttpMethod::Post;
    req.url = HttpUrl("/echo");
    // The body holds escaped separators, an empty value and an empty name; the client must send it
    // unchanged and must not re-encode it.
    req.body = "name=Quillon+Test&value=a%26b%3Dc&empty=&=alone";
    HttpResult r = client.Perform(req);
    ASSERT_TRUE(r.success) << r.error;
    auto e = ParseEcho(r.body);
    EXPECT_EQ(e.method, "POST");
    // With no contentType set, a POST is labelled as a URL-encoded form.
    EXPECT_EQ(e.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(e.Header("Content-Length"), std::to_string(req.body.size()));
    // The request must carry no Expect header, so the body is sent straight after the headers.
    EXPECT_FALSE(e.Has("Expect"));
    EXPECT_EQ(e.body, req.body);
    EXPECT_EQ(r.bytesSent, static_cast<std::int64_t>(req.body.size()));
}

TEST_F(HttpClientTest, MultipartUploadArrivesIntact) {
    // d is the full delimiter line, two leading dashes included; the boundary parameter below
    // drops those two dashes, as multipart syntax requires.
    const std::string d = "-----------------------------121212120000123";
    std::string file;
    // Because 31 is odd, (i * 31 + 7) % 256 walks through every byte value in each run of 256, so
    // the file holds NUL, CR, LF and high bytes.
    for (int i = 0; i < 300000; ++i) file += static_cast<char>((i * 31 + 7) % 256);
    // The explicit length keeps the leading NUL, and appending d makes the payload contain a line
    // that looks like a delimiter, which the client must not treat specially.
    file += std::string("\0\r\n--", 5) + d; // bytes that look like a delimiter
    std::string body;
    body += "\r\n" + d + "\r\nContent-Disposition: form-data; name=\"title\"\r\n\r\nMy Program";
    body += "\r\n" + d +
            "\r\nContent-Disposition: form-data; name=\"pad\"; filename=\"/tmp/pad.xml\"\r\n"
            "Content-Type: application/octet-stream\r\n\r\n" +
            file;
    // The closing delimiter ends with two more dashes.
    body += "\r\n" + d + "--\r\n";

    HttpClient client;
    std::int64_t lastSent = 0;
    HttpEvents ev;
    // onSendData reports a running count of bytes sent; only its last value is kept, and it must
    // equal the whole body.
    ev.onSendData = [&](std::int64_t n) { lastSent = n; };
    client.SetEvents(ev);

    HttpRequest req;
    req.method = HttpMethod::Post;
    req.url = HttpUrl("/echo");
    req.contentType = "multipart/form-data; boundary=" + d.substr(2);
    req.body = body;
    HttpResult r = client.Perform(req);
    ASSERT_TRUE(r.success) << r.error;
    auto e = ParseEcho(r.body);
    EXPECT_EQ(e.Header("Content-Type"), req.contentType);
    EXPECT_EQ(e.body.size(), body.size());
    // EXPECT_TRUE is used so that a failure does not print both strings of more than 300000 bytes.
    EXPECT_TRUE(e.body == body) << "multipart body changed on the way";
    EXPECT_EQ(r.bytesSent, static_cast<std::int64_t>(body.size()));
    EXPECT_EQ(lastSent, static_cast<std::int64_t>(body.size()));
}

TEST_F(HttpClientTest, RedirectChainsAreFollowedWithEvents) {
    struct Case {
        const char* path;
        std::vector<std::string> locations; // paths the events must name
        bool got302;
        const char* body;
    };
    // The cases cover absolute and relative Location values and the 301 and 303 codes; got302 must
    // be true only when a 302 was seen, and each listed path is one hop, for example /redirect/3
    // gives three events ending at /redirect/0.
    const Case cases[] = {
        {"/redirect/3", {"/redirect/2", "/redirect/1", "/redirect/0"}, true, "<html>end of chain</html>"},
        {"/redirect/2?abs=1", {"/redirect/1?abs=1", "/redirect/0?abs=1"}, true, "<html>end of chain</html>"},
        {"/redirect-rel/2",
         {"/redirect-rel/1", "/redirect-rel/0"},
         true,
         "<html>end of relative chain</html>"},
        {"/redirect/2?code=301",
         {"/redirect/1?code=301", "/redirect/0?code=301"},
         false,
         "<html>end of chain</html>"},
        {"/redirect/1?code=303", {"/redirect/0?code=303"}, false, "<html>end of chain</html>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh client per case keeps each event list separate.
        HttpClient client;
        std::vector<std::string> events;
        HttpEvents ev;
        ev.onLocationChange = [&](const std::string& u) { events.push_back(u); };
        client.SetEvents(ev);
        HttpResult r = Get(client, c.path);
        ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
        EXPECT_EQ(r.statusCode, 200);
        EXPECT_EQ(r.body, c.body);
        EXPECT_EQ(r.got302, c.got302);
        EXPECT_EQ(r.redirects, static_cast<int>(c.locations.size()));
        std::vector<std::string> expected;
        // Events report full URLs, so the expected list prefixes each path with the server base.
        for (const auto& p : c.locations) expected.push_back(HttpBase() + p);
        EXPECT_EQ(events, expected);
        // After the last hop both url and location name the final address.
        EXPECT_EQ(r.url, expected.back());
        EXPECT_EQ(r.location, expected.back());
    }
}

TEST_F(HttpClientTest, NeverMoreThanFiveRedirectsInARow) {
    HttpClient client;
    int changes = 0;
    HttpEvents ev;
    ev.onLocationChange = [&](const std::string&) { ++changes; };
    client.SetEvents(ev);

    // Exactly five hops is still allowed and completes normally.
    HttpResult five = Get(client, "/redirect/5");
    EXPECT_EQ(five.outcome, HttpOutcome::Completed) << five.error;
    EXPECT_EQ(five.redirects, 5);
    EXPECT_EQ(changes, 5);

    // /redirect/6 needs six hops and /endless/0 never ends; both must stop after five location
    // changes, keeping the last 302 status, no body and error text.
    for (const char* path : {"/redirect/6", "/endless/0"}) {
        SCOPED_TRACE(path);
        // The counter is reset for each path because the same client and callback are reused.
        changes = 0;
        HttpResult r = Get(client, path);
        EXPECT_EQ(r.outcome, HttpOutcome::TooManyRedirects);
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.redirects, 5);
        EXPECT_EQ(changes, 5);
        EXPECT_EQ(r.statusCode, 302);
        EXPECT_TRUE(r.body.empty());
        EXPECT_FALSE(r.error.empty());
    }
}

TEST_F(HttpClientTest, RedirectNotFollowedWhenAskedSo) {
    HttpClient client;
    HttpRequest req;
    req.url = HttpUrl("/redirect/2");
    // With following off, the 302 itself is the result: location holds the first target as a full
    // URL and the body is the redirect page.
    req.followRedirects = false;
    HttpResult r = client.Perform(req);
    EXPECT_EQ(r.outcome, HttpOutcome::Completed);
    EXPECT_EQ(r.statusCode, 302);
    EXPECT_TRUE(r.got302);
    EXPECT_EQ(r.redirects, 0);
    EXPECT_EQ(r.location, HttpUrl("/redirect/1"));
    EXPECT_EQ(r.body, "<html>moved</html>");
}

TEST_F(HttpClientTest, EncodedLocationIsDecodedBeforeUse) {
    HttpClient client;
    std::vector<std::string> events;
    HttpEvents ev;
    ev.onLocationChange = [&](const std::string& u) { events.push_back(u); };
    client.SetEvents(ev);
    // The Location header the server sends is "http%3A%2F%2F127.0.0.1%3APORT%2Fpage".
    std::string path =
        "/redirect-to?url=http%253A%252F%252F127.0.0.1%253A" + test::TestServer("HTTP_PORT") + "%252Fpage";
    HttpResult r = Get(client, path);
    ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
    // Exactly one location change is reported, naming the decoded address.
    EXPECT_EQ(events, std::vector<std::string>{HttpUrl("/page")});
    EXPECT_NE(r.body.find("Hello from the test server."), std::string::npos);
}

TEST_F(HttpClientTest, PostRedirectsBecomeGetExceptTemporaryKeep) {
    struct Case {
        const char* code;
        const char* method;
        bool bodyKept;
        bool got302;
    };
    const Case cases[] = {
        {"302", "GET", false, true}, {"303", "GET", false, false}, {"307", "POST", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        HttpClient client;
        HttpRequest req;
        req.method = HttpMethod::Post;
        req.url = HttpUrl(std::string("/post-redirect?code=") + c.code);
        req.body = "login=me&pass=x";
        HttpResult r = client.Perform(req);
        ASSERT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
        EXPECT_EQ(r.got302, c.got302);
        EXPECT_EQ(r.redirects, 1);
        auto e = ParseEcho(r.body);
        EXPECT_EQ(e.method, c.method);
        EXPECT_EQ(e.path, "/echo");
        EXPECT_EQ(e.body, c.bodyKept ? req.body : "");
        EXPECT_EQ(e.Has("Content-Type"), c.bodyKept);
    }
}

TEST_F(HttpClientTest, StatusCodesAndReasonPhrases) {
    struct Case {
        const char* path;
        int status;
        const char* reason;
        bool success;
    };
    // The reason phrase is taken from the server's status line, custom text included; 4xx and 5xx
    // codes are unsuccessful while 201 counts as success.
    const Case cases[] = {
        {"/status/500?reason=Internal%20Thing%20Broke", 500, "Internal Thing Broke", false},
        {"/status/400?reason=Bad%20Request", 400, "Bad Request", false},
        {"/status/404", 404, "Not Found", false},
        {"/no/such/page", 404, "Not Found", false},
        {"/status/401?reason=Unauthorized", 401, "Unauthorized", false},
        {"/status/503?reason=Come%20Back%20Later", 503, "Come Back Later", false},
        {"/status/201?reason=Created%20It", 201, "Created It", true},
    };
    // One client is reused across the cases, so an error status must leave it ready for the next
    // request.
    HttpClient client;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        HttpResult r = Get(client, c.path);
        EXPECT_EQ(r.outcome, HttpOutcome::Completed) << r.error;
        EXPECT_EQ(r.statusCode, c.status);
        EXPECT_EQ(r.reasonPhrase, c.reason);
        EXPECT_EQ(r.success, c.success);
        // An error status is still a completed exchange, so error stays empty and outcome stays
        // Completed.
        EXPECT_TRUE(r.error.empty());
    }
}

TEST_F(HttpClientTest, HeadReportsStatusWithoutBody) {
    HttpClient client;
    // The GET body length gives the Content-Length that the HEAD answer must report.
    HttpResult page = Get(client, "/page");
    ASSERT_TRUE(page.success);

    HttpRequest req;
    req.method = HttpMethod::Head;
    req.url = HttpUrl("/page");
    HttpResult r = client.Perform(req);
    EXPECT_TRUE(r.success) << r.error;
    EXPECT_EQ(r.statusCode, 200);
    EXPECT_TRUE(r.body.empty());
    // A HEAD answer has no body, so nothing is counted as received.
    EXPECT_EQ(r.bytesReceived, 0);
    bool lengthSeen = false;
    // headers holds raw "Name: value" lines, so the check matches the whole line.
    for (const auto& h : r.headers)
        if (h == "Content-Length: " + std::to_string(page.body.size())) lengthSeen = true;
    EXPECT_TRUE(lengthSeen);

    req.url = HttpUrl("/echo");
    EXPECT_TRUE(client.Perform(req).success); // the echo route answers HEAD too

    req.url = HttpUrl("/status/404");
    r = client.Perform(req);
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.statusCode, 404);

    // HEAD follows redirects too, ending successful after two hops.
    req.url = HttpUrl("/redirect/2");
    r = client.Perform(req);
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.redirects, 2);
}

TEST_F(HttpClientTest, LargeAnswerGoesToThePageFile) {
    const fs::path page = dir_ / "Site1.htm";
    // The file starts with other content so the test shows the answer replaces it.
    SaveFileString(page, "former content");
    HttpClient client;
    int begins = 0, ends = 0;
    std::int64_t lastTotal = 0;
    HttpEvents ev;
    ev.onDocumentBegin = [&](int status, const std::string&) {
        ++begins;
        EXPECT_EQ(status, 200);
    };
    // The second argument is the running total received so far; its last value must equal the full
    // answer size.
    ev.onDocumentData = [&](std::string_view, std::int64_t total) { lastTotal = total; };
    ev.onDocumentEnd = [&] { ++ends; };
    std::int64_t progressed = 0;
    bool backwards = false;
    // received must never go backwards and must end above zero and no larger than the answer.
    ev.onProgress = [&](std::int64_t, std::int64_t received) {
        if (received < progressed) backwards = true;
        progressed = received;
    };
    client.SetEvents(ev);

    HttpRequest req;
    req.url = HttpUrl("/large/8");
    req.answerFile = page;
    HttpResult r = client.Perform(req);
    ASSERT_TRUE(r.success) << r.error;
    // 8 << 20 is 8388608, the size the route is expected to send.
    const std::int64_t size = 8 << 20;
    EXPECT_EQ(r.bytesReceived, size);
    EXPECT_EQ(lastTotal, size);
    EXPECT_GT(progressed, 0);
    EXPECT_LE(progressed, size);
    EXPECT_FALSE(backwards);
    EXPECT_EQ(begins, 1);
    EXPECT_EQ(ends, 1);
    // The answer went to the file, so the in-memory body stays empty.
    EXPECT_TRUE(r.body.empty());
    std::string data = LoadFileAsString(page);
    ASSERT_EQ(static_cast<std::int64_t>(data.size()), size);
    std::size_t wrong = 0;
    // Each byte i must equal i % 251, for example byte 251 is 0 and byte 252 is 1; a lost or
    // repeated stretch whose length is not a multiple of 251 shifts the pattern and shows up as
    // wrong bytes.
    for (std::size_t i = 0; i < data.size(); ++i)
        if (static_cast<unsigned char>(data[i]) != i % 251) ++wrong;
    EXPECT_EQ(wrong, 0u);
    // After success no file named as the page plus ".part" may remain.
    EXPECT_FALSE(fs::exists(page.string() + ".part"));
}

TEST_F(HttpClientTest, EmptyAnswerGivesAnEmptyPageFile) {
    HttpClient client;
    HttpRequest req;
    req.url = HttpUrl("/empty");
    req.answerFile = dir_ / "empty.htm";
    HttpResult r = client.Perform(req);
    EXPECT_TRUE(r.success) << r.error;
    EXPECT_EQ(r.bytesReceived, 0);
    // Even with no answer bytes the page file must be created, with size zero.
    ASSERT_TRUE(fs::exists(req.answerFile));
    EXPECT_EQ(fs::file_size(req.answerFile), 0u);
}

TEST_F(HttpClientTest, DroppedConnectionIsAFailure) {
    HttpClient client;
    for (const char* path : {"/drop", "/drop-mid"}) {
        SCOPED_TRACE(path);
        const fs::path page = dir_ / "dropped.htm";
        // The page is rewritten before each path so both cases start from the same former content.
        SaveFileString(page, "former content");
        HttpRequest req;
        req.url = HttpUrl(path);
        req.answerFile = page;
        HttpResult r = client.Perform(req);
        EXPECT_EQ(r.outcome, HttpOutcome::Failed);
        EXPECT_FALSE(r.success);
        EXPECT_FALSE(r.error.empty());
        // A broken answer never replaces the page file.
        EXPECT_EQ(LoadFileAsString(page), "former content");
        // No file named as the page plus ".part" may remain after a failure either.
        EXPECT_FALSE(fs::exists(page.string() + ".part"));
    }
    // The client is usable afterwards.
    EXPECT_TRUE(Get(client, "/page").success);
}

TEST_F(HttpClientTest, UnreachableServerIsAFailure) {
    HttpClient client;
    HttpRequest req;
    // Nothing is expected to answer on port 1 of the local host, so the request fails before any
    // status arrives and statusCode stays 0.
    req.url = "http://127.0.0.1:1/page";
    HttpResult r = client.Perform(req);
    EXPECT_EQ(r.outcome, HttpOutcome::Failed);
    EXPECT_EQ(r.statusCode, 0);
    EXPECT_FALSE(r.error.empty());
}

TEST_F(HttpClientTest, AbortFromAnotherThreadEndsAStalledAnswer) {
    HttpClient client;
    std::promise<void> dataArrived;
    bool signalled = false;
    HttpEvents ev;
    ev.onDocumentData = [&](std::string_view, std::int64_t) {
        // set_value may be called only once on a promise, so the flag limits it to the first chunk
        // of data.
        if (!signalled) {
            signalled = true;
            dataArrived.set_value();
        }
    };
    client.SetEvents(ev);
    // The future is moved into the thread, which waits until data has begun and then calls Abort,
    // so the abort lands while the answer is streaming.
    std::thread aborter([&client, f = dataArrived.get_future()]() mutable {
        f.wait();
        client.Abort();
    });
    const fs::path page = dir_ / "stalled.htm";
    HttpRequest req;
    req.url = HttpUrl("/stall-body");
    req.answerFile = page;
    auto t0 = std::chrono::steady_clock::now();
    HttpResult r = client.Perform(req);
    auto elapsed = std::chrono::steady_clock::now() - t0;
    aborter.join();
    EXPECT_EQ(r.outcome, HttpOutcome::Aborted);
    EXPECT_FALSE(r.success);
    EXPECT_LT(elapsed, kHangLimit);
    // An aborted answer leaves no page file behind.
    EXPECT_FALSE(fs::exists(page));
    // Once Perform returns the client is idle and can run a new request.
    EXPECT_FALSE(client.Busy());
    EXPECT_TRUE(Get(client, "/page").success);
}

TEST_F(HttpClientTest, StartWaitAndAbortOfAnUnansweredRequest) {
    HttpClient client;
    // The starting value is not Aborted, so the later check shows that onRequestDone actually ran.
    HttpOutcome doneOutcome = HttpOutcome::Completed;
    HttpEvents ev;
    ev.onRequestDone = [&](const HttpResult& r) { doneOutcome = r.outcome; };
    client.SetEvents(ev);
    HttpRequest req;
    req.url = HttpUrl("/stall");
    // Start returns at once while the request runs, so Busy is true and a short Wait returns
    // false.
    client.Start(req);
    EXPECT_TRUE(client.Busy());
    EXPECT_FALSE(client.Wait(200)); // the server never answers
    auto t0 = std::chrono::steady_clock::now();
    client.Abort();
    // After Abort, Wait must return true, well inside kHangLimit, with the aborted result in
    // LastResult.
    EXPECT_TRUE(client.Wait(10000));
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kHangLimit);
    EXPECT_EQ(client.LastResult().outcome, HttpOutcome::Aborted);
    EXPECT_EQ(doneOutcome, HttpOutcome::Aborted);

    // Abort while idle changes nothing for the next request.
    client.Abort();
    client.Start(HttpRequest::Get(HttpUrl("/page")));
    EXPECT_TRUE(client.Wait());
    EXPECT_TRUE(client.LastResult().success);
}

TEST_F(HttpClientTest, RecreateAbortsTheRunningRequest) {
    HttpClient client;
    client.SetCookieText("keep=1");
    client.Start(HttpRequest::Get(HttpUrl("/stall")));
    EXPECT_FALSE(client.Wait(100));
    HttpClientConfig cfg;
    cfg.expireSeconds = 30;
    // Recreate during a running request aborts it and returns with the client idle; the new
    // configuration is in effect and the cookie text is kept.
    client.Recreate(cfg);
    EXPECT_FALSE(client.Busy());
    EXPECT_EQ(client.LastResult().outcome, HttpOutcome::Aborted);
    EXPECT_EQ(client.Config().expireSeconds, 30);
    EXPECT_EQ(client.CookieText(), "keep=1");
}

TEST_F(HttpClientTest, TimeOutEndsStalledRequests) {
    struct Case {
        const char* path;
        bool fromConfig;
    };
    // /stall never answers and is limited by the request's timeoutSeconds; /stall-body stops
    // partway through the body and is limited by the configured expireSeconds, so both time-out
    // sources are covered.
    for (const Case& c : {Case{"/stall", false}, Case{"/stall-body", true}}) {
        SCOPED_TRACE(c.path);
        HttpClientConfig cfg;
        if (c.fromConfig) cfg.expireSeconds = 1;
        HttpClient client(cfg);
        HttpRequest req;
        req.url = HttpUrl(c.path);
        if (!c.fromConfig) req.timeoutSeconds = 1;
        auto t0 = std::chrono::steady_clock::now();
        HttpResult r = client.Perform(req);
        // Each one-second limit must end the request well before kHangLimit and report TimedOut
        // with error text.
        EXPECT_LT(std::chrono::steady_clock::now() - t0, kHangLimit);
        EXPECT_EQ(r.outcome, HttpOutcome::TimedOut);
        EXPECT_FALSE(r.success);
        EXPECT_FALSE(r.error.empty());
    }
    // A slow answer inside the time-out is fine.
    HttpClientConfig patient;
    // A longer expiry lets a slow but complete answer succeed.
    patient.expireSeconds = 10;
    HttpClient client(patient);
    EXPECT_TRUE(Get(client, "/slow/0.3").success);
}

TEST_F(HttpClientTest, EventsComeInOrder) {
    HttpClient client;
    std::vector<std::string> log;
    HttpEvents ev;
    ev.onDocumentBegin = [&](int s, const std::string& url) {
        log.push_back("begin " + std::to_string(s) + " " + url);
    };
    ev.onDocumentData = [&](std::string_view, std::int64_t) {
        // Consecutive data calls collapse into one entry, so the number of chunks does not change
        // the log.
        if (log.back() != "data") log.push_back("data");
    };
    ev.onDocumentEnd = [&] { log.push_back("end"); };
    ev.onLocationChange = [&](const std::string& u) { log.push_back("location " + u); };
    ev.onRequestDone = [&](const HttpResult& r) {
        log.push_back(std::string("done ") + HttpOutcomeName(r.outcome));
    };
    client.SetEvents(ev);
    ASSERT_TRUE(Get(client, "/redirect/1").success);
    // The redirect hop is reported first, then begin with the final status and URL, data, end, and
    // last the done event with the outcome name.
    EXPECT_EQ(log, (std::vector<std::string>{"location " + HttpUrl("/redirect/0"),
                                             "begin 200 " + HttpUrl("/redirect/0"), "data", "end",
                                             "done completed"}));
}

} // namespace
} // namespace quillon
