// The postpone sheet: the time it proposes, postponing by date and by
// calendar (all-day keeps the date only), a year still being typed, Undo,
// Cancel, and a task that can no longer be postponed.
#include "Mac/Interface/Sheets/PostponeSheet.h"

#include "Engine/Date.h"
#include "Engine/PostponeAction.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "planner/Mac/Interface/Sheets/SheetsFixture.h"

#include <Carbon/TextEditing.h>
#include <CoreFoundation/CFLocale.h>

#include <algorithm>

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
// digits are the year of that ending nearest today.
TEST_F(PostponeSheetTest, AYearStillBeingTypedMeansWhatThePersonMeans) {
    CFLocaleSetCurrentIdentifier("en_US");
    const Wish vacuum = DueAt("Vacuum", Today() + Minutes(1440 + 870));
    PostponeSheet* sheet = Open(vacuum);
    sheet->GetDateClock().GrabKeyboardFocus();
    mDriver.Type("12/15/17");
    Press(sheet->GetWindowRef(), "Postpone");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(vacuum->GetScheduledTime(), static_cast<Time>(Date(2017, 12, 15, 14, 30)));

    CFLocaleSetCurrentIdentifier(nullptr);
}

// Every way out of the date reads it as the Postpone button does: a part it
// refuses (a year outside 1601 to 5000, a day its month does not have) comes
// back alone with a beep, and the rest typed stays; a two-digit year is read
// near today. Confirmed by the button, Return or Enter, a refused date keeps
// the sheet open with nothing postponed, and confirmed again the task is
// postponed to the date shown; left by Tab, Shift-Tab or a click in the time,
// the date shows the same, and Postpone then postpones to it.
TEST_F(PostponeSheetTest, EveryWayOutOfTheDateReadsItAsTheButtonDoes) {
    CFLocaleSetCurrentIdentifier("en_US");
    enum class Door { kButton, kReturn, kEnter, kTab, kShiftTab, kClickInTime };
    const struct {
        const char* name;
        Door door;
    } doors[] = {
        {"the Postpone button", Door::kButton}, {"Return", Door::kReturn},
        {"Enter on the keypad", Door::kEnter},  {"Tab", Door::kTab},
        {"Shift-Tab", Door::kShiftTab},         {"a click in the time", Door::kClickInTime},
    };
    const Wish vacuum = DueAt("Vacuum", Today() + Minutes(1440 + 870));
    const Date proposed(Today() + Minutes(1440));
    const struct {
        const char* typed;
        Date shown; // what the date then shows
        bool refused;
    } inputs[] = {
        {"12/20/207", Date(proposed.mYear, 12, 20, 0, 0), true},
        {"12/20/6000", Date(proposed.mYear, 12, 20, 0, 0), true},
        // The day comes back, held within February.
        {"2/30/2027", Date(2027, 2, std::min(proposed.mDay, 28), 0, 0), true},
        {"12/20/27", Date(2027, 12, 20, 0, 0), false},
    };
    for (const auto& door : doors) {
        for (const auto& input : inputs) {
            SCOPED_TRACE(std::string(door.name) + ", " + input.typed);
            vacuum->SetWishScheduledTime(Today() + Minutes(1440 + 870));
            PostponeSheet* sheet = Open(vacuum);
            const std::uint32_t serial = Serial();
            const std::size_t beeps = mDriver.GetBeeps().size();
            sheet->GetDateClock().GrabKeyboardFocus();
            mDriver.Type(input.typed);
            auto postpone = [&] { Press(sheet->GetWindowRef(), "Postpone"); };
            auto confirm = [&] {
                switch (door.door) {
                case Door::kButton:
                    postpone();
                    return true;
                case Door::kReturn:
                    mDriver.PressKey(kVK_Return, kReturnCharCode);
                    break;
                case Door::kEnter:
                    mDriver.PressKey(kVK_ANSI_KeypadEnter, kEnterCharCode);
                    break;
                case Door::kTab:
                    mDriver.PressKey(kVK_Tab, kTabCharCode);
                    mDriver.Pump();
                    return false;
                case Door::kShiftTab:
                    mDriver.PressKey(kVK_Tab, kTabCharCode, shiftKey);
                    mDriver.Pump();
                    return false;
                case Door::kClickInTime:
                    mDriver.Click(sheet->GetTimeClock().GetControlRef(), CGPointMake(10, 10));
                    mDriver.Pump();
                    return false;
                }
                mDriver.Pump();
                return true;
            };
            const bool confirms = confirm();
            EXPECT_EQ(mDriver.GetBeeps().size() - beeps, input.refused ? 1u : 0u);
            if (confirms && !input.refused) {
                EXPECT_FALSE(SheetShows());
            } else {
                ASSERT_TRUE(SheetShows());
                EXPECT_EQ(Serial(), serial);
                EXPECT_EQ(sheet->GetDateClock().HasKeyboardFocus(), confirms);
                EXPECT_EQ(sheet->GetDateClock().GetDate(), static_cast<Time>(input.shown));
                if (confirms) {
                    confirm();
                } else {
                    postpone();
                }
                EXPECT_FALSE(SheetShows());
            }
            EXPECT_EQ(vacuum->GetScheduledTime().DateOnly(),
                      static_cast<Time>(input.shown).DateOnly());
        }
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
