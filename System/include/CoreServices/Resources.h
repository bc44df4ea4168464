// The Resource Manager, as far as handles meet it: this system has no
// resource files, so no handle is a resource.
#pragma once

#include <CoreServices/MacMemory.h>
#include <MacErrors.h>

// The error of the calling thread's last Resource Manager call.
OSErr ResError();
// The resource file of a resource handle; -1 and resNotFound for any other.
SInt16 HomeResFile(Handle theResource);
// Releases a resource; for a handle that is none, sets resNotFound.
void ReleaseResource(Handle theResource);
