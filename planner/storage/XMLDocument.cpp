#include "storage/XMLDocument.h"

#include "storage/RegularFile.h"
#include "storage/Stylesheet.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <utility>

namespace Vantrell::Merrow {

namespace {

// What one parse refused, kept in the parser context's private pointer.
struct ParseGuard {
    bool refused = false;
};

// Any entity declaration ends the parse: entities are the way to expand a
// small file into a huge one or to pull in another file.
void RefuseEntityDeclaration(void* context, const xmlChar*, int, const xmlChar*, const xmlChar*,
                             xmlChar*) {
    auto* parser = static_cast<xmlParserCtxtPtr>(context);
    static_cast<ParseGuard*>(parser->_private)->refused = true;
    xmlStopParser(parser);
}

// Nothing outside the file is ever loaded.
xmlParserInputPtr RefuseExternalEntity(void*, const xmlChar*, const xmlChar*) {
    return nullptr;
}

void IgnoreExternalSubset(void*, const xmlChar*, const xmlChar*, const xmlChar*) {}

// Reads from the open descriptor, with the path as the document's address.
// The options leave entities unsubstituted and external DTDs unloaded, and
// keep libxml2's limits; the settings live in this parser context only.
xmlDocPtr ReadSafely(int descriptor, const char* path) {
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (parser == nullptr) {
        return nullptr;
    }
    ParseGuard guard;
    parser->_private = &guard;
    parser->sax->entityDecl = RefuseEntityDeclaration;
    parser->sax->resolveEntity = RefuseExternalEntity;
    parser->sax->externalSubset = IgnoreExternalSubset;
    // Documents are only read, never changed, so small texts can be kept
    // inside their nodes.
    const int options = XML_PARSE_NONET | XML_PARSE_NOCDATA | XML_PARSE_NOERROR |
                        XML_PARSE_NOWARNING | XML_PARSE_COMPACT;
    xmlDocPtr document = xmlCtxtReadFd(parser, descriptor, path, nullptr, options);
    if (document != nullptr && (guard.refused || parser->wellFormed == 0)) {
        xmlFreeDoc(document);
        document = nullptr;
    }
    xmlFreeParserCtxt(parser);
    return document;
}

// Counts the errors a transformation reports; any of them fails it.
void CountTransformError(void* context, const char*, ...) {
    ++*static_cast<int*>(context);
}

} // namespace

XMLDocument::XMLDocument(const std::filesystem::path& path) {
    RegularFile file(path);
    if (file.IsOpen()) {
        mDocument = ReadSafely(file.GetDescriptor(), path.c_str());
    }
}

XMLDocument::XMLDocument(const Stylesheet& stylesheet, _xmlDoc* document) {
    if (!stylesheet || document == nullptr) {
        return;
    }
    xsltTransformContextPtr context = xsltNewTransformContext(stylesheet.Get(), document);
    xsltSecurityPrefsPtr security = xsltNewSecurityPrefs();
    if (context == nullptr || security == nullptr) {
        xsltFreeTransformContext(context);
        xsltFreeSecurityPrefs(security);
        return;
    }
    for (xsltSecurityOption option :
         {XSLT_SECPREF_READ_FILE, XSLT_SECPREF_WRITE_FILE, XSLT_SECPREF_CREATE_DIRECTORY,
          XSLT_SECPREF_READ_NETWORK, XSLT_SECPREF_WRITE_NETWORK}) {
        xsltSetSecurityPrefs(security, option, xsltSecurityForbid);
    }
    // Stamps the elements with their document order, so that sorting a
    // node-set compares two numbers instead of walking the source's long
    // sibling lists.
    xmlXPathOrderDocElems(document);
    int errors = 0;
    xsltSetCtxtSecurityPrefs(security, context);
    xsltSetTransformErrorFunc(context, &errors, CountTransformError);
    xmlDocPtr result =
        xsltApplyStylesheetUser(stylesheet.Get(), document, nullptr, nullptr, nullptr, context);
    if (result != nullptr && (errors != 0 || context->state != XSLT_STATE_OK)) {
        xmlFreeDoc(result);
        result = nullptr;
    }
    xsltFreeTransformContext(context);
    xsltFreeSecurityPrefs(security);
    mDocument = result;
}

XMLDocument::~XMLDocument() {
    if (mDocument != nullptr) {
        xmlFreeDoc(mDocument);
    }
}

_xmlDoc* XMLDocument::Release() {
    return std::exchange(mDocument, nullptr);
}

} // namespace Vantrell::Merrow
