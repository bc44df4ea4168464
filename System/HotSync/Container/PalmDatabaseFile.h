// The Palm database file (.pdb, and .prc for resource databases): a 78-byte
// header, the entry list, two pad bytes, then the application info block,
// the sort info block and the records, each ending where the next begins.
// Integers are big-endian. The reader checks every length and offset before
// it trusts it; the writer lays a database out the same way.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace HotSyncContainer {

inline constexpr std::uint32_t kHeaderSize = 78;
inline constexpr std::uint32_t kRecordEntrySize = 8;
inline constexpr std::uint32_t kResourceEntrySize = 10;
inline constexpr std::uint16_t kResourceDatabase = 0x0001;

// Attribute byte of a record entry: flags in the high four bits, the
// category in the low four.
inline constexpr std::uint8_t kEntryDeleted = 0x80;
inline constexpr std::uint8_t kEntryDirty = 0x40;
inline constexpr std::uint8_t kEntryBusy = 0x20;
inline constexpr std::uint8_t kEntrySecret = 0x10;
inline constexpr std::uint8_t kEntryCategory = 0x0F;

struct PalmRecord {
    std::uint8_t mAttributes = 0;
    std::uint32_t mUniqueID = 0; // 24 bits, not 0
    std::string mData;
};

// Kept as read: type, ID and bytes.
struct PalmResource {
    std::uint32_t mType = 0;
    std::uint16_t mID = 0;
    std::string mData;
};

struct PalmDatabase {
    std::string mName; // at most 31 bytes
    std::uint16_t mAttributes = 0;
    std::uint16_t mVersion = 0;
    std::uint32_t mCreationDate = 0;
    std::uint32_t mModificationDate = 0;
    std::uint32_t mBackupDate = 0;
    std::uint32_t mModificationNumber = 0;
    std::uint32_t mType = 0;
    std::uint32_t mCreator = 0;
    std::uint32_t mUniqueIDSeed = 0;
    std::string mAppInfo;  // empty: none
    std::string mSortInfo; // empty: none
    std::vector<PalmRecord> mRecords;
    std::vector<PalmResource> mResources;

    bool IsResourceDatabase() const { return (mAttributes & kResourceDatabase) != 0; }
};

// Reads a whole file's bytes. False for anything that is not a well-formed
// database: a short header, an unterminated name, a next-list ID, a count
// whose entries do not fit, an offset inside the header or entry list or
// past the end, offsets that go down, a zero or repeated unique ID. The
// reason, when asked for, says which. The database is filled only on
// success.
bool ReadPalmDatabase(std::string_view bytes, PalmDatabase& database,
                      std::string* reason = nullptr);
// The header alone, for directory listings: false when the bytes are too
// short or the name is not terminated. Records and blocks stay empty.
bool ReadPalmDatabaseHeader(std::string_view bytes, PalmDatabase& database);
// The file's bytes. The name is cut to 31 bytes.
std::string WritePalmDatabase(const PalmDatabase& database);

} // namespace HotSyncContainer
