#include "Platform/Bundle.h"

#include "Platform/ThrowIfError.h"
#include "Platform/URL.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>
#include <MacErrors.h>

namespace MacFramework {

namespace {
CFBundleRef Found(CFBundleRef bundle) {
    if (!bundle) {
        ThrowIfError(fnfErr);
    }
    return bundle;
}
} // namespace

Bundle::Bundle()
    : mBundle(RetainedCFTypeRef<CFBundleRef>::Retain(CFBundleGetMainBundle())) {}

Bundle::Bundle(CFURLRef url)
    : mBundle(Found(CFBundleCreate(nullptr, url))) {}

Bundle::Bundle(CFBundleRef bundle)
    : mBundle(RetainedCFTypeRef<CFBundleRef>::Retain(Found(bundle))) {}

Bundle::Bundle(CFStringRef identifier)
    : mBundle(RetainedCFTypeRef<CFBundleRef>::Retain(
          Found(CFBundleGetBundleWithIdentifier(identifier)))) {}

URL Bundle::GetSharedSupportFolder() const {
    return URL::AlreadyRetained(CFBundleCopySharedSupportURL(*this));
}

std::uint32_t Bundle::GetVersionNumber() const {
    return CFBundleGetVersionNumber(*this);
}

String Bundle::GetVersionString() const {
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(*this, kCFBundleVersionKey);
    if (value && CFGetTypeID(value) == CFStringGetTypeID()) {
        return String::Retain(static_cast<CFStringRef>(value));
    }
    return String();
}

} // namespace MacFramework
