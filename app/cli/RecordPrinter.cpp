/*
 * Turns rows of named values into tab-separated text or JSON, and has two static helpers for
 * name/value pairs and plain lines. Add only collects rows, and each must match the field count;
 * Print writes every row collected so far in one go. In JSON form each cell goes through
 * JsonValue, which picks a string, number or boolean by the field's kind, and every string is
 * escaped by JsonString. Text form writes values as they are, except that an empty value shows the
 * field's emptyText.
 */
#include "app/cli/RecordPrinter.h"

#include <cstdio>
#include <ostream>
#include <stdexcept>

namespace quillon::cli {

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        // The unsigned copy lets the range test below see bytes 0x80 and up as large values, not
        // as negative chars.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (byte < 0x20 || byte == 0x7f) {
                // Eight bytes hold the six-character escape and the terminator.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    out += '"';
    return out;
}

namespace {

// A JSON number as the value shows it: optional minus, digits, an optional
// fraction. Anything else (a thousands separator, "---") stays a string.
bool IsJsonNumber(std::string_view v) {
    size_t i = 0;
    if (i < v.size() && v[i] == '-') ++i;
    const size_t digits = i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
    // An empty value or a lone "-" has no digits and is refused. This check also keeps v[digits]
    // below in range.
    if (i == digits) return false;
    // Leading zeros are refused: "0" and "0.5" pass, while "007" stays a string.
    if (v[digits] == '0' && i - digits > 1) return false;
    if (i < v.size() && v[i] == '.') {
        const size_t fraction = ++i;
        while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
        // A dot must be followed by a digit, so "1." stays a string.
        if (i == fraction) return false;
    }
    // Anything left over, such as an exponent or a trailing space, makes the value a string.
    return i == v.size();
}

} // namespace

RecordPrinter::RecordPrinter(bool json, std::vector<Field> fields)
    : json_(json), fields_(std::move(fields)) {}

void RecordPrinter::Add(std::vector<std::string> values) {
    // Checking the width here lets Print index fields_[i] for each cell without testing again.
    if (values.size() != fields_.size()) throw std::logic_error("RecordPrinter: row of the wrong width");
    rows_.push_back(std::move(values));
}

std::string RecordPrinter::JsonValue(const Field& field, const std::string& value) const {
    switch (field.kind) {
    case Kind::Number: return IsJsonNumber(value) ? value : JsonString(value);
    // Only these exact spellings count as true; "yes", "N" and an empty value all print false.
    case Kind::Flag: return value == "YES" || value == "Y" || value == "1" ? "true" : "false";
    case Kind::Text: break;
    }
    return JsonString(value);
}

void RecordPrinter::Print(std::ostream& out) const {
    if (!json_) {
        for (const auto& row : rows_) {
            for (size_t i = 0; i < row.size(); ++i) {
                if (i) out << '\t';
                out << (row[i].empty() ? fields_[i].emptyText : row[i]);
            }
            out << '\n';
        }
        return;
    }
    out << '[';
    for (size_t r = 0; r < rows_.size(); ++r) {
        // Each object goes on its own line, indented by one space, and every object but the first
        // is preceded by a comma.
        out << (r ? ",\n " : "\n ") << '{';
        for (size_t i = 0; i < fields_.size(); ++i) {
            if (i) out << ", ";
            out << JsonString(fields_[i].name) << ": " << JsonValue(fields_[i], rows_[r][i]);
        }
        out << '}';
    }
    // With no rows the output is "[]" on one line.
    out << (rows_.empty() ? "]\n" : "\n]\n");
}

void RecordPrinter::PrintPairs(std::ostream& out, bool json,
                               const std::vector<std::pair<std::string, std::string>>& pairs) {
    if (!json) {
        // Text pairs are written unescaped, so a value holding '=' or a newline appears as it is.
        for (const auto& [name, value] : pairs) out << name << '=' << value << '\n';
        return;
    }
    out << '{';
    for (size_t i = 0; i < pairs.size(); ++i)
        out << (i ? ",\n " : "\n ") << JsonString(pairs[i].first) << ": " << JsonString(pairs[i].second);
    // With no pairs the output is "{}" on one line.
    out << (pairs.empty() ? "}\n" : "\n}\n");
}

void RecordPrinter::PrintLines(std::ostream& out, bool json, const std::vector<std::string>& lines) {
    if (!json) {
        for (const auto& line : lines) out << line << '\n';
        return;
    }
    out << '[';
    for (size_t i = 0; i < lines.size(); ++i) out << (i ? ",\n " : "\n ") << JsonString(lines[i]);
    out << (lines.empty() ? "]\n" : "\n]\n");
}

} // namespace quillon::cli
