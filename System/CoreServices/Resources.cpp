// The Resource Manager without resource files: no handle is a resource.
#include <CoreServices/Resources.h>

namespace {
thread_local OSErr tResError = noErr;
}

OSErr ResError() {
    return tResError;
}

SInt16 HomeResFile(Handle) {
    tResError = resNotFound;
    return -1;
}

void ReleaseResource(Handle) {
    tResError = resNotFound;
}
