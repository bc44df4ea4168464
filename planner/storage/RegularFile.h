// A file the user gave the import, open for reading only when it is a
// regular file. The check is made on the opened descriptor, so the file
// cannot be swapped between check and use, and opening a FIFO or a device
// never blocks.
#pragma once

#include <cstddef>
#include <filesystem>

namespace Vantrell::Merrow {

class PrivateTemporaryFile;

class RegularFile {
public:
    // Not open when the path is missing, unreadable or not a regular file.
    explicit RegularFile(const std::filesystem::path& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    bool IsOpen() const { return mDescriptor >= 0; }
    int GetDescriptor() const { return mDescriptor; }

    // Reads up to `size` bytes from the file's start; how many it read (0
    // when the read fails).
    std::size_t ReadStart(unsigned char* buffer, std::size_t size) const;
    // Copies the whole file from its start into the scratch file; false
    // when a read or a write fails.
    bool CopyTo(PrivateTemporaryFile& file) const;

private:
    int mDescriptor = -1;
};

} // namespace Vantrell::Merrow
