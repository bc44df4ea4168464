// Writing a file's data fork.
#include "VantXML/FileOutputStream.h"

#include "VantXML/FileStreamSupport.h"

namespace VantXML {

// Replaces the content of an existing file: both constructors open and empty the data fork, and
// each WriteData continues at the mark the last one left.
FileOutputStream::FileOutputStream(const char* path) {
    const FSRef file = MakeFileReference(path);
    Open(&file);
}

FileOutputStream::FileOutputStream(const FSRef* file) {
    Open(file);
}

void FileOutputStream::Open(const FSRef* file) {
    mFork = OpenDataFork(file, fsCurPerm | fsWrDenyPerm);
    const OSErr status = FSSetForkSize(mFork, fsFromStart, 0);
    if (status != noErr) {
        // The destructor does not run when a constructor throws, so the fork has to be closed
        // here.
        FSCloseFork(mFork);
        ThrowIfError(status);
    }
}

FileOutputStream::~FileOutputStream() {
    FSCloseFork(mFork);
}

void FileOutputStream::WriteData(const char* data, std::uint32_t length) {
    ThrowIfError(FSWriteFork(mFork, fsAtMark, 0, length, data, nullptr));
}

} // namespace VantXML
