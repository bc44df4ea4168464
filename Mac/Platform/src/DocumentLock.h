// The mark that a program keeps beside a document while it has the document
// open for writing, so that no other program, on this computer or another
// that shares the folder, opens it for writing too and saves over its
// changes. The mark is a small file beside the document (".Plan.mwd.lock"
// for Plan.mwd) that names the computer, the process, the user and the
// program; the holder keeps an advisory lock (flock) on it while it lives.
// A lock file beside the document, rather than a lock on the document
// itself, survives a save that replaces the file with a new one, and
// leaves SQLite's own locks on a database file alone; a file that names
// its holder is what a shared folder (NFS) can carry between computers.
//
// A lock file left by a program that ended without removing it (a crash, a
// kill) is taken over when its holder is known to be gone: on this
// computer, when nobody holds its advisory lock (or, where the file system
// has no locks, when its process is gone). A lock of another computer's is
// never taken over: whether its program still runs cannot be told from
// here.
#pragma once

#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace VantPlatform {

// Who holds a document, as its lock file says.
struct DocumentHolder {
    // Empty when the lock file could not be read or named nobody.
    std::string mComputer;
    std::string mUser;
    std::string mProgram;
    std::int64_t mProcess = 0;
    bool mOnThisComputer = false;
};

// Another program holds the document (fBsyErr to callers that do not tell it
// apart).
class DocumentInUse : public ErrorCodeException {
public:
    DocumentInUse(std::filesystem::path document, std::filesystem::path lock,
                  DocumentHolder holder);

    const std::filesystem::path& GetDocument() const { return mDocument; }
    const std::filesystem::path& GetLockFile() const { return mLockFile; }
    const DocumentHolder& GetHolder() const { return mHolder; }
    // Who has the document open, in words that follow "it is": "open in
    // Merrow on this computer (process 4321)".
    MacFramework::String DescribeHolder() const;

private:
    std::filesystem::path mDocument;
    std::filesystem::path mLockFile;
    DocumentHolder mHolder;
};

// The document's lock cannot be taken: something else stands where its lock
// file goes, or the folder takes no new file.
class DocumentLockUnavailable : public ErrorCodeException {
public:
    enum class Reason { kFolder, kLink, kNotAFile, kNoPermission, kReadOnlyDisk, kFailed };

    DocumentLockUnavailable(std::filesystem::path document, std::filesystem::path lock,
                            Reason reason, int systemError);

    const std::filesystem::path& GetDocument() const { return mDocument; }
    const std::filesystem::path& GetLockFile() const { return mLockFile; }
    Reason GetReason() const { return mReason; }
    // What is in the way, in words that continue "because".
    MacFramework::String DescribeCause() const;

private:
    std::filesystem::path mDocument;
    std::filesystem::path mLockFile;
    Reason mReason;
};

// A save asked of a document opened read-only, which never writes its file
// (wrPermErr to callers that do not tell it apart).
class DocumentIsReadOnly : public ErrorCodeException {
public:
    DocumentIsReadOnly();
};

// One document's lock, held by this process while an object lives. The
// documents of one process that hold the same file share one object (the
// registry of the process's locks keeps it by its lock file), so that a
// second hold in the same process is never taken for another program's.
class DocumentLock {
public:
    // Holds the document's lock: the one this process holds already, else
    // a new one (a stale one taken over). The document need not exist yet
    // (a save under a new name). Throws DocumentInUse or
    // DocumentLockUnavailable.
    static std::shared_ptr<DocumentLock> Acquire(const std::filesystem::path& document);
    // The lock this process holds for the document, or null.
    static std::shared_ptr<DocumentLock> HeldHere(const std::filesystem::path& document);
    // Where the document's lock file is: beside the document, in its real
    // folder (links followed), so that every path to it finds the same one.
    static std::filesystem::path LockFileOf(const std::filesystem::path& document);
    // The program's name its lock files give; by default the file name of
    // the program.
    static void SetProgramName(const std::string& name);
    // Removes the lock files of every lock this process holds, for a
    // program that ends at once without unwinding; the objects stay valid
    // to destroy. Never throws.
    static void RemoveAllForEnding();

    // Removes the lock file (when it is still this lock's) and gives up the
    // lock.
    ~DocumentLock();
    DocumentLock(const DocumentLock&) = delete;
    DocumentLock& operator=(const DocumentLock&) = delete;

    const std::filesystem::path& GetLockFile() const { return mLockFile; }

private:
    DocumentLock(std::filesystem::path lockFile, int descriptor);

    std::filesystem::path mLockFile;
    int mDescriptor;
    // The process that took it: a process forked from it holds nothing.
    int mProcess;
};

} // namespace VantPlatform
