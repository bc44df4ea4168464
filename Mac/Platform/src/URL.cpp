#include "Platform/URL.h"

#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/ThrowIfError.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFURL.h>
#include <CoreServices/Files.h>
#include <CoreServices/Folders.h>

#include <cstring>

namespace MacFramework {

namespace {
constexpr std::int32_t kParamErr = -50;
constexpr std::int32_t kResourceMissingErr = -192;
constexpr std::int32_t kCoreFoundationUnknownErr = -4960;
constexpr CFIndex kLongestPath = 4096; // as long as any path here

CFURLRef Checked(CFURLRef url, std::int32_t error, const char* file, std::int32_t line) {
    if (url == nullptr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, error, file, line);
    }
    return url;
}
} // namespace

URL::URL(CFBundleRef bundle)
    : mURL(Checked(bundle ? CFBundleCopyBundleURL(bundle) : nullptr, kParamErr, __FILE__,
                   __LINE__)) {}

URL::URL(CFBundleRef bundle, CFStringRef name, CFStringRef type, CFStringRef subfolder)
    : mURL(Checked(bundle ? CFBundleCopyResourceURL(bundle, name, type, subfolder) : nullptr,
                   kResourceMissingErr, __FILE__, __LINE__)) {}

URL::URL(const VantPlatform::FileSpecification& file)
    : mURL(Checked(CFURLCreateFromFSRef(nullptr, &file.GetFSRef()), -43, __FILE__, __LINE__)) {}

URL::URL(const char* text)
    : mURL(Checked(text ? CFURLCreateAbsoluteURLWithBytes(nullptr,
                                                          reinterpret_cast<const UInt8*>(text),
                                                          static_cast<CFIndex>(std::strlen(text)),
                                                          kCFStringEncodingUTF8, nullptr, true)
                        : nullptr,
                   kParamErr, __FILE__, __LINE__)) {}

URL::URL(const URL& other)
    : mURL(other.mURL ? static_cast<CFURLRef>(CFRetain(other.mURL)) : nullptr) {}

URL& URL::operator=(const URL& other) {
    if (mURL == other.mURL) {
        return *this;
    }
    if (other.mURL) {
        CFRetain(other.mURL);
    }
    if (mURL) {
        CFRelease(mURL);
    }
    mURL = other.mURL;
    return *this;
}

URL::~URL() {
    if (mURL) {
        CFRelease(mURL);
    }
}

URL URL::Retain(CFURLRef url) {
    return URL(url ? static_cast<CFURLRef>(CFRetain(url)) : nullptr);
}

URL URL::FindFolder(std::int16_t domain, OSType folderType, bool create) {
    FSRef folder;
    ThrowIfError(FSFindFolder(domain, folderType, create, &folder), __FILE__, __LINE__);
    return URL(Checked(CFURLCreateFromFSRef(nullptr, &folder), -43, __FILE__, __LINE__));
}

String URL::GetString() const {
    return String::Retain(CFURLGetString(Checked(mURL, kParamErr, __FILE__, __LINE__)));
}

String URL::GetPosixPath() const {
    CFStringRef path =
        CFURLCopyFileSystemPath(Checked(mURL, kParamErr, __FILE__, __LINE__), kCFURLPOSIXPathStyle);
    if (path == nullptr) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, kCoreFoundationUnknownErr, __FILE__,
                                __LINE__);
    }
    return String::AlreadyRetained(path);
}

std::filesystem::path URL::GetBoostPath() const {
    UInt8 buffer[kLongestPath];
    if (mURL == nullptr || !CFURLGetFileSystemRepresentation(mURL, true, buffer, sizeof buffer)) {
        return {};
    }
    return std::filesystem::path(reinterpret_cast<const char*>(buffer));
}

URL URL::operator/(CFStringRef component) const {
    return URL(Checked(CFURLCreateCopyAppendingPathComponent(
                           nullptr, Checked(mURL, kParamErr, __FILE__, __LINE__), component, false),
                       kCoreFoundationUnknownErr, __FILE__, __LINE__));
}

URL URL::Absolute() const {
    return URL(CFURLCopyAbsoluteURL(Checked(mURL, kParamErr, __FILE__, __LINE__)));
}

} // namespace MacFramework
