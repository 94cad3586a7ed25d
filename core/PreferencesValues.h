#pragma once
// The rules of the Preferences window that are not presentation: the fixed
// proxy type lists, the session expiry field and the split of a detected
// "host:port" proxy text into the server and port fields.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillon {

// The choices of the HTTP proxy page's "Type:" list, in list order.
std::span<const std::string_view> HttpProxyTypes();
// The choices of the FTP page's "Type:" list, in list order.
std::span<const std::string_view> FtpProxyTypes();
// The position of value in types; -1 (no choice) when it is not there.
int ProxyTypeIndex(std::span<const std::string_view> types, std::string_view value);

// The "HTTP Session expires after:" field: one to three decimal digits
// giving 1 to 999; anything else gives no value.
std::optional<int> ParseHttpExpire(std::string_view text);

// A detected proxy text: when it holds a ':', the text before the first ':'
// goes to server and the text after it to port, and the result is true;
// otherwise both stay as they were and the result is false.
bool SplitProxyText(std::string_view text, std::string& server, std::string& port);

} // namespace quillon
