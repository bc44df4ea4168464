// The event page over the sample document, driven with real input: a date
// typed into the date field with its separators and left with one Tab, a
// month the field cannot hold refused with a beep, every way out of the date
// reading it alike, and one occurrence of a daily event moved through the
// question of which occurrences a change is for, answered with clicks.
#include "Mac/Interface/Common/AppointmentModificationCheck.h"
#include "Mac/Interface/Details/AppointmentDetails.h"
#include "Mac/Interface/Sheets/AppointmentModSheet.h"

#include "Engine/Context.h"
#include "Engine/SampleData.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/ClockControl.h"
#include "Interface/Controls/RadioButton.h"
#include "Mac/Sources/MerrowDocument.h"
#include "STL/AppointmentRecord.h"
#include "STL/AppointmentRepeatRule.h"
#include "planner/Mac/Interface/RealInput/RealInputFixture.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/Sound.h>
#include <CoreFoundation/CFLocale.h>

#include <atomic>
#include <memory>
#include <vector>

using Vantrell::Merrow::Interface::AppointmentDetails;
using Vantrell::Merrow::Interface::AppointmentModificationCheck;
using Vantrell::Merrow::Interface::AppointmentModSheet;

namespace {

using namespace RealInput;
using MacFramework::String;
using Appointment = RefcountedReference<AppointmentRecord>;

Time At(int year, int month, int day, int hour = 0) {
    return Date(year, month, day, hour, 0);
}

class EventEditingRealInput : public RealInputFixture {
protected:
    void SetUp() override {
        RealInputFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The date field reads month, day, year.
        CFLocaleSetCurrentIdentifier("en_US");
        Carbon::SetBeepRecorder([this](short) { ++mBeeps; });
        mDocument = new MerrowDocument(false);
        Vantrell::Merrow::CreateSampleData(mDocument->GetDataSet());
        mWindow = new TestSupport::TestMainWindow(mDocument);
        mWindow->mAppointmentCheck =
            std::make_shared<AppointmentModificationCheck>(*mWindow, *mDocument);
        mDetails = &mWindow->AddView<AppointmentDetails>(*mDocument, *mWindow);
        const Rect content{80, 60, 440, 480};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &content);
        mDetails->SetBounds(CGRectMake(0, 0, 420, 360));
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());
    }
    void TearDown() override {
        if (mWindow != nullptr) {
            mWindow->Close();
        }
        Carbon::SetBeepRecorder({});
        CFLocaleSetCurrentIdentifier(nullptr);
        RealInputFixture::TearDown();
    }

    Context& DataSet() { return mDocument->GetDataSet(); }
    // A task of its own with one event; daily until the end when given.
    Appointment NewEvent(const char* name, Time start, Time end = Time()) {
        Wish task = DataSet().CreateWish(String::UTF8(name), Wish(), 0);
        task->SetWishScheduleType(kScheduleByCalendar);
        Appointment event = DataSet().CreateAppointment(task->GetWishID(), start, true, 0);
        if (end.IsSet()) {
            event->SetRepeatType(kRepeatDaily);
            event->SetRepeatLastTime(end);
        }
        return event;
    }
    std::vector<Appointment> EventsOf(const Appointment& event) {
        std::vector<Appointment> events;
        DataSet().ExistingAppointmentsForWish(event->GetWishID(), events);
        return events;
    }
    // The global point of the date field's first part, the month.
    HIPoint MonthField() {
        MacFramework::ClockControl& clock = mDetails->GetDateClock();
        HIRect frame{};
        HIViewGetFrame(clock.GetControlRef(), &frame);
        return CarbonDriver::ToGlobal(clock.GetControlRef(),
                                      CGPointMake(10, frame.size.height / 2));
    }
    AppointmentModSheet* Sheet() {
        WindowRef sheet = Carbon::GetWindowSheet(mWindow->GetWindowRef());
        return sheet != nullptr ? dynamic_cast<AppointmentModSheet*>(
                                      MacFramework::Window::GetWindowObject(sheet))
                                : nullptr;
    }
    // The global point in the middle of a view of the sheet.
    static HIPoint Middle(HIViewRef view) {
        HIRect bounds{};
        HIViewGetBounds(view, &bounds);
        return CarbonDriver::ToGlobal(view, CGPointMake(MidX(bounds), MidY(bounds)));
    }

    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
    AppointmentDetails* mDetails = nullptr;
    std::atomic<int> mBeeps = 0;
};

} // namespace

// A date typed with its slashes lands in its three parts and one Tab leaves
// the field, moving the event; a month of 16 is refused with a beep and the
// field keeps its month.
TEST_F(EventEditingRealInput, ADateTypedWithSlashesAndLeftWithTabMovesTheEvent) {
    const Appointment event = NewEvent("Dentist", At(2026, 12, 15, 9));
    DataSet().Select(event, event->GetStartTime(), false);
    EXPECT_TRUE(Drive(
        {Step(ClickAt(MonthField()), [&] { return mDetails->GetDateClock().HasKeyboardFocus(); }),
         Step({"type", "--delay", "30", "12/18/2026"}), Step({"key", "Tab"})},
        [&] { return event->GetStartTime() == At(2026, 12, 18, 9); }))
        << Date(event->GetStartTime()).mDay;
    EXPECT_FALSE(mDetails->GetDateClock().HasKeyboardFocus());
    Keep(mWindow->GetWindowRef(), "event-date-typed");

    const int beeps = mBeeps;
    EXPECT_TRUE(Drive(
        {Step(ClickAt(MonthField()), [&] { return mDetails->GetDateClock().HasKeyboardFocus(); }),
         Step({"type", "--delay", "30", "16"}), Step({"key", "Tab"})},
        [&] { return mBeeps > beeps; }));
    EXPECT_EQ(event->GetStartTime(), At(2026, 12, 18, 9));
    EXPECT_EQ(mDetails->GetDateClock().GetDate(), At(2026, 12, 18));
}

// Every way out of the event's date reads what was typed alike: a refused
// part (a year outside 1601 to 5000, a day its month does not have) comes
// back alone with one beep and the rest typed stays; a two-digit year is read
// near today. Tab, Shift-Tab and a click in the time leave the field and move
// the event to the date it shows; Return and Enter keep the keys in the field
// and move nothing over a refused date, and a Tab then moves the event to
// the date shown.
TEST_F(EventEditingRealInput, EveryWayOutOfTheDateReadsItAlike) {
    const struct {
        const char* name;
        std::vector<std::string> keys; // none: a click in the time
        bool leaves;
    } ways[] = {
        {"Tab", {"key", "Tab"}, true},         {"Shift-Tab", {"key", "shift+Tab"}, true},
        {"a click in the time", {}, true},     {"Return", {"key", "Return"}, false},
        {"Enter", {"key", "KP_Enter"}, false},
    };
    const struct {
        const char* typed;
        Time moved; // the event's start once the date counts
        bool refused;
    } inputs[] = {
        {"12/20/207", At(2026, 12, 20, 9), true},
        {"2/30/2027", At(2027, 2, 15, 9), true},
        {"12/20/27", At(2027, 12, 20, 9), false},
    };
    MacFramework::ClockControl& clock = mDetails->GetDateClock();
    auto inTime = [&] {
        HIRect bounds{};
        HIViewGetBounds(mDetails->GetTimeClock().GetControlRef(), &bounds);
        return ClickAt(CarbonDriver::ToGlobal(mDetails->GetTimeClock().GetControlRef(),
                                              CGPointMake(10, MidY(bounds))));
    };
    for (const auto& way : ways) {
        for (const auto& input : inputs) {
            SCOPED_TRACE(std::string(way.name) + ", " + input.typed);
            const Appointment event = NewEvent("Dentist", At(2026, 12, 15, 9));
            DataSet().Select(event, event->GetStartTime(), false);
            const int before = mBeeps;
            std::vector<Step> steps{
                Step(ClickAt(MonthField()), [&] { return clock.HasKeyboardFocus(); }),
                Step({"type", "--delay", "30", input.typed})};
            if (way.keys.empty()) {
                steps.emplace_back(inTime);
            } else {
                steps.emplace_back(way.keys);
            }
            const bool waits = !way.leaves && input.refused;
            steps.back().mUntil = [&, waits] {
                const LongDateRec shown = [&] {
                    LongDateRec date{};
                    GetControlData(clock.GetControlRef(), kControlNoPart, kControlClockLongDateTag,
                                   sizeof(date), &date, nullptr);
                    return date;
                }();
                const Date expected(input.moved);
                return shown.year == expected.mYear && shown.month == expected.mMonth &&
                       shown.day == expected.mDay && clock.HasKeyboardFocus() == !way.leaves &&
                       event->GetStartTime() == (waits ? At(2026, 12, 15, 9) : input.moved);
            };
            if (waits) {
                steps.emplace_back(std::vector<std::string>{"key", "Tab"},
                                   [&] { return event->GetStartTime() == input.moved; });
            }
            EXPECT_TRUE(Drive(std::move(steps)));
            EXPECT_EQ(mBeeps - before, input.refused ? 1 : 0);
            EXPECT_EQ(event->GetStartTime(), input.moved);
        }
    }
}

// One occurrence of a daily event moved by typing its new date: the
// question comes when the keys leave the field, and "Just" with OK, both
// clicked, moves that occurrence only.
TEST_F(EventEditingRealInput, OneOccurrenceMovesThroughTheQuestion) {
    const Appointment event = NewEvent("Stretch", At(2026, 12, 14, 9), At(2026, 12, 20));
    DataSet().Select(event, At(2026, 12, 16, 9), false);
    EXPECT_TRUE(Drive(
        {Step(ClickAt(MonthField()), [&] { return mDetails->GetDateClock().HasKeyboardFocus(); }),
         Step({"type", "--delay", "30", "12/17/2026"}), Step({"key", "Tab"})},
        [&] { return Sheet() != nullptr; }));
    EXPECT_TRUE(event->OccursAt(At(2026, 12, 16, 9))) << "nothing changes before the answer";
    AppointmentModSheet* sheet = Sheet();
    ASSERT_NE(sheet, nullptr);
    Keep(sheet->GetWindowRef(), "event-occurrence-question");
    HIViewRef ok = CarbonDriver::FindViewByTitle(sheet->GetWindowRef(), "OK");
    ASSERT_NE(ok, nullptr);
    EXPECT_TRUE(Drive({Step(ClickAt(Middle(sheet->GetJustThisButton().GetControlRef())),
                            [&] { return sheet->GetJustThisButton().GetValue() != 0; }),
                       Step(ClickAt(Middle(ok)))},
                      [&] { return Sheet() == nullptr && EventsOf(event).size() == 2; }));
    EXPECT_FALSE(event->OccursAt(At(2026, 12, 16, 9)));
    EXPECT_EQ(event->GetStartTime(), At(2026, 12, 14, 9));
    for (const Appointment& each : EventsOf(event)) {
        if (each != event) {
            EXPECT_EQ(each->GetStartTime(), At(2026, 12, 17, 9));
            EXPECT_EQ(each->GetRepeatType(), kRepeatNone);
        }
    }
    EXPECT_EQ(mDetails->GetDateClock().GetDate(), At(2026, 12, 17));
    Keep(mWindow->GetWindowRef(), "event-occurrence-moved");
}
