/*
 * Links titles into a chain through counted parent references, so an inner context keeps the outer
 * ones alive.
 */
#include "Platform/DebugContext.h"

#include <vector>

namespace Vantrell::Debugging {

DebugContext::DebugContext(DebugContext* parent, const char* title)
    : mParent(parent)
    , mTitle(title ? title : "")
    , mReferenceCount(0) {
    if (mParent) {
        mParent->AddReference();
    }
}

DebugContext::DebugContext(DebugContext* parent)
    : DebugContext(parent, "") {}

DebugContext::~DebugContext() {
    if (mParent) {
        mParent->RemoveReference();
    }
}

void DebugContext::AddReference() {
    mReferenceCount.fetch_add(1, std::memory_order_relaxed);
}

void DebugContext::RemoveReference() {
    // fetch_sub returns the count before the subtraction, so 1 means the last reference has gone.
    // The destructor then releases the parent, which may free further contexts up the chain.
    if (mReferenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        delete this;
    }
}

void DebugContext::SetTitle(const char* title) {
    mTitle = title ? title : "";
}

std::string DebugContext::GetContextMessage() const {
    // The walk collects innermost first, C, B, A; reading it backwards gives "A > B > C".
    std::vector<const DebugContext*> chain;
    for (const DebugContext* context = this; context; context = context->mParent) {
        chain.push_back(context);
    }
    std::string message;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) {
            message += " > ";
        }
        message += (*it)->mTitle;
    }
    return message;
}

} // namespace Vantrell::Debugging
