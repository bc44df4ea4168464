// The backup of a handheld database into a Palm database file: the layout
// of the blocks and records, the record entries' bits, and no partial file
// when the handheld fails half-way.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmDatabaseInfo.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <gtest/gtest.h>

using Vantrell::HotSync::GetBestSyncManager;

namespace {

// Takes the most significant byte first: the bytes 00 60 give 0x60 = 96. The cast to unsigned char
// keeps a byte such as 0x85 from being sign-extended over the higher bits. Size is at most 4, the
// width of the result, and at + size must lie inside the string.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at, int size) {
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    }
    return value;
}

class Backup : public HandheldTest {
protected:
    // A database with the blocks given (empty: none) and two records, the
    // second archived in category 5.
    void MakeDatabase(const std::string& appInfo, const std::string& sortInfo) {
        PalmDBHandle database("Merrow Places 3", 'Dara', 'Plc3', 2);
        auto& manager = GetBestSyncManager();
        // The flag paired with each block picks the sort info or the app info call. An empty block
        // is not written at all, which is what the offset 0 in the test's cases stands for.
        for (const auto& [block, sort] : {std::pair{appInfo, false}, std::pair{sortInfo, true}}) {
            if (block.empty()) {
                continue;
            }
            CDbGenInfo info{};
            info.m_pBytes = reinterpret_cast<UInt8*>(const_cast<char*>(block.data()));
            info.m_BytesRead = static_cast<UInt32>(block.size());
            info.m_TotalBytes = info.m_BytesRead;
            ASSERT_EQ(sort ? manager.SyncWriteDBSortInfoBlock(database.GetHandle(), info)
                           : manager.SyncWriteDBAppInfoBlock(database.GetHandle(), info),
                      0);
        }
        // The two records differ in attributes and category, so the test can tell their entries in
        // the backup apart.
        for (const auto& [bytes, attributes, category] :
             {std::tuple{std::string("first"), UInt8{0}, SInt16{1}},
              std::tuple{std::string("kept"), UInt8{kSyncRecordArchived}, SInt16{5}}}) {
            CRawRecordInfo record{};
            record.m_FileHandle = database.GetHandle();
            record.m_Attribs = attributes;
            record.m_CatId = category;
            record.m_pBytes = reinterpret_cast<UInt8*>(const_cast<char*>(bytes.data()));
            record.m_RecSize = static_cast<UInt32>(bytes.size());
            record.m_TotalBytes = record.m_RecSize;
            ASSERT_EQ(manager.SyncWriteRec(record), 0);
        }
    }
};

} // namespace

// The app info block, the sort info block and the records follow one another without gaps. With
// both blocks, app info starts at 96, sort info at 96 + 7 = 103 and the records at 103 + 4 = 107.
TEST_F(Backup, BlockOffsetsFollowWhichBlocksExistAndArchivedRecordsAreMarkedDeleted) {
    struct Case {
        const char* mName;
        std::string mAppInfo;
        std::string mSortInfo;
        std::uint32_t mAppOffset;
        std::uint32_t mSortOffset;
    };
    // Two records: the data area starts at 80 + 8 * 2 = 96.
    const Case cases[] = {
        {"neither block", "", "", 0, 0},
        {"sort info only", "", "SORT", 0, 96},
        {"both blocks", "APPINFO", "SORT", 96, 103},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.mName);
        // A handheld for each case, so that the database of the case before is not there.
        AttachHandheld(each.mName);
        VantConduit::ConduitInterface conduit(nullptr, mProperties);
        MakeDatabase(each.mAppInfo, each.mSortInfo);
        // Looked up only after MakeDatabase: the directory is read once per HotSync, and a
        // database created after that reading would not be found.
        const VantConduit::PalmDatabaseInfo info('Dara', 'Plc3');
        ASSERT_TRUE(info.IsFound());
        const std::filesystem::path file = PathOf(std::string(each.mName) + ".pdb");
        {
            // The inner block ends the handle's life before the peer reads the handheld's own
            // file.
            PalmDBHandle database("Merrow Places 3");
            database.BackupTo(info, file);
        }
        const std::string bytes = Read(file);
        EXPECT_EQ(BigEndian(bytes, 52, 4), each.mAppOffset);
        EXPECT_EQ(BigEndian(bytes, 56, 4), each.mSortOffset);
        EXPECT_EQ(BigEndian(bytes, 44, 4), info.GetEntry().m_ModDate);
        EXPECT_EQ(BigEndian(bytes, 76, 2), 2u);
        const std::uint32_t records =
            96 + static_cast<std::uint32_t>(each.mAppInfo.size() + each.mSortInfo.size());
        // Record entries take 8 bytes each from offset 78: a 4-byte data offset, an attribute byte
        // and a 3-byte ID. The second entry therefore starts at 86 and its attribute byte is at
        // 90.
        EXPECT_EQ(BigEndian(bytes, 78, 4), records);
        EXPECT_EQ(BigEndian(bytes, 82, 1), 1u);
        // "first" is 5 bytes long, so the second record begins 5 bytes later.
        EXPECT_EQ(BigEndian(bytes, 86, 4), records + 5);
        // The archived record has the delete bit 0x80 with its category 5 in the low bits: 0x85.
        EXPECT_EQ(BigEndian(bytes, 90, 1), 0x80u | 5);
        EXPECT_EQ(bytes.substr(records), "firstkept");
        // The backup is the handheld's database, as an independent reader
        // sees both (but for the unique-ID seed, which a backup leaves 0).
        const auto flagsOn = [](const std::string& dump) {
            // Drops what the dump prints before its flags. If the text is missing, find gives npos
            // and substr throws, so an unusable dump fails the test.
            return dump.substr(dump.find(" flags"));
        };
        EXPECT_EQ(flagsOn(DumpWithPeer(file)),
                  flagsOn(DumpWithPeer(HandheldPath("Merrow Places 3.pdb"))));
    }
}

TEST_F(Backup, AFailedReadLeavesTheFormerBackupAndNoPartialFile) {
    VantConduit::ConduitInterface conduit(nullptr, mProperties);
    MakeDatabase("APPINFO", "");
    const VantConduit::PalmDatabaseInfo info('Dara', 'Plc3');
    const std::filesystem::path file = Write("backup.pdb", "former backup");
    PalmDBHandle database("Merrow Places 3");
    // Count, app info, sort info, then the second record's read fails.
    HandheldHooks::Get().mFailNthCall(5);
    // The failure is armed after the database is open, so opening is not counted. Call 4 reads the
    // first record, which means that the backup is already under way when call 5 fails.
    EXPECT_THROW(database.BackupTo(info, file), SyncErrorCodeException);
    EXPECT_EQ(Read(file), "former backup");
    // The listing of the whole folder would also show a temporary file left beside the backup.
    EXPECT_EQ(Listing(mFolder), "backup.pdb user");
}
