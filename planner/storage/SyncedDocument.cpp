#include "storage/SyncedDocument.h"

#include "storage/DesktopContext.h"
#include "storage/MerrowDataDocument.h"

namespace Vantrell::Merrow {

const std::vector<SyncedDocument*>& SyncedDocument::AllDocuments() {
    // The registry's synced documents, taken again only after a document
    // opened or closed, so that the list a caller holds stays as it was.
    static std::vector<SyncedDocument*> sDocuments;
    static std::uint64_t sGeneration = 0;
    if (sGeneration != GetGeneration()) {
        sDocuments = AllOf<SyncedDocument>();
        sGeneration = GetGeneration();
    }
    return sDocuments;
}

MerrowDataDocument& SyncedDocument::GetDataPart() {
    return dynamic_cast<MerrowDataDocument&>(GetDataSet());
}

SyncedDocument* SyncedDocument::FindDocument(ContextID contextID) {
    for (SyncedDocument* document : AllDocuments()) {
        if (document->GetDataSet().GetContextID() == contextID) {
            return document;
        }
    }
    return nullptr;
}

} // namespace Vantrell::Merrow
