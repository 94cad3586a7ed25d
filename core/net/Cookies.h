#pragma once
// The HTTP client's cookie text: "name=value" pairs joined by "; ", exactly
// what is sent as the Cookie header.
#include <string>
#include <string_view>

namespace quillon {

// Merges one Set-Cookie value into text: the name and value before the first
// ';' replace the pair of the same name (names compare exactly) or are
// appended. Blanks around name and value are dropped; a value without a name
// is ignored. Returns true when text took the pair.
bool AcceptCookie(std::string& text, std::string_view setCookie);

// The value of the pair called name in text, or "" when there is none.
std::string CookieValue(std::string_view text, std::string_view name);

} // namespace quillon
