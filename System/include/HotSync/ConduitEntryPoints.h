// The C entry points through which the HotSync software loads, configures
// and runs a conduit plug-in, looked up by these names.
#pragma once

#include <CoreFoundation/CFBase.h>
#include <HotSync/SyncMgr.h>

extern "C" {
using ConduitProgressCallback = SInt32 (*)(CFStringRef);
// Runs one HotSync; answers its HotSync result.
using OpenConduitCarbonFunction = SInt32 (*)(ConduitProgressCallback, CSyncProperties&);
// Shows the conduit's settings for the HotSync user; answers 0.
using ConfigureConduitFunction = SInt32 (*)(CSyncPreference&);
// The conduit API version the conduit implements.
using GetConduitVersionFunction = SInt32 (*)();
// A new string (the caller releases it) of the conduit's name; answers 0.
using CopyConduitNameAsCFStringRefFunction = SInt32 (*)(CFStringRef*);
// A new string of the conduit's current action for the user; answers 0.
using CopyActionStringAsCFStringRefFunction = SInt32 (*)(CSyncPreference&, CFStringRef*);
}

inline constexpr const char* kOpenConduitCarbonExport = "OpenConduitCarbon";
inline constexpr const char* kConfigureConduitExport = "ConfigureConduit";
inline constexpr const char* kGetConduitVersionExport = "GetConduitVersion";
inline constexpr const char* kCopyConduitNameExport = "CopyConduitNameAsCFStringRef";
inline constexpr const char* kCopyActionStringExport = "CopyActionStringAsCFStringRef";
