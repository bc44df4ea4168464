/*
 * Converts between the bytes of a Palm database file and a PalmDatabase held in memory. Reading
 * takes the fixed header first, then gathers the start offsets of the blocks and entries into one
 * list, checks that list as a whole, and only then cuts the pieces out of it. Writing goes the
 * other way in one pass, working out each offset from the sizes of the pieces before it. Both
 * directions go through the same small big-endian helpers, which do no bounds checks, so the size
 * checks have to come before the reads.
 */
#include "PalmDatabaseFile.h"

#include <algorithm>
#include <set>

namespace HotSyncContainer {

namespace {

// The caller must already know that at + size lies within the bytes. The cast to unsigned char
// matters: a plain signed char of 0x80 would widen to 0xFFFFFF80 and spoil the higher bytes. Bytes
// 01 02 read with size 2 give 0x0102.
std::uint32_t Get(std::string_view bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

// The most significant byte goes out first, and bits above the given size are dropped: 0x010203
// with size 2 writes 02 03.
void Put(std::string& out, std::uint32_t value, int size) {
    for (int i = size - 1; i >= 0; --i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// The result is false in every case, so a caller can record the reason and leave in one return
// statement.
bool Fail(std::string* reason, const char* text) {
    if (reason != nullptr) {
        *reason = text;
    }
    return false;
}

} // namespace

bool ReadPalmDatabaseHeader(std::string_view bytes, PalmDatabase& database) {
    if (bytes.size() < kHeaderSize) {
        return false;
    }
    // The search covers just the 32-byte name field, so an accepted name has at most 31 bytes and
    // its terminator cannot be borrowed from a later field. Nothing has been assigned yet, so a
    // refusal leaves the caller's database as it was.
    const std::size_t nameEnd = bytes.substr(0, 32).find('\0');
    if (nameEnd == std::string_view::npos) {
        return false;
    }
    database.mName = std::string(bytes.substr(0, nameEnd));
    database.mAttributes = static_cast<std::uint16_t>(Get(bytes, 32, 2));
    database.mVersion = static_cast<std::uint16_t>(Get(bytes, 34, 2));
    database.mCreationDate = Get(bytes, 36, 4);
    database.mModificationDate = Get(bytes, 40, 4);
    database.mBackupDate = Get(bytes, 44, 4);
    database.mModificationNumber = Get(bytes, 48, 4);
    database.mType = Get(bytes, 60, 4);
    database.mCreator = Get(bytes, 64, 4);
    database.mUniqueIDSeed = Get(bytes, 68, 4);
    // A reused object would otherwise keep the blocks and records of the database it held before.
    database.mAppInfo.clear();
    database.mSortInfo.clear();
    database.mRecords.clear();
    database.mResources.clear();
    return true;
}

bool ReadPalmDatabase(std::string_view bytes, PalmDatabase& result, std::string* reason) {
    // Everything is built in a local and moved to the result at the very end, so a failure halfway
    // through the entries leaves the caller's database untouched.
    PalmDatabase database;
    if (!ReadPalmDatabaseHeader(bytes, database)) {
        return Fail(reason, bytes.size() < kHeaderSize ? "short header" : "unterminated name");
    }
    if (Get(bytes, 72, 4) != 0) {
        return Fail(reason, "chained entry list");
    }
    const std::uint32_t count = Get(bytes, 76, 2);
    const std::uint32_t entrySize =
        database.IsResourceDatabase() ? kResourceEntrySize : kRecordEntrySize;
    // Three records give 78 + 3 * 8 = 102. The two pad bytes are not counted, so a file whose data
    // begins right after the list is accepted as well.
    const std::uint64_t listEnd = kHeaderSize + std::uint64_t{count} * entrySize;
    if (listEnd > bytes.size()) {
        return Fail(reason, "entries past the end");
    }
    const std::uint32_t appInfoOffset = Get(bytes, 52, 4);
    const std::uint32_t sortInfoOffset = Get(bytes, 56, 4);

    // Every piece's start, in file order; each piece ends where the next
    // begins and the last at the end of the file.
    std::vector<std::uint32_t> starts;
    if (appInfoOffset != 0) {
        starts.push_back(appInfoOffset);
    }
    if (sortInfoOffset != 0) {
        starts.push_back(sortInfoOffset);
    }
    // The first `blocks` starts (0 to 2) belong to the info blocks and the rest to the entries.
    // The order check below depends on that split.
    const std::size_t blocks = starts.size();
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = kHeaderSize + std::size_t{i} * entrySize;
        // A resource entry holds its type (4 bytes) and ID (2) before the offset, hence + 6; a
        // record entry begins with the offset.
        starts.push_back(Get(bytes, database.IsResourceDatabase() ? at + 6 : at, 4));
    }
    // Equal neighbours mean that the earlier piece is empty, which is allowed for entries only.
    // With two blocks, i = 1 and i = 2 must rise strictly, since the piece before each is a block;
    // from i = 3 on, equal offsets pass.
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (starts[i] < listEnd) {
            return Fail(reason, "offset inside the header or entry list");
        }
        if (starts[i] > bytes.size()) {
            return Fail(reason, "offset past the end");
        }
        // A block holds at least one byte; a record may be empty.
        if (i > 0 && (starts[i] < starts[i - 1] || (i <= blocks && starts[i] == starts[i - 1]))) {
            return Fail(reason, "offsets out of order");
        }
    }
    // The loop compares a block with the start that follows it. With no entries, the last block
    // has no follower and must be compared with the end of the file instead.
    if (count == 0 && blocks > 0 && starts.back() == bytes.size()) {
        return Fail(reason, "empty block");
    }
    // The subtraction cannot wrap, because the loop above has shown that the starts never go down
    // or pass the end. Starts 104 and 110 in a 115-byte file give pieces of 6 and 5 bytes.
    auto piece = [&](std::size_t i) {
        const std::uint32_t end =
            i + 1 < starts.size() ? starts[i + 1] : static_cast<std::uint32_t>(bytes.size());
        return std::string(bytes.substr(starts[i], end - starts[i]));
    };
    // This index must advance in the order in which the starts were pushed: application info, sort
    // info, then entries.
    std::size_t next = 0;
    if (appInfoOffset != 0) {
        database.mAppInfo = piece(next++);
    }
    if (sortInfoOffset != 0) {
        database.mSortInfo = piece(next++);
    }
    std::set<std::uint32_t> ids;
    for (std::uint32_t i = 0; i < count; ++i, ++next) {
        const std::size_t at = kHeaderSize + std::size_t{i} * entrySize;
        if (database.IsResourceDatabase()) {
            database.mResources.push_back({Get(bytes, at, 4),
                                           static_cast<std::uint16_t>(Get(bytes, at + 4, 2)),
                                           piece(next)});
            continue;
        }
        PalmRecord record;
        record.mAttributes = static_cast<std::uint8_t>(Get(bytes, at + 4, 1));
        record.mUniqueID = Get(bytes, at + 5, 3);
        if (record.mUniqueID == 0) {
            return Fail(reason, "zero unique ID");
        }
        if (!ids.insert(record.mUniqueID).second) {
            return Fail(reason, "repeated unique ID");
        }
        record.mData = piece(next);
        database.mRecords.push_back(std::move(record));
    }
    result = std::move(database);
    return true;
}

std::string WritePalmDatabase(const PalmDatabase& database) {
    const bool resources = database.IsResourceDatabase();
    const std::size_t count = resources ? database.mResources.size() : database.mRecords.size();
    const std::uint32_t entrySize = resources ? kResourceEntrySize : kRecordEntrySize;
    // The 2 stands for the pad bytes appended after the entry list. Two records put the first data
    // byte at 78 + 16 + 2 = 96.
    const std::uint32_t dataStart = kHeaderSize + static_cast<std::uint32_t>(count) * entrySize + 2;

    std::string out;
    // Cutting to 31 before padding to 32 leaves at least one NUL, without which the reader would
    // refuse the file.
    std::string name = database.mName.substr(0, 31);
    name.resize(32, '\0');
    out += name;
    Put(out, database.mAttributes, 2);
    Put(out, database.mVersion, 2);
    Put(out, database.mCreationDate, 4);
    Put(out, database.mModificationDate, 4);
    Put(out, database.mBackupDate, 4);
    Put(out, database.mModificationNumber, 4);
    std::uint32_t offset = dataStart;
    // Offset 0 is how the reader recognises an absent block. An empty block also adds nothing to
    // the running offset, so the next piece takes its place.
    Put(out, database.mAppInfo.empty() ? 0 : offset, 4);
    offset += static_cast<std::uint32_t>(database.mAppInfo.size());
    Put(out, database.mSortInfo.empty() ? 0 : offset, 4);
    offset += static_cast<std::uint32_t>(database.mSortInfo.size());
    Put(out, database.mType, 4);
    Put(out, database.mCreator, 4);
    Put(out, database.mUniqueIDSeed, 4);
    Put(out, 0, 4);
    // The field is 16 bits wide, so a database may hold at most 65535 entries.
    Put(out, static_cast<std::uint32_t>(count), 2);
    // Offsets are promised here before any data is written, so the data loop below must follow the
    // same order. From 96, records of 5 and 3 bytes get offsets 96 and 101. An empty record shares
    // its offset with the next one.
    for (std::size_t i = 0; i < count; ++i) {
        if (resources) {
            const PalmResource& resource = database.mResources[i];
            Put(out, resource.mType, 4);
            Put(out, resource.mID, 2);
            Put(out, offset, 4);
            offset += static_cast<std::uint32_t>(resource.mData.size());
        } else {
            const PalmRecord& record = database.mRecords[i];
            Put(out, offset, 4);
            Put(out, record.mAttributes, 1);
            Put(out, record.mUniqueID & 0xFFFFFF, 3);
            offset += static_cast<std::uint32_t>(record.mData.size());
        }
    }
    out.append(2, '\0');
    out += database.mAppInfo;
    out += database.mSortInfo;
    for (std::size_t i = 0; i < count; ++i) {
        out += resources ? database.mResources[i].mData : database.mRecords[i].mData;
    }
    return out;
}

} // namespace HotSyncContainer
