// A HotSync user library with only two calls, for the in-process library's
// handling of missing calls and of a name the library does not give.
#include <CoreFoundation/CFBase.h>
#include <MacTypes.h>

extern "C" __attribute__((visibility("default"))) OSStatus UmGetUserCount(UInt16* count) {
    *count = 42;
    return noErr;
}

// Succeeds without giving a name.
extern "C" __attribute__((visibility("default"))) OSStatus UmGetUserName(UInt16, CFStringRef*) {
    return noErr;
}
