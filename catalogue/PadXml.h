#pragma once
// A PAD file parsed as XML (libxml2), for the files that are well-formed:
// the element tree with each element's text, entity and character
// references decoded once and CDATA sections taken as text. No DTD is
// loaded, no external entity is fetched and no internal entity of a
// DOCTYPE is expanded. The reader falls back to its line reading for files
// that are not well-formed.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

struct PadXmlNode {
    std::string name; // the element's name as written
    std::string text; // its text and CDATA children, UTF-8
    std::vector<PadXmlNode> children; // its child elements, in order
    int line = 0; // where its opening tag stands
};

class PadXml {
public:
    // The root element of a well-formed document (any encoding the file
    // declares, or UTF-8/UTF-16 by its byte-order mark), or nothing; *error
    // then tells why ("line 12: Opening and ending tag mismatch ...").
    static std::optional<PadXmlNode> Parse(std::string_view bytes, std::string* error = nullptr);

    // Whether the XML 1.0 character production allows the code point (tab,
    // line feed and carriage return among the controls).
    static bool IsXmlChar(char32_t c);
};

} // namespace quillon
