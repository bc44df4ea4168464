// Nib references.
#include "Interface/Menus/NibReference.h"

#include "Platform/ErrorCodeException.h"

namespace MacFramework {

// When opening fails the constructor throws, so the destructor does not run and
// DisposeNibReference is only called on a nib that was opened.
NibReference::NibReference(CFStringRef name) {
    OSStatus status = CreateNibReference(name, &mNib);
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
}

// Same rule for ownership, with the nib looked up in the given bundle.
NibReference::NibReference(CFBundleRef bundle, CFStringRef name) {
    OSStatus status = CreateNibReferenceWithCFBundle(bundle, name, &mNib);
    if (status != noErr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, status);
    }
}

NibReference::~NibReference() {
    DisposeNibReference(mNib);
}

} // namespace MacFramework
