// Gestalt over a fixed table: Linux has no system-version selector of its
// own, so the answers are the conventions Merrow follows here.
#include <CoreServices/Gestalt.h>

namespace {
constexpr SInt32 kReportedSystemVersion = 0x1050;
// The Carbon interface level these stand-ins provide, fixed like the system
// version: 1.7.0.
constexpr SInt32 kReportedCarbonVersion = 0x0170;
} // namespace

OSErr Gestalt(OSType selector, SInt32* response) {
    switch (selector) {
    case gestaltSystemVersion:
        *response = kReportedSystemVersion;
        return noErr;
    case gestaltCarbonVersion:
        *response = kReportedCarbonVersion;
        return noErr;
    default:
        return gestaltUndefSelectorErr;
    }
}
