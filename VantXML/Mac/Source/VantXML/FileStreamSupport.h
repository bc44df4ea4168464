// What the file streams share: making a file reference from a path and
// opening the data fork, each failure thrown as XMLException.
#pragma once

#include <CoreServices/Files.h>

#include <source_location>

namespace VantXML {

FSRef MakeFileReference(const char* path);
FSIORefNum OpenDataFork(const FSRef* file, SInt8 permissions);

// Throws XMLException with the status and the caller's place when the status
// is an error.
void ThrowIfError(OSStatus status, std::source_location where = std::source_location::current());

} // namespace VantXML
