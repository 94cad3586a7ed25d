#pragma once
// Proxy discovery from the environment (http_proxy / ftp_proxy, with the
// upper-case and all_proxy variants): ReadHttpProxy falls back to the proxy
// for all protocols, ReadFtpProxy does not. Results are "host:port" (scheme and credentials
// stripped); the caller splits at ':'.
#include <string>
#include <string_view>

namespace quillon {

std::string ReadHttpProxy();
std::string ReadFtpProxy();

// The user and password written in the environment's HTTP proxy address
// ("http://user:p%40ss@host:3128/": "user" and "p@ss", percent-decoded);
// both empty when it names none.
struct ProxyCredentials {
    std::string user;
    std::string password;
};
ProxyCredentials ReadHttpProxyCredentials();
ProxyCredentials ProxyUserInfo(std::string_view url);
// The hosts that go around the proxy: no_proxy (or NO_PROXY) as it is,
// comma-separated, blanks removed; empty when unset.
std::string ReadNoProxy();

// The "ProxyServer"-style value built from the environment:
// "http=H;ftp=F" when http_proxy/HTTP_PROXY or ftp_proxy/FTP_PROXY is set
// (an unset one gives an empty H or F), else the host:port of
// all_proxy/ALL_PROXY alone, else the empty text.
std::string ProxyValueFromEnvironment();
// "http://user:pw@host:3128/" -> "host:3128"; a bare "host:port" is kept.
std::string ProxyHostPort(std::string_view url);

// The rules on an explicit "ProxyServer"-style value such as
// "http=h:1;ftp=f:2" or "h:1". A per-protocol list without an http entry
// (such as "ftp=f:2") gives the empty text for HTTP.
std::string HttpProxyFromValue(std::string_view value);
std::string FtpProxyFromValue(std::string_view value);

} // namespace quillon
