// The postpone sheet: the time it proposes, postponing by date and by
// calendar (all-day keeps the date only), a year still being typed, Undo,
// Cancel, and a task that can no longer be postponed.
#include "Mac/Interface/Sheets/PostponeSheet.h"

#include "Engine/Date.h"
#include "Engine/PostponeAction.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "planner/Mac/Interface/Sheets/SheetsFixture.h"

#include <CoreFoundation/CFLocale.h>

using Vantrell::Merrow::Interface::PostponeSheet;

namespace {

class PostponeSheetTest : public SheetsFixture {
protected:
    PostponeSheet* Open(const Wish& wish) {
        auto* sheet = new PostponeSheet(*mWindow, wish, DataSet().GetActionQueue());
        mDriver.Pump();
        return sheet;
    }
    Wish DueAt(const char* name, Time when) {
        Wish wish = DataSet().FindWishByName(name);
        wish->SetWishScheduleType(kScheduleByDueDate);
        wish->SetWishScheduledTime(when);
        return wish;
    }
    // Scheduled by calendar with one all-day event on the day.
    Wish AllDayOn(const char* name, Time day) {
        Wish wish = DataSet().FindWishByName(name);
        wish->SetWishScheduleType(kScheduleByCalendar);
        DataSet().CreateAppointment(wish->GetWishID(), day, false, 0);
        return wish;
    }
    Time Today() { return Time::Now().DateOnly(); }
};

TEST_F(PostponeSheetTest, ProposesTheDueTimeOrNow) {
    const struct {
        const char* name;
        Time due;
        Time shown;
    } rows[] = {
        {"due tomorrow at 14:30", Today() + Minutes(1440 + 870), Today() + Minutes(1440 + 870)},
        {"overdue", Today() - Minutes(1440), Time::Now()},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PostponeSheet* sheet = Open(DueAt("Vacuum", row.due));
        EXPECT_FALSE(sheet->IsByCalendar());
        EXPECT_EQ(sheet->GetDateClock().GetDate(), row.shown.DateOnly());
        EXPECT_EQ(sheet->GetTimeClock().GetTime(), row.shown.TimeOnly());
        EXPECT_TRUE(sheet->GetTimeClock().IsEnabled());
        Press(sheet->GetWindowRef(), "Cancel");
    }
}

TEST_F(PostponeSheetTest, PostponeSetsTheChosenTimeAndUndoRestoresIt) {
    const Time due = Today() + Minutes(1440 + 870);
    const Wish vacuum = DueAt("Vacuum", due);
    PostponeSheet* sheet = Open(vacuum);
    sheet->GetDateClock().SetDate(Today() + Minutes(3 * 1440));
    sheet->GetTimeClock().SetTime(Minutes(9 * 60 + 15));
    Press(sheet->GetWindowRef(), "Postpone");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(vacuum->GetScheduledTime(), Today() + Minutes(3 * 1440 + 555));
    EXPECT_EQ(UndoName(), "Postpone Task");
    DataSet().GetActionQueue().Undo();
    EXPECT_EQ(vacuum->GetScheduledTime(), due);
}

// Postpone clicked while the keys are still in the date's year: one or two
// digits are the year of that ending nearest today; a year the date cannot
// hold beeps and comes back as it was, and the sheet stays for another.
TEST_F(PostponeSheetTest, AYearStillBeingTypedMeansWhatThePersonMeans) {
    CFLocaleSetCurrentIdentifier("en_US");
    const Wish vacuum = DueAt("Vacuum", Today() + Minutes(1440 + 870));
    PostponeSheet* sheet = Open(vacuum);
    sheet->GetDateClock().GrabKeyboardFocus();
    mDriver.Type("12/15/17");
    Press(sheet->GetWindowRef(), "Postpone");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(vacuum->GetScheduledTime(), static_cast<Time>(Date(2017, 12, 15, 14, 30)));

    for (const char* typed : {"12/15/201", "12/15/6000"}) {
        SCOPED_TRACE(typed);
        sheet = Open(vacuum);
        const Time proposed = sheet->GetDateClock().GetDate();
        const std::uint32_t serial = Serial();
        const std::size_t beeps = mDriver.GetBeeps().size();
        sheet->GetDateClock().GrabKeyboardFocus();
        mDriver.Type(typed);
        Press(sheet->GetWindowRef(), "Postpone");
        EXPECT_TRUE(SheetShows());
        EXPECT_EQ(mDriver.GetBeeps().size(), beeps + 1);
        EXPECT_EQ(sheet->GetDateClock().GetDate(), proposed);
        EXPECT_EQ(Serial(), serial);
        Press(sheet->GetWindowRef(), "Cancel");
        EXPECT_FALSE(SheetShows());
    }
    CFLocaleSetCurrentIdentifier(nullptr);
}

TEST_F(PostponeSheetTest, AnAllDayCalendarTaskKeepsTheDateOnly) {
    const Wish groceries = AllDayOn("Buy groceries", Today() + Minutes(1440));
    PostponeSheet* sheet = Open(groceries);
    ASSERT_TRUE(sheet->IsByCalendar());
    EXPECT_EQ(sheet->GetSpecificTimeBox().GetValue(), 0);
    EXPECT_FALSE(sheet->GetTimeClock().IsEnabled());
    // Ticking the box makes the time clock usable, clearing it again not.
    Press(sheet->GetWindowRef(), "Time:");
    EXPECT_TRUE(sheet->GetTimeClock().IsEnabled());
    Press(sheet->GetWindowRef(), "Time:");
    EXPECT_FALSE(sheet->GetTimeClock().IsEnabled());

    sheet->GetDateClock().SetDate(Today() + Minutes(4 * 1440));
    Press(sheet->GetWindowRef(), "Postpone");
    Context::Appointment event;
    DataSet().NextOccurrence(groceries->GetWishID(), Today(), event);
    ASSERT_TRUE(event);
    EXPECT_FALSE(event->IsSpecificTime());
    EXPECT_EQ(event->GetStartTime().DateOnly(), Today() + Minutes(4 * 1440));
}

TEST_F(PostponeSheetTest, CancelAndATaskDoneMeanwhileAddNoStep) {
    const Wish vacuum = DueAt("Vacuum", Today() + Minutes(1440));
    const std::uint32_t serial = Serial();
    Press(Open(vacuum)->GetWindowRef(), "Cancel");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(Serial(), serial);

    // A sync marks the task done while the sheet shows.
    PostponeSheet* sheet = Open(vacuum);
    vacuum->ToggleWishDone(DataSet());
    ASSERT_FALSE(PostponeAction::CanPostpone(vacuum));
    const std::uint32_t before = Serial();
    Press(sheet->GetWindowRef(), "Postpone");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(Serial(), before);
}

} // namespace
