/*
 * Wraps CoreFoundation calls that make or read a URL, turning their null results into exceptions.
 * Most constructors and accessors send their reference through Checked, which throws on null and
 * otherwise hands the same reference back, while the descriptor conversion and the folder search
 * report a status to ThrowIfError first. References from Create and Copy calls are adopted, and
 * those from Get calls are retained.
 */
#include "Platform/URL.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileURLCoercions.h"
#include "Platform/ThrowIfError.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>
#include <CoreServices/Files.h>
#include <CoreServices/Folders.h>
#include <MacErrors.h>

#include <cstring>

namespace MacFramework {

namespace {
constexpr CFIndex kLongestPath = 4096; // as long as any path here

// Passes ownership through unchanged. The default argument is evaluated at the call, so the
// exception carries the place that called Checked, not this function.
CFURLRef Checked(CFURLRef url, std::int32_t error,
                 std::source_location where = std::source_location::current()) {
    if (url == nullptr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, error, where);
    }
    return url;
}
} // namespace

URL::URL(CFBundleRef bundle)
    : mURL(Checked(bundle ? CFBundleCopyBundleURL(bundle) : nullptr, paramErr)) {}

URL::URL(CFBundleRef bundle, CFStringRef name, CFStringRef type, CFStringRef subfolder)
    : mURL(Checked(bundle ? CFBundleCopyResourceURL(bundle, name, type, subfolder) : nullptr,
                   resNotFound)) {}

URL::URL(const VantPlatform::FileSpecification& file)
    : mURL(Checked(CFURLCreateFromFSRef(nullptr, &file.GetFSRef()), -43)) {}

URL::URL(const char* text)
    : mURL(Checked(text ? CFURLCreateAbsoluteURLWithBytes(nullptr,
                                                          reinterpret_cast<const UInt8*>(text),
                                                          static_cast<CFIndex>(std::strlen(text)),
                                                          kCFStringEncodingUTF8, nullptr, true)
                        : nullptr,
                   paramErr)) {}

URL::URL(const AEDesc* desc) {
    CFURLRef url = nullptr;
    // The status is tested before the reference is adopted, so mURL stays null when the conversion
    // throws.
    ThrowIfError(FURLCreateFromAEDesc(nullptr, desc, &url));
    mURL = RetainedCFTypeRef<CFURLRef>(url);
}

URL URL::Retain(CFURLRef url) {
    return URL(RetainedCFTypeRef<CFURLRef>::Retain(url));
}

URL URL::FindFolder(std::int16_t domain, OSType folderType, bool create) {
    FSRef folder;
    ThrowIfError(FSFindFolder(domain, folderType, create, &folder));
    return URL(Checked(CFURLCreateFromFSRef(nullptr, &folder), -43));
}

String URL::GetString() const {
    // CFURLGetString lends its string, hence the retain; for a relative URL the text leaves out
    // the base.
    return String::Retain(CFURLGetString(Checked(mURL.Get(), paramErr)));
}

String URL::GetPosixPath() const {
    CFStringRef path = CFURLCopyFileSystemPath(Checked(mURL.Get(), paramErr), kCFURLPOSIXPathStyle);
    if (path == nullptr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, coreFoundationUnknownErr);
    }
    return String::AlreadyRetained(path);
}

std::filesystem::path URL::GetPath() const {
    UInt8 buffer[kLongestPath];
    // A null URL, or a path that does not fit the buffer with its terminator, gives an empty path
    // instead of an exception.
    if (!mURL || !CFURLGetFileSystemRepresentation(mURL.Get(), true, buffer, sizeof buffer)) {
        return {};
    }
    return std::filesystem::path(reinterpret_cast<const char*>(buffer));
}

URL URL::operator/(CFStringRef component) const {
    // The inner check rejects a null URL before CoreFoundation sees it; the outer one catches a
    // failed append.
    return URL(Checked(CFURLCreateCopyAppendingPathComponent(nullptr, Checked(mURL.Get(), paramErr),
                                                             component, false),
                       coreFoundationUnknownErr));
}

URL URL::Absolute() const {
    return URL(CFURLCopyAbsoluteURL(Checked(mURL.Get(), paramErr)));
}

} // namespace MacFramework
