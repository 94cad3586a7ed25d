/*
 * Encodes a stats upload as a form body: each name and value is escaped byte by byte, and the
 * pairs are joined as name=value with "&".
 */
#include "stats/StatsRequest.h"

#include <algorithm>

namespace quillon {

namespace {

// The value flag only chooses how a blank is written; the rest of the mapping is the same for
// names and values.
std::string Escape(std::string_view text, bool value) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case ':': out += "%3A"; break;
        case '/': out += "%2F"; break;
        case '\'': out += "%27"; break;
        case ',': out += "%2C"; break;
        case '&': out += "%26"; break;
        case '\\': out += "%5C"; break;
        case '|': out += "%7C"; break;
        case ' ': out += value ? "+" : "%20"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

std::string EscapeStatsUploadName(std::string_view name) { return Escape(name, false); }
std::string EscapeStatsUploadValue(std::string_view value) { return Escape(value, true); }

// Pairs up to the shorter list, so extra names or values are dropped and empty lists give an empty
// body; example: names {"a b"} and values {"x y"} give "a%20b=x+y".
std::string StatsUploadBody(const FieldList& names, const FieldList& values) {
    std::string body;
    const std::size_t n = std::min(names.size(), values.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (i) body += '&';
        body += EscapeStatsUploadName(names[i]);
        body += '=';
        body += EscapeStatsUploadValue(values[i]);
    }
    return body;
}

} // namespace quillon
