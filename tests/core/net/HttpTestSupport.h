#pragma once
// Helpers for the HTTP client tests: addresses of the loopback test server
// and a reader for its /echo answers.
#include <map>
#include <string>
#include <string_view>

#include "core/text/TextHelpers.h"
#include "tests/support/TestServers.h"

namespace quillon::test {

inline std::string HttpBase() { return "http://127.0.0.1:" + TestServer("HTTP_PORT"); }

inline std::string HttpUrl(std::string_view path) { return HttpBase() + std::string(path); }

// The server's /echo answer: "METHOD PATH", header lines, an empty line and
// the body exactly as received.
struct Echo {
    std::string method;
    std::string path;
    std::map<std::string, std::string> headers; // lower-case names
    std::string body;
    bool valid = false;

    bool Has(const std::string& name) const { return headers.count(LowerCase(name)) != 0; }
    std::string Header(const std::string& name) const {
        auto it = headers.find(LowerCase(name));
        return it == headers.end() ? std::string() : it->second;
    }
};

inline Echo ParseEcho(std::string_view answer) {
    Echo e;
    auto end = answer.find("\n\n");
    if (end == std::string_view::npos) return e;
    e.body = std::string(answer.substr(end + 2));
    std::string_view head = answer.substr(0, end);
    bool first = true;
    while (!head.empty()) {
        auto nl = head.find('\n');
        std::string_view line = head.substr(0, nl);
        if (first) {
            auto sp = line.find(' ');
            e.method = std::string(line.substr(0, sp));
            if (sp != std::string_view::npos) e.path = std::string(line.substr(sp + 1));
            first = false;
        } else {
            auto colon = line.find(": ");
            if (colon != std::string_view::npos)
                e.headers[LowerCase(line.substr(0, colon))] = std::string(line.substr(colon + 2));
        }
        if (nl == std::string_view::npos) break;
        head.remove_prefix(nl + 1);
    }
    e.valid = !e.method.empty();
    return e;
}

} // namespace quillon::test
