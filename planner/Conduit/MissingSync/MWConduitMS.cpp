/*
 * Adapts the conduit to Missing Sync's plug-in interface. The exported function creates the object
 * and init looks up its bundle, which the object then owns and which only getConduitInformation
 * needs. The name, action, settings and sync calls first apply this host's configuration and open
 * a log scope, then hand over to the shared conduit code. Failures are mostly turned into plain
 * results the host can take: null, an empty string, 0 or a failure code.
 */
#include "Conduit/MissingSync/MWConduitMS.h"

#include "Conduit/Common/ConduitEntry.h"
#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Settings/ConduitConfiguration.h"

#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <MissingSync/PlugInBundle.h>

#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <type_traits>
#include <vector>

namespace {

// An address inside this plug-in's library, by which its bundle folder is
// found.
constexpr char kInThisLibrary = 0;

constexpr SInt32 kUnknownFailure = 0x4001;

// Missing Sync's own manager objects when the host offers both classes,
// else the code-fragment back end; the buffers of the 0x8000 and 0x8004
// answers are the handheld application's own record sizes.
void Configure() {
    ConduitEntry::Configure(
        {.mInitialCallbackBufferSize = 28,
         .mMatchEventResultSize = 12,
         .mSyncManagerChoice = Vantrell::HotSync::SyncManagerChoice::kMissingSyncOrCodeFragment});
}

std::string PathOf(CFURLRef url) {
    // A path that does not fit into the 4096 bytes, terminator included, gives the empty string,
    // as a null URL does. Passing true resolves a relative URL against its base, so the path does
    // not depend on the current directory.
    std::array<UInt8, 4096> buffer{};
    if (url == nullptr || !CFURLGetFileSystemRepresentation(url, true, buffer.data(),
                                                            static_cast<CFIndex>(buffer.size()))) {
        return {};
    }
    return reinterpret_cast<const char*>(buffer.data());
}

// The property list of the file; null when it cannot be read or parsed.
CFPropertyListRef CreatePropertyListFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // An empty path, which is how PathOf reports failure, ends here as null.
    if (path.empty() || !in) {
        return nullptr;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
    if (in.bad()) {
        return nullptr;
    }
    CFDataRef data = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                  static_cast<CFIndex>(bytes.size()));
    if (data == nullptr) {
        return nullptr;
    }
    CFPropertyListRef list =
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr);
    // The parsed list stands on its own, so the bytes can go; the caller owns the list and must
    // release it.
    CFRelease(data);
    return list;
}

} // namespace

MWConduitMS::MWConduitMS() = default;

MWConduitMS::~MWConduitMS() {
    if (mConduitBundle != nullptr) {
        CFRelease(mConduitBundle);
    }
}

bool MWConduitMS::init() {
    if (!MissingSyncConduit::init()) {
        return false;
    }
    try {
        Configure();
        // The address of any function in this library would do; it only tells which library's
        // folder is wanted.
        CFURLRef folder =
            MissingSync::CopyFolderOfLibraryContaining(reinterpret_cast<const void*>(&Configure));
        if (folder == nullptr) {
            // A bundle that is not found does not fail init: the conduit can still sync, and only
            // getConduitInformation then answers null.
            return true;
        }
        CFBundleRef bundle = CFBundleCreate(nullptr, folder);
        CFRelease(folder);
        if (bundle == nullptr) {
            return true;
        }
        CFStringRef identifier =
            CFStringCreateWithCString(nullptr, kBundleIdentifier, kCFStringEncodingASCII);
        // Compares pointers: the bundle made from the folder must be the very one registered under
        // the identifier. The lookup returns a reference that is not ours, so only the created
        // bundle is ever released.
        const bool ours = CFBundleGetBundleWithIdentifier(identifier) == bundle;
        CFRelease(identifier);
        if (ours) {
            // Keeps the reference from CFBundleCreate, which the destructor releases.
            mConduitBundle = bundle;
        } else {
            CFRelease(bundle);
        }
    } catch (...) {
    }
    return true;
}

CFDictionaryRef MWConduitMS::getConduitInformation() {
    if (mConduitBundle == nullptr) {
        return nullptr;
    }
    try {
        CFStringRef name = CFSTR("MSConduitInfo");
        CFURLRef url = CFBundleCopyResourceURL(mConduitBundle, name, CFSTR("plist"), nullptr);
        if (url == nullptr) {
            return nullptr;
        }
        const std::string path = PathOf(url);
        CFRelease(url);
        CFPropertyListRef list = CreatePropertyListFromFile(path);
        // The null test must come first, since CFGetTypeID may not be given null. A null list
        // falls through and is returned as null; a list of another type is released here, because
        // the cast below checks nothing.
        if (list != nullptr && CFGetTypeID(list) != CFDictionaryGetTypeID()) {
            CFRelease(list);
            return nullptr;
        }
        return static_cast<CFDictionaryRef>(list);
    } catch (...) {
        return nullptr;
    }
}

CFStringRef MWConduitMS::getConduitName() {
    try {
        Configure();
        const ConduitEntry::Scope scope('Sync', "CopyConduitNameAsCFStringRef");
        return ConduitEntry::CopyConduitName();
    } catch (...) {
        // Reached when the configuration, the scope or the first attempt threw; the name is asked
        // for again without them.
        return ConduitEntry::CopyConduitName();
    }
}

CFStringRef MWConduitMS::getActionString(CSyncPreference* preference, CFTypeRef /*dirPath*/) {
    try {
        Configure();
        const ConduitEntry::Scope scope('Sync', "CopyActionStringAsCFStringRef");
        if (preference != nullptr) {
            return ConduitEntry::CopyActionString(*preference);
        }
    } catch (...) {
    }
    // Both a null preference and an exception end here, so the host gets an empty string instead
    // of null.
    return CFStringCreateWithCString(nullptr, "", kCFStringEncodingASCII);
}

SInt32 MWConduitMS::configureConduit(CSyncPreference* preference, CFTypeRef /*dirPath*/,
                                     void* /*parentWindow*/) {
    try {
        Configure();
        const ConduitEntry::Scope scope('CndS', "ConfigureConduit");
        if (preference == nullptr) {
            return 0;
        }
        // The address lies in this plug-in's library and serves to find its bundle; the value
        // stored there is not used.
        ConduitConfiguration::Run(CFSTR("com.vantrell.Merrow.conduit.MissingSync"), &kInThisLibrary,
                                  *preference);
    } catch (...) {
    }
    // The host gets 0 whether the settings ran, threw or had no preference to work on.
    return 0;
}

SInt32 MWConduitMS::openConduit(ProgressCallback progress, CSyncProperties* properties) {
    // Must precede the dereference below, as a null pointer would not raise an exception that the
    // catch could handle.
    if (properties == nullptr) {
        return kUnknownFailure;
    }
    try {
        Configure();
        const ConduitEntry::Scope scope('Sync', "OpenConduitCarbon");
        // Declared after the scope, so it is destroyed first, while the log scope is still open.
        VantConduit::MacintoshConduitInterface conduit(progress, *properties);
        return ConduitEntry::RunHotSync(conduit);
    } catch (...) {
        return kUnknownFailure;
    }
}

extern "C" MissingSync::MissingSyncConduit* MissingSyncCreateConduit() {
    try {
        // Only constructs the object; the bundle lookup waits for init. An exception must not
        // cross the C interface, so a failure becomes null.
        return new MWConduitMS();
    } catch (...) {
        return nullptr;
    }
}

// Stops the build if the export's signature drifts from the type through which the host calls it.
static_assert(
    std::is_same_v<decltype(&MissingSyncCreateConduit), MissingSyncCreateConduitFunction>);
