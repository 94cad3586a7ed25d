// The request composer against the loopback test server: the bytes each
// request kind puts on the wire, redirects, empty answers, failures and
// their diagnostic texts, the expire timer and aborts.
#include "engine/RequestComposer.h"

#include "core/text/FileIO.h"
#include "tests/core/net/HttpTestSupport.h"
#include "tests/support/TempTree.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace quillon {
namespace {

using test::Echo;
using test::ParseEcho;

// Returns once the client carries a request (or after a few seconds, so that
// a broken composer fails the test instead of hanging it).
void WaitUntilBusy(const HttpClient& client) {
    // Gives up after five seconds, so a composer that never sends lets the calling test fail
    // instead of leaving the waiting thread stuck.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!client.Busy() && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A fixed boundary, supplied through SetBoundarySource, so the multipart body can be compared byte
// for byte.
const std::string kDelimiter = "-----------------------------123119235959999";

class ComposerTest : public ::testing::Test {
protected:
    quillon::test::TempTree tree_; // removed with the fixture
    void SetUp() override {
        // An empty port means the test servers are not running.
        ASSERT_FALSE(test::TestServer("HTTP_PORT").empty()) << "test servers not started";
        host = "127.0.0.1:" + test::TestServer("HTTP_PORT");
        dir = tree_.Root();
        // Every diagnostic line goes into log, so tests can check how many were written and what
        // they say.
        composer.SetDiagnosticHook([this](const std::string& text) { log.push_back(text); });
        composer.SetBoundarySource([] { return kDelimiter; });
    }

    // Each call gives a new page file, Site.htm1, Site.htm2 and so on, because the counter is
    // increased before use.
    PageRequest Request(std::string kind, std::string path, FieldList names = {}, FieldList values = {}) {
        PageRequest r;
        r.host = host;
        r.path = std::move(path);
        r.kind = std::move(kind);
        r.names = std::move(names);
        r.values = std::move(values);
        r.pageFile = dir / ("Site.htm" + std::to_string(++pages));
        return r;
    }
    std::string Page(const PageRequest& r) { return LoadFileAsString(r.pageFile); }
    // The echo server answers with the request it received, so its page file shows the method,
    // path, headers and body that went out.
    Echo Sent(const PageRequest& r) { return ParseEcho(Page(r)); }

    std::string host;
    std::filesystem::path dir;
    HttpClient client;
    // Declared after client, so the client exists before the composer takes it.
    RequestComposer composer{client};
    std::vector<std::string> log;
    int pages = 0;
};

TEST_F(ComposerTest, GetQueries) {
    struct Case {
        FieldList names, values;
        bool prb;
        std::string path;
    } cases[] = {
        {{}, {}, false, "/echo"}, // no fields: no '?'
        {{"", ""}, {"", ""}, false, "/echo"}, // empty fields are not sent
        {{"os+Windows", "os+Mac"}, {"off", "no"}, false, "/echo"}, // every option dropped
        {{"q", "two words"}, {"a b", "x"}, false, "/echo?q=a+b&two+words=x"},
        {{"q", "two words"}, {"a b", "x"}, true, "/echo?q=a%20b&two+words=x"},
        {{"os+Windows", "os+Linux", "", ""}, {"on", "off", "=v", ""}, false, "/echo?os=Windows&=%3Dv"},
    };
    // SetHasPrb switches blanks in values from '+' to %20; blanks in names stay '+' either way.
    for (const Case& c : cases) {
        composer.SetHasPrb(c.prb);
        PageRequest r = Request("GET", "/echo", c.names, c.values);
        ExchangeResult result = composer.Send(r);
        EXPECT_TRUE(result.success) << result.error;
        EXPECT_TRUE(result.sent);
        Echo e = Sent(r);
        EXPECT_EQ(e.method, "GET");
        EXPECT_EQ(e.path, c.path);
        // No Referer header goes out unless the request sets one.
        EXPECT_FALSE(e.Has("Referer"));
        EXPECT_FALSE(result.emptyAnswer);
    }
    // Successful exchanges write no diagnostic line.
    EXPECT_TRUE(log.empty());
}

TEST_F(ComposerTest, GetSubstitutesHostAndPath) {
    composer.SetGetSubstitution([this](const std::string& text) {
        std::string out = text;
        // Replaces every occurrence of each placeholder, not only the first.
        for (auto [from, to] : {std::pair<std::string, std::string>{"|Host|", host}, {"|Page|", "echo"}}) {
            for (size_t at; (at = out.find(from)) != std::string::npos;) out.replace(at, from.size(), to);
        }
        return out;
    });
    // The kind is given in lower case and still treated as GET; the substitution applies to the
    // host and the path.
    PageRequest r = Request("get", "/|Page|", {"a"}, {"1"});
    r.host = "|Host|";
    EXPECT_TRUE(composer.Send(r).success);
    // The query is added after the path is substituted.
    EXPECT_EQ(Sent(r).path, "/echo?a=1");
}

TEST_F(ComposerTest, PathBlanksWithHasPrb) {
    composer.SetHasPrb(true);
    // With prb set, blanks already in the path are sent as %20 as well.
    PageRequest r = Request("POSTSPECIAL", "/echo?x=a b");
    EXPECT_TRUE(composer.Send(r).success);
    EXPECT_EQ(Sent(r).path, "/echo?x=a%20b");
}

TEST_F(ComposerTest, FormPostBodyAndReferer) {
    // A "name+option" field sends name=option only when its value is "on"; an empty pair is
    // dropped, an empty name with a value is kept.
    PageRequest r = Request("POSTSPECIAL", "/echo", {"name", "desc", "", "os+Win", "os+Mac", "", "~"},
                            {"My Tool", "a&b=c/d", "", "on", "off", "solo", "%"});
    r.referer = "http://example.invalid/form.php";
    ExchangeResult result = composer.Send(r);
    ASSERT_TRUE(result.success) << result.error;
    Echo e = Sent(r);
    EXPECT_EQ(e.method, "POST");
    EXPECT_EQ(e.path, "/echo");
    EXPECT_EQ(e.Header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(e.Header("Referer"), "http://example.invalid/form.php");
    // '&', '=', '/', '~' and '%' are percent-encoded, and the blank in "My Tool" becomes '+';
    // "os+Mac" with "off" is left out.
    EXPECT_EQ(e.body, "name=My+Tool&desc=a%26b%3Dc%2Fd&os=Win&=solo&%7E=%25");
    // bytesSent counts only the body.
    EXPECT_EQ(result.bytesSent, static_cast<std::int64_t>(e.body.size()));

    composer.SetHasPrb(true);
    PageRequest p = Request("POSTSPECIAL", "/echo", {"the name"}, {"My Tool"});
    ASSERT_TRUE(composer.Send(p).success);
    // With prb set, the value's blank becomes %20 while the name's blank stays '+'.
    EXPECT_EQ(Sent(p).body, "the+name=My%20Tool");
}

TEST_F(ComposerTest, MultipartBytesOnTheWire) {
    const std::filesystem::path own = dir / "tool.zip";
    const std::filesystem::path privateFile = dir / "notes.txt";
    // The length is given explicitly, so the NUL, CR LF, "--" and 0xFF all stay in the file.
    const std::string bytes("PK\x03\x04\0\r\n--\xFF", 10);
    SaveFileString(own, bytes);
    SaveFileString(privateFile, "my private notes");
    // Only values naming one of these upload files have their contents sent.
    composer.SetUploadFiles({own, "", dir / "missing.pad"});

    // Both upload kinds must produce the same body.
    for (std::string kind : {"POSTUPLOAD", "POSTUPLOADNEW"}) {
        PageRequest r =
            Request(kind, "/echo", {"title", "file", "icon", "pad", "notes", "win", "os+XP", "", "os+98"},
                    {"My Tool", own.string(), "-empty binary-", "-empty text-", privateFile.string(),
                     "C:\\Users\\me\\tool.zip", "on", "", "off"});
        ExchangeResult result = composer.Send(r);
        ASSERT_TRUE(result.success) << kind << " " << result.error;
        EXPECT_FALSE(result.timedOut);
        Echo e = Sent(r);
        EXPECT_EQ(e.method, "POST");
        // The boundary of the header is two hyphens shorter than the delimiter lines.
        EXPECT_EQ(e.Header("Content-Type"), "multipart/form-data; boundary=" + kDelimiter.substr(2));
        const std::string d = kDelimiter;
        const std::string disposition = "\r\nContent-Disposition: form-data; name=\"";
        const std::string octet = "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
        // The body starts with CR LF before the first delimiter; a listed file goes out with its
        // bytes, the two -empty- markers and the Windows path become file parts without content,
        // the unlisted file is only its path text, and the body ends with the delimiter plus "--".
        const std::string expected =
            "\r\n" + d + disposition + "title\"\r\n\r\nMy Tool" + "\r\n" + d + disposition +
            "file\"; filename=\"" + own.string() + octet + bytes + "\r\n" + d + disposition +
            "icon\"; filename=\"" + octet + "\r\n" + d + disposition + "pad\"; filename=\"" + octet +
            // Another file of this system is only the text the page sends.
            "\r\n" + d + disposition + "notes\"\r\n\r\n" + privateFile.string() + "\r\n" + d + disposition +
            "win\"; filename=\"C:\\Users\\me\\tool.zip" + octet + "\r\n" + d + disposition +
            "os\"\r\n\r\nXP" + "\r\n" + d + "--\r\n";
        EXPECT_EQ(e.body, expected) << kind;
        // The contents of a file that is not in the upload list never appear in the body.
        EXPECT_EQ(e.body.find("my private notes"), std::string::npos);
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(ComposerTest, UnknownKindSendsNothing) {
    const int before = composer.RequestCount();
    // None of these kinds is sent: the result reports success with nothing sent and no page file.
    for (std::string kind : {"", "PUT", "POST", "EMAIL"}) {
        PageRequest r = Request(kind, "/echo", {"a"}, {"1"});
        ExchangeResult result = composer.Send(r);
        EXPECT_TRUE(result.success) << kind;
        EXPECT_FALSE(result.sent) << kind;
        EXPECT_FALSE(result.emptyAnswer) << kind;
        EXPECT_FALSE(std::filesystem::exists(r.pageFile)) << kind;
    }
    // Requests that are never sent are still counted, one per call.
    EXPECT_EQ(composer.RequestCount(), before + 4);
}

TEST_F(ComposerTest, RedirectsSetTheFlagOnlyFor302) {
    PageRequest r = Request("GET", "/redirect/2");
    ExchangeResult result = composer.Send(r);
    EXPECT_TRUE(result.success);
    // For the 302 chain the result is flagged with the last location, and the page file holds the
    // final page.
    EXPECT_TRUE(result.redirected);
    EXPECT_FALSE(result.emptyAnswer);
    EXPECT_EQ(result.location, "http://" + host + "/redirect/0");
    EXPECT_EQ(Page(r), "<html>end of chain</html>");

    PageRequest moved = Request("GET", "/redirect/1?code=301");
    result = composer.Send(moved);
    EXPECT_TRUE(result.success);
    // A 301 is not flagged as redirected.
    EXPECT_FALSE(result.redirected);

    PageRequest post = Request("POSTSPECIAL", "/post-redirect", {"a"}, {"1"});
    result = composer.Send(post);
    EXPECT_TRUE(result.success);
    EXPECT_TRUE(result.redirected);
    // The POST that is redirected is answered as a GET.
    EXPECT_EQ(Sent(post).method, "GET");

    // The run then fetches the location with the fields as the query.
    ExchangeResult again = composer.FollowRedirect(result.location, post);
    EXPECT_TRUE(again.success);
    EXPECT_EQ(Sent(post).path, "/echo?a=1");
    // When the location already has a query, the fields are added after '&'.
    ExchangeResult withQuery = composer.FollowRedirect("http://" + host + "/echo?x=1", post);
    EXPECT_TRUE(withQuery.success);
    EXPECT_EQ(Sent(post).path, "/echo?x=1&a=1");
}

TEST_F(ComposerTest, EmptyAnswers) {
    for (std::string kind : {"GET", "POSTSPECIAL"}) {
        PageRequest r = Request(kind, "/empty");
        ExchangeResult result = composer.Send(r);
        EXPECT_TRUE(result.success) << kind;
        EXPECT_TRUE(result.emptyAnswer) << kind;
        // An empty answer still leaves an empty page file.
        EXPECT_TRUE(std::filesystem::exists(r.pageFile)) << kind;
    }
    // A redirect to an empty page is not an empty answer.
    PageRequest r = Request("GET", "/redirect-to?url=/empty");
    ExchangeResult result = composer.Send(r);
    // The flag for the redirect wins, so an empty page at the end of a redirect is not reported as
    // empty.
    EXPECT_TRUE(result.redirected);
    EXPECT_FALSE(result.emptyAnswer);
}

TEST_F(ComposerTest, UnreachableHostLeavesAnEmptyPageFile) {
    PageRequest r = Request("GET", "/page");
    r.host = "127.0.0.1:1";
    // An answer left over in the page file must not survive a failed request.
    SaveFileString(r.pageFile, "an answer of an earlier run");
    ExchangeResult result = composer.Send(r);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.outcome, HttpOutcome::Failed);
    EXPECT_TRUE(result.emptyAnswer);
    EXPECT_EQ(Page(r), "");
    ASSERT_EQ(log.size(), 1u);
    // A connection failure is reported with error code 0; rfind at position 0 checks the prefix.
    EXPECT_EQ(log[0].rfind("GET Failed with error code 0 - ", 0), 0u) << log[0];
}

TEST_F(ComposerTest, AnEarlierPageFileIsWrittenOverWhole) {
    const std::string kPage =
        "<html><head><title>Test page</title></head>"
        "<body><p>Hello from the test server.</p></body></html>";
    // A longer answer of an earlier run of the day: nothing of it stays.
    PageRequest r = Request("GET", "/page");
    // An earlier answer longer than the new page shows whether the file is cut to the new length
    // or only written over.
    SaveFileString(r.pageFile, std::string(20000, 'x'));
    ASSERT_TRUE(composer.Send(r).success);
    EXPECT_EQ(Page(r), kPage);
    // A symbolic link in a page file's place is replaced, never followed.
    const auto outside = dir / "outside.txt";
    SaveFileString(outside, "not a page file");
    PageRequest linked = Request("GET", "/page");
    // A symbolic link stands where the page file goes.
    std::filesystem::create_symlink(outside, linked.pageFile);
    ASSERT_TRUE(composer.Send(linked).success);
    EXPECT_FALSE(std::filesystem::is_symlink(linked.pageFile));
    EXPECT_EQ(Page(linked), kPage);
    // The file the link pointed to keeps its text.
    EXPECT_EQ(LoadFileAsString(outside), "not a page file");
}

TEST_F(ComposerTest, TheLastAnswerIsKeptAsItsPageFileHoldsIt) {
    PageRequest first = Request("GET", "/page");
    ASSERT_TRUE(composer.Send(first).success);
    ASSERT_NE(composer.PageAnswer(first.pageFile), nullptr);
    EXPECT_EQ(*composer.PageAnswer(first.pageFile), Page(first));
    // Only the last request's page file is kept; an earlier one is read.
    PageRequest second = Request("GET", "/empty");
    ASSERT_TRUE(composer.Send(second).success);
    // Only the page file of the last request is kept in memory; an earlier path gives nullptr.
    EXPECT_EQ(composer.PageAnswer(first.pageFile), nullptr);
    ASSERT_NE(composer.PageAnswer(second.pageFile), nullptr);
    EXPECT_EQ(*composer.PageAnswer(second.pageFile), "");
    // An empty path gives nullptr.
    EXPECT_EQ(composer.PageAnswer({}), nullptr);
    // A run folder removed during the run is made again for the next page.
    std::filesystem::remove_all(dir / "run");
    PageRequest inRun = Request("GET", "/page");
    inRun.pageFile = dir / "run" / "Site.htm1";
    ASSERT_TRUE(composer.Send(inRun).success);
    std::filesystem::remove_all(dir / "run");
    PageRequest again = Request("GET", "/page");
    again.pageFile = dir / "run" / "Site.htm2";
    ASSERT_TRUE(composer.Send(again).success);
    // Both /page answers are the same text, so the recreated folder holds the full page.
    EXPECT_EQ(Page(again), Page(first));
    // A page file that cannot be written keeps nothing.
    PageRequest blocked = Request("GET", "/page");
    blocked.pageFile = dir / "blocked" / "Site.htm1";
    // A file where the folder should be makes the page file impossible to write; the request fails
    // and no answer is kept.
    SaveFileString(dir / "blocked", "a file where the folder should be");
    EXPECT_FALSE(composer.Send(blocked).success);
    EXPECT_EQ(composer.PageAnswer(blocked.pageFile), nullptr);
}

TEST_F(ComposerTest, HttpFailuresAndTheirDiagnostics) {
    struct Case {
        std::string kind;
        std::string path;
        int code;
        std::string reason;
        std::string text; // with {file} for the page file
    } cases[] = {
        {"GET", "/status/500?reason=Internal%20Server%20Error", 500, "Internal Server Error",
         "GET Failed with error code 500 - Internal Server Error"},
        {"POSTSPECIAL", "/status/404?reason=Not%20Found", 404, "Not Found",
         "POSTSPECIAL failed for {file} with code 404 - Not Found"},
        {"POSTUPLOAD", "/status/400?reason=Bad%20Request", 400, "Bad Request",
         "POSTUPLOAD failed for {file} with code 400 - Bad Request"},
        {"POSTUPLOADNEW", "/status/503?reason=Busy", 503, "Busy",
         "POSTUPLOAD failed for {file} with code 503 - Busy"},
    };
    // POSTUPLOADNEW reports itself as POSTUPLOAD, and only the POST texts name the page file.
    for (const Case& c : cases) {
        log.clear();
        PageRequest r = Request(c.kind, c.path, {"a"}, {"1"});
        ExchangeResult result = composer.Send(r);
        EXPECT_FALSE(result.success) << c.kind;
        EXPECT_EQ(result.statusCode, c.code) << c.kind;
        EXPECT_EQ(result.reasonPhrase, c.reason) << c.kind;
        std::string text = c.text;
        // "{file}" is six characters and is replaced by the page file's path.
        if (auto at = text.find("{file}"); at != std::string::npos) text.replace(at, 6, r.pageFile.string());
        EXPECT_EQ(log, std::vector<std::string>{text}) << c.kind;
        // The site's answer is still kept for the error report.
        EXPECT_EQ(Page(r), "<html>status " + std::to_string(c.code) + "</html>") << c.kind;
    }
}

TEST_F(ComposerTest, ExpireTimeAbortsFormRequestsButNotUploads) {
    composer.SetExpireSeconds(1);
    // The expire time ends a stalled form request as a time-out, not as an abort.
    for (std::string kind : {"GET", "POSTSPECIAL"}) {
        PageRequest r = Request(kind, "/stall");
        ExchangeResult result = composer.Send(r);
        EXPECT_TRUE(result.timedOut) << kind;
        EXPECT_FALSE(result.aborted) << kind;
        EXPECT_FALSE(result.success) << kind;
        EXPECT_EQ(result.outcome, HttpOutcome::TimedOut) << kind;
    }
    // An upload may take longer than the expire time while bytes keep
    // coming...
    PageRequest upload = Request("POSTUPLOAD", "/trickle/6?every=0.4", {"a"}, {"1"});
    ExchangeResult result = composer.Send(upload);
    EXPECT_TRUE(result.success) << result.error;
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(Page(upload), "xxxxxx");
    // ... but a silent one ends after the expire time without a byte.
    PageRequest silent = Request("POSTUPLOAD", "/stall", {"a"}, {"1"});
    // An upload that gets no byte at all still ends after the expire time.
    result = composer.Send(silent);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.success);
    EXPECT_EQ(result.outcome, HttpOutcome::TimedOut);
}

TEST_F(ComposerTest, TheTimerHoldsAgainAfterItsThreadWasLetGo) {
    // A run lets the timer threads go at its end; a composer used again (a
    // CAPTCHA page sent later) still ends a stalled request on time.
    composer.SetExpireSeconds(1);
    PageRequest first = Request("GET", "/stall");
    EXPECT_TRUE(composer.Send(first).timedOut);
    // EndWatch lets the timer thread go; a second call must also be harmless.
    composer.EndWatch();
    composer.EndWatch(); // twice: still one thread to collect
    PageRequest again = Request("GET", "/stall");
    // The next Send must start a timer again, or this stalled request would never end.
    const ExchangeResult result = composer.Send(again);
    EXPECT_TRUE(result.timedOut);
    EXPECT_EQ(result.outcome, HttpOutcome::TimedOut);
}

TEST_F(ComposerTest, AnUploadAnswerIsBounded) {
    composer.SetExpireSeconds(30);
    // A limit of 1 MiB (1048576 bytes).
    composer.SetMaxAnswerBytes(1 << 20);
    PageRequest upload = Request("POSTUPLOAD", "/endless-body", {"a"}, {"1"});
    const ExchangeResult result = composer.Send(upload);
    EXPECT_TRUE(result.answerTooLarge);
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(result.timedOut);
    // The bytes received may pass the limit by at most 1 << 17 (131072) bytes before the answer is
    // cut off.
    EXPECT_LE(result.bytesReceived, (1 << 20) + (1 << 17));
    // The page file is left empty rather than holding a cut-off answer.
    EXPECT_EQ(Page(upload), "");
    // The default limit is the most a page's commands read.
    EXPECT_EQ(RequestComposer::kDefaultMaxAnswerBytes, std::int64_t(16) << 20);
}

TEST_F(ComposerTest, EveryAnswerIsBoundedOnDiskWithTheClientsReason) {
    composer.SetExpireSeconds(30);
    composer.SetMaxAnswerBytes(1 << 20);
    struct Case {
        std::string kind;
        std::string path;
        std::string logStart; // the diagnostic line begins so
        std::string reason; // ... and says this
    } cases[] = {
        {"GET", "/endless-body", "GET Failed with error code 200 - ", "larger than 1048576 bytes"},
        {"POSTSPECIAL", "/endless-body", "POSTSPECIAL failed for ", "larger than 1048576 bytes"},
        {"GET", "/endless-headers", "GET Failed with error code 200 - ", "header lines are longer than"},
        {"POSTSPECIAL", "/endless-headers", "POSTSPECIAL failed for ", "header lines are longer than"},
    };
    // The same limit holds for the body and for the header lines, for GET and POSTSPECIAL alike.
    for (const auto& c : cases) {
        log.clear();
        PageRequest r = Request(c.kind, c.path, {"a"}, {"1"});
        const ExchangeResult result = composer.Send(r);
        EXPECT_TRUE(result.answerTooLarge) << c.kind << " " << c.path;
        EXPECT_FALSE(result.success);
        EXPECT_NE(result.error.find(c.reason), std::string::npos) << result.error;
        std::error_code ec;
        // Either the page file does not exist (ec set) or it holds no more than the limit.
        const auto size = std::filesystem::file_size(r.pageFile, ec);
        EXPECT_TRUE(ec || size <= (1u << 20)) << c.kind << " " << c.path << ": " << size << " bytes kept";
        ASSERT_FALSE(log.empty()) << c.kind << " " << c.path;
        // The GET text still carries the 200 status even though the answer was refused.
        EXPECT_EQ(log.back().rfind(c.logStart, 0), 0u) << log.back();
        EXPECT_NE(log.back().find(c.reason), std::string::npos) << log.back();
        // The status phrase of the answer must not appear, so the line cannot read as a success.
        EXPECT_EQ(log.back().find(" - OK"), std::string::npos) << log.back();
    }
}

TEST_F(ComposerTest, APostGoesOutOnceEvenWhenTheConnectionDrops) {
    // A kept-alive connection first, then POSTs that the server takes and
    // answers by closing: a client that repeats requests on a dead reused
    // connection would send each twice.
    composer.SetRetryCount(3);
    for (std::string kind : {"POSTSPECIAL", "POSTUPLOAD"}) {
        const std::string key = kind == "POSTSPECIAL" ? "form" : "upload";
        PageRequest warm = Request("GET", "/page");
        ASSERT_TRUE(composer.Send(warm).success);
        // The process id in the key keeps this run's count apart from other runs on the same
        // server.
        PageRequest post = Request(kind, "/take-and-drop/" + key + std::to_string(::getpid()), {"a"}, {"1"});
        const ExchangeResult result = composer.Send(post);
        EXPECT_FALSE(result.success) << kind;
        PageRequest count = Request("GET", "/count/" + key + std::to_string(::getpid()));
        ASSERT_TRUE(composer.Send(count).success);
        // The server took the POST exactly once.
        EXPECT_EQ(Page(count), "1") << kind;
    }
}

TEST_F(ComposerTest, PausedTimerDoesNotExpire) {
    composer.SetExpireSeconds(1);
    // Pauses the timer once the client is busy, that is, while the request is open.
    std::thread pauser([&] {
        WaitUntilBusy(client);
        composer.PauseTimer();
    });
    // The answer needs 1.5 seconds, longer than the one-second expire time, so only the pause
    // keeps it alive.
    PageRequest r = Request("GET", "/slow/1.5");
    ExchangeResult result = composer.Send(r);
    pauser.join();
    EXPECT_TRUE(result.success) << result.error;
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(Page(r), "<html>slow answer</html>");
}

TEST_F(ComposerTest, AbortFromAnotherThread) {
    // timedOut stays false below, so only Abort ends this request.
    composer.SetExpireSeconds(0);
    std::thread skipper([&] {
        WaitUntilBusy(client);
        composer.Abort();
    });
    PageRequest r = Request("GET", "/stall");
    ExchangeResult result = composer.Send(r);
    skipper.join();
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(result.timedOut);
    EXPECT_FALSE(result.success);

    // Until the abort is cleared nothing more is sent.
    PageRequest next = Request("GET", "/echo");
    // The abort stays in force: later requests are refused without being sent.
    result = composer.Send(next);
    EXPECT_TRUE(result.aborted);
    EXPECT_FALSE(result.sent);
    EXPECT_EQ(Page(next), "");
    // Requests go out again only after ClearAbort.
    composer.ClearAbort();
    result = composer.Send(next);
    EXPECT_TRUE(result.success);
    EXPECT_EQ(Sent(next).path, "/echo");
}

TEST_F(ComposerTest, LogFileHookAppendsLines) {
    const auto file = dir / "Debug" / "Log.txt";
    std::filesystem::create_directories(file.parent_path());
    composer.SetDiagnosticHook(LogFileHook(file));
    PageRequest r = Request("GET", "/status/404?reason=Gone");
    composer.Send(r);
    composer.Send(r);
    // Each diagnostic is appended to the file; the lines are joined by CR LF, with none after the
    // last.
    EXPECT_EQ(LoadFileAsString(file),
              "GET Failed with error code 404 - Gone\r\nGET Failed with error code 404 - Gone");
}

TEST_F(ComposerTest, ProxyPasswordNeverReachesTheLog) {
    HttpClientConfig config;
    config.proxy.kind = "HTTP Proxy";
    config.proxy.host = "127.0.0.1";
    config.proxy.port = 1;
    config.proxy.auth = true;
    config.proxy.user = "proxyuser";
    config.proxy.password = "Pr0xyS3cret";
    HttpClient proxied(config);
    // Switches the composer to the proxied client; the fixture's client is attached again at the
    // end, before proxied goes out of scope.
    composer.Attach(proxied);
    PageRequest r = Request("GET", "/page");
    EXPECT_FALSE(composer.Send(r).success);
    PageRequest p = Request("POSTSPECIAL", "/page");
    EXPECT_FALSE(composer.Send(p).success);
    // Each failed request writes one line, and none of them may contain the proxy password.
    ASSERT_EQ(log.size(), 2u);
    for (const std::string& line : log) EXPECT_EQ(line.find("Pr0xyS3cret"), std::string::npos) << line;
    composer.Attach(client);
}

} // namespace
} // namespace quillon
