/*
 * Searches a list asked for anew on each call, so nothing is cached here and a lookup walks the
 * open documents until the first match.
 */
#include "storage/OpenDocument.h"

#include "storage/DesktopContext.h"

namespace Vantrell::Merrow {

std::vector<OpenDocument*> OpenDocument::AllOpenDocuments() {
    return AllOf<OpenDocument>();
}

OpenDocument* OpenDocument::FindOpenDocument(const Context& context) {
    for (OpenDocument* document : AllOpenDocuments()) {
        // Compares addresses, not contents; the cast makes both sides pointers to a Context.
        if (static_cast<const Context*>(&document->GetDataSet()) == &context) {
            return document;
        }
    }
    return nullptr;
}

OpenDocument* OpenDocument::FindOpenDocument(ContextID contextID) {
    for (OpenDocument* document : AllOpenDocuments()) {
        if (document->GetDataSet().GetContextID() == contextID) {
            return document;
        }
    }
    return nullptr;
}

} // namespace Vantrell::Merrow
