/*
 * Manages the single reference to a page format: Adopt and Validate replace it, and Release, which
 * can be repeated, gives it up.
 */
#include "Interface/Documents/PageFormat.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/ThrowIfError.h"

namespace MacFramework {

PageFormat::~PageFormat() {
    Release();
}

void PageFormat::Release() {
    if (mFormat != nullptr) {
        PMRelease(mFormat);
        mFormat = nullptr;
    }
}

void PageFormat::Adopt(PMPageFormat format) {
    // Releasing first would drop the very format that is about to be kept.
    if (format == mFormat) {
        return;
    }
    Release();
    mFormat = format;
}

void PageFormat::Validate(PMPrintSession session) {
    Boolean changed = false;
    if (mFormat != nullptr && PMSessionValidatePageFormat(session, mFormat, &changed) == noErr) {
        return;
    }
    Release();
    PMPageFormat format = nullptr;
    ThrowIfError(PMCreatePageFormat(&format));
    if (format == nullptr) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, kPMGeneralError);
    }
    // Stored before the calls that can throw, so that the destructor releases the new format if
    // they do.
    mFormat = format;
    ThrowIfError(PMSessionDefaultPageFormat(session, mFormat));
    ThrowIfError(PMSessionValidatePageFormat(session, mFormat, &changed));
}

} // namespace MacFramework
