#include "storage/Stylesheet.h"

#include "storage/XMLDocument.h"

#include <libxml/tree.h>
#include <libxslt/xsltInternals.h>

namespace Vantrell::Merrow {

Stylesheet::Stylesheet(const std::filesystem::path& path) {
    xmlDocPtr document = XMLDocument(path).Release();
    if (document == nullptr) {
        return;
    }
    // The compiled stylesheet owns its document from here; a failed
    // compilation leaves it to us.
    mStylesheet = xsltParseStylesheetDoc(document);
    if (mStylesheet == nullptr) {
        xmlFreeDoc(document);
    }
}

Stylesheet::~Stylesheet() {
    if (mStylesheet != nullptr) {
        xsltFreeStylesheet(mStylesheet);
    }
}

} // namespace Vantrell::Merrow
