#include "storage/SQLiteDocumentCopy.h"

#include "Engine/StorableObject.h"
#include "Platform/EndRequest.h"
#include "Platform/ErrorCodeException.h"
#include "storage/HeldFiles.h"
#include "storage/RegularFile.h"
#include "storage/SQLite.h"
#include "storage/SQLiteSchema.h"
#include "storage/SchemaProbe.h"

#include <MacErrors.h>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace Vantrell::Merrow {

namespace {

constexpr const char* kPrefix = "mwsqlcopy";
constexpr std::array<const char*, 3> kCompanionSuffixes{"-journal", "-wal", "-shm"};

// The file beside the document that SQLite keeps while writing it.
std::filesystem::path Companion(const std::filesystem::path& document, const char* suffix) {
    return document.string() + suffix;
}

// What stands at the path when it is no file, links followed (a link that
// leads nowhere is told as such).
std::optional<CompanionNotAFile::Kind> NotAFile(const std::filesystem::path& path) {
    using Kind = CompanionNotAFile::Kind;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error == std::errc::too_many_symbolic_link_levels) {
        return Kind::kLinkLoop;
    }
    std::error_code ignored;
    if (status.type() == std::filesystem::file_type::not_found &&
        std::filesystem::is_symlink(std::filesystem::symlink_status(path, ignored))) {
        return Kind::kDanglingLink;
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

std::vector<std::filesystem::path> Companions(const std::filesystem::path& document) {
    std::vector<std::filesystem::path> companions;
    for (const char* suffix : kCompanionSuffixes) {
        companions.push_back(Companion(document, suffix));
    }
    return companions;
}

bool IsCopyName(std::string_view name) {
    return HeldFiles::IsMadeName(name, kPrefix);
}

// The live copies of this process.
std::mutex sLiveMutex;
std::vector<const SQLiteDocumentCopy*> sLive;

} // namespace

CompanionNotAFile::CompanionNotAFile(std::filesystem::path companion, Kind kind)
    : ErrorCodeException(kUnknown, notAFileErr, __FILE__, __LINE__)
    , mCompanion(std::move(companion))
    , mKind(kind) {}

void MendIndexes(const std::filesystem::path& file, Vantrell::SQLite::Budget& budget) {
    // Opening applies the journal or the log. The file is no one else's and
    // lasts only while it is read or merged: these writes need not reach the
    // disk.
    try {
        // Loading its definitions is the one step of the reading that no
        // budget bounds.
        RequireLoadableSchema(file);
        Vantrell::SQLite::Database database(file.c_str(), &budget);
        database.Execute("PRAGMA synchronous = OFF");
        budget.SetOtherObjects(SQLiteSchema::CountOtherObjects(database) > 0);
        SQLiteSchema::RebuildIndexes(database);
    } catch (const Vantrell::SQLite::Exception& error) {
        // Stopped for the end asked for: the file is no one else's, and
        // its rebuild rolled back.
        if ((error.GetCode() & 0xff) == SQLITE_INTERRUPT) {
            VantPlatform::EndIfRequested();
        }
        // SQLite's own words go to the log; the person gets the cause.
        if (const std::string cause = SQLiteSchema::UnreadableSchemaCause(error); !cause.empty()) {
            std::fprintf(stderr, "Merrow: %s: %s\n", file.c_str(), error.what());
            throw StorableObject::DataFormatError(cause);
        }
        throw;
    }
}

SQLiteDocumentCopy::SQLiteDocumentCopy(const std::filesystem::path& document)
    : mCopy(kPrefix, true) {
    {
        const std::lock_guard lock(sLiveMutex);
        sLive.push_back(this);
    }
    // Unlisted again when the construction fails.
    struct Listed {
        const SQLiteDocumentCopy* copy;
        bool done = false;
        ~Listed() {
            if (!done) {
                const std::lock_guard lock(sLiveMutex);
                std::erase(sLive, copy);
            }
        }
    } listed{this};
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
        mBudget = Vantrell::SQLite::Budget::ForFile(GetPath());
        MendIndexes(GetPath(), mBudget);
    } catch (...) {
        RemoveCompanions();
        throw;
    }
    listed.done = true;
}

SQLiteDocumentCopy::~SQLiteDocumentCopy() {
    {
        const std::lock_guard lock(sLiveMutex);
        std::erase(sLive, this);
    }
    RemoveCompanions();
}

void SQLiteDocumentCopy::RemoveLeftBehind() {
    std::filesystem::path folder;
    try {
        folder = PrivateTemporaryFile::Folder();
    } catch (const std::exception&) {
        return;
    }
    // Only the names the copies and their journals are made under: a file
    // of the user's that merely begins alike stays.
    HeldFiles::RemoveLeftBehind(folder, IsCopyName,
                                {kCompanionSuffixes.begin(), kCompanionSuffixes.end()});
}

void SQLiteDocumentCopy::RemoveAllForEnding() {
    const std::lock_guard lock(sLiveMutex);
    for (const SQLiteDocumentCopy* copy : sLive) {
        std::error_code ignored;
        for (const std::filesystem::path& companion : Companions(copy->GetPath())) {
            std::filesystem::remove(companion, ignored);
        }
        std::filesystem::remove(copy->GetPath(), ignored);
    }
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
    // Held until it has its name beside the copy, which holds it then.
    PrivateTemporaryFile copy(kPrefix, true);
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
    for (const std::filesystem::path& companion : Companions(GetPath())) {
        std::filesystem::remove(companion, ignored);
    }
}

} // namespace Vantrell::Merrow
