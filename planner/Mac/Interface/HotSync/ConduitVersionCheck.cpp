/*
 * Decides at run time whether to offer the bundled conduit for installation. CheckConduitVersion
 * drives the rest: it reads the bundled version, then the version last asked about from the
 * preferences, then the installed one, and opens the installer only if none of them ends the
 * check. An empty string means "no version found" throughout, so the lookups turn missing bundles
 * and standard exceptions into it. The answer is stored before the installer opens, which limits
 * the question to once for an offered version.
 */
#include "Mac/Interface/HotSync/ConduitVersionCheck.h"

#include "Mac/Interface/HotSync/ConduitPlugIns.h"
#include "Mac/Interface/HotSync/InstallPalmSoftwareWindow.h"
#include "Mac/Sources/VersionComparison.h"
#include "Platform/Bundle.h"
#include "Platform/FileSpecification.h"
#include "Platform/Preferences.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/String.h"
#include "Platform/URL.h"

#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPreferences.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>

#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// The version of the plug-in bundle in the folder; empty when there is no
// bundle there or it carries no version.
String BundleVersion(const std::filesystem::path& folder) {
    // BundledFolder gives an empty path for a name it doesn't know. The directory test can throw
    // on a file system error, so callers need their own try block.
    if (folder.empty() || !std::filesystem::is_directory(folder)) {
        return String();
    }
    const MacFramework::URL url{VantPlatform::FileSpecification(folder)};
    return MacFramework::Bundle(static_cast<CFURLRef>(url)).GetVersionString();
}

std::filesystem::path MainSharedSupportFolder() {
    return std::filesystem::path(
        MacFramework::Bundle().GetSharedSupportFolder().GetPosixPath().to_utf8());
}

// Earlier builds kept the answer in a preferences file named after the
// constant itself rather than the program. Its version, read from that file;
// empty when there is none, or no preferences folder.
String LegacyQueriedVersion() {
    std::filesystem::path file;
    try {
        file = VantPlatform::FileSpecification::UserPreferencesFolder().AsPath() /
               "kCFPreferencesCurrentApplication.plist";
    } catch (const std::exception&) {
        return String();
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return String();
    }
    // The buffer holds one byte more than the limit so that an oversized file can be told from one
    // that just fits: 1048576 bytes are accepted, while a longer file fills all 1048577 and is
    // refused.
    constexpr std::size_t kLargest = 1 << 20;
    std::string bytes;
    bytes.resize(kLargest + 1);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer makes read fail, which is normal here; gcount still tells how
    // many bytes arrived.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kLargest) {
        return String();
    }
    const RetainedCFTypeRef<CFDataRef> data(CFDataCreate(
        nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
    const RetainedCFTypeRef<CFPropertyListRef> list(
        CFPropertyListCreateFromXMLData(nullptr, data.Get(), kCFPropertyListImmutable, nullptr));
    // A property list may have an array or a string at its root, so the type is checked before the
    // cast to a dictionary.
    if (list.Get() == nullptr || CFGetTypeID(list.Get()) != CFDictionaryGetTypeID()) {
        return String();
    }
    const String key = String::UTF8(ConduitVersionCheck::kQueriedVersionKey);
    const void* value = CFDictionaryGetValue(static_cast<CFDictionaryRef>(list.Get()), key.Get());
    if (value == nullptr || CFGetTypeID(value) != CFStringGetTypeID()) {
        return String();
    }
    // The dictionary owns the value it hands out, so the result needs its own reference to outlive
    // the list.
    return String::Retain(static_cast<CFStringRef>(value));
}

} // namespace

ConduitVersionCheck::ConduitVersionCheck(bool libraryAvailable)
    : ConduitVersionCheck(
          std::filesystem::path(), [] { Vantrell::InstallPalmSoftwareWindow::Open(true); },
          libraryAvailable) {}

// An empty sharedSupport stands for the program's own folder, which is looked up at each call
// instead of here.
ConduitVersionCheck::ConduitVersionCheck(std::filesystem::path sharedSupport,
                                         std::function<void()> openInstaller, bool libraryAvailable)
    : mSharedSupport(std::move(sharedSupport))
    , mOpenInstaller(std::move(openInstaller))
    , mLibraryAvailable(libraryAvailable) {}

String ConduitVersionCheck::GetBundledConduitVersion() const {
    try {
        const std::filesystem::path sharedSupport =
            mSharedSupport.empty() ? MainSharedSupportFolder() : mSharedSupport;
        return BundleVersion(
            ConduitPlugIns::BundledFolder(sharedSupport, ConduitPlugIns::kPalmDesktop));
    } catch (const std::exception&) {
        return String();
    }
}

String ConduitVersionCheck::GetCurrentConduitVersionInFolder(
    const std::filesystem::path& applicationSupport) {
    for (std::string_view name :
         {ConduitPlugIns::kGeneric, ConduitPlugIns::kPalmDesktop, ConduitPlugIns::kMissingSync}) {
        try {
            String version =
                BundleVersion(ConduitPlugIns::InstalledFolder(applicationSupport, name));
            if (!version.empty()) {
                return version;
            }
        } catch (const std::exception&) {
            // This one cannot be read: the next name may be.
        }
    }
    return String();
}

String ConduitVersionCheck::GetCurrentConduitVersion() {
    String result;
    try {
        result = GetCurrentConduitVersionInFolder(
            VantPlatform::FileSpecification::LocalApplicationSupportFolder().AsPath());
    } catch (const std::exception&) {
    }
    // A version in the user's folder replaces the local one even when it is lower. The separate
    // try blocks let either folder fail without losing the other's result.
    try {
        String user = GetCurrentConduitVersionInFolder(
            VantPlatform::FileSpecification::UserApplicationSupportFolder().AsPath());
        if (!user.empty()) {
            result = user;
        }
    } catch (const std::exception&) {
    }
    return result;
}

void ConduitVersionCheck::CheckConduitVersion() noexcept {
    try {
        if (!mLibraryAvailable) {
            return; // no HotSync software to install for
        }
        const String offered = GetBundledConduitVersion();
        if (offered.empty()) {
            return;
        }
        MacFramework::Preferences preferences(kCFPreferencesCurrentApplication);
        String queried;
        if (!preferences.Get(kQueriedVersionKey, queried)) {
            // An answer given before the preference moved to the program's
            // own domain is taken over once, so it is not asked again.
            queried = LegacyQueriedVersion();
            if (!queried.empty()) {
                preferences.Set(kQueriedVersionKey, static_cast<CFStringRef>(queried));
                preferences.Synchronize();
            }
        }
        // With no stored answer queried is empty and can't match, as offered is known to be
        // non-empty here.
        if (offered == queried) {
            return; // already asked about this version
        }
        const String installed = GetCurrentConduitVersion();
        // Only a missing or an older conduit is worth replacing.
        if (!installed.empty() && CompareVersions(installed.to_utf8(), offered.to_utf8()) >= 0) {
            return;
        }
        // Asked once, whatever becomes of the window.
        preferences.Set(kQueriedVersionKey, static_cast<CFStringRef>(offered));
        // Storing comes first so that the answer stays even if opening the installer throws.
        preferences.Synchronize();
        mOpenInstaller();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ConduitVersionCheck: %s\n", e.what());
    }
}

} // namespace Vantrell::Merrow::Interface
