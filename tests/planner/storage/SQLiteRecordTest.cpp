// The SQLite records write through: each store changes exactly its column
// of its row; keys move with their child rows; a store on a record whose
// row vanished throws and keeps memory; a rolled-back transaction leaves
// held records equal to the file.
#include "Engine/CompletionRecord.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SyncInfoRecord.h"
#include "Engine/Transaction.h"
#include "Engine/WishRecord.h"
#include "SQLiteDocumentFixture.h"
#include "STL/AppointmentRecord.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteWishRecord.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Row = std::map<std::string, std::string>;

// Opens one data set per test, stores through its records and reads the rows back from the same
// path with separate SQL, so that memory and file are checked independently. Some tests change
// rows behind the data set's back, others let go of records or reopen the file to force a fresh
// read. Comparing handles with Get() shows that a lookup gives the very record already held, not a
// second copy of it.
class SQLiteRecordTest : public SQLiteDocumentFixture {
protected:
    void SetUp() override {
        SQLiteDocumentFixture::SetUp();
        mPath = PathOf("records.mwsql");
        mContext = std::make_unique<SQLiteContext>(mPath.c_str(), false);
    }
    void TearDown() override {
        // The tests' handles are locals and are gone by now, so no record outlives its data set.
        mContext.reset();
        SQLiteDocumentFixture::TearDown();
    }

    // The columns that differ between two rows.
    static std::vector<std::string> Changed(const Row& before, const Row& after) {
        std::vector<std::string> changed;
        for (const auto& [column, value] : after) {
            // Both rows must come from the same query: at() throws for a column the earlier row
            // lacks. The result follows the map's order, by column name.
            if (before.at(column) != value) {
                changed.push_back(column);
            }
        }
        return changed;
    }

    std::filesystem::path mPath;
    std::unique_ptr<SQLiteContext> mContext;
};

TEST_F(SQLiteRecordTest, EachTaskStoreChangesItsColumnOfItsRowOnly) {
    Wish task = mContext->CreateBlankWish(21);
    // Gives the same wishID a second row under contextID 77. A store that picked its row by wishID
    // alone would change both.
    Wish annotation = mContext->AddAnnotation(task.Get(), 77);
    struct Case {
        const char* column;
        std::function<void(WishRecord&)> store;
        // The value as Rows gives it: text keeps its quotes, numbers are bare. Unsigned values
        // appear as the signed integer with the same bits, so 4294967295 is -1 and
        // 0x8000000000000001 is -9223372036854775807.
        const char* stored;
    };
    const Case cases[] = {
        {"name", [](WishRecord& w) { w.StoreName(MacFramework::String::UTF8("Renamed")); },
         "\"Renamed\""},
        {"level", [](WishRecord& w) { w.StoreLevel(-1); }, "-1"},
        {"hue", [](WishRecord& w) { w.StoreHue(65535); }, "65535"},
        {"modificationStamp", [](WishRecord& w) { w.StoreModificationStamp(4294967295u); }, "-1"},
        {"placeID", [](WishRecord& w) { w.StorePlaceID(0x8000000000000001ull); },
         "-9223372036854775807"},
        {"importance", [](WishRecord& w) { w.StoreImportance(0.25); }, "0.25"},
        {"existence", [](WishRecord& w) { w.StoreRecordExistence(kRecordArchived); }, "2"},
        {"dueFlag", [](WishRecord& w) { w.StoreDueFlag(kDueFlagSkipped); }, "5"},
    };
    // Sorting by contextID puts the task at index 0 and its annotation at index 1.
    const char* query = "SELECT * FROM wishes ORDER BY contextID";
    for (const auto& row : cases) {
        SCOPED_TRACE(row.column);
        // Read anew for each case, since the stores pile up on one task. Each case must store a
        // value different from the current one, or no column would count as changed.
        const auto before = Rows(mPath, query);
        row.store(*task);
        const auto after = Rows(mPath, query);
        ASSERT_EQ(after.size(), 2u);
        EXPECT_EQ(Changed(before[0], after[0]), std::vector<std::string>{row.column});
        EXPECT_EQ(after[0].at(row.column), row.stored);
        EXPECT_EQ(after[1], before[1]) << "the annotation's row changed";
    }
    // Read back by a fresh record, the bit patterns are the values.
    task = Wish();
    // Both handles are let go before the data set is closed, and the next lookup then has to build
    // its record from the row.
    annotation = Wish();
    mContext.reset();
    mContext = std::make_unique<SQLiteContext>(mPath.c_str(), false);
    const Wish again = mContext->FindWish(21);
    EXPECT_EQ(again->GetModificationStamp(), 4294967295u);
    EXPECT_EQ(again->GetLevel(), -1);
    EXPECT_EQ(again->GetPlaceID(), 0x8000000000000001ull);
    EXPECT_EQ(again->GetHue(), 65535);
}

TEST_F(SQLiteRecordTest, AStoreWithoutItsRowThrowsUnlessTheRowWasRemovedOnPurpose) {
    const Wish task = mContext->CreateBlankWish(31);
    const Wish removed = mContext->CreateBlankWish(32);
    task->StoreName(MacFramework::String::UTF8("Kept"));
    // Removes the row without the data set's knowledge, so the next store finds nothing to update.
    Sql(mPath, "DELETE FROM wishes WHERE wishID = 31;");
    EXPECT_THROW(task->StoreName(MacFramework::String::UTF8("Lost")), Vantrell::SQLite::Exception);
    // The failed store must not leave the new name in memory, where it would differ from the file.
    EXPECT_EQ(task->GetName().to_utf8(), "Kept");

    static_cast<SQLiteWishRecord*>(removed.Get())->DeleteFromDatabase();
    // After a deliberate removal the missing row is expected, so the store changes memory and does
    // not throw.
    removed->StoreName(MacFramework::String::UTF8("Memory only"));
    EXPECT_EQ(removed->GetName().to_utf8(), "Memory only");
    static_cast<SQLiteWishRecord*>(removed.Get())->InsertIntoDatabase();
    // Inserting writes the record as it is now, including the name it was given while it had no
    // row.
    EXPECT_EQ(One(mPath, "SELECT name FROM wishes WHERE wishID = 32"), "Memory only");
}

TEST_F(SQLiteRecordTest, KeyChangesMoveTheRecordAndItsChildRows) {
    const Wish task = mContext->CreateBlankWish(41);
    task->StoreWishID(42);
    EXPECT_EQ(mContext->FindWish(42).Get(), task.Get());
    EXPECT_FALSE(mContext->FindWish(41));
    // A single 42 shows that the row itself was rekeyed; a copy would have left 41 beside it.
    EXPECT_EQ(One(mPath, "SELECT group_concat(wishID) FROM wishes"), "42");

    const Place place = mContext->CreatePlace(MacFramework::String::UTF8("Desk"), 50);
    place->StoreIncludedPlaces({3, 1, 2});
    // The list was given as 3, 1, 2 and reads back in ascending order.
    EXPECT_EQ(One(mPath, "SELECT group_concat(includedPlaceID) FROM includedPlaces"), "1,2,3");
    place->StorePlaceID(51);
    EXPECT_EQ(One(mPath, "SELECT count(*) FROM includedPlaces WHERE parentPlaceID = 51"), "3");
    EXPECT_EQ(mContext->FindPlace(PlaceID{51}).Get(), place.Get());

    // Times count minutes, 1440 to a day, so this is the start of day 100000. The exceptions below
    // fall 7 and 14 days later.
    const auto appointment = mContext->CreateAppointment(42, Time(100000 * 1440), true, 60);
    appointment->StoreExceptions({Time(100007 * 1440), Time(100014 * 1440)});
    appointment->StoreAppointmentID(61);
    EXPECT_EQ(One(mPath, "SELECT count(*) FROM appointmentExceptions WHERE "
                         "parentAppointmentID = 61"),
              "2");
    EXPECT_EQ(mContext->FindAppointment(61).Get(), appointment.Get());
}

TEST_F(SQLiteRecordTest, ExceptionsAreDaysAndCompletionsAreRows) {
    const Wish task = mContext->CreateBlankWish(71);
    const std::int32_t day = 100000 * 1440;
    { mContext->CreateAppointment(71, Time(day), true, 72)->StoreRepeatType(kRepeatDaily); }
    // Two rows for the same day, at 630 and 30 minutes past its start. The appointment's handle
    // was dropped above, so the lookup below reads them from the file.
    Sql(mPath, "INSERT INTO appointmentExceptions VALUES (72, 0, " +
                   std::to_string(day + 2 * 1440 + 630) + "), (72, 0, " +
                   std::to_string(day + 2 * 1440 + 30) + ");");
    const auto appointment = mContext->FindAppointment(72);
    // Both times are cut down to the start of their day, day + 2880, and so become one exception.
    ASSERT_EQ(appointment->GetExceptions().size(), 1u);
    EXPECT_EQ(appointment->GetExceptions()[0], Time(day + 2 * 1440));
    appointment->StoreRemovedException(Time(day + 2 * 1440));
    // Removing the one exception in memory has to delete both rows, neither of which holds exactly
    // the time passed in.
    EXPECT_EQ(One(mPath, "SELECT count(*) FROM appointmentExceptions"), "0");

    const Context::Completion done = mContext->CreateCompletion(5, 71);
    // Creating already stored a row. Attaching adds a second for the same completion, and
    // detaching takes away just one.
    mContext->AttachCompletion(done);
    EXPECT_EQ(One(mPath, "SELECT count(*) FROM completions"), "2");
    mContext->DetachCompletion(done);
    EXPECT_EQ(One(mPath, "SELECT count(*) FROM completions"), "1");
}

TEST_F(SQLiteRecordTest, ARolledBackTransactionLeavesHeldRecordsEqualToTheFile) {
    const Wish task = mContext->CreateBlankWish(81);
    task->StoreName(MacFramework::String::UTF8("Before"));
    const Wish annotation = mContext->AddAnnotation(task.Get(), 5);
    const Place place = mContext->CreatePlace(MacFramework::String::UTF8("Bench"), 90);
    {
        auto transaction = mContext->NewTransaction();
        task->StoreName(MacFramework::String::UTF8("During"));
        task->StoreWishID(82);
        mContext->RemoveAllAnnotationsFor(task.Get());
        place->SetName(MacFramework::String::UTF8("Armchair"));
        // Still held when the rollback comes, so its record outlives the row it had.
        const Wish created = mContext->CreateBlankWish(83);
        transaction->Rollback();
        // A commit after the rollback must not bring any of the changes back.
        transaction->Commit();
    }
    EXPECT_EQ(task->GetName().to_utf8(), "Before");
    EXPECT_EQ(task->GetWishID(), 81u);
    // The lookup by key has to be undone along with the field, or 82 would still lead to this
    // record.
    EXPECT_EQ(mContext->FindWish(81).Get(), task.Get());
    EXPECT_FALSE(mContext->FindWish(82));
    EXPECT_FALSE(mContext->FindWish(83));
    EXPECT_EQ(mContext->FindAnnotation(81, 5).Get(), annotation.Get());
    EXPECT_EQ(annotation->GetRecordExistence(), kRecordAnnotation);
    EXPECT_EQ(place->GetName().to_utf8(), "Bench");
    // Found by its old name again, and without regard to case.
    EXPECT_EQ(mContext->FindPlace(MacFramework::String::UTF8("bench")).Get(), place.Get());
    EXPECT_EQ(mContext->GetLastWishID(), 81u);
    // Two rows, the task's and its annotation's, both with the name from before the transaction.
    EXPECT_EQ(One(mPath, "SELECT group_concat(name) FROM wishes"), "Before,Before");
}

TEST_F(SQLiteRecordTest, APartnersAnnotationsAreDestroyedInMemoryToo) {
    const Wish task = mContext->CreateBlankWish(91);
    const Wish annotation = mContext->AddAnnotation(task.Get(), 6);
    mContext->DestroyAnnotationsForContext(6);
    // The handle stays usable after its row is gone, and its state tells the holder so.
    EXPECT_EQ(annotation->GetRecordExistence(), kRecordDestroyed);
    EXPECT_FALSE(mContext->FindAnnotation(91, 6));
    // The row left is the task's own; only the partner's annotation went.
    EXPECT_EQ(One(mPath, "SELECT count(*) FROM wishes"), "1");
}

TEST_F(SQLiteRecordTest, SyncInfoRowsExistFromTheFirstLookup) {
    auto info = mContext->LookupSyncInfo(0x8000000000000002ull);
    // The lookup itself inserted the row, with a zero stamp and an empty description. A NULL in
    // either column would make the whole expression NULL.
    EXPECT_EQ(One(mPath, "SELECT localStamp || ',' || remoteDescription FROM sync"), "0,");
    info->StoreRemoteStamp(4294967295u);
    EXPECT_EQ(mContext->LookupSyncInfo(0x8000000000000002ull).Get(), info.Get());
    // Dropping the handle makes the next lookup depend on the row. Key and stamp both have their
    // top bit set, so they must survive being stored as signed integers.
    info = {};
    EXPECT_EQ(mContext->LookupSyncInfo(0x8000000000000002ull)->GetRemoteStamp(), 4294967295u);
}

} // namespace
