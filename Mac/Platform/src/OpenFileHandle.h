// VantPlatform::OpenFileHandle: an open data fork with byte-level reads and
// writes. The destructor closes the fork.
#pragma once

#include <CoreServices/Files.h>

#include <cstdint>
#include <filesystem>

namespace VantPlatform {

class FileSpecification;

class OpenFileHandle {
public:
    // The File Manager's fork permission (the system opens with fsRdWrPerm).
    using AccessMode = std::int8_t;
    // fsFromStart, fsFromLEOF or fsFromMark.
    using PositionMode = std::uint16_t;

    // Opens the item's data fork; a file busy in another program (-54) is
    // tried again each second, five times in all.
    OpenFileHandle(const FileSpecification& file, AccessMode mode);
    // Opens the data fork of the file at the path once.
    OpenFileHandle(const std::filesystem::path& path, AccessMode mode);
    ~OpenFileHandle();
    OpenFileHandle(const OpenFileHandle&) = delete;
    OpenFileHandle& operator=(const OpenFileHandle&) = delete;

    // Reads at the mark; fewer bytes than asked at the end of the file.
    std::uint32_t Read(void* buffer, std::uint32_t count);
    // Reads exactly count bytes; fewer throws -39 (end of file).
    void ReadExactly(void* buffer, std::uint32_t count);
    void Write(const void* buffer, std::uint32_t count);
    // Writes the data through to the disk.
    void Flush();
    std::int64_t GetEOF() const;
    // Sets the file's size, counted from the start.
    void SetEOF(std::int64_t size);
    std::int64_t GetPosition() const;
    void SetPosition(std::int64_t offset, PositionMode mode);

private:
    void Open(const FSRef& ref, AccessMode mode, int attempts);

    FSIORefNum mForkRefNum = 0;
};

} // namespace VantPlatform
