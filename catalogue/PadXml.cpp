/*
 * Parses PAD bytes with libxml2 into a PadXmlNode tree. Parse reads the buffer in memory with
 * network access off and parser messages suppressed, and turns a failed parse into a "line N:
 * message" error. Build copies the root's element tree with names, line numbers and text. The
 * parser context is freed on each path, the document by its unique_ptr.
 */
#include "catalogue/PadXml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <memory>

namespace quillon {

namespace {

// Nesting deeper than this is no PAD file; it is refused rather than walked.
constexpr int kMaxDepth = 64;

std::string NodeName(const xmlNode* node) {
    return node->name ? reinterpret_cast<const char*>(node->name) : std::string();
}

// text joins only the direct text and CDATA children, so text inside child elements stays with
// them. The root is depth 0, so 65 levels are accepted, and any deeper element fails the whole
// build.
bool Build(const xmlNode* element, PadXmlNode& out, int depth) {
    if (depth > kMaxDepth) return false;
    out.name = NodeName(element);
    out.line = static_cast<int>(xmlGetLineNo(element));
    for (const xmlNode* child = element->children; child; child = child->next) {
        switch (child->type) {
        case XML_ELEMENT_NODE: {
            PadXmlNode node;
            if (!Build(child, node, depth + 1)) return false;
            out.children.push_back(std::move(node));
            break;
        }
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (child->content) out.text += reinterpret_cast<const char*>(child->content);
            break;
        default: break; // comments, processing instructions, entity references
        }
    }
    return true;
}

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

} // namespace

std::optional<PadXmlNode> PadXml::Parse(std::string_view bytes, std::string* error) {
    if (error) error->clear();
    // libxml2 takes the length as int.
    if (bytes.size() > INT_MAX) return std::nullopt;
    xmlInitParser();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) return std::nullopt;
    // NOCDATA turns CDATA sections into text nodes; NONET keeps the parser off the network.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options));
    // A missing document and a cleared wellFormed flag both count as failure.
    if (!doc || !ctxt->wellFormed) {
        if (error) {
            const xmlError* e = xmlCtxtGetLastError(ctxt);
            std::string message = e && e->message ? e->message : "not well-formed";
            while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
            *error = "line " + std::to_string(e ? e->line : 0) + ": " + message;
        }
        xmlFreeParserCtxt(ctxt);
        return std::nullopt;
    }
    xmlFreeParserCtxt(ctxt);
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (!root) {
        if (error) *error = "line 0: no root element";
        return std::nullopt;
    }
    PadXmlNode tree;
    if (!Build(root, tree, 0)) {
        if (error) *error = "line " + std::to_string(xmlGetLineNo(root)) + ": elements nested too deeply";
        return std::nullopt;
    }
    return tree;
}

// The XML 1.0 Char production: tab, LF, CR and the ranges without surrogates, U+FFFE and U+FFFF.
bool PadXml::IsXmlChar(char32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace quillon
