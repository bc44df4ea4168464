// Opening files for the XML streams.
#include "VantXML/FileStreamSupport.h"

#include <VantXML/XMLException.h>

namespace VantXML {

void ThrowIfError(OSStatus status, const char* file, int line) {
    if (status != noErr) {
        ThrowXMLException(status, file, line);
    }
}

FSRef MakeFileReference(const char* path) {
    FSRef file;
    ThrowIfError(FSPathMakeRef(reinterpret_cast<const UInt8*>(path), &file, nullptr), __FILE__,
                 __LINE__);
    return file;
}

FSIORefNum OpenDataFork(const FSRef* file, SInt8 permissions) {
    HFSUniStr255 dataFork;
    ThrowIfError(FSGetDataForkName(&dataFork), __FILE__, __LINE__);
    FSIORefNum fork = 0;
    ThrowIfError(FSOpenFork(file, dataFork.length, dataFork.unicode, permissions, &fork), __FILE__,
                 __LINE__);
    return fork;
}

} // namespace VantXML
