/*
 * Runs the proxy test of the Preferences window and turns the window's text fields into proxy
 * settings. RunConnectionTest rebuilds the client with the new proxy, downloads the test document
 * into a file, and waits for it, calling pump so that the window stays responsive. Whether the
 * test passed depends only on the downloaded file's first line. The reason text comes from how the
 * request ended, and Message joins the two for display.
 */
#include "core/net/ConnectionTest.h"

#include <charconv>
#include <system_error>

#include "core/text/FileIO.h"

namespace quillon {

std::string ConnectionTestResult::Message() const {
    if (passed) return "Test passed!";
    if (reason.empty()) return "Test failed!";
    return "Test failed!\n" + reason;
}

HttpProxyConfig ProxyConfigFromFields(std::string kind, std::string host, std::string_view port, bool auth,
                                      std::string user, std::string password) {
    HttpProxyConfig proxy;
    proxy.kind = std::move(kind);
    proxy.host = std::move(host);
    int number = 0;
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    // The port must be the whole field as a positive decimal int. "8080" gives 8080, while "80a",
    // " 80", "", "0", "-5" and numbers too big for int all give 0.
    proxy.port = (ec == std::errc() && end == port.data() + port.size() && number > 0) ? number : 0;
    proxy.auth = auth;
    proxy.user = std::move(user);
    proxy.password = std::move(password);
    return proxy;
}

ConnectionTestResult RunConnectionTest(HttpClient& client, const HttpProxyConfig& proxy,
                                       const std::string& url, const std::filesystem::path& testFile,
                                       int timeoutSeconds, const std::function<void()>& pump) {
    // The running request is aborted before the client is rebuilt, so the rebuild never happens
    // under a running request.
    client.Abort();
    HttpClientConfig config = client.Config();
    config.proxy = proxy;
    client.Recreate(config);

    // A file left by an earlier run must not pass this one.
    std::error_code ec;
    std::filesystem::remove(testFile, ec);

    HttpRequest request = HttpRequest::Get(url);
    request.answerFile = testFile;
    request.timeoutSeconds = timeoutSeconds;
    client.Start(std::move(request));
    // Without pump, the call blocks until the request ends.
    if (pump) {
        while (!client.Wait(25)) pump();
    } else {
        client.Wait();
    }
    const HttpResult result = client.LastResult();

    ConnectionTestResult test;
    switch (result.outcome) {
    // A completed request takes its reason phrase even when its status is an error one; the
    // failure shows up only through the file's contents.
    case HttpOutcome::Completed: test.reason = result.reasonPhrase; break;
    case HttpOutcome::TimedOut:
    case HttpOutcome::Aborted: test.reason = "Connection timed out."; break;
    default: test.reason = result.error; break;
    }
    // Passing depends only on the file: an unreadable or empty file, or any first line other than
    // exactly "COMPLETE", fails the test whatever the outcome.
    if (std::filesystem::exists(testFile, ec)) {
        Lines lines;
        try {
            LoadLines(testFile, lines);
        } catch (const IoError&) {
            lines.clear();
        }
        test.passed = !lines.empty() && lines.front() == "COMPLETE";
    }
    std::filesystem::remove(testFile, ec);
    return test;
}

} // namespace quillon
