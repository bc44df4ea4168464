// MissingSyncConduit: the base of a Missing Sync plug-in's principal class.
// The host makes one instance through the plug-in's export
// MissingSyncCreateConduit, calls init once, then the other methods as the
// user configures the conduit or a HotSync runs, and deletes it when done.
#pragma once

#include <MissingSync/SyncManager.h>

#include <CoreFoundation/CFBase.h>

namespace MissingSync {

class MissingSyncConduit : public Object {
public:
    using ProgressCallback = SInt32 (*)(CFStringRef);

    // False when the instance cannot be used (the host then deletes it).
    virtual bool init() { return true; }
    // The objects answered are new references the caller releases.
    // The conduit's information dictionary; null when it has none.
    virtual CFDictionaryRef getConduitInformation() = 0;
    virtual CFStringRef getConduitName() = 0;
    // The conduit's current action for the HotSync user of the preference.
    virtual CFStringRef getActionString(CSyncPreference* preference, CFTypeRef dirPath) = 0;
    virtual SInt32 configureConduit(CSyncPreference* preference, CFTypeRef dirPath,
                                    void* parentWindow) = 0;
    // Runs one HotSync and answers its HotSync result.
    virtual SInt32 openConduit(ProgressCallback progress, CSyncProperties* properties) = 0;
};

} // namespace MissingSync

extern "C" {
// The plug-in's one export: a new instance of its principal class.
using MissingSyncCreateConduitFunction = MissingSync::MissingSyncConduit* (*)();
}

inline constexpr const char* kMissingSyncCreateConduitExport = "MissingSyncCreateConduit";
