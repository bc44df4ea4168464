// PalmDBHandle: one open handheld database, by name, and its backup into a
// Palm database file on the desktop.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace VantConduit {
class PalmDatabaseInfo;
}

class PalmDBHandle {
public:
    // Opens an existing database for reading and writing, exclusively.
    // Failures (0x4003 when absent) throw SyncErrorCodeException with
    // "Error 0x%08lX opening Palm database '%s'".
    explicit PalmDBHandle(const char* name);
    // The same, creating the database (backup flag, the version) when it
    // does not exist.
    PalmDBHandle(const char* name, std::uint32_t creator, std::uint32_t type,
                 std::uint16_t version);
    ~PalmDBHandle();
    PalmDBHandle(const PalmDBHandle&) = delete;
    PalmDBHandle& operator=(const PalmDBHandle&) = delete;

    void Reopen();
    // Closes the handle; the handheld's result is ignored.
    void Close();
    // Closes the handle after changes: the handheld stores a database's
    // changes when it is closed, so a failure throws SyncErrorCodeException
    // rather than let the changes be lost unreported.
    void CloseAfterChanges();
    std::uint16_t CountRecords();
    // Writes the whole database to a Palm database file at the path: into a
    // temporary file beside it that replaces the path only when complete,
    // and is removed when a read fails (the error propagates). A file that
    // cannot be created skips the backup.
    void BackupTo(const VantConduit::PalmDatabaseInfo& info, const std::filesystem::path& path);

    unsigned char GetHandle() const { return mHandle; }
    const std::string& GetName() const { return mName; }
    bool IsOpen() const { return mOpen; }

    // Closes the database for the scope, so that another party (the
    // handheld application) can open it, and reopens it at the end. A
    // failed reopen throws, unless the scope ends by another exception:
    // then it is logged and the first exception goes on.
    class WithDatabaseTemporarilyClosed {
    public:
        explicit WithDatabaseTemporarilyClosed(PalmDBHandle& handle);
        // A failed reopen must reach the caller, which would otherwise go on
        // with a closed database.
        ~WithDatabaseTemporarilyClosed() noexcept(false); // NOLINT(bugprone-exception-escape)
        WithDatabaseTemporarilyClosed(const WithDatabaseTemporarilyClosed&) = delete;
        WithDatabaseTemporarilyClosed& operator=(const WithDatabaseTemporarilyClosed&) = delete;

    private:
        PalmDBHandle& mHandle;
        int mExceptions;
    };

private:
    [[noreturn]] void ThrowOpenError(std::int32_t result) const;

    std::string mName;
    unsigned char mHandle = 0;
    bool mOpen = false;
};
