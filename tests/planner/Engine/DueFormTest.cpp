// Whether a task's due date is a day or a time: what a task that says
// neither reads as, what a person's entry makes of it, undo, and the copies
// a sync makes.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/PostponeAction.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using MacFramework::String;

namespace {

constexpr Time kNow{221000000};
const Time kDay{Date(2025, 1, 17, 0, 0)};

class DueFormTest : public ::testing::Test {
protected:
    // A task due by date at the time, with the form given.
    Wish Due(Time time, DueForm form) {
        const Wish wish = mContext.CreateBlankWish(0);
        wish->StoreScheduleType(kScheduleByDueDate);
        wish->StoreScheduledTime(time);
        wish->StoreDueForm(form);
        return wish;
    }

    FixedClock mClock{kNow};
    DesktopContext mContext{false};
    const Minutes mUsual = mContext.GetDefaultAppointmentStartTime();
};

// A task an older file left without a form reads as a day while it stands
// at the usual start; when the usual start changes, each such task keeps
// what it meant, and no task counts as changed.
TEST_F(DueFormTest, AFormLeftUnsaidKeepsItsMeaningWhenTheUsualStartChanges) {
    struct Row {
        const char* name;
        Wish wish;
        bool day;
    };
    const std::vector<Row> rows = {
        {"unsaid at the usual start", Due(kDay + mUsual, kDueFormUnstated), true},
        {"unsaid at 10:30", Due(kDay + Minutes(630), kDueFormUnstated), false},
        {"a time at the usual start", Due(kDay + mUsual, kDueFormTime), false},
        {"a day at 14:00", Due(kDay + Minutes(840), kDueFormDay), true},
    };
    std::map<std::string, std::uint32_t> stamps;
    for (const Row& row : rows) {
        EXPECT_EQ(row.wish->IsDueDay(), row.day) << row.name;
        stamps[row.name] = row.wish->GetModificationStamp();
    }
    mContext.IncrementCurrentModificationStamp();
    mContext.SetDefaultAppointmentStartTime(mUsual - Minutes(60), 1);
    for (const Row& row : rows) {
        EXPECT_EQ(row.wish->IsDueDay(), row.day) << row.name;
        EXPECT_NE(row.wish->GetDueForm(), kDueFormUnstated) << row.name;
        EXPECT_EQ(row.wish->GetModificationStamp(), stamps[row.name]) << row.name;
    }
    // A task not due by date says nothing, and is no day.
    const Wish none = mContext.CreateBlankWish(0);
    EXPECT_FALSE(none->IsDueDay());
    EXPECT_EQ(none->GetSettledDueForm(), kDueFormUnstated);
}

// A due time entered for a task: a day where it stands at the usual start
// or keeps the time of day of a due day (only the date moved); a time where
// it keeps the time of day of a time, or stands anywhere else. Undo and redo
// bring back the time and its form.
TEST_F(DueFormTest, AnEnteredDueTimeIsADayOrATimeAndUndoRestoresBoth) {
    const Time tomorrow = kDay + Minutes(1440);
    struct Row {
        const char* name;
        Time before;
        DueForm form;
        Time entered;
        bool day;
    };
    const Row rows[] = {
        {"a time moved to the usual start", kDay + Minutes(870), kDueFormTime, tomorrow + mUsual,
         true},
        {"a time at the usual start moved a day", kDay + mUsual, kDueFormTime, tomorrow + mUsual,
         false},
        {"a day moved a day", kDay + mUsual, kDueFormDay, tomorrow + mUsual, true},
        {"a day at another time of day moved a day", kDay + Minutes(600), kDueFormDay,
         tomorrow + Minutes(600), true},
        {"a day given a time", kDay + mUsual, kDueFormDay, kDay + Minutes(870), false},
        {"unsaid at 10:30 moved a day", kDay + Minutes(630), kDueFormUnstated,
         tomorrow + Minutes(630), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Wish wish = Due(row.before, row.form);
        const bool dayBefore = wish->IsDueDay();
        mContext.Perform(std::make_unique<SetWishScheduledTimeAction>(wish, row.entered));
        EXPECT_EQ(wish->GetScheduledTime(), row.entered);
        EXPECT_EQ(wish->IsDueDay(), row.day);
        mContext.GetActionQueue().Undo();
        EXPECT_EQ(wish->GetScheduledTime(), row.before);
        EXPECT_EQ(wish->GetDueForm(), row.form);
        EXPECT_EQ(wish->IsDueDay(), dayBefore);
        mContext.GetActionQueue().Redo();
        EXPECT_EQ(wish->IsDueDay(), row.day);
    }
}

// Giving a task a due date by its schedule type, and postponing it: a day
// where the time is the usual start, or where no time of day is given; undo
// brings back the task's own.
TEST_F(DueFormTest, ScheduleTypeAndPostponeGiveAFormThatUndoTakesBack) {
    const Wish routine = mContext.CreateBlankWish(0);
    mContext.Perform(
        std::make_unique<SetWishScheduleTypeAction>(routine, kScheduleByDueDate, kDay + mUsual));
    EXPECT_TRUE(routine->IsDueDay());
    mContext.GetActionQueue().Undo();
    EXPECT_EQ(routine->GetScheduleType(), kScheduleNone);
    EXPECT_FALSE(routine->IsDueDay());

    const Wish day = Due(kDay + mUsual, kDueFormDay);
    mContext.Perform(std::make_unique<PostponeAction>(day, kDay + Minutes(1440 + 870), true));
    EXPECT_FALSE(day->IsDueDay());
    mContext.GetActionQueue().Undo();
    EXPECT_EQ(day->GetScheduledTime(), kDay + mUsual);
    EXPECT_TRUE(day->IsDueDay());

    const Wish time = Due(kDay + Minutes(870), kDueFormTime);
    mContext.Perform(std::make_unique<PostponeAction>(time, kDay + Minutes(2 * 1440 + 600), false));
    EXPECT_TRUE(time->IsDueDay());
    EXPECT_EQ(time->GetScheduledTime(), kDay + Minutes(2 * 1440));
    mContext.GetActionQueue().Undo();
    EXPECT_FALSE(time->IsDueDay());
    EXPECT_EQ(time->GetDueForm(), kDueFormTime);
}

// A copy takes the form the source reads as, on the source's usual start;
// two copies that differ only in it differ.
TEST_F(DueFormTest, CopiesTakeTheFormAndMergesSeeIt) {
    DesktopContext other(false);
    other.SetDefaultAppointmentStartTime(mUsual - Minutes(60), 1);
    const Wish unsaid = Due(kDay + mUsual, kDueFormUnstated);
    const Wish copy = other.CreateBlankWish(unsaid->GetWishID());
    copy->CopyDataFrom(unsaid);
    EXPECT_EQ(copy->GetScheduledTime(), kDay + mUsual);
    EXPECT_EQ(copy->GetDueForm(), kDueFormDay);
    EXPECT_TRUE(copy->IsDueDay());

    const Wish time = Due(kDay + Minutes(870), kDueFormTime);
    const Wish day = other.CreateBlankWish(time->GetWishID());
    day->CopyDataFrom(time);
    day->SetDueForm(kDueFormDay);
    EXPECT_TRUE(time->SyncIfNeeded(day));
}

} // namespace
