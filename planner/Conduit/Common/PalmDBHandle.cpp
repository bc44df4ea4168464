/*
 * Opens, creates, closes and backs up one handheld database through the sync manager. The
 * constructors and Reopen set mOpen only after the manager reports success, and both ways of
 * closing clear it first, so the destructor can call Close whatever happened before. The record
 * count and the backup use mHandle without looking at mOpen, so the database must be open when
 * they are called. A backup gathers the whole database in memory, since the file's offsets depend
 * on the block and record sizes, and then writes it out in one pass.
 */
#include "Conduit/Common/PalmDBHandle.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDatabaseInfo.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <system_error>
#include <vector>

namespace {

constexpr unsigned char kOpenReadWriteExclusive =
    kSyncModeRead | kSyncModeWrite | kSyncModeExclusive;
constexpr std::uint32_t kBackupBufferSize = 65534;

Vantrell::HotSync::SyncManagerProtocol& Manager() {
    return Vantrell::HotSync::GetBestSyncManager();
}

// Appends the low bytes of the value, highest first, as Palm database files store numbers: 0x1234
// in size 2 gives 0x12, 0x34.
void Put(std::vector<unsigned char>& out, std::uint32_t value, int size) {
    for (int i = size - 1; i >= 0; --i) {
        out.push_back(static_cast<unsigned char>((value >> (8 * i)) & 0xFF));
    }
}

// Reads a block into the bytes; 0x4003 or an empty block is none.
std::vector<unsigned char> ReadBlock(unsigned char handle, bool sortInfo) {
    std::vector<unsigned char> buffer(kBackupBufferSize);
    CDbGenInfo info{};
    info.m_TotalBytes = kBackupBufferSize;
    info.m_pBytes = buffer.data();
    const std::int32_t result = sortInfo ? Manager().SyncReadDBSortInfoBlock(handle, info)
                                         : Manager().SyncReadDBAppInfoBlock(handle, info);
    if (result == kSyncErrNotFound) {
        return {};
    }
    ThrowIfSyncError(result);
    // Cuts the buffer to what was read, because BackupTo takes the block's length from the
    // vector's size.
    buffer.resize(info.m_BytesRead);
    return buffer;
}

} // namespace

PalmDBHandle::PalmDBHandle(const char* name)
    : mName(name) {
    Reopen();
}

PalmDBHandle::PalmDBHandle(const char* name, std::uint32_t creator, std::uint32_t type,
                           std::uint16_t version)
    : mName(name) {
    std::int32_t result = Manager().SyncOpenDB(mName.c_str(), 0, mHandle, kOpenReadWriteExclusive);
    if (result == kSyncErrNotFound) {
        CDbCreateDB create{};
        create.m_Creator = creator;
        create.m_Type = type;
        create.m_Version = version;
        // The struct was zeroed and the last byte is left out of the copy, so even a name that is
        // cut stays NUL-terminated.
        std::strncpy(create.m_Name, mName.c_str(), sizeof create.m_Name - 1);
        create.m_CardNo = 0;
        create.m_Flags = kSyncDbFlagBackup;
        result = Manager().SyncCreateDB(create);
        if (result == 0) {
            // Creating also opens the database, so its handle is used without a second open. A
            // failed creation leaves its own code in result for the check below.
            mHandle = create.m_FileHandle;
        }
    }
    if (result != 0) {
        ThrowOpenError(result);
    }
    mOpen = true;
}

PalmDBHandle::~PalmDBHandle() {
    Close();
}

void PalmDBHandle::ThrowOpenError(std::int32_t result) const {
    char message[128];
    // Going through uint32_t keeps a negative result at eight digits where long has 64 bits.
    // 0x4003 prints as 0x00004003.
    std::snprintf(message, sizeof message, "Error 0x%08lX opening Palm database '%s'",
                  static_cast<unsigned long>(static_cast<std::uint32_t>(result)), mName.c_str());
    throw SyncErrorCodeException(result, message);
}

// Opens without closing first, so the handle should be closed when this is called. The local
// variable keeps mHandle unchanged if the open fails.
void PalmDBHandle::Reopen() {
    unsigned char handle = 0;
    const std::int32_t result =
        Manager().SyncOpenDB(mName.c_str(), 0, handle, kOpenReadWriteExclusive);
    if (result != 0) {
        ThrowOpenError(result);
    }
    mHandle = handle;
    mOpen = true;
}

void PalmDBHandle::Close() {
    if (mOpen) {
        mOpen = false;
        Manager().SyncCloseDB(mHandle);
    }
}

void PalmDBHandle::CloseAfterChanges() {
    if (mOpen) {
        // Cleared before the call that may throw, so that the destructor does not close the same
        // handle again.
        mOpen = false;
        ThrowIfSyncError(Manager().SyncCloseDB(mHandle));
    }
}

std::uint16_t PalmDBHandle::CountRecords() {
    unsigned short count = 0;
    ThrowIfSyncError(Manager().SyncGetDBRecordCount(mHandle, count));
    return count;
}

void PalmDBHandle::BackupTo(const VantConduit::PalmDatabaseInfo& info,
                            const std::filesystem::path& path) {
    // Lies in the same directory as the target, so the final rename stays within one file system.
    const std::filesystem::path temporary = path.string() + ".partial";
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) {
        return;
    }
    try {
        const std::uint16_t count = CountRecords();
        const std::vector<unsigned char> appInfo = ReadBlock(mHandle, false);
        const std::vector<unsigned char> sortInfo = ReadBlock(mHandle, true);
        // The header takes 78 bytes, the two zero bytes after the entries make it 80, and each
        // record's entry takes 8. With 3 records the data starts at 104.
        const std::uint32_t dataStart = 80 + 8u * count;

        std::vector<unsigned char> entries;
        std::vector<unsigned char> records;
        std::vector<unsigned char> buffer(kBackupBufferSize);
        // Records follow both blocks. With a dataStart of 104, 10 bytes of application info and no
        // sort info, the first record is at 114, and each later one starts where the previous one
        // ends.
        std::uint32_t offset =
            dataStart + static_cast<std::uint32_t>(appInfo.size() + sortInfo.size());
        for (std::uint16_t index = 0; index < count; ++index) {
            CRawRecordInfo record{};
            record.m_FileHandle = mHandle;
            record.m_RecIndex = index;
            record.m_pBytes = buffer.data();
            record.m_TotalBytes = kBackupBufferSize;
            ThrowIfSyncError(Manager().SyncReadRecordByIndex(record));
            // Clears the low four bits, which the category takes below. The archived flag is
            // tested on the unmasked attributes and stored as deleted.
            std::uint8_t attributes = static_cast<std::uint8_t>(record.m_Attribs & 0xF0);
            if ((record.m_Attribs & kSyncRecordArchived) != 0) {
                attributes |= kSyncRecordDeleted;
            }
            attributes |= static_cast<std::uint8_t>(record.m_CatId & 0x0F);
            Put(entries, offset, 4);
            Put(entries, attributes, 1);
            Put(entries, record.m_RecId & 0xFFFFFF, 3);
            records.insert(records.end(), buffer.begin(), buffer.begin() + record.m_RecSize);
            offset += record.m_RecSize;
            VantConduit::ConduitInterface::YieldCycles();
        }

        // Without a directory entry the backup is still written, under the handle's own name and
        // with the flags, version, dates, type and creator as 0.
        const CDbList* entry = info.IsFound() ? &info.GetEntry() : nullptr;
        // The name in 32 bytes, NUL-terminated and padded.
        std::string name = entry != nullptr
                               ? std::string(entry->m_Name, strnlen(entry->m_Name, kSyncNameLength))
                               : mName;
        name.resize(kSyncNameLength - 1);
        name.push_back('\0');
        std::vector<unsigned char> header(name.begin(), name.end());
        Put(header, entry != nullptr ? entry->m_DbFlags : 0, 2);
        Put(header, entry != nullptr ? entry->m_Version : 0, 2);
        Put(header, entry != nullptr ? entry->m_CreateDate : 0, 4);
        Put(header, entry != nullptr ? entry->m_ModDate : 0, 4);
        // The last backup: the modification date again.
        Put(header, entry != nullptr ? entry->m_ModDate : 0, 4);
        Put(header, entry != nullptr ? entry->m_ModNumber : 0, 4);
        // An offset of 0 marks a block as absent; otherwise an empty block would appear to start
        // where the next data does.
        Put(header, appInfo.empty() ? 0 : dataStart, 4);
        Put(header, sortInfo.empty() ? 0 : dataStart + static_cast<std::uint32_t>(appInfo.size()),
            4);
        Put(header, entry != nullptr ? entry->m_DbType : 0, 4);
        Put(header, entry != nullptr ? entry->m_Creator : 0, 4);
        Put(header, 0, 4);
        Put(header, 0, 4);
        Put(header, count, 2);

        const std::vector<unsigned char>* parts[] = {&header, &entries, &appInfo, &sortInfo,
                                                     &records};
        for (const std::vector<unsigned char>* part : parts) {
            if (part == &appInfo) {
                // Written even when there is no application info, because dataStart counts these
                // two bytes in every case.
                out.write("\0\0", 2);
            }
            out.write(reinterpret_cast<const char*>(part->data()),
                      static_cast<std::streamsize>(part->size()));
        }
        // Closing flushes the last buffered bytes, so a full disk may show only here. The check
        // must come after it and before the rename replaces an earlier backup.
        out.close();
        if (!out) {
            ThrowErrorCodeException(ErrorCodeException::kErrno, EIO);
        }
        std::filesystem::rename(temporary, path);
    } catch (...) {
        // Reached by failed writes and a failed rename as well as failed reads. The file is closed
        // first because Windows does not remove an open one, and the error code overload keeps a
        // failed removal from hiding the first exception.
        out.close();
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw;
    }
}

// Remembers how many exceptions are in flight at the start, for the destructor to compare. If the
// database is already closed, Close does nothing, but the end of the scope opens it all the same.
PalmDBHandle::WithDatabaseTemporarilyClosed::WithDatabaseTemporarilyClosed(PalmDBHandle& handle)
    : mHandle(handle)
    , mExceptions(std::uncaught_exceptions()) {
    mHandle.Close();
}

// NOLINTNEXTLINE(bugprone-exception-escape): see the header.
PalmDBHandle::WithDatabaseTemporarilyClosed::~WithDatabaseTemporarilyClosed() noexcept(false) {
    try {
        mHandle.Reopen();
    } catch (const std::exception& error) {
        // A higher count means that a new exception is ending this scope, and throwing a second
        // one would terminate the program. Comparing with the start rather than with 0 still lets
        // the error out when the scope lies in a destructor run by unwinding: 1 at both ends
        // rethrows.
        if (std::uncaught_exceptions() <= mExceptions) {
            throw;
        }
        VantConduit::ConduitInterface::LogMessage(kActivityWarning,
                                                  "Could not reopen the Palm database '%s' (%s).",
                                                  mHandle.GetName().c_str(), error.what());
    }
}
