// ConduitConfiguration: what a conduit plug-in does when the sync software
// asks it to configure. It makes the process's windowing (Qt and the
// presenter) when the process has none, shows the conduit's settings sheet
// on the front window (or centred, when there is none), runs it modally
// until OK or Cancel, then destroys it. The sync entry points never come
// here, so a HotSync never needs a display.
#pragma once

#include "Platform/Bundle.h"

#include <CoreFoundation/CFString.h>
#include <HotSync/ConduitEntryPoints.h>

class ConduitConfiguration {
public:
    // Shows the settings sheet for the sync preference's user and waits
    // until it is answered. The sheet's pictures, menu and texts come from
    // the plug-in's bundle: the living bundle with the identifier, else the
    // folder of the plug-in's library (a host may load the library without
    // opening its bundle); `addressInPlugIn` is any address in that library.
    // A failure (no display, no bundle) is logged, never thrown: the sync
    // software only hears that configuring ended.
    static void Run(CFStringRef identifier, const void* addressInPlugIn,
                    CSyncPreference& preference);

private:
    static MacFramework::Bundle PlugInBundle(CFStringRef identifier, const void* addressInPlugIn);
    static void ShowAndWait(const MacFramework::Bundle& bundle, CSyncPreference& preference);
};
