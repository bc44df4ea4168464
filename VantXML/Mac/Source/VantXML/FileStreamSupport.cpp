// Opening files for the XML streams.
#include "VantXML/FileStreamSupport.h"

#include <VantXML/XMLException.h>

namespace VantXML {

// Turns File Manager statuses into exceptions and leads from a path to a file reference to an open
// data fork. The fork number belongs to the caller, which closes it with FSCloseFork.
void ThrowIfError(OSStatus status, std::source_location where) {
    if (status != noErr) {
        ThrowXMLException(status, where);
    }
}

FSRef MakeFileReference(const char* path) {
    FSRef file;
    ThrowIfError(FSPathMakeRef(reinterpret_cast<const UInt8*>(path), &file, nullptr));
    return file;
}

FSIORefNum OpenDataFork(const FSRef* file, SInt8 permissions) {
    HFSUniStr255 dataFork;
    ThrowIfError(FSGetDataForkName(&dataFork));
    FSIORefNum fork = 0;
    ThrowIfError(FSOpenFork(file, dataFork.length, dataFork.unicode, permissions, &fork));
    return fork;
}

} // namespace VantXML
