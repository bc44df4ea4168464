// One libxml2 document, freed when this object ends: a file of outside input
// read safely, or the result of a transformation.
#pragma once

#include <filesystem>

struct _xmlDoc;

namespace Vantrell::Merrow {

class Stylesheet;

class XMLDocument {
public:
    // Reads the file when it is a regular file. Nothing comes from outside
    // it: no network, no external DTD or entity, and a document whose DTD
    // declares any entity is refused; libxml2's limits on depth and sizes
    // hold. Null when the file cannot be read or is refused.
    explicit XMLDocument(const std::filesystem::path& path);
    // The result of applying the stylesheet to the document, in a context
    // of its own that may not read or write files, make folders or use the
    // network. Null when the transformation fails or reports any error.
    XMLDocument(const Stylesheet& stylesheet, _xmlDoc* document);
    ~XMLDocument();
    XMLDocument(const XMLDocument&) = delete;
    XMLDocument& operator=(const XMLDocument&) = delete;

    _xmlDoc* Get() const { return mDocument; }
    explicit operator bool() const { return mDocument != nullptr; }

    // Hands the document to the caller, who frees it.
    _xmlDoc* Release();

private:
    _xmlDoc* mDocument = nullptr;
};

} // namespace Vantrell::Merrow
