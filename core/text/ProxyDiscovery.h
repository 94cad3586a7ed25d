#pragma once
// Proxy discovery from the environment (http_proxy / ftp_proxy, with the
// upper-case and all_proxy variants), with the result rules of the original
// registry look-up: ReadHttpProxy falls back to a proxy for all protocols,
// ReadFtpProxy does not. Results are "host:port" (scheme and credentials
// stripped); the caller splits at ':'.
#include <string>
#include <string_view>

namespace quillon {

std::string ReadHttpProxy();
std::string ReadFtpProxy();

// The rules on an explicit "ProxyServer"-style value such as
// "http=h:1;ftp=f:2" or "h:1".
std::string HttpProxyFromValue(std::string_view value);
std::string FtpProxyFromValue(std::string_view value);

} // namespace quillon
