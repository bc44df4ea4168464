// Whether a task's due date is a day or a time: what a task that says
// neither reads as, what a person's entry makes of it, undo, the copies a
// sync makes, and the exchange file's due date in each spelling.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/PostponeAction.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "Platform/ActionQueue.h"
#include "Support/ScopedTimeZone.h"
#include "planner/support/ExchangeOutline.h"
#include "storage/DesktopContext.h"

#include <VantXML/StringInputStream.h>
#include <VantXML/StringOutputStream.h>
#include <VantXML/XMLReader.h>
#include <VantXML/XMLWriter.h>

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

struct Reports : InsertExchangeFileErrorHandler {
    void XCalError(const String& wish, const String& element, const String& /*text*/,
                   const String& message) override {
        EXPECT_FALSE(message.to_utf8().empty());
        said[wish.to_utf8()] += element.to_utf8();
    }
    std::map<std::string, std::string> said;
};

// The exchange file's due date: a day alone is a day (1 January 1601 too),
// a date and time a time; seconds are dropped and said; a time the
// planner's clock skips is held at the time it shows then, said; what names
// no time the planner holds is said and not taken. Written again, a day is
// a date alone and a time a date and time, each read back the same.
TEST_F(DueFormTest, TheExchangeFilesDueDateIsADayOrATime) {
    const ScopedTimeZone newYork("America/New_York");
    struct Row {
        const char* name;
        const char* value;
        // Local time, or "day" for the date at the usual start; null when
        // not taken.
        const char* held;
        bool said;
        bool day;
    };
    const Row rows[] = {
        {"Day", "2025-01-17", "2025-01-17 day", false, true},
        {"BasicDay", "20250117", "2025-01-17 day", false, true},
        {"FirstDay", "1601-01-01", "1601-01-01 day", false, true},
        {"Time", "2025-01-17T09:00:00", "2025-01-17 09:00", false, false},
        {"Seconds", "2025-01-17T14:30:45", "2025-01-17 14:30", true, false},
        {"Fraction", "2025-01-17T14:30:00.250", "2025-01-17 14:30", true, false},
        {"BasicSeconds", "20250117T143045", "2025-01-17 14:30", true, false},
        {"ZeroSeconds", "2025-01-17T14:30:00.000", "2025-01-17 14:30", false, false},
        {"Skipped", "2025-03-09T02:30:00", "2025-03-09 03:30", true, false},
        {"FirstMinute", "1601-01-01T00:00:00", nullptr, true, false},
        {"SecondMinute", "1601-01-01T00:01:00", "1601-01-01 00:01", false, false},
        {"LastMinute", "5000-12-31T23:59:00", "5000-12-31 23:59", false, false},
        {"AfterTheLast", "5001-01-01T00:00:00", nullptr, true, false},
        {"BeforeTheFirst", "1600-12-31", nullptr, true, false},
    };
    std::string tasks;
    for (const Row& row : rows) {
        tasks += std::string("<task><name>") + row.name + "</name><byDueDate dueDate=\"" +
                 row.value + "\" leadTime=\"P1D\"/></task>";
    }
    Reports reports;
    const std::vector<Wish> wishes = TestSupport::InsertExchangeOutline(mContext, tasks, reports);
    ASSERT_EQ(wishes.size(), std::size(rows));
    auto text = [&](const Wish& wish) {
        const Date date(wish->GetScheduledTime());
        char out[32];
        if (wish->IsDueDay() && wish->GetScheduledTime().TimeOnly() == mUsual) {
            std::snprintf(out, sizeof out, "%04d-%02d-%02d day", date.mYear, date.mMonth,
                          date.mDay);
        } else {
            std::snprintf(out, sizeof out, "%04d-%02d-%02d %02d:%02d", date.mYear, date.mMonth,
                          date.mDay, date.mHour, date.mMinute);
        }
        return std::string(out);
    };
    for (std::size_t i = 0; i < wishes.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(reports.said[row.name], row.said ? "dueDate" : "");
        if (row.held == nullptr) {
            EXPECT_NE(wishes[i]->GetScheduleType(), kScheduleByDueDate);
            continue;
        }
        ASSERT_EQ(wishes[i]->GetScheduleType(), kScheduleByDueDate);
        EXPECT_EQ(text(wishes[i]), row.held);
        EXPECT_EQ(wishes[i]->IsDueDay(), row.day);
    }

    // Written and read again, into a data set whose usual start is another.
    VantXML::StringOutputStream output;
    {
        VantXML::XMLWriter writer(output, VantXML::TextEncoding::UTF8());
        mContext.WriteExchangeFile(writer, true);
    }
    const std::string written = output.GetText();
    EXPECT_NE(written.find("dueDate=\"2025-01-17\""), std::string::npos);
    EXPECT_NE(written.find("dueDate=\"2025-01-17T09:00:00\""), std::string::npos);
    DesktopContext again(false);
    again.SetDefaultAppointmentStartTime(mUsual + Minutes(30), 1);
    Reports none;
    VantXML::StringInputStream input(written);
    VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
    reader.mSkipWhitespace = 1;
    std::vector<Place> places;
    std::vector<Wish> read;
    again.InsertExchangeFile(reader, places, read, none);
    EXPECT_TRUE(none.said.empty());
    std::map<std::string, Wish> byName;
    for (Wish wish = again.FindFirstWish(); wish; wish = wish->Next()) {
        byName[wish->GetName().to_utf8()] = wish;
    }
    for (std::size_t i = 0; i < wishes.size(); ++i) {
        if (wishes[i]->GetScheduleType() != kScheduleByDueDate) {
            continue;
        }
        SCOPED_TRACE(rows[i].name);
        const Wish& back = byName[rows[i].name];
        ASSERT_TRUE(back);
        EXPECT_EQ(back->IsDueDay(), wishes[i]->IsDueDay());
        EXPECT_EQ(back->GetScheduledTime().DateOnly(), wishes[i]->GetScheduledTime().DateOnly());
        if (!back->IsDueDay()) {
            EXPECT_EQ(back->GetScheduledTime(), wishes[i]->GetScheduledTime());
        }
    }
}

} // namespace
