// The libxml2 functions the PAD reader calls, defined here and forwarded to
// libxml2, which is loaded when the first of them is called (see
// LazyLibrary): commands that read no PAD file never load libxml2 and the
// ICU libraries it depends on.
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include "core/LazyLibrary.h"

#ifndef QUILLON_LIBXML2_SONAME
#define QUILLON_LIBXML2_SONAME "libxml2.so.2"
#endif

namespace {
QUILLON_LAZY_LIBRARY(LibXml, QUILLON_LIBXML2_SONAME)
} // namespace

// The library's function of the same name, looked up once.
#define QUILLON_XML_REAL(name) QUILLON_LAZY_REAL(LibXml(), name)

extern "C" {

void xmlInitParser(void) {
    QUILLON_XML_REAL(xmlInitParser);
    real();
}

xmlParserCtxtPtr xmlNewParserCtxt(void) {
    QUILLON_XML_REAL(xmlNewParserCtxt);
    return real();
}

void xmlFreeParserCtxt(xmlParserCtxtPtr ctxt) {
    QUILLON_XML_REAL(xmlFreeParserCtxt);
    real(ctxt);
}

xmlDocPtr xmlCtxtReadMemory(xmlParserCtxtPtr ctxt, const char* buffer, int size, const char* url,
                            const char* encoding, int options) {
    QUILLON_XML_REAL(xmlCtxtReadMemory);
    return real(ctxt, buffer, size, url, encoding, options);
}

// Its result is const in newer versions of the library.
decltype(xmlCtxtGetLastError(nullptr)) xmlCtxtGetLastError(void* ctx) {
    QUILLON_XML_REAL(xmlCtxtGetLastError);
    return real(ctx);
}

void xmlFreeDoc(xmlDocPtr doc) {
    QUILLON_XML_REAL(xmlFreeDoc);
    real(doc);
}

xmlNodePtr xmlDocGetRootElement(const xmlDoc* doc) {
    QUILLON_XML_REAL(xmlDocGetRootElement);
    return real(doc);
}

long xmlGetLineNo(const xmlNode* node) {
    QUILLON_XML_REAL(xmlGetLineNo);
    return real(node);
}

} // extern "C"
