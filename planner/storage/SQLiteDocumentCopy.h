// A private copy of a SQLite document, for reading the document without
// writing the user's file: opening a data set may record its identity or
// bring an old schema up to date, and copying or checking it writes stamps,
// a partner record and repairs. All of that lands in the copy, which goes,
// with its journals, when this object ends.
//
// The copy holds the document's last committed state: a rollback journal
// left by a writer that was stopped half-way, or a write-ahead log holding
// commits not yet in the main file, is copied with it for SQLite to apply
// to the copy. Its indexes are built again from their tables, so that a
// damaged index cannot hide a task from the reading.
//
// The copy is held (PrivateTemporaryFile) while its object lives, so a copy
// that a killed program left behind can be told from one in use and
// removed at the next start.
#pragma once

#include "Platform/ErrorCodeException.h"
#include "storage/PrivateTemporaryFile.h"
#include "storage/SQLiteBudget.h"

#include <filesystem>

namespace Vantrell::Merrow {

// What stands beside a document under the name of its journal or log is no
// file, so the document's last committed state cannot be read. To callers
// that do not tell it apart, an ErrorCodeException with notAFileErr.
class CompanionNotAFile : public ErrorCodeException {
public:
    enum class Kind { kFolder, kPipe, kDevice, kSocket, kLinkLoop, kDanglingLink };

    CompanionNotAFile(std::filesystem::path companion, Kind kind);

    const std::filesystem::path& GetCompanion() const { return mCompanion; }
    Kind GetKind() const { return mKind; }

private:
    std::filesystem::path mCompanion;
    Kind mKind;
};

// Applies a journal or log beside the SQLite document file and builds its
// indexes again from their tables, so that a damaged index can hide no task
// from reading it; a file that is not ours is left to the reading to refuse.
// A record stored under an identity none may have, or under that of another,
// is kept under a new one, and
// an index of another program that computes its keys is left out
// (SQLiteSchema::RebuildIndexes). An end of the program asked for meanwhile
// ends it. Every statement draws on the budget; one that would spend it
// throws StorableObject::DataFormatError in words. Writes the file: only for
// one that no one else uses, a private copy or a file received from
// elsewhere. Throws Vantrell::SQLite::Exception.
void MendIndexes(const std::filesystem::path& file, Vantrell::SQLite::Budget& budget);

class SQLiteDocumentCopy {
public:
    // Copies the document; throws ErrorCodeException: fnfErr when it is
    // missing or no regular file, CompanionNotAFile when its journal or log
    // is a folder, a pipe, a device, a socket, a loop of links or a link to
    // nothing, permErr
    // when it or its journal cannot be opened, ioErr when they cannot be
    // copied; Vantrell::SQLite::Exception when SQLite cannot read the copy.
    explicit SQLiteDocumentCopy(const std::filesystem::path& document);
    ~SQLiteDocumentCopy();
    SQLiteDocumentCopy(const SQLiteDocumentCopy&) = delete;
    SQLiteDocumentCopy& operator=(const SQLiteDocumentCopy&) = delete;

    const std::filesystem::path& GetPath() const { return mCopy.GetPath(); }
    // What is left of the copy's budget once its indexes were built again:
    // reading the copy (SQLiteContext) takes it on.
    const Vantrell::SQLite::Budget& GetBudget() const { return mBudget; }

    // Removes, with their journals, the copies in the private temporary
    // folder that no live copy of any process holds: those of a program
    // that was killed. Only files under the names copies and their journals
    // are made under go. Never throws.
    static void RemoveLeftBehind();
    // Removes the files of every live copy of this process, for a program
    // that ends at once without unwinding; the objects stay valid to
    // destroy. Never throws.
    static void RemoveAllForEnding();

private:
    // Copies the document's file with this suffix ("-journal", "-wal")
    // beside the copy, when there is one.
    void CopyCompanion(const std::filesystem::path& document, const char* suffix);
    void RemoveCompanions();

    PrivateTemporaryFile mCopy;
    Vantrell::SQLite::Budget mBudget{0};
};

} // namespace Vantrell::Merrow
