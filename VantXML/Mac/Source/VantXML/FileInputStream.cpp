// Reading a file's data fork.
#include "VantXML/FileInputStream.h"

#include "VantXML/FileStreamSupport.h"

namespace VantXML {

// Reads a file's data fork in sequence, starting from the fork's own position mark. ReadUpTo moves
// the mark on, Restart sets it back to the start and EndOfFile compares it with the fork's size.
FileInputStream::FileInputStream(const char* path) {
    const FSRef file = MakeFileReference(path);
    Open(&file);
}

FileInputStream::FileInputStream(const FSRef* file) {
    Open(file);
}

void FileInputStream::Open(const FSRef* file) {
    mFork = OpenDataFork(file, fsRdPerm);
}

FileInputStream::~FileInputStream() {
    FSCloseFork(mFork);
}

std::uint32_t FileInputStream::ReadUpTo(char* buffer, std::uint32_t length) {
    ByteCount count = 0;
    const OSErr status = FSReadFork(mFork, fsAtMark, 0, length, buffer, &count);
    // A short read is not a failure: with 10 bytes left and a length of 256, the result is 10.
    if (status != eofErr) {
        ThrowIfError(status);
    }
    return count;
}

void FileInputStream::Restart() {
    ThrowIfError(FSSetForkPosition(mFork, fsFromStart, 0));
}

bool FileInputStream::EndOfFile() {
    SInt64 position = 0;
    SInt64 size = 0;
    ThrowIfError(FSGetForkPosition(mFork, &position));
    ThrowIfError(FSGetForkSize(mFork, &size));
    return position >= size;
}

} // namespace VantXML
