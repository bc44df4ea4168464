// MacFramework::URL: the owner of one CoreFoundation URL, for files and
// bundle resources. Null is allowed; copies share the URL.
#pragma once

#include "Platform/RetainedCFTypeRef.h"
#include "Platform/String.h"

#include <CoreFoundation/CFBase.h>
#include <MacTypes.h>

struct AEDesc;

#include <cstdint>
#include <filesystem>
#include <utility>

namespace VantPlatform {
class FileSpecification;
}

namespace MacFramework {

class URL {
public:
    URL() = default;
    // Adopts the reference.
    explicit URL(CFURLRef url)
        : mURL(url) {}
    // The bundle's own URL; -50 when it has none.
    explicit URL(CFBundleRef bundle);
    // The resource's URL in the bundle; -192 when it is missing.
    URL(CFBundleRef bundle, CFStringRef name, CFStringRef type, CFStringRef subfolder);
    // The item's file URL.
    explicit URL(const VantPlatform::FileSpecification& file);
    // The UTF-8 text as an absolute URL; -50 when it is none.
    explicit URL(const char* text);
    // The file a 'furl', 'fsrf', 'fss ' or text descriptor names (which
    // need not exist); the conversion's error is thrown.
    explicit URL(const AEDesc* desc);

    static URL AlreadyRetained(CFURLRef url) { return URL(url); }
    // Holds the reference with a retain of its own (null allowed).
    static URL Retain(CFURLRef url);
    // The special folder's URL; the Folder Manager's error is thrown.
    static URL FindFolder(std::int16_t domain, OSType folderType, bool create);

    operator CFURLRef() const { return mURL.Get(); }
    bool IsNull() const { return !mURL; }

    // The URL's text.
    String GetString() const;
    // Its POSIX path.
    String GetPosixPath() const;
    // Its file-system path resolved against its base; an empty path when it
    // has none.
    std::filesystem::path GetPath() const;
    // A new URL with the component appended (not as a folder).
    URL operator/(CFStringRef component) const;
    // The absolute form of a relative URL.
    URL Absolute() const;

private:
    explicit URL(RetainedCFTypeRef<CFURLRef> url)
        : mURL(std::move(url)) {}

    RetainedCFTypeRef<CFURLRef> mURL;
};

} // namespace MacFramework
