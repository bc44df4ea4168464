/*
 * Constructors append to one process-wide list and destructors erase from it, each raising the
 * generation count.
 */
#include "Platform/RegisteredDocument.h"

#include <algorithm>

namespace MacFramework {

namespace {

struct Registry {
    std::vector<RegisteredDocument*> documents;
    std::uint64_t generation = 0;
};

// Built on first use, so ready even for documents constructed during static initialization.
Registry& TheRegistry() {
    static Registry sRegistry;
    return sRegistry;
}

} // namespace

RegisteredDocument::RegisteredDocument() {
    Registry& registry = TheRegistry();
    registry.documents.push_back(this);
    ++registry.generation;
}

RegisteredDocument::~RegisteredDocument() {
    Registry& registry = TheRegistry();
    auto& documents = registry.documents;
    documents.erase(std::remove(documents.begin(), documents.end(), this), documents.end());
    ++registry.generation;
}

// The live list itself: creating or destroying a document mid-loop invalidates the loop's
// iterators.
const std::vector<RegisteredDocument*>& RegisteredDocument::AllRegisteredDocuments() {
    return TheRegistry().documents;
}

std::uint64_t RegisteredDocument::GetGeneration() {
    return TheRegistry().generation;
}

} // namespace MacFramework
