// The handheld To Do database: the item codec and its refusals, which items
// are followed, how they follow the tasks, the category check, and a To Do
// List written by Palm::ToDo loaded, updated and read back by it.
#include "planner/Conduit/HandheldFixture.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmHotSyncToDoDatabase.h"
#include "Conduit/Common/PalmToDoHandheld.h"
#include "Engine/Date.h"
#include "Engine/StorableObject.h"
#include "Engine/Time.h"
#include "Engine/WishRecord.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;
using ToDoRecord = PalmHotSyncToDoDatabase::ToDoRecord;

// A data set standing in for the handheld context: its places' export
// settings, the handheld application's To Do settings and the category copy
// are plain members, and what the To Do database asks of it is written down.
class TestHandheld : public DesktopContext, public PalmToDoHandheld {
public:
    TestHandheld()
        : DesktopContext(false) {}

    CFStringEncoding GetHandheldEncoding() const override { return kCFStringEncodingWindowsLatin1; }
    // A place that is not in mPlaces gives false and leaves both outputs untouched, so a caller
    // may use them only after true.
    bool FindPlaceToDoExport(PlaceID place, bool& exported, std::uint16_t& category) override {
        const auto found = mPlaces.find(place);
        if (found == mPlaces.end()) {
            return false;
        }
        exported = found->second.first;
        category = found->second.second;
        return true;
    }
    // Only notes the call; mPlaces keeps its categories, so a test reads mPlacesMoved to see what
    // was asked.
    void RemovePlacesFromToDoCategory(std::uint16_t category) override {
        mPlacesMoved.push_back(category);
    }
    bool HasToDoPreferences() const override { return mPreferencesRead; }
    bool GetNoPlaceToDoExport(std::uint16_t& category) const override {
        category = mNoPlaceCategory;
        return mNoPlaceExport;
    }
    std::uint8_t GetToDoImportMode() const override { return mImportMode; }
    bool IsToDoImportOn() const override { return mImportOn; }
    void TurnToDoImportOff() override { mImportOn = false; }
    void ClearToDoImportMapping(std::uint16_t category) override {
        mMappingsCleared.push_back(category);
    }
    CategoryBlock GetSyncedToDoCategories() const override { return mCopy; }
    void SetSyncedToDoCategories(const CategoryBlock& block) override { mCopy = block; }

    std::map<PlaceID, std::pair<bool, std::uint16_t>> mPlaces;
    std::vector<std::uint16_t> mPlacesMoved;
    std::vector<std::uint16_t> mMappingsCleared;
    bool mPreferencesRead = true;
    bool mNoPlaceExport = true;
    // Differs from the category 1 that Load gives by default, so filing an item without a place
    // shows up as a change.
    std::uint16_t mNoPlaceCategory = 7;
    std::uint8_t mImportMode = 1;
    bool mImportOn = true;
    // The categories as the last sync left them, all zero until a test fills them. ConvertAppInfo
    // compares the new block with this one and then replaces it.
    CategoryBlock mCopy{};
};

class TestToDoDatabase : public PalmHotSyncToDoDatabase {
public:
    explicit TestToDoDatabase(TestHandheld& handheld)
        : PalmHotSyncToDoDatabase(handheld, handheld) {}
    using PalmHotSyncToDoDatabase::ConvertAppInfo;
    using PalmHotSyncToDoDatabase::ConvertRawRecord;

    // The block is gone when this returns, while the tests read the items later, so an item has to
    // hold its own copy of the text.
    void Load(Bytes block, std::uint8_t attributes, std::int16_t category = 1) {
        CRawRecordInfo record = Raw(block, attributes, category);
        ConvertRawRecord(record);
    }
    // The record points into the caller's bytes, which must stay alive while it is used. Each
    // record gets the same ID 0x200, so the tests tell items apart by the task ID in the note's
    // tag, not by the record ID.
    static CRawRecordInfo Raw(Bytes& bytes, std::uint8_t attributes, std::int16_t category) {
        CRawRecordInfo record{};
        record.m_RecId = 0x200;
        record.m_Attribs = attributes;
        record.m_CatId = category;
        record.m_pBytes = bytes.data();
        record.m_TotalBytes = record.m_RecSize = static_cast<std::uint32_t>(bytes.size());
        return record;
    }
};

// The due date takes two bytes, high byte first, then comes the priority byte, whose top bit means
// done, then description and note, each closed by a NUL. Due 0xFFFF, priority 1, description "a"
// and note "MW1" with a line feed give FF FF 01 61 00 4D 57 31 0A 00. The tag, MW and a number,
// ties the item to a task.
Bytes Item(std::uint16_t due, std::uint8_t priority, const std::string& description,
           const std::string& note) {
    Bytes bytes{static_cast<unsigned char>(due >> 8), static_cast<unsigned char>(due & 0xFF),
                priority};
    bytes.insert(bytes.end(), description.begin(), description.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), note.begin(), note.end());
    bytes.push_back(0);
    return bytes;
}

// Seven bits of year since 1904, four of month and five of day: 5 March 2024 is 120 << 9 | 3 << 5
// | 5 = 0xF065. The years end at 1904 + 127 = 2031, whose last day is 0xFF9F, so no real day meets
// the 0xFFFF of an item without a date. Nothing is checked, which lets a test build month 13 or
// day 0.
std::uint16_t Due(int year, int month, int day) {
    return static_cast<std::uint16_t>(((year - 1904) << 9) | (month << 5) | day);
}

// A category block with the names (index, name, ID) and the renamed mask.
PalmToDoHandheld::CategoryBlock
Categories(const std::vector<std::tuple<int, std::string, unsigned char>>& names,
           std::uint16_t renamed = 0) {
    // Starting from zeros matters: names are copied without a NUL and get theirs from the cleared
    // bytes, so a name must be shorter than 16 bytes.
    PalmToDoHandheld::CategoryBlock block{};
    block[0] = static_cast<unsigned char>(renamed >> 8);
    block[1] = static_cast<unsigned char>(renamed & 0xFF);
    for (const auto& [index, name, id] : names) {
        // Names take 16 bytes each after the two-byte mask, and the IDs follow from 2 + 16 * 16 =
        // 258, one byte each. Category 1 has its name at 18, its ID at 259 and the bit 0x0002 in
        // the mask.
        std::memcpy(block.data() + 2 + index * 16, name.data(), name.size());
        block[258 + index] = id;
    }
    return block;
}

// The command goes through the shell, so a path inside arguments must bring its own quotes. What
// the script prints as errors joins its output, and a failure returns text starting with "failed",
// so a test that compares the result shows the reason.
std::string RunPeer(const std::string& arguments) {
    const std::string command =
        std::string("perl '") + MERROW_TEST_DATA_FOLDER + "/todo-peer.pl' " + arguments + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return "failed to start";
    }
    std::string output;
    std::array<char, 4096> buffer;
    // Reads to the end of the pipe before closing it; closing earlier could cut the script off
    // while it still writes.
    while (std::size_t read = std::fread(buffer.data(), 1, buffer.size(), pipe)) {
        output.append(buffer.data(), read);
    }
    const int status = ::pclose(pipe);
    return status == 0 ? output : "failed " + std::to_string(status) + ": " + output;
}

class ToDoHandheld : public HandheldTest {
protected:
    void SetUp() override {
        HandheldTest::SetUp();
        // Made after the base fixture is set up and dropped before it is torn down, since it is
        // given the base's mProperties.
        mConduit = std::make_unique<VantConduit::ConduitInterface>(nullptr, mProperties);
    }
    void TearDown() override {
        mConduit.reset();
        HandheldTest::TearDown();
    }

    std::unique_ptr<VantConduit::ConduitInterface> mConduit;
    // Made anew with the fixture for each test, so settings changed in one test do not reach the
    // next.
    TestHandheld mPalm;
};

} // namespace

TEST_F(ToDoHandheld, ItemsWriteBackIdentical) {
    struct Row {
        const char* mName;
        Bytes mBytes;
        std::uint8_t mAttributes;
        ToDoRecord::State mState;
    };
    // 0x85 is the done bit 0x80 with priority 5; the attribute 0x10 marks a private item and 0x08
    // an archived one. The tag may follow other text in the note, and a description may be empty
    // or hold bytes above 0x7F.
    const Row rows[] = {
        {"no due date", Item(0xFFFF, 1, "Buy milk", "MW42\n"), 0, ToDoRecord::kActive},
        {"due, done, private", Item(Due(2024, 2, 29), 0x85, "Call", "x\nMW42\n"), 0x10,
         ToDoRecord::kActive},
        {"first and last days", Item(Due(1904, 1, 1), 3, "", "MW42\n"), 0, ToDoRecord::kActive},
        {"last day", Item(Due(2031, 12, 31), 3, "\xE9t\xE9", "MW42\n"), 0, ToDoRecord::kActive},
        {"archived", Item(0xFFFF, 2, "Old", "MW42\n"), 0x08, ToDoRecord::kArchived},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        Bytes bytes = row.mBytes;
        const ToDoRecord item(TestToDoDatabase::Raw(bytes, row.mAttributes, 3));
        EXPECT_EQ(item.GetState(), row.mState);
        EXPECT_EQ(item.GetCategory(), 3);
        EXPECT_EQ(item.IsSecret(), (row.mAttributes & 0x10) != 0);
        EXPECT_EQ(item.EmbeddedWishID(), 42u);
        // The constant serves only as a size here, with room to spare for these rows.
        // WriteContents returns how many bytes it used, and the buffer is cut to that before the
        // comparison.
        Bytes written(ToDoRecord::kNoDueDate);
        written.resize(
            item.WriteContents(written.data(), static_cast<std::uint32_t>(written.size())));
        EXPECT_EQ(written, row.mBytes);
    }
}

TEST_F(ToDoHandheld, ImpossibleItemsAreRefused) {
    struct Row {
        const char* mName;
        Bytes mBytes;
        std::int16_t mCategory;
        bool mFormatError;
    };
    // There are two kinds of refusal. A complete item with a category outside 0 to 15 or a date
    // that is no real day gives DataFormatError; one that stops inside the header or before a
    // closing NUL gives ErrorCodeException. The bad dates survive packing, as 13 fits in four bits
    // and 30 in five.
    const Row rows[] = {
        {"category 16", Item(0xFFFF, 1, "a", "MW1\n"), 16, true},
        {"category negative", Item(0xFFFF, 1, "a", "MW1\n"), -1, true},
        {"month 0", Item(Due(2020, 0, 5), 1, "a", "MW1\n"), 1, true},
        {"month 13", Item(Due(2020, 13, 5), 1, "a", "MW1\n"), 1, true},
        {"day 0", Item(Due(2020, 5, 0), 1, "a", "MW1\n"), 1, true},
        {"February 30", Item(Due(2021, 2, 30), 1, "a", "MW1\n"), 1, true},
        {"description without NUL", Bytes{0xFF, 0xFF, 1, 'a', 'b'}, 1, false},
        {"note without NUL", Bytes{0xFF, 0xFF, 1, 'a', 0, 'M', 'W', '1'}, 1, false},
        {"shorter than the header", Bytes{0xFF, 0xFF}, 1, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        Bytes bytes = row.mBytes;
        const CRawRecordInfo record = TestToDoDatabase::Raw(bytes, 0, row.mCategory);
        if (row.mFormatError) {
            EXPECT_THROW(ToDoRecord{record}, StorableObject::DataFormatError);
        } else {
            EXPECT_THROW(ToDoRecord{record}, ErrorCodeException);
        }
    }
}

TEST_F(ToDoHandheld, OnlyItemsOfTasksThatAreNotDeletedAreFollowed) {
    TestToDoDatabase database(mPalm);
    // GetItems is keyed by the task ID from the tag, so an item with no tag or with ID 0 has no
    // place there. The attribute 0x80 marks a deleted item, which is dropped, while an archived
    // one is kept.
    database.Load(Item(0xFFFF, 1, "no tag", "just a note"), 0);
    database.Load(Item(0xFFFF, 1, "tag 0", "MW0\n"), 0);
    database.Load(Item(0xFFFF, 1, "deleted", "MW5\n"), 0x80);
    database.Load(Item(0xFFFF, 1, "archived", "MW6\n"), 0x08);
    database.Load(Item(0xFFFF, 1, "active", "MW7\n"), 0);
    // Two items name task 7: the one loaded first stays and the later one is passed over.
    database.Load(Item(0xFFFF, 1, "second item of 7", "MW7\n"), 0);
    ASSERT_EQ(database.GetItems().size(), 2u);
    EXPECT_EQ(database.GetItems().at(6).GetState(), ToDoRecord::kArchived);
    EXPECT_EQ(database.GetItems().at(7).GetDescription(), "active");
    // An archived item is withdrawn already: it is not written again.
    database.WithdrawWish(6);
    EXPECT_FALSE(database.GetItems().at(6).IsWithdrawn());
    EXPECT_FALSE(database.GetItems().at(6).IsChanged());
}

TEST_F(ToDoHandheld, ItemsFollowTheirTasks) {
    TestToDoDatabase database(mPalm);
    database.Load(Item(Due(2024, 3, 5), 2, "Buy milk", "MW7\n"), 0);
    // A reference to the database's own entry, so later updates are seen through it. They have to
    // change the entry in place and not replace it.
    const ToDoRecord& item = database.GetItems().at(7);

    // Values equal to the item's change nothing.
    database.UpdateWishName(7, MacFramework::String::UTF8("Buy milk"));
    database.UpdateWishIsDone(7, false);
    // The time of day does not count: 17:30 on 5 March packs to the same date as the item's.
    database.UpdateWishSchedule(7, kScheduleByDueDate, Time(Date(2024, 3, 5, 17, 30)));
    // An empty note still gets its tag line, which is just what the item holds.
    database.UpdateWishNote(7, MacFramework::String::UTF8(""));
    // Place 0 means no place, so the item moves from category 1 to mNoPlaceCategory, 7.
    database.UpdateWishPlace(7, 0);
    EXPECT_EQ(item.GetCategory(), 7);
    EXPECT_TRUE(item.IsChanged()) << "the no-place category differs";

    TestToDoDatabase fresh(mPalm);
    // The same calls on an item that is in category 7 from the start, which shows that the
    // category was the sole change above.
    fresh.Load(Item(Due(2024, 3, 5), 2, "Buy milk", "MW7\n"), 0, 7);
    fresh.UpdateWishName(7, MacFramework::String::UTF8("Buy milk"));
    fresh.UpdateWishIsDone(7, false);
    fresh.UpdateWishSchedule(7, kScheduleByDueDate, Time(Date(2024, 3, 5, 17, 30)));
    fresh.UpdateWishNote(7, MacFramework::String::UTF8(""));
    fresh.UpdateWishPlace(7, 0);
    EXPECT_FALSE(fresh.GetItems().at(7).IsChanged());

    // Changes, with the notes tagged and lines ended the handheld's way.
    database.UpdateWishName(7, MacFramework::String::UTF8("Buy oat milk"));
    database.UpdateWishIsDone(7, true);
    // The tag goes in front of the text and the carriage return becomes a line feed. Without the
    // tag a later load could not tell which task the item belongs to.
    database.UpdateWishNote(7, MacFramework::String::UTF8("two\rlines"));
    EXPECT_EQ(item.GetDescription(), "Buy oat milk");
    EXPECT_TRUE(item.IsComplete());
    // The done mark shares its byte with the priority, so setting it must leave the lower seven
    // bits at 2.
    EXPECT_EQ(item.GetPriority() & 0x7F, 2);
    EXPECT_EQ(item.GetNote(), "MW7\ntwo\nlines");
    EXPECT_EQ(item.EmbeddedWishID(), 7u);

    // Due dates: none without a schedule or a time; none, with one log line,
    // for a day the To Do List cannot hold.
    database.UpdateWishSchedule(7, kScheduleByDueDate, Time());
    EXPECT_EQ(item.GetDueDate(), ToDoRecord::kNoDueDate);
    database.UpdateWishSchedule(7, kScheduleByDueDate, Time(Date(2031, 12, 31, 0, 0)));
    EXPECT_EQ(item.GetDueDate(), Due(2031, 12, 31));
    // The time is one the To Do List can hold, so the missing date comes from kScheduleNone alone.
    database.UpdateWishSchedule(7, kScheduleNone, Time(Date(2024, 1, 1, 0, 0)));
    EXPECT_EQ(item.GetDueDate(), ToDoRecord::kNoDueDate);
    // One day past the seven-bit year, as 2032 - 1904 = 128. The item loses its date instead of
    // getting one that wraps round or is moved to the nearest day; the day before 1904 is handled
    // alike.
    database.UpdateWishSchedule(7, kScheduleByDueDate, Time(Date(2032, 1, 1, 0, 0)));
    EXPECT_EQ(item.GetDueDate(), ToDoRecord::kNoDueDate);
    database.UpdateWishSchedule(7, kScheduleByDueDate, Time(Date(1903, 12, 31, 0, 0)));
    EXPECT_EQ(item.GetDueDate(), ToDoRecord::kNoDueDate);
    const std::string log = HotSyncLog();
    EXPECT_NE(log.find("22\tDue date 2032-01-01 is outside"), std::string::npos) << log;
    EXPECT_NE(log.find("22\tDue date 1903-12-31 is outside"), std::string::npos) << log;

    // Too long: cut, logged once per field.
    database.UpdateWishName(7, MacFramework::String::UTF8(std::string(300, 'n').c_str()));
    EXPECT_EQ(item.GetDescription(), std::string(256, 'n'));
    database.UpdateWishNote(7, MacFramework::String::UTF8(std::string(5000, 'x').c_str()));
    // The 4 characters of the tag and 3976 of text make 3980. The text is cut behind the tag,
    // which stays whole, so the item still belongs to task 7.
    EXPECT_EQ(item.GetNote(), "MW7\n" + std::string(3976, 'x'));
    EXPECT_NE(HotSyncLog().find("22\tDescription field truncated when exporting to built-in To Do "
                                "List."),
              std::string::npos);
    EXPECT_NE(HotSyncLog().find("22\tNote field truncated when exporting to built-in To Do List."),
              std::string::npos);

    // Places: filed by the place's setting; withdrawn when not exported, or
    // without a place when the handheld's preferences were not read.
    mPalm.mPlaces[50] = {true, 4};
    mPalm.mPlaces[51] = {false, 5};
    database.UpdateWishPlace(7, 50);
    EXPECT_EQ(item.GetCategory(), 4);
    EXPECT_FALSE(item.IsWithdrawn());
    // Place 51 is known but not exported, so the item is withdrawn, which shows as the archived
    // state.
    database.UpdateWishPlace(7, 51);
    EXPECT_TRUE(item.IsWithdrawn());
    EXPECT_EQ(item.GetState(), ToDoRecord::kArchived);

    TestToDoDatabase unread(mPalm);
    unread.Load(Item(0xFFFF, 1, "a", "MW8\n"), 0);
    // mNoPlaceExport is still true, but without preferences that answer does not count, and the
    // item is withdrawn.
    mPalm.mPreferencesRead = false;
    unread.UpdateWishPlace(8, 0);
    EXPECT_TRUE(unread.GetItems().at(8).IsWithdrawn());

    // A task without an item is ignored.
    database.UpdateWishName(99, MacFramework::String::UTF8("x"));
    database.WithdrawWish(99);
    EXPECT_EQ(database.GetItems().size(), 1u);
}

TEST_F(ToDoHandheld, CategoriesAreCheckedAgainstTheLastSync) {
    struct Row {
        const char* mName;
        PalmToDoHandheld::CategoryBlock mNow;
        std::uint8_t mImportMode;
        std::vector<std::uint16_t> mRemoved;
        bool mImportTurnedOff;
    };
    const auto before = Categories({{0, "Unfiled", 0}, {1, "Business", 1}, {2, "Personal", 2}});
    // A new name with the bit 0x0002 set is the handheld's own rename and changes nothing else.
    // The same name without the bit counts as a rename on the desktop and turns the import off,
    // unless the import mode is 0. A missing or different ID means that the old category is gone,
    // even where the name is the same.
    const Row rows[] = {
        {"unchanged", before, 1, {}, false},
        {"renamed on the handheld",
         Categories({{0, "Unfiled", 0}, {1, "Work", 1}, {2, "Personal", 2}}, 0x0002),
         1,
         {},
         false},
        {"renamed on the desktop",
         Categories({{0, "Unfiled", 0}, {1, "Work", 1}, {2, "Personal", 2}}),
         1,
         {},
         true},
        {"renamed on the desktop, import mode 0",
         Categories({{0, "Unfiled", 0}, {1, "Work", 1}, {2, "Personal", 2}}),
         0,
         {},
         false},
        {"deleted on the handheld",
         Categories({{0, "Unfiled", 0}, {2, "Personal", 2}}),
         1,
         {1},
         false},
        {"replaced by another category",
         Categories({{0, "Unfiled", 0}, {1, "Business", 9}, {2, "Personal", 2}}),
         1,
         {1},
         false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mName);
        TestHandheld handheld;
        handheld.mCopy = before;
        handheld.mImportMode = row.mImportMode;
        TestToDoDatabase database(handheld);
        PalmToDoHandheld::CategoryBlock block = row.mNow;
        CDbGenInfo info{};
        info.m_pBytes = block.data();
        info.m_TotalBytes = info.m_BytesRead = static_cast<std::uint32_t>(block.size());
        database.ConvertAppInfo(info);
        // When a category is gone, both its import mapping and the places filed in it are given
        // up. A rename touches neither.
        EXPECT_EQ(handheld.mMappingsCleared, row.mRemoved);
        EXPECT_EQ(handheld.mPlacesMoved, row.mRemoved);
        EXPECT_EQ(handheld.mImportOn, !row.mImportTurnedOff);
        EXPECT_EQ(HotSyncLog().find("were renamed from the desktop.  As a precaution") !=
                      std::string::npos,
                  row.mImportTurnedOff);
        // The new block becomes the copy in each row, so the next sync compares with it and does
        // not meet the same change again.
        EXPECT_EQ(handheld.mCopy, row.mNow);
        // The log would otherwise carry over: the line from the desktop rename would still be
        // there for the next row, which expects none.
        std::filesystem::remove(mHandheld.parent_path() / "HotSync Log");
    }

    // No application info: no categories, nothing refused.
    TestToDoDatabase database(mPalm);
    CDbGenInfo empty{};
    database.ConvertAppInfo(empty);
    EXPECT_EQ(database.GetCategories(), PalmToDoHandheld::CategoryBlock{});
    // 100 bytes end inside the seventh name, which starts at 2 + 6 * 16 = 98, so the IDs from 258
    // on are missing.
    Bytes shortBlock(100, 0);
    CDbGenInfo cut{};
    cut.m_pBytes = shortBlock.data();
    cut.m_TotalBytes = cut.m_BytesRead = 100;
    EXPECT_THROW(database.ConvertAppInfo(cut), StorableObject::DataFormatError);
}

TEST_F(ToDoHandheld, AToDoListOfThePeerLoadsAndGoesBack) {
    const std::filesystem::path file = HandheldPath("ToDoDB.pdb");
    // The script prints nothing when it succeeds, so an empty result means that the list was
    // written.
    ASSERT_EQ(RunPeer("write '" + file.string() + "'"), "");

    // Task 42 is done and renamed, task 43 is deleted; the other items
    // stand for no task.
    const Wish kept = mPalm.CreateBlankWish(42);
    const Wish gone = mPalm.CreateBlankWish(43);
    // No call below updates task 43; its deletion in the data set is what must make its item an
    // expunged one in the dump.
    gone->StoreRecordExistence(kRecordDeleted);
    // Category 1 has the same name and ID as in the peer's list, so the load finds nothing renamed
    // or removed there.
    mPalm.mCopy = Categories({{1, "Business", 1}});
    TestToDoDatabase database(mPalm);
    database.LoadFromPalm();
    // The file holds four items. The plain one and the one tagged MW0 are not followed, which
    // leaves 42 and 43.
    ASSERT_EQ(database.GetItems().size(), 2u);
    const ToDoRecord& milk = database.GetItems().at(42);
    EXPECT_EQ(milk.GetDescription(), "Buy milk");
    EXPECT_EQ(milk.GetCategory(), 1);
    EXPECT_EQ(milk.GetDueDate(), Due(2024, 3, 5));
    EXPECT_EQ(milk.GetPriority(), 2);
    EXPECT_TRUE(database.GetItems().at(43).IsComplete());
    EXPECT_TRUE(database.GetItems().at(43).IsSecret());
    EXPECT_EQ(mPalm.mCopy, database.GetCategories());

    database.UpdateWishIsDone(42, true);
    database.UpdateWishName(42, MacFramework::String::UTF8("Buy oat milk"));
    database.UpdateWishSchedule(42, kScheduleByDueDate, Time(Date(2025, 12, 24, 9, 0)));
    EXPECT_EQ(database.WriteToPalm(), 0);
    // Item 000101 has the new name, date and done mark but the category and priority it was loaded
    // with. Item 000103 is expunged with its text still in place. The two items that are not
    // followed are listed too: a write must not drop records that stand for no task.
    EXPECT_EQ(RunPeer("dump '" + file.string() + "'"),
              "category 0 'Unfiled' renamed 0\n"
              "category 1 'Business' renamed 0\n"
              "category 2 'Personal' renamed 0\n"
              "category 17 'Errands' renamed 1\n"
              "item 000101 category 1 [dirty] due 2025-12-24 priority 2 done 'Buy oat milk' "
              "note 'MW42\\n'\n"
              "item 000102 category 0 [dirty] due none priority 1 'Plain item' note 'no tag here'\n"
              "item 000103 category - [expunged private] due none priority 5 done "
              "'Call Bob' note 'Bring notes\\nMW43\\n'\n"
              "item 000104 category 3 [dirty] due none priority 1 'Tagged zero' note 'MW0\\n'\n");

    // Written items count as unchanged; a second write changes nothing.
    const std::string before = Read(file);
    EXPECT_EQ(database.WriteToPalm(), 0);
    // Compares the bytes of the file and not a dump, so a change the dump does not print would
    // show as well.
    EXPECT_EQ(Read(file), before);
    (void)kept;
}
