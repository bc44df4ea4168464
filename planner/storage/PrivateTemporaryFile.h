// A scratch file of the import: made by mkstemp (mode 0600) in the user's
// private temporary folder (mode 0700), never in the shared one, and removed
// again when it goes out of scope unless the caller keeps it.
#pragma once

#include <cstddef>
#include <filesystem>

namespace Vantrell::Merrow {

class PrivateTemporaryFile {
public:
    // The prefix is a plain name (no "/"). Failures are thrown as
    // ErrorCodeException.
    explicit PrivateTemporaryFile(const char* prefix);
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
    std::filesystem::path Keep();

private:
    std::filesystem::path mPath;
    int mDescriptor = -1;
    bool mKept = false;
};

} // namespace Vantrell::Merrow
