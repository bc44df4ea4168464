// Reading a file's data fork.
#include "VantXML/FileInputStream.h"

#include "VantXML/FileStreamSupport.h"

namespace VantXML {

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
    if (status != eofErr) {
        ThrowIfError(status, __FILE__, __LINE__);
    }
    return count;
}

void FileInputStream::Restart() {
    ThrowIfError(FSSetForkPosition(mFork, fsFromStart, 0), __FILE__, __LINE__);
}

bool FileInputStream::EndOfFile() {
    SInt64 position = 0;
    SInt64 size = 0;
    ThrowIfError(FSGetForkPosition(mFork, &position), __FILE__, __LINE__);
    ThrowIfError(FSGetForkSize(mFork, &size), __FILE__, __LINE__);
    return position >= size;
}

} // namespace VantXML
