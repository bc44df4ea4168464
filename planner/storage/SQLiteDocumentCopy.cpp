#include "storage/SQLiteDocumentCopy.h"

#include "Platform/ErrorCodeException.h"
#include "storage/RegularFile.h"
#include "storage/SQLite.h"
#include "storage/SQLiteSchema.h"

#include <MacErrors.h>

#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace Vantrell::Merrow {

namespace {

// The file beside the document that SQLite keeps while writing it.
std::filesystem::path Companion(const std::filesystem::path& document, const char* suffix) {
    return document.string() + suffix;
}

// What stands at the path when it is no file, links followed.
std::optional<CompanionNotAFile::Kind> NotAFile(const std::filesystem::path& path) {
    using Kind = CompanionNotAFile::Kind;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error == std::errc::too_many_symbolic_link_levels) {
        return Kind::kLinkLoop;
    }
    switch (status.type()) {
    case std::filesystem::file_type::directory:
        return Kind::kFolder;
    case std::filesystem::file_type::fifo:
        return Kind::kPipe;
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
        return Kind::kDevice;
    case std::filesystem::file_type::socket:
        return Kind::kSocket;
    default:
        return std::nullopt;
    }
}

} // namespace

CompanionNotAFile::CompanionNotAFile(std::filesystem::path companion, Kind kind)
    : ErrorCodeException(kUnknown, notAFileErr, __FILE__, __LINE__)
    , mCompanion(std::move(companion))
    , mKind(kind) {}

void MendIndexes(const std::filesystem::path& file) {
    // Opening applies the journal or the log. The file is no one else's and
    // lasts only while it is read or merged: these writes need not reach the
    // disk.
    Vantrell::SQLite::Database database(file.c_str());
    database.Execute("PRAGMA synchronous = OFF");
    SQLiteSchema::RebuildIndexes(database);
}

SQLiteDocumentCopy::SQLiteDocumentCopy(const std::filesystem::path& document)
    : mCopy("mwsqlcopy") {
    std::error_code error;
    if (!std::filesystem::is_regular_file(document, error)) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, fnfErr);
    }
    const RegularFile file(document);
    if (!file.IsOpen()) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, permErr);
    }
    if (!file.CopyTo(mCopy) || !mCopy.Close()) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, ioErr);
    }
    try {
        CopyCompanion(document, "-journal");
        CopyCompanion(document, "-wal");
        MendIndexes(GetPath());
    } catch (...) {
        RemoveCompanions();
        throw;
    }
}

SQLiteDocumentCopy::~SQLiteDocumentCopy() {
    RemoveCompanions();
}

void SQLiteDocumentCopy::CopyCompanion(const std::filesystem::path& document, const char* suffix) {
    const std::filesystem::path companion = Companion(document, suffix);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(companion, error))) {
        return;
    }
    // Without it the copy would hold a half-written transaction, or miss
    // committed ones.
    const RegularFile file(companion);
    if (!file.IsOpen()) {
        if (const auto kind = NotAFile(companion)) {
            throw CompanionNotAFile(companion, *kind);
        }
        ThrowErrorCodeException(ErrorCodeException::kUnknown, permErr);
    }
    PrivateTemporaryFile copy("mwsqlcopy");
    if (!file.CopyTo(copy) || !copy.Close()) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, ioErr);
    }
    // Both in the private temporary folder, where no one else makes files.
    std::filesystem::rename(copy.GetPath(), Companion(GetPath(), suffix), error);
    if (error) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, ioErr);
    }
    copy.Keep();
}

void SQLiteDocumentCopy::RemoveCompanions() {
    std::error_code ignored;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::remove(Companion(GetPath(), suffix), ignored);
    }
}

} // namespace Vantrell::Merrow
