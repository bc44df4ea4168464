#include "storage/SyncedDocument.h"

#include "storage/DesktopContext.h"
#include "storage/MerrowDataDocument.h"

#include <algorithm>

namespace Vantrell::Merrow {

namespace {

std::vector<SyncedDocument*>& Documents() {
    static std::vector<SyncedDocument*> sDocuments;
    return sDocuments;
}

} // namespace

SyncedDocument::SyncedDocument() {
    Documents().push_back(this);
}

SyncedDocument::~SyncedDocument() {
    auto& documents = Documents();
    documents.erase(std::remove(documents.begin(), documents.end(), this), documents.end());
}

MerrowDataDocument& SyncedDocument::GetDataPart() {
    return dynamic_cast<MerrowDataDocument&>(GetDataSet());
}

const std::vector<SyncedDocument*>& SyncedDocument::AllDocuments() {
    return Documents();
}

SyncedDocument* SyncedDocument::FindDocument(ContextID contextID) {
    for (SyncedDocument* document : Documents()) {
        if (document->GetDataSet().GetContextID() == contextID) {
            return document;
        }
    }
    return nullptr;
}

} // namespace Vantrell::Merrow
