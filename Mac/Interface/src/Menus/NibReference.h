// An open nib file of a bundle, from which the application builds menus.
#pragma once

#include <Carbon/Menus.h>
#include <CoreFoundation/CFBase.h>

namespace MacFramework {

class NibReference {
public:
    // Opens the nib of that name in the main bundle, or in the given bundle;
    // a failure throws ErrorCodeException.
    explicit NibReference(CFStringRef name);
    NibReference(CFBundleRef bundle, CFStringRef name);
    ~NibReference();
    NibReference(const NibReference&) = delete;
    NibReference& operator=(const NibReference&) = delete;

    IBNibRef Get() const { return mNib; }
    operator IBNibRef() const { return mNib; }

private:
    IBNibRef mNib = nullptr;
};

} // namespace MacFramework
