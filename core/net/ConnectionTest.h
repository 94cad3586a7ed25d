#pragma once
// The proxy connection test of the Preferences window: one GET of a
// plain-text document through the proxy being entered; the test passes
// when the document's first line is exactly "COMPLETE".
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "core/net/HttpClient.h"

namespace quillon {

struct ConnectionTestResult {
    bool passed = false;
    // The reason phrase of the finished request; "Connection timed out."
    // when the time-out ended it, the client's error text when no answer
    // came at all.
    std::string reason;

    // "Test passed!", or "Test failed!" with the reason on a second line
    // (the bare first line when the reason is empty).
    std::string Message() const;
};

// The proxy part of the client's settings from the window's fields; a port
// that is not a number gives port 0.
HttpProxyConfig ProxyConfigFromFields(std::string kind, std::string host, std::string_view port, bool auth,
                                      std::string user, std::string password);

// Sets the client up with proxy (any running request is aborted first),
// fetches url into testFile and judges the first line of what arrived.
// testFile is removed before and after the test. pump, when given, is called
// about every 25 ms while the request runs (the window's event loop).
ConnectionTestResult RunConnectionTest(HttpClient& client, const HttpProxyConfig& proxy,
                                       const std::string& url, const std::filesystem::path& testFile,
                                       int timeoutSeconds = 10, const std::function<void()>& pump = {});

} // namespace quillon
