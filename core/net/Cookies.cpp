/*
 * Keeps a cookie header value such as "a=1; b=2" up to date and reads single values from it. Items
 * splits the text at ';' into trimmed, non-empty items, and SplitPair splits an item at its first
 * '='. AcceptCookie rebuilds the text with the incoming cookie replacing or following the others,
 * and CookieValue returns the value of the first item with the given name.
 */
#include "core/net/Cookies.h"

#include <vector>

namespace quillon {
namespace {

// Leading spaces and tabs are stripped; at the end CR and LF go too, so a header line with its
// line ending still trims cleanly.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
        s.remove_suffix(1);
    return s;
}

struct Pair {
    std::string_view name;
    std::string_view value;
};

// Splits "name=value" (the value may be missing).
Pair SplitPair(std::string_view item) {
    auto eq = item.find('=');
    // "flag" gives name "flag" and an empty value; "a=b=c" gives name "a" and value "b=c".
    if (eq == std::string_view::npos) return {Trim(item), {}};
    return {Trim(item.substr(0, eq)), Trim(item.substr(eq + 1))};
}

std::vector<std::string_view> Items(std::string_view text) {
    std::vector<std::string_view> items;
    while (!text.empty()) {
        auto semi = text.find(';');
        auto item = Trim(text.substr(0, semi));
        if (!item.empty()) items.push_back(item);
        if (semi == std::string_view::npos) break;
        text.remove_prefix(semi + 1);
    }
    return items;
}

} // namespace

bool AcceptCookie(std::string& text, std::string_view setCookie) {
    // Only the part before the first ';' counts, so attributes such as Path or Expires are
    // dropped.
    auto first = setCookie.substr(0, setCookie.find(';'));
    Pair incoming = SplitPair(first);
    if (incoming.name.empty()) return false;

    std::string merged;
    bool replaced = false;
    for (auto item : Items(text)) {
        Pair p = SplitPair(item);
        if (!merged.empty()) merged += "; ";
        // Names are compared with case. Only the first item of that name is replaced, and later
        // duplicates are kept. For "a=1; b=2" and "b=3; Path=/", the result is "a=1; b=3".
        if (!replaced && p.name == incoming.name) {
            merged.append(incoming.name).append("=").append(incoming.value);
            replaced = true;
        } else {
            merged.append(item);
        }
    }
    // A new name goes at the end. Stored items are rejoined with "; ", which also removes any
    // empty items between semicolons.
    if (!replaced) {
        if (!merged.empty()) merged += "; ";
        merged.append(incoming.name).append("=").append(incoming.value);
    }
    text = std::move(merged);
    return true;
}

std::string CookieValue(std::string_view text, std::string_view name) {
    for (auto item : Items(text)) {
        Pair p = SplitPair(item);
        if (p.name == name) return std::string(p.value);
    }
    // A missing name and an empty value both give "".
    return {};
}

} // namespace quillon
