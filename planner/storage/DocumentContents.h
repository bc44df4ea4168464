// What a document file holds, told by its first bytes. A file's name may
// say one kind of document while it holds another (a copy renamed, a save
// that wrote one kind under the other's extension): what it holds decides
// how it is read.
#pragma once

#include "Platform/DataFormatError.h"

#include <filesystem>

namespace VantPlatform {
class FileType;
}

namespace Vantrell::Merrow {

// The document type the file's first bytes show: the SQLite document for
// SQLite's header, the binary document for the slot every binary document
// begins with (its data set's identity). Null when they show neither, or
// the path is no regular file that can be read.
const VantPlatform::FileType* DocumentTypeOfContents(const std::filesystem::path& path);

// The document type a file opens as: what its first bytes show, whatever
// its name; else, by its name, the binary document or the exchange file,
// or the SQLite document unless the file holds bytes (an empty file is a
// new database; no file at all fails to open as one). Null for any other
// file, which only a conversion can take: a file named as a SQLite document
// that holds something else among them.
const VantPlatform::FileType* DocumentTypeToOpen(const std::filesystem::path& path);

// What a received document file must be and is not: a SQLite document.
// Its text says in words what the file holds.
class NotASQLiteDocument : public DataFormatError {
public:
    explicit NotASQLiteDocument(const VantPlatform::FileType* held)
        : mHeld(held) {}
    const char* what() const noexcept override;

private:
    const VantPlatform::FileType* mHeld;
};

// Throws NotASQLiteDocument when the file holds bytes that are no SQLite
// document's.
void RequireSQLiteDocument(const std::filesystem::path& path);

} // namespace Vantrell::Merrow
