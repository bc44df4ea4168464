// A scratch file of the import: made by mkstemp (mode 0600) in the user's
// private temporary folder (mode 0700), never in the shared one, and removed
// again when it goes out of scope unless the caller keeps it.
//
// A held file carries a lock for as long as its object lives: another copy
// of the program, tidying up what a killed one left, leaves it alone. The
// lock is the kernel's (flock), so it ends with the process that held it,
// however that ended.
#pragma once

#include <cstddef>
#include <filesystem>

namespace Vantrell::Merrow {

class PrivateTemporaryFile {
public:
    // The prefix is a plain name (no "/"). Failures are thrown as
    // ErrorCodeException.
    explicit PrivateTemporaryFile(const char* prefix, bool held = false);
    // Closes the file when still open and removes it unless it was kept.
    ~PrivateTemporaryFile();
    PrivateTemporaryFile(const PrivateTemporaryFile&) = delete;
    PrivateTemporaryFile& operator=(const PrivateTemporaryFile&) = delete;

    const std::filesystem::path& GetPath() const { return mPath; }
    // The open descriptor, -1 once closed.
    int GetDescriptor() const { return mDescriptor; }

    // Writes all the bytes; false when any write fails.
    bool Write(const void* data, std::size_t size);
    // Closes the descriptor; false when closing reports an error, which may
    // be a write that never reached the disk.
    bool Close();
    // Hands the file to the caller, who removes it: it stays when this
    // object ends.
    // A held file stays held until this object ends.
    std::filesystem::path Keep();

    // The user's private temporary folder, made when missing; throws
    // ErrorCodeException when it cannot be.
    static std::filesystem::path Folder();

private:
    std::filesystem::path mPath;
    int mDescriptor = -1;
    // Keeps the lock of a held file once mDescriptor is closed; -1 when the
    // file is not held.
    int mLockDescriptor = -1;
    bool mKept = false;
};

} // namespace Vantrell::Merrow
