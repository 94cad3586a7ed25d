#pragma once
// The output of the list and get commands: rows of named fields, printed as
// tab-separated lines or, with --format json, as a JSON array of objects
// whose keys are the field names (stable, documented in quillon-cli(1)).
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillon::cli {

// text as a JSON string literal; text is UTF-8, control characters and
// quotes are escaped.
std::string JsonString(std::string_view text);

class RecordPrinter {
public:
    enum class Kind {
        Text, // a JSON string
        Number, // a JSON number when the value is one, else a string
        Flag, // "YES"/"Y"/"1" true, anything else false
    };
    struct Field {
        Field(std::string fieldName, Kind fieldKind = Kind::Text, std::string empty = {})
            : name(std::move(fieldName)), kind(fieldKind), emptyText(std::move(empty)) {}
        std::string name;
        Kind kind;
        std::string emptyText; // what the text form shows for an empty value
    };

    RecordPrinter(bool json, std::vector<Field> fields);

    // One row of UTF-8 values, one per field, in the order of the fields.
    void Add(std::vector<std::string> values);
    // Text: one tab-separated line per row; JSON: an array of objects.
    void Print(std::ostream& out) const;

    // Name/value pairs (product get): NAME=value lines, or one JSON object.
    static void PrintPairs(std::ostream& out, bool json,
                           const std::vector<std::pair<std::string, std::string>>& pairs);
    // Plain lines (a package member): as they are, or a JSON array of strings.
    static void PrintLines(std::ostream& out, bool json, const std::vector<std::string>& lines);

private:
    std::string JsonValue(const Field& field, const std::string& value) const;

    bool json_;
    std::vector<Field> fields_;
    std::vector<std::vector<std::string>> rows_;
};

} // namespace quillon::cli
