// The event page, its scope question and its days picker on the sample
// document, driven as a person would: what the Repeats tab shows for each
// rule, the edits that ask which occurrences they change and those that do
// not, typing that becomes one step, numbers the record cannot hold, and
// Find hits in the notes; and the pictures of the Repeats tab and the sheet.
#include "Mac/Interface/Details/AppointmentDetails.h"
#include "DetailsFixture.h"

#include "Engine/FindAction.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/Selection.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/BevelButton.h"
#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/ClockControl.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/PopupButton.h"
#include "Interface/Controls/RadioButton.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/TabsControl.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Interface/Layouts/PagedLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Interface/Common/AppointmentModificationCheck.h"
#include "Mac/Interface/Details/DaysOfWeekPicker.h"
#include "Mac/Interface/Details/DurationPicker.h"
#include "Mac/Interface/Sheets/AppointmentModSheet.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "STL/AppointmentRepeatRule.h"
#include "Support/GoldenPictures.h"
#include "Support/TestPictures.h"

#include <Carbon/MacWindows.h>
#include <Carbon/Navigation.h>
#include <Carbon/TextEditing.h>
#include <CoreFoundation/CFLocale.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <unistd.h>

using Vantrell::Merrow::Interface::AppointmentDetails;
using Vantrell::Merrow::Interface::AppointmentModificationCheck;
using Vantrell::Merrow::Interface::AppointmentModSheet;
using Vantrell::Merrow::Interface::DaysOfWeekPicker;

using MacFramework::String;

namespace DetailsTest {
namespace {

// The fixture puts one event pane into the document window and lays it out. Tests select an
// occurrence, edit through the pane's controls or commands, and answer the sheet that comes down
// on the window. The sheet is looked up anew through the window each time rather than kept,
// because an answer, a cancel or a closing window takes it away.
class AppointmentDetailsTest : public DetailsFixture {
public:
    AppointmentDetailsTest() {
        // The clocks read dates in the locale's order: month, day, year.
        CFLocaleSetCurrentIdentifier("en_US");
        // The check hangs on the window as a shared object, made for this window and this
        // document, and it is in place before the pane is added.
        Window().mAppointmentCheck =
            std::make_shared<AppointmentModificationCheck>(Window(), Document());
        mDetails = &Window().AddView<AppointmentDetails>(Document(), Window());
        Layout(*mDetails);
    }
    // The locale identifier outlives the fixture, so it is handed back here; otherwise en_US would
    // carry over into tests that run later in the same process.
    ~AppointmentDetailsTest() override { CFLocaleSetCurrentIdentifier(nullptr); }

    AppointmentDetails& Details() { return *mDetails; }
    AppointmentModificationCheck& Check() { return *Window().mAppointmentCheck; }
    // HIViewIsVisible also says no for a view inside a hidden parent, so a row of a tab can be
    // checked only once that tab is the page shown. Tests call ShowTab first for this reason.
    static bool Shown(MacFramework::Control& control) {
        return HIViewIsVisible(control.GetControlRef());
    }
    // The sample document's weekly meeting, reached through its task's name. Tests count on the
    // task having exactly one event, lasting 60 minutes and repeating every week from a Tuesday.
    Appointment Meeting() {
        Wish wish = Document().FindWishByName("Attend weekly project meetings");
        std::vector<Appointment> events;
        Document().ExistingAppointmentsForWish(wish->GetWishID(), events);
        EXPECT_EQ(events.size(), 1U);
        return events.front();
    }
    // The occurrence selected as a click in a calendar selects it.
    void Select(const Appointment& event, Time occurrence) {
        Document().Select(event, occurrence, false);
        // Which rows the pane shows depends on the event's rule, so it is laid out again after
        // each selection, before a test clicks at points inside its controls.
        Layout(*mDetails);
    }
    void ShowTab(AppointmentDetails::Tab tab) {
        Details().GetTabs().ShowPage(tab);
        Layout(*mDetails);
    }
    // Null means that no sheet is up or that the sheet is of another class, since the cast fails
    // for both alike. A null here therefore says that no question about occurrences is showing,
    // not that the window has no sheet at all.
    AppointmentModSheet* Sheet() {
        WindowRef sheet = Carbon::GetWindowSheet(Window().GetWindowRef());
        return sheet ? dynamic_cast<AppointmentModSheet*>(
                           MacFramework::Window::GetWindowObject(sheet))
                     : nullptr;
    }
    // Clicks the sheet's button with this title and pumps events until the answer has been acted
    // on. A failed ASSERT leaves this helper but not the calling test, so the checks after a
    // missing button still run and fail in their turn.
    void Press(const char* title) {
        AppointmentModSheet* sheet = Sheet();
        ASSERT_NE(sheet, nullptr);
        HIViewRef button = CarbonDriver::FindViewByTitle(sheet->GetWindowRef(), title);
        ASSERT_NE(button, nullptr) << title;
        Driver().Click(button, CGPointMake(10, 8));
        Driver().Pump();
    }
    // Leaves the field empty and still holding the keyboard focus, with the edit not yet
    // committed. Callers then type into it, or make something else finish the edit, such as a Tab,
    // a click elsewhere or a save.
    void ClearField(MacFramework::EditText& field) {
        field.GrabKeyboardFocus();
        field.SelectAll();
        Driver().PressKey(0x33, kBackspaceCharCode);
    }
    // Writes the window's picture to a file first and then compares that file with the stored
    // picture of the same name, so the new picture is on disk when the comparison fails.
    void Picture(const char* name, WindowRef window) {
        const std::filesystem::path png = TestPictures::PathOf(name);
        ASSERT_TRUE(Driver().Snapshot(window, png.c_str()));
        EXPECT_TRUE(GoldenPictures::MatchesGolden(png));
    }

    AppointmentDetails* mDetails = nullptr;
};

TEST_F(AppointmentDetailsTest, PicturesOfTheRepeatsTabAndTheSheet) {
    Appointment meeting = Meeting();
    const Time second = meeting->NextOccurrence(meeting->GetStartTime(), false);
    Select(meeting, second);
    ShowTab(AppointmentDetails::kRepeatsTab);
    EXPECT_EQ(Details().GetEventName().GetText().to_utf8(), "Attend weekly project meetings");
    // Bit n of the mask stands for day n counted from Sunday as 0, so 1 << 2, or 4, is Tuesday
    // alone.
    EXPECT_EQ(Details().GetDaysPicker().GetDaysOfWeek(), 1 << 2) << "Tuesdays";
    Picture("event-details-repeats.png", Window().GetWindowRef());

    // Setting the picker from code stands in for typing, and the 'Dura' command sent next is what
    // the pane acts on. Tests that need a question about a duration use this same pair of calls.
    Details().GetDurationPicker().SetDuration(Minutes(90));
    ASSERT_EQ(Details().ProcessCommand(HICommand{0, 'Dura', {}}, 0), noErr);
    ASSERT_NE(Sheet(), nullptr);
    Picture("event-modification-sheet.png", Sheet()->GetWindowRef());
    // The question is answered with Cancel so that the meeting keeps its 60 minutes and no sheet
    // is left up when the fixture is torn down.
    Press("Cancel");
}

// What the Repeats tab shows for each rule of the record.
TEST_F(AppointmentDetailsTest, TheRepeatRuleShowsItsRows) {
    Appointment meeting = Meeting();
    Select(meeting, meeting->GetStartTime());
    ShowTab(AppointmentDetails::kRepeatsTab);
    struct Row {
        AppointmentRepeatType type;
        MenuItemIndex item;
        int page; // -1: the frequency row is hidden
        bool days, week;
    };
    // Popup items count from 1 and start with the item for no repeat, so daily is 2 and yearly is
    // 6. The two monthly rules have items of their own but share units page 2, and differ in
    // whether the week row shows. The row without a repeat comes last, so it must hide what the
    // rows before it had shown.
    const Row rows[] = {
        {kRepeatDaily, 2, 0, false, false},         {kRepeatWeekly, 3, 1, true, false},
        {kRepeatMonthlyByDate, 4, 2, false, false}, {kRepeatMonthlyByWeek, 5, 2, false, true},
        {kRepeatYearly, 6, 3, false, false},        {kRepeatNone, 1, -1, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        // The rule is set on the record and not through the popup, so no question comes up. The
        // test sees whether the pane follows a change made elsewhere.
        meeting->SetRepeatType(row.type);
        Layout(Details());
        EXPECT_EQ(Details().GetRepeatPopup().SelectedMenuItemIndex(), row.item);
        EXPECT_EQ(Shown(Details().GetFrequencyField()), row.page >= 0);
        EXPECT_EQ(Shown(Details().GetEveryLabel()), row.page >= 0);
        // Without a repeat there is no page to expect, and -1 would match none, so the units are
        // left unchecked for that row.
        if (row.page >= 0) {
            EXPECT_EQ(Details().GetUnits().GetCurrentPage(), row.page);
        }
        EXPECT_EQ(Shown(Details().GetDaysPicker()), row.days);
        EXPECT_EQ(Shown(Details().GetOnLabel()), row.days);
        EXPECT_EQ(Shown(Details().GetWeekPopup()), row.week);
        EXPECT_EQ(Shown(Details().GetOnTheLabel()), row.week);
        EXPECT_EQ(Shown(Details().GetEndingBox()), row.page >= 0);
    }
    // A monthly event on a weekday names the weekday of its start.
    meeting->SetRepeatType(kRepeatMonthlyByWeek);
    EXPECT_EQ(Details().GetDayName().GetText().to_utf8(), "Tuesday");

    struct Week {
        std::int8_t occurrence;
        MenuItemIndex item;
    };
    // Stored weeks count from 0 and popup items from 1, so 0 to 3 give items 1 to 4, and -1 gives
    // the fifth item. A value outside these, such as 7, falls back to the first item.
    for (const Week week :
         {Week{0, 1}, Week{1, 2}, Week{2, 3}, Week{3, 4}, Week{-1, 5}, Week{7, 1}}) {
        SCOPED_TRACE(week.occurrence);
        meeting->SetRepeatOccurrence(week.occurrence);
        EXPECT_EQ(Details().GetWeekPopup().SelectedMenuItemIndex(), week.item);
    }
}

// A new series applies at once; its next edit asks, and Cancel puts the
// pane back; the item the event has adds no step.
TEST_F(AppointmentDetailsTest, MakingAnEventRepeatAppliesAtOnceAndTheNextEditAsks) {
    Wish task = NewCalendarTask("Water the plants", Now());
    Appointment event = NewEvent(task, At(2026, 3, 4, 9));
    Select(event, event->GetStartTime());
    ShowTab(AppointmentDetails::kRepeatsTab);

    // Item 1 is the one for no repeat, which this new event already has. Choosing it must leave
    // the undo list empty.
    ChoosePopupItem(Details().GetRepeatPopup().GetControlRef(), 1);
    EXPECT_EQ(UndoName(), "(none)") << "the item the event has";

    // Item 2 makes the event daily. It has a single occurrence up to now, so there is nothing to
    // ask about and the change goes straight into the record.
    ChoosePopupItem(Details().GetRepeatPopup().GetControlRef(), 2);
    EXPECT_EQ(Sheet(), nullptr);
    EXPECT_EQ(event->GetRepeatType(), kRepeatDaily);
    EXPECT_EQ(UndoName(), "Change Repeat Type");

    Layout(Details());
    // The popup already reads weekly, item 3, while the question is up, although the record is
    // still daily. Cancel has to bring the popup back to item 2 as well as leave the record alone.
    ChoosePopupItem(Details().GetRepeatPopup().GetControlRef(), 3);
    ASSERT_NE(Sheet(), nullptr) << "a repeating event asks";
    Press("Cancel");
    EXPECT_EQ(Sheet(), nullptr);
    EXPECT_EQ(event->GetRepeatType(), kRepeatDaily);
    EXPECT_EQ(Details().GetRepeatPopup().SelectedMenuItemIndex(), 2) << "the pane is put back";
}

// The sheet offers the split only between the first and the last
// occurrence; OK untouched changes the whole series, and the next change
// asks again.
TEST_F(AppointmentDetailsTest, TheSheetOffersTheChoicesTheOccurrenceAllows) {
    Wish task = NewCalendarTask("Stretch", Now());
    Appointment event = NewEvent(task, At(2026, 3, 4, 9), true, true);
    // The last time is midnight at the start of 6 March, yet the 9:00 occurrence of that day still
    // belongs to the series. That gives three occurrences, on the 4th, 5th and 6th, and only the
    // middle one has others on both sides to split between.
    event->SetRepeatLastTime(At(2026, 3, 6));
    struct Row {
        Time occurrence;
        bool split;
    };
    for (const Row row : {Row{At(2026, 3, 4, 9), false}, Row{At(2026, 3, 5, 9), true},
                          Row{At(2026, 3, 6, 9), false}}) {
        Select(event, row.occurrence);
        Details().GetDurationPicker().SetDuration(Minutes(45));
        Details().ProcessCommand(HICommand{0, 'Dura', {}}, 0);
        AppointmentModSheet* sheet = Sheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(Shown(sheet->GetThisAndFutureButton()), row.split);
        // The button names the occurrence's date. Looking for the year alone keeps the check
        // independent of how the rest of the date is written.
        EXPECT_NE(sheet->GetJustThisButton().GetTitle().to_utf8().find("2026"), std::string::npos);
        EXPECT_NE(sheet->GetQuestion().GetText().to_utf8().find("Stretch"), std::string::npos);
        Press("Cancel");
        // The picker was set to 45 minutes before the question, so this holds only if Cancel makes
        // the pane read the event again.
        EXPECT_EQ(Details().GetDurationPicker().GetDuration(), event->GetDuration())
            << "the pane shows the event again";
    }

    Select(event, At(2026, 3, 5, 9));
    Details().GetDurationPicker().SetDuration(Minutes(45));
    Details().ProcessCommand(HICommand{0, 'Dura', {}}, 0);
    // No radio button has been clicked, so this takes the sheet's starting choice, which is the
    // whole series.
    Press("OK");
    EXPECT_EQ(event->GetDuration(), 45);
    EXPECT_EQ(UndoName(), "Change Duration");

    // The same occurrence is still selected and the last question was answered a moment ago. The
    // sheet must come up again, because an answer counts for one change and is not remembered.
    Details().GetDurationPicker().SetDuration(Minutes(30));
    Details().ProcessCommand(HICommand{0, 'Dura', {}}, 0);
    ASSERT_NE(Sheet(), nullptr) << "each change asks";
    Press("OK");
    EXPECT_EQ(event->GetDuration(), 30);
}

// "Just this" cuts the occurrence out as an event of its own.
TEST_F(AppointmentDetailsTest, JustThisOccurrenceChangesOnlyIt) {
    Appointment meeting = Meeting();
    const Time second = meeting->NextOccurrence(meeting->GetStartTime(), false);
    Select(meeting, second);
    Details().GetDurationPicker().SetDuration(Minutes(120));
    Details().ProcessCommand(HICommand{0, 'Dura', {}}, 0);
    ASSERT_NE(Sheet(), nullptr);
    // The radio button just marks the choice; the change is made when OK is pressed.
    Driver().Click(Sheet()->GetJustThisButton().GetControlRef(), CGPointMake(5, 5));
    Press("OK");
    EXPECT_EQ(meeting->GetDuration(), 60) << "the series keeps its duration";
    EXPECT_FALSE(meeting->OccursAt(second));
    // One undo has to give the series its occurrence back, so cutting it out and changing the new
    // event's duration must not need separate steps.
    ASSERT_TRUE(ChooseMenuCommand('undo'));
    EXPECT_TRUE(meeting->OccursAt(second));
}

// A date or time typed into the fields of one occurrence of a daily series
// and left with Tab asks which occurrences it is for: just that one moves,
// or the whole series by as much (its earlier occurrences stay), or, on
// Cancel, nothing, and the fields show the stored start again.
TEST_F(AppointmentDetailsTest, ATypedStartMovesTheOccurrenceOrTheSeriesAsAnswered) {
    // The expected result of one typed start: where the series begins afterwards, whether it still
    // has its occurrence on 6 March at 9:00, and where the separate event lies, if there is one.
    struct Row {
        const char* name;
        bool date;
        const char* typed;
        const char* answer;
        Time seriesStart;
        bool sixthKept;
        Time single; // the occurrence cut out and moved; 0: none
    };
    // The series runs daily at 9:00 from 4 March and the occurrence of the 6th is selected. Typing
    // the 7th is a shift of one day, so for the whole series the start goes from the 4th to the
    // 5th and the 6th still occurs. Typing 10:30 shifts it by an hour and a half, so 6 March at
    // 9:00 is no longer one of its times even though the day is. The Tab at the end makes the keys
    // leave the field.
    const Row rows[] = {
        {"one occurrence", true, "3/7/2026\t", "Just", At(2026, 3, 4, 9), false, At(2026, 3, 7, 9)},
        {"the series", true, "3/7/2026\t", "All", At(2026, 3, 5, 9), true, Time()},
        {"the series' time", false, "10:30\t", "All", At(2026, 3, 4, 10, 30), false, Time()},
        {"cancelled", true, "3/7/2026\t", "Cancel", At(2026, 3, 4, 9), true, Time()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets a task of its own, so the count of the task's events further down sees
        // nothing from the rows before.
        Wish task = NewCalendarTask(row.name, Now());
        Appointment event = NewEvent(task, At(2026, 3, 4, 9), true, true);
        event->SetRepeatLastTime(At(2026, 3, 10));
        Select(event, At(2026, 3, 6, 9));
        MacFramework::ClockControl& clock =
            row.date ? Details().GetDateClock() : Details().GetTimeClock();
        // Taken before any typing, so that the cancelled row can show that neither the keys nor
        // the question added an undo step.
        const std::uint32_t serial = Document().GetActionQueue().GetCurrentSerialNumber();
        clock.GrabKeyboardFocus();
        Driver().Type(row.typed);
        ASSERT_NE(Sheet(), nullptr) << "asked when the keys leave the field";
        if (std::string(row.answer) == "Just") {
            Driver().Click(Sheet()->GetJustThisButton().GetControlRef(), CGPointMake(5, 5));
            Press("OK");
        } else {
            Press(std::string(row.answer) == "All" ? "OK" : "Cancel");
        }
        EXPECT_EQ(event->GetStartTime(), row.seriesStart);
        EXPECT_EQ(event->OccursAt(At(2026, 3, 6, 9)), row.sixthKept);
        std::vector<Appointment> events;
        Document().ExistingAppointmentsForWish(task->GetWishID(), events);
        // Cutting one occurrence out leaves the series and one new event under the same task; the
        // other answers leave the series alone.
        ASSERT_EQ(events.size(), row.single.IsSet() ? 2U : 1U);
        if (row.single.IsSet()) {
            // The order in which the events come back is not relied on, so the one that is not the
            // series is picked.
            const Appointment& single = events[0] == event ? events[1] : events[0];
            EXPECT_EQ(single->GetStartTime(), row.single);
            EXPECT_EQ(single->GetRepeatType(), kRepeatNone);
        }
        if (std::string(row.answer) == "Cancel") {
            // The clock goes back to the selected occurrence on the 6th and not to the start of
            // the series on the 4th.
            EXPECT_EQ(Details().GetDateClock().GetDate(), At(2026, 3, 6));
            EXPECT_EQ(Document().GetActionQueue().GetCurrentSerialNumber(), serial);
        } else {
            EXPECT_EQ(UndoName(), "Change Start Time");
        }
    }
}

// Typing the frequency, asked about when the typing ends, becomes one step
// under the edit's name, however many keys it took.
TEST_F(AppointmentDetailsTest, TypedFrequencyIsOneStep) {
    Appointment meeting = Meeting();
    Select(meeting, meeting->NextOccurrence(meeting->GetStartTime(), false));
    ShowTab(AppointmentDetails::kRepeatsTab);
    MacFramework::EditText& field = Details().GetFrequencyField();
    field.GrabKeyboardFocus();
    // Taking the focus must not count as an edit; the question waits until a changed value is
    // committed.
    EXPECT_EQ(Sheet(), nullptr) << "nothing is asked before a change";
    field.SelectAll();
    Driver().Type("12");
    // Return ends the edit. The sheet is expected after this key, with both digits typed, so the
    // question is about 12 and not about the 1 that stood there first.
    Driver().PressKey(0x24, '\r');
    ASSERT_NE(Sheet(), nullptr);
    Press("OK");
    EXPECT_EQ(meeting->GetRepeatFrequency(), 12);
    EXPECT_EQ(UndoName(), "Change Frequency");
    ASSERT_TRUE(ChooseMenuCommand('undo'));
    // A single undo goes from 12 straight back to the stored 1, and the field must follow the
    // record.
    EXPECT_EQ(meeting->GetRepeatFrequency(), 1);
    EXPECT_EQ(field.GetText().to_utf8(), "1");
    EXPECT_EQ(UndoName(), "(none)") << "no typing steps are left behind";
}

// The event's number fields given what they cannot take: 0, an empty
// field and more than 65535 are no frequency, an empty field no duration.
// Each is refused in words once the keys have left it, with the stored value
// shown again; every digit the field takes shows. A save that commits the
// field refuses it the same way and saves the stored value.
TEST_F(AppointmentDetailsTest, NumbersTheEventCannotHoldAreRefusedInWords) {
    Wish task = NewCalendarTask("Water the plants", Now());
    Appointment event = NewEvent(task, At(2026, 3, 4, 9), true, true);
    // The stored 2 and 30 differ from everything typed below, so a field that shows them again
    // must have been refilled from the event.
    event->SetRepeatFrequency(2);
    event->SetDuration(Minutes(30));
    Select(event, event->GetStartTime());
    struct Row {
        bool frequency;
        const char* typed;
        const char* shown;
        const char* refusal;
        const char* explanation;
    };
    // The refusal names days because the event repeats daily. The two fields have different
    // ranges: a frequency starts at 1, so 0 is refused, while a duration may be 0 and is refused
    // here for being empty. 70000 is above the limit of 65535.
    const Row rows[] = {
        {true, "0", "2", "Enter a number of days from 1 to 65535.",
         "\u201C0\u201D cannot be used here."},
        {true, "", "2", "Enter a number of days from 1 to 65535.", "The field is empty."},
        {true, "70000", "2", "Enter a number of days from 1 to 65535.",
         "\u201C70000\u201D cannot be used here."},
        {false, "", "30", "Enter a number of minutes from 0 to 9999.", "The field is empty."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.typed);
        ShowTab(row.frequency ? AppointmentDetails::kRepeatsTab : AppointmentDetails::kScheduleTab);
        MacFramework::EditText& field = row.frequency
                                            ? Details().GetFrequencyField()
                                            : Details().GetDurationPicker().GetNumberField();
        ClearField(field);
        Driver().Type(row.typed);
        // Alerts are forgotten after the typing and before the Tab, so the single one counted
        // below comes from leaving the field.
        Driver().ForgetShownAlerts();
        Driver().PressKey(kVK_Tab, '\t');
        Driver().Pump();
        // A refused number must not get as far as the question about occurrences, although the
        // event repeats.
        EXPECT_EQ(Sheet(), nullptr);
        EXPECT_EQ(field.GetText().to_utf8(), row.shown);
        EXPECT_EQ(event->GetRepeatFrequency(), 2);
        EXPECT_EQ(event->GetDuration(), 30);
        // This stops the test when there is no alert, since the next line reads the first one.
        ASSERT_EQ(Driver().GetShownAlerts().size(), 1U);
        const Carbon::AlertDescription& alert = Driver().GetShownAlerts()[0].description;
        EXPECT_EQ(alert.type, kAlertCautionAlert);
        EXPECT_EQ(alert.message, row.refusal);
        EXPECT_EQ(alert.explanation, row.explanation);
    }

    ShowTab(AppointmentDetails::kRepeatsTab);
    MacFramework::EditText& field = Details().GetFrequencyField();
    ClearField(field);
    // The largest frequency allowed. It is accepted, so the series asks its usual question and OK
    // stores the value.
    Driver().Type("65535");
    Driver().PressKey(0x24, '\r');
    Press("OK");
    EXPECT_EQ(event->GetRepeatFrequency(), 65535);
    EXPECT_EQ(field.GetText().to_utf8(), "65535");
    HIRect frame{};
    HIViewGetFrame(field.GetControlRef(), &frame);
    const MacFramework::TextFontStyle style(kThemeApplicationFont, kThemeTextColorBlack);
    // The width is measured in the theme's application font, with 2 points to spare, so that all
    // five digits fit into the field at once.
    EXPECT_GE(frame.size.width, style.TextWidth(CFSTR("65535")) + 2);

    // The field is left empty and uncommitted, so it is the save that has to finish the edit. It
    // must report the refusal once, write the stored 65535 and not fail.
    ClearField(field);
    Driver().ForgetShownAlerts();
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("merrow-event-" + std::to_string(getpid()) + ".mwd");
    // An FSRef can refer only to a file that exists, so an empty one is made before the save. The
    // process ID in its name keeps test runs going on at the same time apart.
    std::ofstream(path).close();
    EXPECT_NO_THROW(Document().SaveAs(VantPlatform::FileSpecification(path).GetFSRef(), false));
    Driver().Pump();
    EXPECT_FALSE(Document().IsModified());
    EXPECT_EQ(event->GetRepeatFrequency(), 65535);
    EXPECT_EQ(field.GetText().to_utf8(), "65535");
    EXPECT_EQ(Driver().GetShownAlerts().size(), 1U);
    std::filesystem::remove(path);
}

// An empty duration finishing inside the next edit is no change, and that
// edit goes through.
TEST_F(AppointmentDetailsTest, AnEmptyDurationIsNoChangeAndTheNextEditGoesThrough) {
    Wish task = NewCalendarTask("Water the plants", Now());
    Appointment event = NewEvent(task, At(2026, 3, 4, 9));
    event->SetDuration(Minutes(30));
    Select(event, event->GetStartTime());
    MacFramework::EditText& field = Details().GetDurationPicker().GetNumberField();
    ClearField(field);
    Driver().ForgetShownAlerts();
    // This click does two things: it takes the keys from the empty duration field, which is
    // refused with one alert, and it clears the time box. The event does not repeat, so no
    // question comes between them, and the last step is the box's own.
    Driver().Click(Details().GetTimeBox().GetControlRef(), CGPointMake(5, 5));
    Driver().Pump();
    EXPECT_FALSE(event->IsSpecificTime());
    EXPECT_EQ(UndoName(), "Change Start Time");
    EXPECT_EQ(event->GetDuration(), 30);
    EXPECT_EQ(field.GetText().to_utf8(), "30");
    EXPECT_EQ(Driver().GetShownAlerts().size(), 1U);
}

// "Time:" clear starts the event at 00:00 with the time clock off; "Ending:"
// takes the end clock's date and goes without a question.
TEST_F(AppointmentDetailsTest, TimeAndEndingBoxes) {
    Wish task = NewCalendarTask("Water the plants", Now());
    Appointment event = NewEvent(task, At(2026, 3, 4, 9), true, true);
    Select(event, event->GetStartTime());
    // The event repeats, so clearing the box asks first, and OK applies it to the whole series.
    // The start then falls from 9:00 to midnight of the same day.
    Driver().Click(Details().GetTimeBox().GetControlRef(), CGPointMake(5, 5));
    Press("OK");
    EXPECT_FALSE(event->IsSpecificTime());
    EXPECT_EQ(Details().GetStartDate(), At(2026, 3, 4));
    EXPECT_FALSE(Details().GetTimeClock().IsEnabled());

    ShowTab(AppointmentDetails::kRepeatsTab);
    EXPECT_FALSE(Details().GetEndClock().IsEnabled());
    // The end clock is still off, but it holds a date that the box takes up when it is ticked. The
    // time of day is dropped: 1 April 15:30 is stored as 1 April 00:00.
    Details().GetEndClock().SetDate(At(2026, 4, 1, 15, 30));
    Driver().Click(Details().GetEndingBox().GetControlRef(), CGPointMake(5, 5));
    EXPECT_EQ(Sheet(), nullptr) << "the ending is the series'";
    EXPECT_EQ(event->GetRepeatLastTime(), At(2026, 4, 1));
    EXPECT_TRUE(Details().GetEndClock().IsEnabled());
    EXPECT_EQ(UndoName(), "Change Ending Date");
    // The second click clears the box, which removes the ending from the record and turns the
    // clock off again, also without a question.
    Driver().Click(Details().GetEndingBox().GetControlRef(), CGPointMake(5, 5));
    EXPECT_FALSE(event->GetRepeatLastTime().IsSet());
    EXPECT_FALSE(Details().GetEndClock().IsEnabled());
}

// An event whose task is gone shows no name, not the previous event's, and
// its task link leads nowhere.
TEST_F(AppointmentDetailsTest, AnEventWithoutItsTaskShowsNoName) {
    Appointment meeting = Meeting();
    Select(meeting, meeting->GetStartTime());
    // The name must be there before the orphan is selected; otherwise an empty name afterwards
    // would prove nothing.
    ASSERT_FALSE(Details().GetEventName().GetText().to_utf8().empty());
    // The first argument is the ID of a task the document does not have, so the event exists
    // without one.
    Appointment orphan = Document().CreateAppointment(0x7ffffff0, At(2026, 3, 4, 9), true, 0);
    Select(orphan, orphan->GetStartTime());
    EXPECT_EQ(Details().GetEventName().GetText().to_utf8(), "");
    // The link counts as handled even though there is no task to go to, and the selection stays on
    // the orphan.
    EXPECT_EQ(Details().ProcessCommand(HICommand{0, 'TkLk', {}}, 0), noErr);
    EXPECT_EQ(Document().GetSelection().GetAppointment(), orphan);

    // The same command on an event that has its task selects that task, which shows that the link
    // does work when there is somewhere to go.
    Select(meeting, meeting->GetStartTime());
    Details().ProcessCommand(HICommand{0, 'TkLk', {}}, 0);
    EXPECT_EQ(Document().GetSelectedWish(),
              Document().FindWishByName("Attend weekly project meetings"));
}

TEST_F(AppointmentDetailsTest, AFindInTheNotesShowsTheNoteTabWithTheTextSelected) {
    Appointment meeting = Meeting();
    meeting->SetNotes(String::UTF8("Agenda: budget review"));
    FindAction(Document(), String::UTF8("budget"), false).Do();
    ASSERT_EQ(Document().GetSelection().GetAppointment(), meeting);
    // The tabs control counts its values from 1 and the Tab constants count from 0, hence the 1
    // added.
    EXPECT_EQ(Details().GetTabs().GetValue(), AppointmentDetails::kNoteTab + 1);
    EXPECT_TRUE(Details().GetNotesView().HasKeyboardFocus());
    TXNOffset start = 0, end = 0;
    TXNGetSelection(Details().GetNotesView().GetTXNObject(), &start, &end);
    // "Agenda: " takes up offsets 0 to 7, so the six letters of "budget" run from 8 up to 14.
    EXPECT_EQ(start, 8U);
    EXPECT_EQ(end, 14U);
}

// The sheet's answer cannot reach an event deleted meanwhile, nor a pane
// whose window closed under it.
TEST_F(AppointmentDetailsTest, TheSheetLeavesAloneWhatWentWhileItShowed) {
    Appointment meeting = Meeting();
    Select(meeting, meeting->NextOccurrence(meeting->GetStartTime(), false));
    Details().GetDurationPicker().SetDuration(Minutes(90));
    Details().ProcessCommand(HICommand{0, 'Dura', {}}, 0);
    ASSERT_NE(Sheet(), nullptr);
    const std::string before = UndoName();
    // The event is marked as deleted while the question about it is up. The handle here still
    // reaches the record, so its duration can be read after the answer.
    meeting->SetRecordExistence(kRecordDeleted);
    Press("OK");
    // OK still closes the sheet, but no step may be added and the duration stays at 60 instead of
    // the 90 that was picked.
    EXPECT_EQ(UndoName(), before);
    EXPECT_EQ(meeting->GetDuration(), 60);
}

TEST_F(AppointmentDetailsTest, ClosingTheWindowCancelsTheSheetFirst) {
    Appointment meeting = Meeting();
    Select(meeting, meeting->NextOccurrence(meeting->GetStartTime(), false));
    Details().GetDurationPicker().SetDuration(Minutes(90));
    Details().ProcessCommand(HICommand{0, 'Dura', {}}, 0);
    AppointmentModSheet* sheet = Sheet();
    ASSERT_NE(sheet, nullptr);
    // The reference is taken while the sheet still exists. Later it is just compared with the
    // windows in the list and not used to reach the sheet.
    WindowRef sheetWindow = sheet->GetWindowRef();
    // With 'no  ' the window closes without asking about unsaved changes, unlike the 'ask ' used
    // in the tests below.
    Window().HandleCloseRequest('no  ', nullptr);
    // The window went with the close, so the fixture's pointer to it is cleared before the
    // teardown could use it.
    mWindow = nullptr;
    for (WindowRef w = GetWindowList(); w != nullptr; w = GetNextWindow(w)) {
        EXPECT_NE(w, sheetWindow);
    }
    // Return would press OK on a sheet that was still listening. With both the sheet and the pane
    // gone, the key must simply find nobody.
    Driver().PressKey(0x24, '\r');
}

// A date still being typed when the window is asked to close asks its
// question first: the window stays for the answer, and the answer applies.
TEST_F(AppointmentDetailsTest, ClosingWithATypedDateOfASeriesAsksFirst) {
    Appointment meeting = Meeting();
    const Time second = meeting->NextOccurrence(meeting->GetStartTime(), false);
    Select(meeting, second);
    Details().GetDateClock().GrabKeyboardFocus();
    // The slash ends the month and moves on to the day, so the 31 typed next replaces the day
    // alone. No Tab follows, which leaves the date uncommitted when the window is asked to close.
    Driver().Type("/");
    Driver().Type("31");
    Window().HandleCloseRequest('ask ', nullptr);
    ASSERT_NE(Sheet(), nullptr);
    // The window must still be among the open ones, because the question needs it and the close
    // waits for the answer.
    EXPECT_NE(std::find(MacFramework::DocumentWindow::GetOpenDocumentWindows().begin(),
                        MacFramework::DocumentWindow::GetOpenDocumentWindows().end(), &Window()),
              MacFramework::DocumentWindow::GetOpenDocumentWindows().end());
    Driver().Click(Sheet()->GetJustThisButton().GetControlRef(), CGPointMake(5, 5));
    Press("OK");
    EXPECT_FALSE(meeting->OccursAt(second));
    // The occurrence now lives on as an event of its own, and the selection has moved with it to
    // the 31st.
    EXPECT_EQ(Date(Document().GetSelection().GetTime()).mDay, 31);
}

// Save, Save As and Close with a date still being typed ask the question
// first; once it is answered the command goes on (the untitled document's
// save sheet, the question about its changes), and Cancel drops it.
TEST_F(AppointmentDetailsTest, ACommandThatAskedGoesOnOnceAnswered) {
    using Client = MacFramework::NavigationDialog::Client;
    // The dialog is the one expected after the answer: the command's own when it goes on, or none
    // when Cancel has dropped it.
    struct Row {
        const char* name;
        std::function<void(MacFramework::DocumentWindow&)> command;
        const char* answer;
        std::uint32_t dialog;
    };
    // Makes a function that sends the given command to the window, so Save and Save As differ in
    // their ID alone.
    const auto save = [](UInt32 id) {
        return [id](MacFramework::DocumentWindow& window) {
            window.ProcessCommand(HICommand{0, id, {}}, 0);
        };
    };
    const auto close = [](MacFramework::DocumentWindow& window) {
        window.HandleCloseRequest('ask ', nullptr);
    };
    const Row rows[] = {
        {"Save, OK", save('save'), "OK", Client::kSaveAsDialog},
        {"Save As, OK", save('svas'), "OK", Client::kSaveAsDialog},
        {"Close, OK", close, "OK", Client::kSaveChangesDialog},
        {"Save, Cancel", save('save'), "Cancel", Client::kNoDialog},
        {"Close, Cancel", close, "Cancel", Client::kNoDialog},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Appointment event =
            NewEvent(NewCalendarTask(row.name, Time()), Date(2026, 12, 1, 9, 0), true, true);
        const Time second = Date(2026, 12, 2, 9, 0);
        Select(event, second);
        Details().GetDateClock().GrabKeyboardFocus();
        // The day goes from 2 to 28 December and stays uncommitted, so the command in the next
        // line is what ends the typing.
        Driver().Type("/28");
        row.command(Window());
        ASSERT_NE(Sheet(), nullptr);
        EXPECT_EQ(Window().GetDialogKind(), Client::kNoDialog) << "nothing before the answer";
        Press(row.answer);
        EXPECT_EQ(Sheet(), nullptr);
        EXPECT_EQ(Window().GetDialogKind(), row.dialog);
        // OK changes the whole series, moving its start by 26 days from 1 to 27 December, so it no
        // longer occurs on the 2nd. After Cancel it still does, and those are the rows that expect
        // no dialog.
        EXPECT_EQ(event->OccursAt(second), row.dialog == Client::kNoDialog);
        // The sheet the command went on to goes with Cancel.
        if (row.dialog != Client::kNoDialog) {
            // Cancelling the dialog keeps the document open and unsaved, so the next row starts
            // with the same window and no dialog on it.
            EXPECT_TRUE(Driver().AnswerNav(kNavUserActionCancel));
            Driver().Pump();
        }
    }
}

// Seven toggles, Sunday first; one click flips one day and sends the
// picker's command once.
class CommandCounter : public MacFramework::VerticalLayout {
public:
    explicit CommandCounter(MacFramework::Control& parent)
        : VerticalLayout(parent, 0)
        , mPicker(*this) {
        // The picker sends this command to the layout around it, where the counter catches it.
        mPicker.SetCommandID('Days');
    }
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override {
        // Returning noErr ends the command here, so each one sent is counted once and does not
        // travel on. Other commands go to the base class.
        if (command.commandID == 'Days') {
            ++mCommands;
            return noErr;
        }
        return VerticalLayout::ProcessCommand(command, modifiers);
    }
    DaysOfWeekPicker mPicker;
    int mCommands = 0;
};

TEST_F(AppointmentDetailsTest, TheDaysPickerReadsAndWritesTheMask) {
    auto& counter = Window().AddView<CommandCounter>();
    Layout(counter);
    DaysOfWeekPicker& picker = counter.mPicker;
    // 0x41 has bits 0 and 6 set, so Sunday and Saturday are on and the five days between them are
    // off.
    picker.SetDaysOfWeek(0x41);
    for (int day = 0; day < 7; ++day) {
        EXPECT_EQ(picker.GetButton(day).GetValue(), day == 0 || day == 6 ? 1 : 0) << day;
    }
    EXPECT_EQ(picker.GetDaysOfWeek(), 0x41);
    // Bit 7 stands for no day. It is dropped, and the two days set before are cleared too, so the
    // mask reads 0.
    picker.SetDaysOfWeek(0x80);
    EXPECT_EQ(picker.GetDaysOfWeek(), 0);

    Driver().Click(picker.GetButton(3).GetControlRef(), CGPointMake(5, 5));
    EXPECT_EQ(picker.GetDaysOfWeek(), 1 << 3);
    // The count is 1 after two calls of SetDaysOfWeek and one click, so setting the mask from code
    // sends no command.
    EXPECT_EQ(counter.mCommands, 1);
}

} // namespace
} // namespace DetailsTest
