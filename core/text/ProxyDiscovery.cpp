/*
 * Reads proxy settings from the usual proxy environment variables. HTTP and FTP proxies are folded
 * into one "http=HOST;ftp=HOST" value, or all_proxy is taken whole, and HttpProxyFromValue and
 * FtpProxyFromValue pick their entries back out. Credentials and the no-proxy list are read
 * separately from the raw variables.
 */
#include "core/text/ProxyDiscovery.h"

#include <cstdlib>

#include "core/text/TextHelpers.h"

namespace quillon {

namespace {

// The value of the lower-case variable, else of the upper-case one (the
// lower-case form is the one tools agree on), with blanks trimmed.
std::string EnvRaw(const char* lower, const char* upper) {
    for (const char* name : {lower, upper}) {
        const char* v = std::getenv(name);
        // An unset variable counts as empty, so the upper-case name is tried next.
        std::string_view s = v ? v : "";
        while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
        if (!s.empty()) return std::string(s);
    }
    return {};
}

std::string EnvProxy(const char* lower, const char* upper) {
    const std::string raw = EnvRaw(lower, upper);
    return raw.empty() ? std::string() : ProxyHostPort(raw);
}

// What follows the first "<key>" (any case) up to the first ';' or the end.
std::string Entry(std::string_view value, std::string_view key) {
    // PosNoCase is 1-based, with 0 or less meaning not found. With value "http=h:80;ftp=f:21" and
    // key "FTP=" it gives 11, so rest starts at index 14 and "f:21" is returned.
    int pos = PosNoCase(value, key);
    if (pos <= 0) return {};
    std::string_view rest = value.substr(static_cast<size_t>(pos - 1) + key.size());
    return std::string(rest.substr(0, rest.find(';')));
}

} // namespace

std::string ProxyHostPort(std::string_view url) {
    std::string_view s = url;
    if (auto scheme = s.find("://"); scheme != std::string_view::npos) s.remove_prefix(scheme + 3);
    // Only the authority: path, query and trailing slash go.
    s = s.substr(0, s.find_first_of("/?#"));
    if (auto at = s.rfind('@'); at != std::string_view::npos) s.remove_prefix(at + 1);
    return std::string(s);
}

std::string ProxyValueFromEnvironment() {
    std::string http = EnvProxy("http_proxy", "HTTP_PROXY");
    std::string ftp = EnvProxy("ftp_proxy", "FTP_PROXY");
    // When either is set, both entries appear, possibly empty: only http_proxy set gives
    // "http=h:80;ftp=".
    if (!http.empty() || !ftp.empty()) return "http=" + http + ";ftp=" + ftp;
    return EnvProxy("all_proxy", "ALL_PROXY");
}

std::string HttpProxyFromValue(std::string_view value) {
    if (ContainsNoCase(value, "http=")) return Entry(value, "HTTP=");
    // A per-protocol list that names no HTTP proxy has none for HTTP.
    if (value.find('=') != std::string_view::npos) return {};
    return std::string(value);
}

std::string FtpProxyFromValue(std::string_view value) {
    if (ContainsNoCase(value, "ftp=")) return Entry(value, "FTP=");
    return {};
}

ProxyCredentials ProxyUserInfo(std::string_view url) {
    std::string_view s = url;
    if (auto scheme = s.find("://"); scheme != std::string_view::npos) s.remove_prefix(scheme + 3);
    s = s.substr(0, s.find_first_of("/?#"));
    // The last '@' ends the user info and the first ':' splits it, so a password may contain ':'.
    // Both parts are URL-decoded, and a URL without '@' gives empty credentials.
    const auto at = s.rfind('@');
    if (at == std::string_view::npos) return {};
    const std::string_view info = s.substr(0, at);
    const auto colon = info.find(':');
    return {UrlDecode(info.substr(0, colon)),
            colon == std::string_view::npos ? std::string() : UrlDecode(info.substr(colon + 1))};
}

ProxyCredentials ReadHttpProxyCredentials() {
    std::string raw = EnvRaw("http_proxy", "HTTP_PROXY");
    if (raw.empty()) raw = EnvRaw("all_proxy", "ALL_PROXY");
    return ProxyUserInfo(raw);
}

std::string ReadNoProxy() {
    std::string list;
    // Blanks are removed from anywhere in the list, not only at its ends.
    for (char c : EnvRaw("no_proxy", "NO_PROXY"))
        if (c != ' ' && c != '\t') list += c;
    return list;
}

std::string ReadHttpProxy() { return HttpProxyFromValue(ProxyValueFromEnvironment()); }

std::string ReadFtpProxy() { return FtpProxyFromValue(ProxyValueFromEnvironment()); }

} // namespace quillon
