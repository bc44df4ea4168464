// Reminder records and the reminder database: which tasks keep or get a
// reminder, when the reminder window shows, pruning and section changes, the
// due-date order, and the stored form.
#include "Engine/ReminderDatabase.h"
#include "Engine/ByteIOStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/ReminderMonitor.h"
#include "Engine/ReminderRecord.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishRecord.h"
#include "planner/support/OutlineFixture.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::OutlineFixture;

namespace {

const Time kNow = Date(2026, 3, 2, 10, 0);

// Counts the change notices of the database it is constructed on, so a test can tell one notice
// for a whole operation from one for each record.
class CountingReminderMonitor : public ReminderMonitor {
public:
    using ReminderMonitor::ReminderMonitor;
    void RemindersChanged() override { ++mChanges; }
    int mChanges = 0;
};

std::vector<unsigned char> Bytes(StorableObject& object) {
    VectorOutputStream out;
    object.Write(out);
    return out.GetData();
}

void ReadInto(StorableObject& object, const std::vector<unsigned char>& bytes) {
    ByteInputStream in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    object.Read(in);
}

// Sets the limits the tests calculate with: 60 minutes back, 120 ahead, minimum priority 0.5 and
// 30 minutes between displays. Rebalancing is off, so a task's priority does not depend on
// credits.
class ReminderTest : public ::testing::Test {
protected:
    ReminderTest() {
        mContext.SetRebalanceWeight(0.0, 1);
        mContext.SetLookBack(60);
        mContext.SetLookAhead(120);
        mContext.SetMinimumReminderPriority(0.5);
        mContext.SetReminderPlace(kPlaceAnyOpen);
        mContext.SetRedisplayInterval(30);
    }

    ReminderDatabase& DB() { return mContext.GetReminderDB(); }
    // A task due at the time with the lead time.
    void Due(const char* name, Time due, Minutes lead) {
        const Wish wish = mOutline[name];
        wish->StoreScheduleType(kScheduleByDueDate);
        wish->StoreScheduledTime(due);
        wish->StoreLeadTime(lead);
    }
    // The reminded tasks in due-date order.
    std::string Reminded() {
        std::string text;
        // Follows the database's own due-date order and not the outline, so the text checks the
        // order as well as the selection.
        for (auto it = DB().BeginDueDatePriorityIterator();
             !(it == DB().EndDueDatePriorityIterator()); ++it) {
            text += mContext.FindWish((*it)->GetWishID())->GetName().to_utf8();
        }
        return text;
    }

    FixedClock mClock{kNow};
    DesktopContext mContext{false};
    OutlineFixture mOutline{mContext, "A1 B1 C1 D1 E1 F2"};
};

TEST_F(ReminderTest, WhichTasksGetAReminder) {
    Due("A", kNow - 30, 60);             // due 30 minutes ago
    Due("B", kNow + 150, 60);            // its lead time begins in 90 minutes
    Due("C", kNow + 240, 60);            // in 3 hours
    mOutline["D"]->StoreImportance(5.0); // no due time
    // The look-ahead is measured to the start of the lead time. B's begins at 150 - 60 = 90,
    // within 120, though B is due later than that; C's begins at 240 - 60 = 180, too late. B is
    // reminded although its ramp starts only at kNow + 30, so the minimum is not held against its
    // ramp value at kNow.
    EXPECT_TRUE(DB().UpdateReminders());
    EXPECT_EQ(Reminded(), "AB");
    const ReminderRecord* a = DB().Find(mOutline["A"].GetWishID());
    ASSERT_TRUE(a);
    EXPECT_TRUE(a->IsNew());
    EXPECT_EQ(a->GetDueDate(), kNow - 30);
    EXPECT_DOUBLE_EQ(a->GetPriority(), 1.0);

    mContext.SetLookBack(20);
    // A is now 31 minutes past due, beyond the look-back of 20, and loses its reminder. B's record
    // lives through a second update and so is no longer new.
    mClock.Advance(1);
    DB().UpdateReminders();
    EXPECT_EQ(Reminded(), "B");
    EXPECT_FALSE(DB().Find(mOutline["B"].GetWishID())->IsNew());

    // Only at or above the minimum priority.
    mContext.SetMinimumReminderPriority(1.5);
    DB().UpdateReminders();
    EXPECT_EQ(Reminded(), "");
}

TEST_F(ReminderTest, WhenTheReminderWindowShows) {
    EXPECT_FALSE(DB().UpdateReminders()); // no reminders
    EXPECT_TRUE(DB().IsModified());

    Due("A", kNow, 60);
    // Just one minute has passed since the last display, far less than the interval of 30, so the
    // window can show here only because the reminder is new.
    mContext.SetLastReminderDisplay(kNow - 1);
    EXPECT_TRUE(DB().UpdateReminders()); // a new reminder shows at once
    EXPECT_EQ(mContext.GetLastReminderDisplay(), kNow);

    DB().SetModified(false);
    mClock.Advance(30);
    EXPECT_FALSE(DB().UpdateReminders()); // exactly the interval: not yet
    EXPECT_TRUE(DB().IsModified());
    mClock.Advance(1);
    EXPECT_TRUE(DB().UpdateReminders());
    EXPECT_EQ(mContext.GetLastReminderDisplay(), kNow + 31);
}

TEST_F(ReminderTest, EqualDueDatesListTheHigherPriorityFirst) {
    Due("A", kNow, 60);
    Due("B", kNow, 60);
    mOutline["B"]->StoreImportance(2.0);
    DB().UpdateReminders();
    EXPECT_EQ(Reminded(), "BA");
    // Changes the stored record directly, without an update. The order must follow at once, in the
    // iterator as well as in the lookup by index.
    DB().Find(mOutline["A"].GetWishID())->SetPriority(3.0);
    EXPECT_EQ(Reminded(), "AB");
    EXPECT_EQ(DB().FindByIndex(1)->GetWishID(), mOutline["B"].GetWishID());
    EXPECT_EQ(DB().FindByIndex(2), nullptr);
    EXPECT_EQ(mContext.CountReminders(), 2u);
    EXPECT_EQ(mContext.FindReminderByIndex(0), DB().FindByIndex(0));
}

TEST_F(ReminderTest, SectionChangesAndPruningRemoveReminders) {
    for (const char* name : {"A", "B", "E", "F"}) {
        Due(name, kNow, 60);
    }
    DB().UpdateReminders();
    // E is missing because it has the open child F: the child is reminded, not the parent.
    EXPECT_EQ(Reminded(), "ABF");
    CountingReminderMonitor monitor(DB());

    // Deleting E takes F along and so removes F's reminder, with a single notice.
    mOutline["E"]->DeleteSection(false);
    EXPECT_EQ(Reminded(), "AB");
    EXPECT_EQ(monitor.mChanges, 1);
    mOutline["E"]->Undelete(false); // back: nothing until the next update
    EXPECT_EQ(Reminded(), "AB");
    EXPECT_EQ(monitor.mChanges, 1);

    // Storing the state alone does not remove the reminder; the pruning after it does. A second
    // pruning finds nothing to remove and sends no notice.
    mOutline["A"]->StoreRecordExistence(kRecordArchived);
    DB().PruneNonexistentRecords();
    EXPECT_EQ(Reminded(), "B");
    EXPECT_EQ(monitor.mChanges, 2);
    DB().PruneNonexistentRecords();
    EXPECT_EQ(monitor.mChanges, 2);
}

TEST_F(ReminderTest, StoredFormAndASecondReminderForATask) {
    Due("A", kNow, 60);
    Due("B", kNow + 10, 60);
    DB().UpdateReminders();
    std::vector<unsigned char> bytes = Bytes(DB());
    // 'RDRM', length 8 + 21 + 4, then the record's 'RMda' of 21 bytes.
    ASSERT_GE(bytes.size(), 16u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RDRM");
    EXPECT_EQ(bytes[7], 8 + 21 + 4);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "RMda");
    EXPECT_EQ(bytes[15], 21);

    DesktopContext other(false);
    ReadInto(other.GetReminderDB(), bytes);
    EXPECT_EQ(Bytes(other.GetReminderDB()), bytes);

    // The same task's record read again replaces the first in both indexes.
    std::vector<unsigned char> twice(bytes.begin(), bytes.end() - 4);
    twice.insert(twice.end(), bytes.begin(), bytes.begin() + 8 + 33);
    twice.insert(twice.end(), 4, 0);
    DesktopContext again(false);
    ReadInto(again.GetReminderDB(), twice);
    // Two reminders and not three. The bytes match the first form again because writing follows
    // the due dates, not the order of reading.
    EXPECT_EQ(again.GetReminderDB().Count(), 2u);
    EXPECT_EQ(Bytes(again.GetReminderDB()), bytes);

    // The document carries its reminders.
    VectorOutputStream document;
    mContext.Write(document);
    DesktopContext read(false);
    ReadInto(read, document.GetData());
    EXPECT_EQ(read.CountReminders(), 2u);
    EXPECT_EQ(read.FindReminderByIndex(0)->GetWishID(), mOutline["A"].GetWishID());
}

TEST_F(ReminderTest, AShortRecordSlotIsADataFormatError) {
    VectorOutputStream out;
    // The lengths agree with each other: 8 bytes of inner header, 10 of data and 4 for the inner
    // end mark. What is wrong is just the record's size, 10 bytes where the stored form has 21.
    out << std::uint32_t('RDRM') << std::uint32_t(8 + 10 + 4) << std::uint32_t('RMda')
        << std::uint32_t(10);
    for (int i = 0; i < 10; ++i) {
        out << std::uint8_t(0);
    }
    out << std::uint32_t(0) << std::uint32_t(0);
    EXPECT_THROW(ReadInto(DB(), out.GetData()), StorableObject::DataFormatError);
    // The failed record must not stay behind in the database.
    EXPECT_EQ(DB().Count(), 0u);
}

} // namespace
