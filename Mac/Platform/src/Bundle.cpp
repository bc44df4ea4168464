/*
 * Wraps a Core Foundation bundle, found as the main one, by URL, by reference or by identifier,
 * and reads its shared support folder and version from it.
 */
#include "Platform/Bundle.h"

#include "Platform/ThrowIfError.h"
#include "Platform/URL.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <MacErrors.h>

#include <filesystem>
#include <system_error>

namespace MacFramework {

namespace {
// Turns a null bundle into an fnfErr error before a constructor stores or retains it.
CFBundleRef Found(CFBundleRef bundle) {
    if (!bundle) {
        ThrowIfError(fnfErr);
    }
    return bundle;
}
} // namespace

Bundle::Bundle()
    : mBundle(RetainedCFTypeRef<CFBundleRef>::Retain(CFBundleGetMainBundle())) {}

// CFBundleCreate hands over a reference, which is kept without another retain; the other
// constructors get borrowed bundles and must retain them.
Bundle::Bundle(CFURLRef url)
    : mBundle(Found(CFBundleCreate(nullptr, url))) {}

Bundle::Bundle(CFBundleRef bundle)
    : mBundle(RetainedCFTypeRef<CFBundleRef>::Retain(Found(bundle))) {}

Bundle::Bundle(CFStringRef identifier)
    : mBundle(RetainedCFTypeRef<CFBundleRef>::Retain(
          Found(CFBundleGetBundleWithIdentifier(identifier)))) {}

bool Bundle::MainBundleFilesGone() {
    const RetainedCFTypeRef<CFURLRef> folder(CFBundleCopyBundleURL(CFBundleGetMainBundle()));
    UInt8 path[4096];
    // A bundle without a URL, or with a path too long for the buffer, counts as gone.
    if (folder.Get() == nullptr ||
        !CFURLGetFileSystemRepresentation(folder.Get(), true, path, sizeof path)) {
        return true;
    }
    std::error_code error;
    return !std::filesystem::is_regular_file(
        std::filesystem::path(reinterpret_cast<const char*>(path)) / "Info.plist", error);
}

URL Bundle::GetSharedSupportFolder() const {
    // The Copy call already returns an owned reference, so a further retain would leak it.
    return URL::AlreadyRetained(CFBundleCopySharedSupportURL(*this));
}

std::uint32_t Bundle::GetVersionNumber() const {
    return CFBundleGetVersionNumber(*this);
}

String Bundle::GetVersionString() const {
    // The value is borrowed from the bundle, hence the Retain below. It can be of any property
    // list type, so one that is missing or no string gives the empty string.
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(*this, kCFBundleVersionKey);
    if (value && CFGetTypeID(value) == CFStringGetTypeID()) {
        return String::Retain(static_cast<CFStringRef>(value));
    }
    return String();
}

} // namespace MacFramework
