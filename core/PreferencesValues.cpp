/*
 * Keeps the fixed proxy-type lists as static arrays handed out as spans, with the plain parsers
 * behind the Preferences fields; ProxyTypeIndex is a linear, case-sensitive search over such a
 * span.
 */
#include "core/PreferencesValues.h"

namespace quillon {

namespace {

constexpr std::string_view kHttpTypes[] = {"HTTP Proxy", "Socks 4", "Socks 5"};
constexpr std::string_view kFtpTypes[] = {"-no proxy-", "FTP Proxy", "Socks 4", "Socks 4a", "Socks 5"};

} // namespace

std::span<const std::string_view> HttpProxyTypes() { return kHttpTypes; }
std::span<const std::string_view> FtpProxyTypes() { return kFtpTypes; }

int ProxyTypeIndex(std::span<const std::string_view> types, std::string_view value) {
    for (std::size_t i = 0; i < types.size(); ++i)
        if (types[i] == value) return static_cast<int>(i);
    return -1;
}

std::optional<int> ParseHttpExpire(std::string_view text) {
    // The three-character cap keeps the value at most 999, so the digit loop cannot overflow.
    if (text.empty() || text.size() > 3) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    // Zero, written as "0" or "000", is rejected, while "060" gives 60.
    if (value < 1) return std::nullopt;
    return value;
}

bool SplitProxyText(std::string_view text, std::string& server, std::string& port) {
    // Only the first ':' splits, so "host:80:x" gives server "host" and port "80:x".
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) return false;
    server = std::string(text.substr(0, colon));
    port = std::string(text.substr(colon + 1));
    return true;
}

} // namespace quillon
