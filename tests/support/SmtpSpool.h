#pragma once
// The messages the loopback SMTP server of the test fixture accepted: one
// file per message in SMTP_SPOOL, starting with X-Envelope-From,
// X-Envelope-To, X-TLS and X-Auth lines, then the message as received.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/TestServers.h"

namespace quillon::test {

// A text no other message of the spool holds.
inline std::string UniqueToken() {
    std::random_device rd;
    return "tok" + std::to_string(rd()) + std::to_string(rd());
}

// Every spooled message (whole file text) that contains token.
inline std::vector<std::string> SpooledMessages(const std::string& token) {
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(TestServer("SMTP_SPOOL"), ec)) {
        if (e.path().extension() != ".eml") continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find(token) != std::string::npos) found.push_back(text);
    }
    return found;
}

// The message's header block (up to the first empty line) and its body.
inline std::pair<std::string, std::string> SplitMessage(const std::string& text) {
    const size_t blank = text.find("\r\n\r\n");
    if (blank == std::string::npos) return {text, {}};
    return {text.substr(0, blank + 2), text.substr(blank + 4)};
}

} // namespace quillon::test
