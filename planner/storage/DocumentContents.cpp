#include "storage/DocumentContents.h"

#include "Platform/FileType.h"
#include "storage/RecordDatabases.h"
#include "storage/RegularFile.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace Vantrell::Merrow {

namespace {

// Every SQLite database file begins with these 16 bytes.
constexpr char kSQLiteHeader[] = "SQLite format 3";

std::uint32_t BigEndian(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// Whether the path is a regular file that holds bytes. SQLite takes an
// empty file for a new database, and the reading of anything else (no
// file, a folder) fails as it always did.
bool HoldsBytes(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error) &&
           std::filesystem::file_size(path, error) > 0 && !error;
}

} // namespace

const VantPlatform::FileType* DocumentTypeOfContents(const std::filesystem::path& path) {
    const RegularFile file(path);
    if (!file.IsOpen()) {
        return nullptr;
    }
    std::array<unsigned char, sizeof kSQLiteHeader> start{};
    const std::size_t read = file.ReadStart(start.data(), start.size());
    // The header's terminating zero is part of it.
    if (read == start.size() && std::memcmp(start.data(), kSQLiteHeader, start.size()) == 0) {
        return &VantPlatform::FileType::MerrowSQLiteDocument();
    }
    // A binary document's first slot is its data set's identity: the tag,
    // then a length of eight bytes.
    if (read >= 8 && BigEndian(start.data()) == RecordDatabases::kContextIDSlot &&
        BigEndian(start.data() + 4) == 8) {
        return &VantPlatform::FileType::MerrowDocument();
    }
    return nullptr;
}

const VantPlatform::FileType* DocumentTypeToOpen(const std::filesystem::path& path) {
    using VantPlatform::FileType;
    if (const FileType* held = DocumentTypeOfContents(path)) {
        return held;
    }
    if (FileType::MerrowDocument().Matches(path)) {
        return &FileType::MerrowDocument();
    }
    if (FileType::MerrowExchangeFile().Matches(path)) {
        return &FileType::MerrowExchangeFile();
    }
    if (FileType::MerrowSQLiteDocument().Matches(path) && !HoldsBytes(path)) {
        return &FileType::MerrowSQLiteDocument();
    }
    return nullptr;
}

const char* NotASQLiteDocument::what() const noexcept {
    return mHeld == &VantPlatform::FileType::MerrowDocument()
               ? "the file is a Merrow document in the desktop format, not a Merrow SQLite "
                 "document"
               : "the file is not a Merrow SQLite document: it holds no SQLite database";
}

void RequireSQLiteDocument(const std::filesystem::path& path) {
    const VantPlatform::FileType* held = DocumentTypeOfContents(path);
    if (held != &VantPlatform::FileType::MerrowSQLiteDocument() && HoldsBytes(path)) {
        throw NotASQLiteDocument(held);
    }
}

} // namespace Vantrell::Merrow
