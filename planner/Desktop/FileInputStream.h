// Reads a whole open file into memory at construction, then serves it as a
// data input stream. The caller keeps the file open and owns it.
#pragma once

#include "Engine/DataInputStream.h"

#include <memory>

namespace VantPlatform {
class OpenFileHandle;
}

class FileInputStream : public DataInputStream {
public:
    // Reads the file with one read into a buffer that is not cleared first
    // (every byte of it is read from the file). A file too large for 32-bit markers is
    // refused with StorableObject::DataFormatError; the file's own errors
    // are thrown.
    explicit FileInputStream(VantPlatform::OpenFileHandle& file);

    std::uint32_t GetMarker() override { return mPosition; }
    // A marker beyond the data stays at its end.
    void SetMarker(std::uint32_t marker) override;
    // Reading past the end throws the end-of-file error (-39) and copies
    // nothing.
    void ReadData(unsigned char* bytes, std::uint32_t count) override;
    std::uint32_t ReadUpTo(unsigned char* bytes, std::uint32_t count) override;
    bool EndOfFile() const override { return mPosition >= Size(); }
    std::uint32_t RemainingBytes() const override { return Size() - mPosition; }

private:
    std::uint32_t Size() const { return mSize; }

    VantPlatform::OpenFileHandle& mFile;
    std::unique_ptr<unsigned char[]> mData;
    std::uint32_t mSize = 0;
    std::uint32_t mPosition = 0;
};
