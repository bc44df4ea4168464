// Collects everything written in memory and writes it to an open file only
// on Commit, so that slot lengths can be patched freely while a document is
// written. Documents are written into the new file of a
// VantPlatform::SaveFileSafely: a failed write then never touches the
// document, and success puts the whole new file in its place.
#pragma once

#include "Engine/VectorOutputStream.h"

namespace VantPlatform {
class OpenFileHandle;
}

class FileOutputStream : public VectorOutputStream {
public:
    explicit FileOutputStream(VantPlatform::OpenFileHandle& file);
    // Never throws: what was not committed is dropped, and the file is left
    // as it was.
    ~FileOutputStream() override;
    FileOutputStream(const FileOutputStream&) = delete;
    FileOutputStream& operator=(const FileOutputStream&) = delete;

    // Makes the file hold exactly the collected bytes (none, when nothing
    // was written), with one write from its start, and writes it through to
    // the disk. The file's errors are thrown.
    void Commit();

private:
    VantPlatform::OpenFileHandle& mFile;
};
