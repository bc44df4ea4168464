// What the file streams share: making a file reference from a path and
// opening the data fork, each failure thrown as XMLException.
#pragma once

#include <CoreServices/Files.h>

namespace VantXML {

FSRef MakeFileReference(const char* path);
FSIORefNum OpenDataFork(const FSRef* file, SInt8 permissions);

// Throws XMLException with the status and the caller's place when the status
// is an error.
void ThrowIfError(OSStatus status, const char* file, int line);

} // namespace VantXML
