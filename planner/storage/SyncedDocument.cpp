#include "storage/SyncedDocument.h"

#include "storage/DesktopContext.h"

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
