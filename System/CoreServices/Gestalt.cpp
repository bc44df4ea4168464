// Gestalt over a fixed table: Linux has no system-version selector of its
// own, so the answers are the conventions Merrow follows here.
#include <CoreServices/Gestalt.h>

namespace {
constexpr SInt32 kReportedSystemVersion = 0x1050;
}

OSErr Gestalt(OSType selector, SInt32* response) {
    switch (selector) {
    case gestaltSystemVersion:
        *response = kReportedSystemVersion;
        return noErr;
    default:
        return gestaltUndefSelectorErr;
    }
}
