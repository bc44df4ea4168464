// The entry points of the conduit for Palm Desktop's HotSync Manager. Each
// applies this plug-in's settings (the larger result buffers this host's
// handheld application answers into, and always the code-fragment sync
// manager), opens its log and debug block, and lets nothing thrown out.
#include "Conduit/Common/ConduitEntry.h"
#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Settings/ConduitConfiguration.h"

#include <CoreFoundation/CFString.h>
#include <HotSync/ConduitEntryPoints.h>

#include <type_traits>

namespace {

constexpr SInt32 kConduitAPIVersion = 0x300;
constexpr SInt32 kUnknownFailure = 0x4001;

void Configure() {
    ConduitEntry::Configure(
        {.mInitialCallbackBufferSize = 36,
         .mMatchEventResultSize = 14,
         .mSyncManagerChoice = Vantrell::HotSync::SyncManagerChoice::kCodeFragment});
}

} // namespace

extern "C" {

SInt32 OpenConduitCarbon(ConduitProgressCallback progress, CSyncProperties& properties) {
    try {
        Configure();
        const ConduitEntry::Scope scope('Sync', "OpenConduitCarbon");
        VantConduit::MacintoshConduitInterface conduit(progress, properties);
        // No process is in front here, so there is no sync software's
        // window to bring Merrow in front of.
        return ConduitEntry::RunHotSync(conduit);
    } catch (...) {
        return kUnknownFailure;
    }
}

SInt32 ConfigureConduit(CSyncPreference& preference) {
    try {
        Configure();
        const ConduitEntry::Scope scope('CndS', "ConfigureConduit");
        ConduitConfiguration::Run(CFSTR("com.vantrell.Merrow.conduit.PalmDesktop"),
                                  reinterpret_cast<const void*>(&ConfigureConduit), preference);
    } catch (...) {
    }
    return 0;
}

SInt32 GetConduitVersion() {
    try {
        Configure();
        const ConduitEntry::Scope scope('Sync', "GetConduitVersion");
    } catch (...) {
    }
    return kConduitAPIVersion;
}

SInt32 CopyConduitNameAsCFStringRef(CFStringRef* name) {
    try {
        Configure();
        const ConduitEntry::Scope scope('Sync', "CopyConduitNameAsCFStringRef");
        if (name != nullptr) {
            *name = ConduitEntry::CopyConduitName();
        }
    } catch (...) {
    }
    return 0;
}

SInt32 CopyActionStringAsCFStringRef(CSyncPreference& preference, CFStringRef* action) {
    try {
        Configure();
        const ConduitEntry::Scope scope('Sync', "CopyActionStringAsCFStringRef");
        if (action != nullptr) {
            *action = ConduitEntry::CopyActionString(preference);
        }
    } catch (...) {
    }
    return 0;
}

} // extern "C"

// The host calls them through these types.
static_assert(std::is_same_v<decltype(&OpenConduitCarbon), OpenConduitCarbonFunction>);
static_assert(std::is_same_v<decltype(&ConfigureConduit), ConfigureConduitFunction>);
static_assert(std::is_same_v<decltype(&GetConduitVersion), GetConduitVersionFunction>);
static_assert(
    std::is_same_v<decltype(&CopyConduitNameAsCFStringRef), CopyConduitNameAsCFStringRefFunction>);
static_assert(std::is_same_v<decltype(&CopyActionStringAsCFStringRef),
                             CopyActionStringAsCFStringRefFunction>);
