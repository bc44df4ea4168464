/*
 * Each constructor creates its Printing Manager object or throws, and each destructor gives back
 * the one reference that creation returned.
 */
#include "Interface/Documents/PrintSession.h"

#include "Platform/ThrowIfError.h"

namespace MacFramework {

PrintSession::PrintSession() {
    ThrowIfError(PMCreateSession(&mSession));
}

PrintSession::~PrintSession() {
    if (mSession != nullptr) {
        PMRelease(mSession);
    }
}

PrintSettings::PrintSettings() {
    ThrowIfError(PMCreatePrintSettings(&mSettings));
}

PrintSettings::~PrintSettings() {
    if (mSettings != nullptr) {
        PMRelease(mSettings);
    }
}

} // namespace MacFramework
