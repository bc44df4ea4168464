#include "storage/OpenDocument.h"

#include "storage/DesktopContext.h"

#include <algorithm>

namespace Vantrell::Merrow {

namespace {

struct Registry {
    std::vector<OpenDocument*> documents;
    std::uint64_t generation = 0;
};

Registry& TheRegistry() {
    static Registry sRegistry;
    return sRegistry;
}

} // namespace

OpenDocument::OpenDocument() {
    Registry& registry = TheRegistry();
    registry.documents.push_back(this);
    ++registry.generation;
}

OpenDocument::~OpenDocument() {
    Registry& registry = TheRegistry();
    auto& documents = registry.documents;
    documents.erase(std::remove(documents.begin(), documents.end(), this), documents.end());
    ++registry.generation;
}

const std::vector<OpenDocument*>& OpenDocument::AllOpenDocuments() {
    return TheRegistry().documents;
}

OpenDocument* OpenDocument::FindOpenDocument(const Context& context) {
    for (OpenDocument* document : TheRegistry().documents) {
        if (static_cast<const Context*>(&document->GetDataSet()) == &context) {
            return document;
        }
    }
    return nullptr;
}

OpenDocument* OpenDocument::FindOpenDocument(ContextID contextID) {
    for (OpenDocument* document : TheRegistry().documents) {
        if (document->GetDataSet().GetContextID() == contextID) {
            return document;
        }
    }
    return nullptr;
}

std::uint64_t OpenDocument::GetGeneration() {
    return TheRegistry().generation;
}

} // namespace Vantrell::Merrow
