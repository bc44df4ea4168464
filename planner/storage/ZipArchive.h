// One minizip archive, closed when this object ends. Only what the import
// needs: find a member by its exact name and copy it out, within bounds, so
// that an archive made to exhaust memory, disk or time is refused.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

namespace Vantrell::Merrow {

class PrivateTemporaryFile;
class RegularFile;

class ZipArchive {
public:
    // An archive of more entries is refused as a whole.
    static constexpr std::uint64_t kMaximumEntries = 10000;
    // A member that unpacks to more bytes is not extracted.
    static constexpr std::uint64_t kMaximumMemberSize = std::uint64_t(256) << 20;

    // Null when the path is not a regular file, not a zip archive, or holds
    // too many entries.
    explicit ZipArchive(const std::filesystem::path& path);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    explicit operator bool() const { return mArchive != nullptr; }

    // Makes the member of exactly this name (case and folders included)
    // current; false when there is none. No member name ever becomes a
    // path.
    bool LocateFile(const char* name);
    // Copies the current member into the scratch file: false when the
    // member cannot be read, fails its checksum, unpacks (by its header or
    // while reading) to more than the maximum size, or a write fails.
    bool ExtractCurrentFileTo(PrivateTemporaryFile& file);

    // The archive as minizip reads it: through the descriptor of the file
    // that was checked, never by opening the path again.
    struct Stream;

private:
    std::unique_ptr<RegularFile> mFile;
    std::unique_ptr<Stream> mStream;
    void* mArchive = nullptr;
};

} // namespace Vantrell::Merrow
