// Windows zone names to the time-zone database's, by ICU's copy of the
// Unicode consortium's mapping.
#include "CFStringObject.h"

#include <CoreFoundation/CFRuntimeICU.h>
#include <CoreFoundation/CFTimeZoneWindowsID.h>

#include <string>

CFStringRef CFTimeZoneCopyNameForWindowsID(CFStringRef windowsID) {
    const std::u16string& units =
        __CFString::From(windowsID, "CFTimeZoneCopyNameForWindowsID")->mUnits;
    // The longest database name is some thirty characters.
    UChar name[128];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = CFRuntime::ICU().ucal_getTimeZoneIDForWindowsID(
        reinterpret_cast<const UChar*>(units.c_str()), static_cast<int32_t>(units.size()), nullptr,
        name, 128, &status);
    if (U_FAILURE(status) || length <= 0 || length > 128) {
        return nullptr;
    }
    return __CFString::Create(
        std::u16string(reinterpret_cast<const char16_t*>(name), static_cast<std::size_t>(length)));
}
