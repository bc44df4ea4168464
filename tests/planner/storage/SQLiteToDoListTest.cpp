// The To Do list stored in a SQLite document: the computation's order in
// three columns of each task row, and the list read back for a place.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/Prioritizer.h"
#include "Engine/PrioritizerBase.h"
#include "Engine/PriorityList.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/WishRecord.h"
#include "SQLiteDocumentFixture.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopContext.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <set>

namespace {

// Drives a SQLite document's To Do list from both ends: through the open context, and through
// separate reads of the file it writes. An update computes the list and stores a priority, a time
// and an order in the task rows, and a retrieval then returns the IDs for the chosen place in that
// order. The tests cover the read alone with hand-set values, the stored result, how few rows a
// repeated update writes, agreement with the desktop computation, and changes made between
// updates. Each test gets a fresh context on its own file, which must be released before the base
// fixture is torn down.
class SQLiteToDoListTest : public SQLiteDocumentFixture {
protected:
    void SetUp() override {
        SQLiteDocumentFixture::SetUp();
        mPath = PathOf("todo.mwsql");
        // False asks for no sample, so the row and task counts below come only from what each test
        // creates.
        mContext = std::make_unique<SQLiteContext>(mPath.c_str(), false);
    }
    void TearDown() override {
        mContext.reset();
        SQLiteDocumentFixture::TearDown();
    }

    std::filesystem::path mPath;
    std::unique_ptr<SQLiteContext> mContext;
};

TEST_F(SQLiteToDoListTest, TheListIsReadForThePlace) {
    // SQLite integers are signed 64-bit, so an ID with the top bit set does not fit as a positive
    // number: the same bits read as -9223372036854775801. The place must still match its tasks
    // when the list is read.
    constexpr PlaceID kTopBitPlace = 0x8000000000000007ull;
    const Place topBit = mContext->CreatePlace(MacFramework::String::UTF8("Top"), kTopBitPlace);
    const Place other = mContext->CreatePlace(MacFramework::String::UTF8("Other"), 20);
    std::vector<WishID> list;
    mContext->RetrieveToDoList(list);
    EXPECT_TRUE(list.empty()) << "a list never computed is empty";

    struct Task {
        WishID id;
        PlaceID place;
        double priority;
        std::int32_t time;
        std::int32_t order;
    };
    // Tasks 3 and 4 tie on priority and time and differ only in order, 4 against 3, so task 4 must
    // come first although its ID is higher. Task 5 has priority 0 and must appear on no list, even
    // though its place is 0, anywhere.
    const Task tasks[] = {
        {1, 0, 3.0, 100, 1},  {2, kTopBitPlace, 2.0, 100, 2},
        {3, 20, 1.0, 100, 4}, {4, 20, 1.0, 100, 3},
        {5, 0, 0.0, 0, 5},
    };
    for (const auto& task : tasks) {
        const Wish wish = mContext->CreateBlankWish(task.id);
        wish->StorePlaceID(task.place);
        // The values are set directly and no update runs in this test, so the lists depend on the
        // reading alone and not on what the computation would make of these tasks.
        wish->SetPriority(task.priority, Time(task.time), task.order);
    }
    struct Case {
        const char* name;
        PlaceID place;
        bool includeClosed;
        std::vector<WishID> expected;
    };
    const Case cases[] = {
        {"anywhere", kPlaceAnywhere, false, {1}},
        {"any place, closed ones too", kPlaceAnyOpen, true, {1, 2, 4, 3}},
        // Tasks to be done anywhere are on every place's list.
        {"a place whose ID has the top bit", kTopBitPlace, true, {1, 2}},
        {"an ordinary place, ties by order", 20, true, {1, 4, 3}},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        mContext->SetIncludeClosedPlaces(row.includeClosed);
        mContext->SetToDoListPlaceID(row.place);
        // The same vector goes into every call and is compared whole, so a retrieval has to
        // replace the earlier content instead of appending to it.
        mContext->RetrieveToDoList(list);
        EXPECT_EQ(list, row.expected);
    }
}

TEST_F(SQLiteToDoListTest, AnUpdateStoresTheComputedOrder) {
    const Wish parent = mContext->CreateWish(MacFramework::String::UTF8("Parent"), Wish(), 1);
    const Wish child = mContext->CreateWish(MacFramework::String::UTF8("Child"), parent, 1);
    const Wish single = mContext->CreateWish(MacFramework::String::UTF8("Single"), Wish(), 1);
    mContext->UpdateToDoList();
    const auto rows =
        Rows(mPath, "SELECT name, priority, priorityTime, priorityOrder FROM wishes ORDER BY "
                    "priorityOrder");
    ASSERT_EQ(rows.size(), 3u);
    std::set<std::string> orders;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.at("name"));
        orders.insert(row.at("priorityOrder"));
        // Rows returns text values in double quotes, hence the escaped quotes around the name. A
        // task with an open subtask is not itself something to do, so the parent gets priority 0
        // while Child and Single get a real one.
        if (row.at("name") == "\"Parent\"") {
            EXPECT_EQ(row.at("priority"), "0.0");
            EXPECT_EQ(row.at("priorityTime"), "0");
        } else {
            EXPECT_NE(row.at("priority"), "0.0");
            EXPECT_EQ(row.at("priorityTime"), "2147483647") << "an unset time sorts last";
        }
    }
    EXPECT_EQ(orders.size(), 3u) << "every task has an order of its own";
    // The records held in memory must carry the same results as the rows just read from the file.
    // The child's 2147483647 there is Time::DistantFuture() here.
    EXPECT_EQ(parent->GetPriority(), 0.0);
    EXPECT_EQ(child->GetPriorityTime(), Time::DistantFuture());

    mContext->ClearToDoList();
    EXPECT_EQ(single->GetPriorityOrder(), 0);
    // A maximum of 0 shows that clearing reached the rows of all three tasks, not only the record
    // checked above.
    EXPECT_EQ(One(mPath, "SELECT max(priorityOrder) FROM wishes"), "0");
}

// An update writes the rows whose stored order changed and no other: a
// second update of an unchanged data set writes nothing, an edit rewrites
// what it moved, and the result equals an update from a cleared list.
TEST_F(SQLiteToDoListTest, AnUpdateWritesOnlyTheOrderThatChanged) {
    const Wish first = mContext->CreateWish(MacFramework::String::UTF8("First"), Wish(), 1);
    mContext->CreateWish(MacFramework::String::UTF8("Second"), Wish(), 1);
    mContext->CreateWish(MacFramework::String::UTF8("Third"), Wish(), 1);
    const Wish annotation = mContext->AddAnnotation(first.Get(), 77);
    // The annotation is a row of the same table with its own context ID. It gets a leftover
    // priority here, which the first update has to reset to 0; that is the fourth row written.
    annotation->SetPriority(5.0, Time(9), 9);
    sqlite3* handle = mContext->GetDatabase().GetHandle();
    // sqlite3_total_changes counts the rows inserted, updated or deleted on this connection since
    // it was opened, so the difference around a call is the number of rows that call wrote.
    const auto writtenBy = [&](const std::function<void()>& update) {
        const int before = sqlite3_total_changes(handle);
        update();
        return sqlite3_total_changes(handle) - before;
    };
    const char* const kStored =
        "SELECT wishID, contextID, priority, priorityTime, priorityOrder FROM wishes ORDER BY "
        "wishID, contextID";

    EXPECT_EQ(writtenBy([&] { mContext->UpdateToDoList(); }), 4) << "three tasks, one annotation";
    EXPECT_EQ(annotation->GetPriority(), 0.0);
    EXPECT_EQ(writtenBy([&] { mContext->UpdateToDoList(); }), 0);

    first->SetWishImportance(0.1);
    const int written = writtenBy([&] { mContext->UpdateToDoList(); });
    // The lower importance must change at least one row. Three is the ceiling because the
    // annotation is already at 0 and needs no further write.
    EXPECT_GE(written, 1);
    EXPECT_LE(written, 3);
    const auto updated = Rows(mPath, kStored);
    mContext->ClearToDoList();
    mContext->UpdateToDoList();
    EXPECT_EQ(Rows(mPath, kStored), updated);
}

// Tasks scheduled by their appointments (a series with today's occurrence
// cut out among them) are listed, in the same order, as the desktop store
// lists a copy of the same tasks.
TEST_F(SQLiteToDoListTest, ScheduledTasksAreListedAsTheDesktopListsThem) {
    const Time now = Date(2026, 3, 2, 10, 0);
    FixedClock clock(now);
    // Makes a task that is due from 60 minutes before each occurrence and was last done at 9:00,
    // an hour before now. The scheduled time is worked out last because it depends on the
    // appointment and its repeat type.
    const auto calendarTask = [&](const char* name, Time start,
                                  AppointmentRecord::RepeatType repeat) {
        const Wish wish = mContext->CreateWish(MacFramework::String::UTF8(name), Wish(), 1);
        wish->StoreScheduleType(kScheduleByCalendar);
        wish->StoreLeadTime(Minutes(60));
        wish->StoreLastDone(now - Minutes(60));
        const auto appointment = mContext->CreateAppointment(wish->GetWishID(), start, true, 0);
        appointment->StoreRepeatType(repeat);
        wish->UpdateScheduledTime();
        return appointment;
    };
    mContext->CreateWish(MacFramework::String::UTF8("Plain"), Wish(), 1);
    // With now at 10:00, "Soon" starts at 10:30 and its lead time began at 9:30, so it is listed.
    // "Next week" is not due until an hour before its start on 9 March. "Every day" began on 28
    // February and recurs today at 10:20, so it is listed too.
    calendarTask("Soon", now + Minutes(30), kRepeatNone);
    calendarTask("Next week", now + Minutes(7 * 1440), kRepeatNone);
    calendarTask("Every day", now - Minutes(2 * 1440) + Minutes(20), kRepeatDaily);
    const auto cut =
        calendarTask("Every day but today", now - Minutes(1440) + Minutes(20), kRepeatDaily);
    cut->StoreAdditionalException(now.DateOnly());
    // The exception removes today's 10:20 occurrence and leaves tomorrow's as the next, so the
    // scheduled time has to be worked out again before the update.
    mContext->FindWish(cut->GetWishID())->UpdateScheduledTime();
    mContext->CreateWish(MacFramework::String::UTF8("Other"), Wish(), 1);

    mContext->UpdateToDoList();
    std::vector<WishID> listed;
    mContext->RetrieveToDoList(listed);

    DesktopContext desktop(false);
    desktop.CopyFrom(*mContext);
    PrioritizerBase base(desktop);
    ProgressMonitor quiet;
    Prioritizer(desktop, base).UpdatePrioritiesNow(quiet, now, true);
    PriorityList list(desktop);
    base.StoreResults(list, now);
    std::vector<WishID> expected;
    for (const auto& [priority, id] : list.GetPairs()) {
        // Pairs with priority 0 are skipped to match RetrieveToDoList, which leaves such tasks
        // out.
        if (priority > 0.0) {
            expected.push_back(id);
        }
    }
    const auto names = [&](const std::vector<WishID>& ids) {
        std::vector<std::string> out;
        for (WishID id : ids) {
            out.push_back(mContext->FindWish(id)->GetName().to_utf8());
        }
        return out;
    };
    EXPECT_EQ(names(listed), names(expected));
    EXPECT_EQ(names(listed).size(), 4u) << "neither the task next week nor the one cut out today";
}

// An update holds the tasks it read for the next one: that one still sees
// a row another program changed, a task made since and not held, and an
// annotation given a priority since.
TEST_F(SQLiteToDoListTest, TheNextUpdateSeesWhatChangedSince) {
    for (const char* name : {"Keep", "Done elsewhere"}) {
        mContext->CreateWish(MacFramework::String::UTF8(name), Wish(), 1);
    }
    Wish keep = mContext->FindWish(mContext->GetFirstWishID());
    Wish annotation = mContext->AddAnnotation(keep.Get(), 77);
    // Runs an update and returns the listed names sorted, so the comparisons below check which
    // tasks are listed and not their order.
    const auto listed = [&] {
        mContext->UpdateToDoList();
        std::vector<WishID> ids;
        mContext->RetrieveToDoList(ids);
        std::vector<std::string> names;
        for (WishID id : ids) {
            names.push_back(mContext->FindWish(id)->GetName().to_utf8());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(listed(), (std::vector<std::string>{"Done elsewhere", "Keep"}));

    mContext->CreateWish(MacFramework::String::UTF8("New"), Wish(), 1);
    annotation->SetPriority(5.0, Time(9), 9);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Done elsewhere", "Keep", "New"}));
    EXPECT_EQ(One(mPath, "SELECT priority FROM wishes WHERE contextID = 77"), "0.0");

    // This goes to the file by its path, past mContext, so the context's held tasks get no direct
    // notice of it. The next update must find the changed row itself.
    ASSERT_EQ(Sql(mPath, "UPDATE wishes SET isDone = 1 WHERE name = 'Done elsewhere';"), "");
    EXPECT_EQ(listed(), (std::vector<std::string>{"Keep", "New"}));

    // The opening holds what it read: a change before the first update.
    const WishID keepID = keep->GetWishID();
    keep = Wish();
    annotation = Wish();
    // The handles are emptied first because they refer to records of the context being replaced.
    // The new context is built before the assignment destroys the old one, so both are briefly
    // open on the same file.
    mContext = std::make_unique<SQLiteContext>(mPath.c_str(), false);
    mContext->FindWish(keepID)->SetWishIsDone(true);
    mContext->CreateWish(MacFramework::String::UTF8("Later"), Wish(), 1);
    EXPECT_EQ(listed(), (std::vector<std::string>{"Later", "New"}));
}

} // namespace
