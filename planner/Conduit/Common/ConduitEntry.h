// ConduitEntry: what the two plug-ins' entry points share: the settings a
// plug-in's host calls for, the log and debug block each entry opens, the
// conduit's name and action strings, and one HotSync run so that nothing
// thrown ever leaves an entry point.
#pragma once

#include "Platform/DebugBlock.h"
#include "Platform/StdErrDestination.h"
#include "Vantrell/HotSync/BestSyncManager.h"

#include <CoreFoundation/CFBase.h>
#include <HotSync/SyncMgr.h>

#include <cstdint>

namespace VantConduit {
class ConduitInterface;
}

class ConduitEntry {
public:
    ConduitEntry() = delete;

    static constexpr const char* kVersion = "5.3 (8)";
    static constexpr const char* kName = "Merrow 5.3 (8)";

    // What differs between the plug-ins: the result buffers offered to the
    // handheld application for its state (0x8000) and for a new event's
    // answer (0x8004), and how the sync manager is chosen.
    struct PlugInSettings {
        std::uint32_t mInitialCallbackBufferSize;
        std::uint32_t mMatchEventResultSize;
        Vantrell::HotSync::SyncManagerChoice mSyncManagerChoice;
    };
    // Applies the plug-in's settings; each entry point calls it first.
    static void Configure(const PlugInSettings& settings);

    // Open while an entry point runs: a standard-error log destination for
    // every message type, and a debug block named after the entry point.
    class Scope {
    public:
        Scope(std::uint32_t category, const char* name);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        Vantrell::Debugging::StdErrDestination mLog;
        DebugBlock mBlock;
    };

    // A new string of the conduit's name.
    static CFStringRef CopyConduitName();
    // A new string naming the current action in the settings of the HotSync
    // user of the preference; empty when the settings cannot be read. Never
    // throws.
    static CFStringRef CopyActionString(CSyncPreference& preference);
    // Runs one HotSync through the conduit interface and answers its
    // result. A failed HotSync leaves the conduit's version line in the
    // HotSync log. Never throws: what the sync driver lets out is logged as
    // the driver's own handlers log and answers 0x4001.
    static std::int32_t RunHotSync(VantConduit::ConduitInterface& conduit);
};
