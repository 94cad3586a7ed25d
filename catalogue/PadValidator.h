#pragma once
// Checks a PAD file against the field rules of the published PAD 4.0
// format (its regular expression per field, Pad40Rules.inc). Only
// informs: the editor shows the findings as warnings beside its own checks,
// `pad validate` prints them, and `pad export` prints those of the file it
// wrote. Rules apply to the elements where the format puts them,
// element names compared without regard to letter case; the description
// rules apply to every language of Program_Descriptions. A field of the
// PAD 3 set (the fields Create PAD writes) whose rule refuses the empty
// text is reported when the file lacks it; fields the format added
// later (certificates, publisher and social pages, press release, news
// feed) and those of the ASP extension only when present.
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/PadXml.h"

namespace quillon {

// One rule of the published format.
struct PadRule {
    std::string_view path; // "XML_DIZ_INFO/Program_Info/Program_Name"
    std::string_view title; // "Program Name"
    std::string_view documentation; // "Text string 1-40 characters"
    std::string_view expression; // as published
};

// A field that breaks its rule.
struct PadFinding {
    // The element's name; "LANGUAGE.TAG" for a description ("English.Keywords").
    std::string field;
    std::string value; // UTF-8, as the file holds it
    std::string message; // what is wrong, with the rule's documentation
    int line = 0; // where the element stands (0: missing, or not XML)

    bool operator==(const PadFinding&) const = default;
};
using PadFindings = std::vector<PadFinding>;

class PadValidator {
public:
    static constexpr std::string_view kNotXml = "the file is not well-formed XML";

    // The rules, in the published order.
    static const std::vector<PadRule>& Rules();
    // The rule of a field (the element's name, as Rules names it), or null.
    // For the two Keywords rules: the description one.
    static const PadRule* RuleOf(std::string_view element);
    // Whether a value (UTF-8) passes the rule.
    static bool Passes(const PadRule& rule, std::string_view value);

    // The findings of a file's bytes; a file that is not well-formed XML
    // gives one finding naming the root and the parser's complaint.
    static PadFindings Validate(std::string_view bytes);
    // The findings of a parsed file.
    static PadFindings Validate(const PadXmlNode& root);

    // "FIELD: message".
    static std::string FindingLine(const PadFinding& finding);
};

} // namespace quillon
