// The Palm database file: files read back byte for byte, and every way a
// hostile entry table can lie refused.
#include "Support/TestData.h"
#include "System/HotSync/Container/PalmDatabaseFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using HotSyncContainer::PalmDatabase;
using HotSyncContainer::ReadPalmDatabase;
using HotSyncContainer::WritePalmDatabase;

namespace {

// A file that cannot be opened gives an empty string, which the reader refuses, so a missing
// sample fails the test.
std::string ReadData(const char* name) {
    std::ifstream in(TestDataPath(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The second record is empty on purpose, so it and the third start at the same offset and the
// reader has to accept equal neighbours.
PalmDatabase Sample() {
    PalmDatabase database;
    database.mName = "Merrow Outline 3";
    database.mAttributes = 0x0008;
    database.mVersion = 2;
    database.mCreationDate = 0xB7C07A80;
    database.mModificationDate = 0xB7C07A81;
    database.mBackupDate = 0xB7C07A82;
    database.mModificationNumber = 12;
    database.mType = 'Wsh3';
    database.mCreator = 'Dara';
    database.mUniqueIDSeed = 3;
    database.mAppInfo = "info";
    database.mRecords = {{0x43, 1, "one"}, {0x80, 2, ""}, {0x85, 3, "archived"}};
    return database;
}

// Writes the low `size` bytes of the value with the highest first, over bytes that must already
// exist. Putting 4000 (0x0FA0) at 76 in two bytes stores 0F at 76 and A0 at 77.
void Put(std::string& bytes, std::size_t at, std::uint32_t value, int size) {
    for (int i = size - 1; i >= 0; --i) {
        bytes[at + static_cast<std::size_t>(size - 1 - i)] =
            static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

} // namespace

TEST(Container, FilesReadBackByteForByte) {
    PalmDatabase resources;
    resources.mName = "Merrow";
    resources.mAttributes = HotSyncContainer::kResourceDatabase;
    resources.mType = 'appl';
    resources.mCreator = 'Dara';
    resources.mResources = {{'code', 1, "code bytes"}, {'tAIN', 1000, "Merrow"}};

    // Two databases come from this writer and one from a file, so agreement does not rest on the
    // writer and reader sharing a mistake.
    for (const std::string& bytes : {WritePalmDatabase(Sample()), WritePalmDatabase(resources),
                                     ReadData("peer-written.pdb")}) {
        PalmDatabase database;
        std::string reason;
        ASSERT_TRUE(ReadPalmDatabase(bytes, database, &reason)) << reason;
        EXPECT_EQ(WritePalmDatabase(database), bytes);
    }
    PalmDatabase peer;
    ASSERT_TRUE(ReadPalmDatabase(ReadData("peer-written.pdb"), peer));
    EXPECT_EQ(peer.mName, "Peer Written");
    EXPECT_EQ(peer.mAppInfo, "application info");
    EXPECT_EQ(peer.mSortInfo, "sort");
    ASSERT_EQ(peer.mRecords.size(), 3u);
    EXPECT_EQ(peer.mRecords[0].mUniqueID, 0x010203u);
    EXPECT_EQ(peer.mRecords[0].mAttributes, 0x44);
    EXPECT_EQ(peer.mRecords[1].mData, "");
    EXPECT_EQ(peer.mRecords[2].mUniqueID, 0xFFFFFFu);
    EXPECT_EQ(peer.mRecords[2].mData, "last");
}

TEST(Container, AHostileTableIsRefused) {
    const std::string good = WritePalmDatabase(Sample());
    // The sample: 3 entries at 78, data from 104: app info 104-107, records
    // at 108 ("one"), 111 (empty), 111 ("archived").
    struct Case {
        const char* mName;
        std::size_t mAt;
        std::uint32_t mValue;
        int mSize;
    };
    // Entries are 8 bytes each, at 78, 86 and 94: a 4-byte offset, an attribute byte and a 3-byte
    // unique ID. So 83 is the first ID and 91 the second, where 1 repeats the first. Writing 107
    // at 86 puts the second record before the first one's 108.
    const Case cases[] = {
        {"count past the end", 76, 4000, 2},     {"offset inside the entry list", 78, 90, 4},
        {"offset inside the header", 52, 40, 4}, {"offset past the end", 94, 500, 4},
        {"offsets descending", 86, 107, 4},      {"record over the app info block", 78, 104, 4},
        {"chained entry list", 72, 1, 4},        {"zero unique ID", 83, 0, 3},
        {"repeated unique ID", 91, 1, 3},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.mName);
        std::string bytes = good;
        Put(bytes, each.mAt, each.mValue, each.mSize);
        PalmDatabase database;
        // A marker to show that a refused read leaves the caller's database as it was.
        database.mName = "untouched";
        EXPECT_FALSE(ReadPalmDatabase(bytes, database));
        EXPECT_EQ(database.mName, "untouched");
    }
    std::string unterminated = good;
    // Fills all 32 bytes of the name, so no terminating zero is left in it.
    unterminated.replace(0, 32, std::string(32, 'n'));
    PalmDatabase database;
    EXPECT_FALSE(ReadPalmDatabase(unterminated, database));
    // All three sizes end before the entry list at 78, so the header itself is incomplete.
    for (std::size_t size : {0, 40, 77}) {
        EXPECT_FALSE(ReadPalmDatabase(good.substr(0, size), database));
    }
    // Cut inside the records: the last record's offset is past the end.
    EXPECT_FALSE(ReadPalmDatabase(good.substr(0, 110), database));
}
