#include "Desktop/FileOutputStream.h"

#include "Platform/OpenFileHandle.h"

#include <CoreServices/Files.h>

FileOutputStream::FileOutputStream(VantPlatform::OpenFileHandle& file)
    : mFile(file) {}

FileOutputStream::~FileOutputStream() = default;

void FileOutputStream::Commit() {
    mFile.SetPosition(0, fsFromStart);
    if (!empty()) {
        mFile.Write(GetData().data(), size());
    }
    mFile.SetEOF(size());
    mFile.Flush();
}
