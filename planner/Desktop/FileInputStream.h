// Serves an open file as a data input stream, reading it in large pieces
// into one reused buffer. The caller keeps the file open and owns it.
#pragma once

#include "Engine/DataInputStream.h"

#include <memory>

namespace VantPlatform {
class OpenFileHandle;
}

class FileInputStream : public DataInputStream {
public:
    // Takes the file's length now; the stream ends there. A file too large
    // for 32-bit markers is refused with StorableObject::DataFormatError; the
    // file's own errors are thrown, and a file that became shorter meanwhile
    // gives the end-of-file error (-39) when the missing bytes are read.
    explicit FileInputStream(VantPlatform::OpenFileHandle& file);
    ~FileInputStream() override;
    FileInputStream(const FileInputStream&) = delete;
    FileInputStream& operator=(const FileInputStream&) = delete;

    std::uint32_t GetMarker() override;
    // A marker beyond the data stays at its end.
    void SetMarker(std::uint32_t marker) override;
    // Reading past the end throws the end-of-file error (-39) and copies
    // nothing.
    void ReadData(unsigned char* bytes, std::uint32_t count) override;
    std::uint32_t ReadUpTo(unsigned char* bytes, std::uint32_t count) override;
    bool EndOfFile() const override { return Position() >= mSize; }
    std::uint32_t RemainingBytes() const override { return mSize - Position(); }

private:
    std::uint32_t Position() const {
        return mWindowStart + static_cast<std::uint32_t>(mViewNext - mWindow.get());
    }
    // Makes the window empty at the given position.
    void EmptyWindowAt(std::uint32_t position);
    // Reads count bytes of the file at position into bytes.
    void ReadFile(std::uint32_t position, unsigned char* bytes, std::uint32_t count);
    // Copies count bytes (all of which the file holds) and moves past them.
    void Copy(unsigned char* bytes, std::uint32_t count);

    VantPlatform::OpenFileHandle& mFile;
    std::uint32_t mSize = 0;
    // The buffer holds the file's bytes from mWindowStart on; the view
    // (mViewNext up to mViewLimit) is its part after the position.
    std::unique_ptr<unsigned char[]> mWindow;
    std::uint32_t mWindowCapacity = 0;
    std::uint32_t mWindowStart = 0;
    // Where the file's own mark stands, so sequential reads need no seek.
    std::int64_t mFileMark = -1;
};
