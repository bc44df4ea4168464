#include "Platform/ErrorContext.h"

namespace {
// Per thread: the calendar and phone-sync threads raise exceptions while the
// main thread opens and closes its own contexts.
thread_local ErrorContext* sCurrentContext = nullptr;
} // namespace

ErrorContext::ErrorContext(MacFramework::String message)
    : mMessage(message)
    , mPreviousContext(sCurrentContext) {
    sCurrentContext = this;
}

ErrorContext::~ErrorContext() {
    sCurrentContext = mPreviousContext;
}

MacFramework::String ErrorContext::GetCurrentMessage() {
    return sCurrentContext ? sCurrentContext->mMessage : MacFramework::String();
}
