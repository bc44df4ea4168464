// The categories of another application's handheld database, read from and
// written back to the stand-in handheld.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/CategoryManager.h"
#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/StorableObject.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Vantrell::HotSync::CategoryManager;
using Vantrell::HotSync::GetBestSyncManager;

namespace {

// A handle given only this name opens the existing database; the tests pass creator, type and
// version as well where they create it.
constexpr const char* kDatabase = "ToDoDB";

// A category part with the named slots, IDs and last ID, then the
// application's own bytes.
std::vector<std::uint8_t> Block(const std::vector<std::string>& names,
                                const std::vector<std::uint8_t>& ids, std::uint8_t lastID,
                                std::uint16_t renamed = 0) {
    // Offsets in the category part: the renamed mask at 0, high byte first, names from 2 in steps
    // of 16, IDs from 258, the last ID at 274. A mask for slots 2 and 3 is 0x000C, stored as 00
    // 0C.
    std::vector<std::uint8_t> block(CategoryManager::kCategoryPartSize, 0);
    block[0] = static_cast<std::uint8_t>(renamed >> 8);
    block[1] = static_cast<std::uint8_t>(renamed & 0xFF);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // No length is checked here. A name of up to 15 bytes leaves its closing zero in place;
        // one of more than 16 would run into the next slot.
        std::memcpy(block.data() + 2 + 16 * i, names[i].data(), names[i].size());
    }
    for (std::size_t i = 0; i < ids.size(); ++i) {
        block[258 + i] = ids[i];
    }
    block[274] = lastID;
    // Four bytes with a zero and high values among them, so that a comparison of whole blocks also
    // shows whether the application's own data survives.
    for (std::uint8_t tail : {0xAB, 0x00, 0x01, 0xCD}) {
        block.push_back(tail);
    }
    return block;
}

class Categories : public HandheldTest {
protected:
    void SetUp() override {
        HandheldTest::SetUp();
        mConduit = std::make_unique<VantConduit::ConduitInterface>(nullptr, mProperties);
    }
    void TearDown() override {
        mConduit.reset();
        HandheldTest::TearDown();
    }

    // Makes the database with the block and a record in each category.
    static void Make(std::vector<std::uint8_t> block, const std::vector<std::int16_t>& used) {
        // The block is taken by value because the structure below needs a pointer to writable
        // bytes.
        PalmDBHandle database(kDatabase, 'todo', 'DATA', 0);
        CDbGenInfo info{};
        info.m_pBytes = block.data();
        info.m_TotalBytes = static_cast<UInt32>(block.size());
        info.m_BytesRead = info.m_TotalBytes;
        ASSERT_EQ(GetBestSyncManager().SyncWriteDBAppInfoBlock(database.GetHandle(), info), 0);
        // Each pass writes a new record, as its ID is left at 0. The records are what makes a
        // category count as in use.
        for (std::int16_t category : used) {
            std::string bytes = "item";
            CRawRecordInfo record{};
            record.m_FileHandle = database.GetHandle();
            record.m_CatId = category;
            record.m_pBytes = reinterpret_cast<UInt8*>(bytes.data());
            record.m_RecSize = static_cast<UInt32>(bytes.size());
            record.m_TotalBytes = record.m_RecSize;
            ASSERT_EQ(GetBestSyncManager().SyncWriteRec(record), 0);
        }
        database.CloseAfterChanges();
    }

    std::unique_ptr<VantConduit::ConduitInterface> mConduit;
};

// Turns the exception into its error code, with 0 for success, so that a test can compare it with
// EXPECT_EQ. Exceptions of other types pass through.
std::int32_t CodeOfReading(PalmDBHandle& database) {
    CategoryManager categories;
    try {
        categories.ReadCategoriesFromPalm(database);
    } catch (const SyncErrorCodeException& error) {
        return error.GetErrorCode();
    }
    return 0;
}

} // namespace

TEST_F(Categories, ABlockRoundTripsAndChangesReachOnlyTheirBytes) {
    const std::vector<std::string> names = {"Unfiled", "Business", "Personal"};
    // The last ID is 127 although only 0 to 2 are taken, which forces the search for the next ID
    // to wrap.
    Make(Block(names, {0, 1, 2}, 127), {});
    {
        PalmDBHandle database(kDatabase);
        CategoryManager categories;
        categories.ReadCategoriesFromPalm(database);
        EXPECT_EQ(categories.GetBlock(), Block(names, {0, 1, 2}, 127));
        EXPECT_EQ(categories.CategoryGetName(1), "Business");
        // An empty slot within range has an empty name and is no error.
        EXPECT_EQ(categories.CategoryGetName(15), "");
        // A known name is found without a change.
        EXPECT_EQ(categories.CategoryIndexForName(database, "Personal"), 2);
        EXPECT_FALSE(categories.IsChanged());

        // A free slot gets the first unused ID after 127, wrapping: 3.
        EXPECT_EQ(categories.CategoryIndexForName(database, "Travel"), 3);
        // Renaming slot 2 marks it as renamed and leaves its ID 2 alone.
        categories.CategorySetName(2, "Home");
        // Clearing a name keeps the slot's ID and does not set its renamed bit, as the expected
        // block at the end shows.
        categories.CategorySetName(1, "");
        EXPECT_TRUE(categories.IsChanged());
        // Writing also resets the changed state, so a second write can be told to be needless.
        categories.WriteCategoriesToPalm(database);
        EXPECT_FALSE(categories.IsChanged());
        database.CloseAfterChanges();
    }
    // A new handle and a new manager, so that the comparison is with what the handheld stored and
    // not with the first manager's memory.
    PalmDBHandle database(kDatabase);
    CategoryManager categories;
    categories.ReadCategoriesFromPalm(database);
    // Travel's new ID 3 is now also the last ID. The mask is 0x04 | 0x08 = 0x0C for slots 2 and 3,
    // and the application's four bytes are unchanged.
    EXPECT_EQ(categories.GetBlock(),
              Block({"Unfiled", "", "Home", "Travel"}, {0, 1, 2, 3}, 3, (1 << 2) | (1 << 3)));
}

TEST_F(Categories, LongNamesAreCutAtACharacterAndFoundAgain) {
    Make(Block({"Unfiled"}, {0}, 0), {});
    PalmDBHandle database(kDatabase);
    CategoryManager categories;
    categories.ReadCategoriesFromPalm(database);
    // 14 bytes, then a two-byte character that would cross the 15th.
    const std::string name = "abcdefghijklmn\xC3\xA9xyz";
    // The name has 14 + 2 + 3 = 19 bytes and a slot keeps 15 besides the closing zero. Cutting at
    // 15 would split the accented letter, so 14 remain.
    EXPECT_EQ(categories.CategoryIndexForName(database, name), 1);
    EXPECT_EQ(categories.CategoryGetName(1), "abcdefghijklmn");
    // The lookup has to shorten the name in the same way before it compares; otherwise the full
    // name would match nothing and take another slot on each call.
    EXPECT_EQ(categories.CategoryIndexForName(database, name), 1);
    // Plain ASCII has no character to split, so 18 bytes become the full 15.
    categories.CategorySetName(2, "0123456789abcdefgh");
    EXPECT_EQ(categories.CategoryGetName(2), "0123456789abcde");
}

TEST_F(Categories, AFullSetTakesOverAnEmptyCategoryButNeverUnfiled) {
    std::vector<std::string> names;
    std::vector<std::uint8_t> ids;
    // Fills all 16 slots, C0 to C15 with the IDs 0 to 15, so that no free slot is left.
    for (int i = 0; i < 16; ++i) {
        names.push_back("C" + std::to_string(i));
        ids.push_back(static_cast<std::uint8_t>(i));
    }
    std::vector<std::int16_t> used;
    // Records go into 1 to 15 except 9. Slot 0 has none either, but it is Unfiled and has to be
    // passed over, which leaves 9 as the one answer.
    for (std::int16_t i = 1; i < 16; ++i) {
        if (i != 9) {
            used.push_back(i);
        }
    }
    Make(Block(names, ids, 15), used);
    {
        PalmDBHandle database(kDatabase);
        CategoryManager categories;
        categories.ReadCategoriesFromPalm(database);
        EXPECT_EQ(categories.CategoryIndexForName(database, "Errands"), 9);
        EXPECT_EQ(categories.CategoryGetName(9), "Errands");
        // The slot gets a fresh ID, 15 + 1 = 16, and does not inherit the ID 9 of the category it
        // replaces.
        EXPECT_EQ(categories.GetBlock()[258 + 9], 16);
        EXPECT_TRUE(categories.IsChanged());
    }
    {
        // The change above was not written back, so the handheld still has C9 in slot 9. A record
        // in that slot now leaves no category but Unfiled empty.
        PalmDBHandle database(kDatabase);
        std::string bytes = "item";
        CRawRecordInfo record{};
        record.m_FileHandle = database.GetHandle();
        record.m_CatId = 9;
        record.m_pBytes = reinterpret_cast<UInt8*>(bytes.data());
        record.m_RecSize = static_cast<UInt32>(bytes.size());
        record.m_TotalBytes = record.m_RecSize;
        ASSERT_EQ(GetBestSyncManager().SyncWriteRec(record), 0);
        database.CloseAfterChanges();
    }
    PalmDBHandle database(kDatabase);
    CategoryManager categories;
    categories.ReadCategoriesFromPalm(database);
    // With nothing to take over, the lookup reports that there is no category and leaves the block
    // as it was.
    EXPECT_EQ(categories.CategoryIndexForName(database, "Errands"), CategoryManager::kNoCategory);
    EXPECT_FALSE(categories.IsChanged());
}

TEST_F(Categories, BadBlocksAndSlotsAreRefused) {
    {
        // The database exists but has no app info block yet, which reading reports as not found.
        PalmDBHandle absent(kDatabase, 'todo', 'DATA', 0);
        EXPECT_EQ(CodeOfReading(absent), kSyncErrNotFound);
        // A manager that has read nothing answers with an empty name and no category; it does not
        // throw.
        CategoryManager unread;
        EXPECT_EQ(unread.CategoryGetName(3), "");
        EXPECT_EQ(unread.CategoryIndexForName(absent, "Work"), CategoryManager::kNoCategory);
        // 100 bytes are fewer than the category part needs, so the block is refused whole.
        std::vector<std::uint8_t> shortBlock(100, 0);
        CDbGenInfo info{};
        info.m_pBytes = shortBlock.data();
        info.m_TotalBytes = 100;
        info.m_BytesRead = 100;
        ASSERT_EQ(GetBestSyncManager().SyncWriteDBAppInfoBlock(absent.GetHandle(), info), 0);
        EXPECT_EQ(CodeOfReading(absent), kSyncErrBufferTooSmall);
        absent.CloseAfterChanges();
    }
    PalmDBHandle database(kDatabase);
    // This manager has read nothing either, yet it throws below: the slot number is checked
    // whether or not a block was read.
    CategoryManager categories;
    // A category number above 15 (a To Do record's seven bits) names no slot.
    EXPECT_THROW(categories.CategoryGetName(16), StorableObject::DataFormatError);
    // 127 is the largest value of seven bits. Setting a name is refused like getting one.
    EXPECT_THROW(categories.CategorySetName(127, "x"), StorableObject::DataFormatError);
}
