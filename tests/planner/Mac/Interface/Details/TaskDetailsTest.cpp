// The task page on the sample document, driven as a person would: the
// Happens popup and the controls it shows, the parent row, the sliders and
// clocks with their undo steps, the calendar buttons, typing that must land
// on the task it was typed for, unreadable durations, and Find hits in the
// notes; and the pictures of its General and Time tabs.
#include "Mac/Interface/Details/TaskDetails.h"
#include "DetailsFixture.h"

#include "Engine/Date.h"
#include "Engine/FindAction.h"
#include "Engine/PostponeAction.h"
#include "Engine/Selection.h"
#include "Engine/WishMonitor.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/ClockControl.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/PictureControl.h"
#include "Interface/Controls/PopupButton.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/RangeSlider.h"
#include "Interface/Controls/Slider.h"
#include "Interface/Controls/TabsControl.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Text/DateTimeFormat.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Interface/Details/DurationPicker.h"
#include "Mac/Interface/Details/NextPopupButton.h"
#include "Mac/Interface/Places/PlaceComboBox.h"
#include "Mac/Interface/WishList/WishProxy.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "Support/GoldenPictures.h"
#include "Support/TestPictures.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/Compositing.h>
#include <Carbon/Spelling.h>
#include <Carbon/TextEditing.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::TaskDetails;

using MacFramework::String;

namespace DetailsTest {
namespace {

// The members are public because the row lambdas of AHalfTypedNameStaysWithItsTask call Select
// through a TaskDetailsTest reference, and protected access from the class derived for that test
// would be refused. Each test gets its own fixture, and with it a new details view.
class TaskDetailsTest : public DetailsFixture {
public:
    TaskDetailsTest()
        : mDetails(Window().AddView<TaskDetails>(Document())) {
        Layout(mDetails);
    }

    // The lookup goes by the name the task has now, so a test that renames a task must ask by the
    // new name. A name that is not found fails the test but does not stop it; the caller goes on
    // with an empty wish.
    Wish Task(const char* name) {
        Wish wish = Document().FindWishByName(name);
        EXPECT_TRUE(wish) << name;
        return wish;
    }
    // The selection is made in the document and the page has to follow it by itself. The layout
    // afterwards puts the controls in their places before a test clicks, drags or measures them.
    void Select(const char* name) {
        Document().Select(Task(name));
        Layout(mDetails);
    }
    // HIViewIsVisible counts a view as hidden while a view around it is hidden, so the tab that
    // holds the control must be in front before this is asked.
    static bool Shown(MacFramework::Control& control) {
        return HIViewIsVisible(control.GetControlRef());
    }
    // Writes the window to the named PNG in the tests' picture folder.
    void Picture(const char* name) {
        const std::filesystem::path png = TestPictures::PathOf(name);
        // In a helper the ASSERT leaves only the helper: without a snapshot the comparison is
        // skipped, and the calling test still runs on to its end.
        ASSERT_TRUE(Driver().Snapshot(Window().GetWindowRef(), png.c_str()));
        EXPECT_TRUE(GoldenPictures::MatchesGolden(png));
    }

    TaskDetails& mDetails;
};

TEST_F(TaskDetailsTest, PicturesOfTheGeneralAndTimeTabs) {
    Select("Attend weekly project meetings");
    Picture("task-details-general.png");
    mDetails.DisplayWishTimePanel();
    Layout(mDetails);
    Picture("task-details-time.png");
}

// The red pixels the window shows inside the view, composited as the screen
// shows it.
int RedPixelsIn(WindowRef window, HIViewRef view) {
    // The bitmap is as large as the whole window with its frame, because that is what gets
    // rendered. The view's rectangle is converted to the root view's coordinates below so that
    // both count from the same corner.
    Rect structure{};
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    const int width = structure.right - structure.left, height = structure.bottom - structure.top;
    // Four bytes a pixel and no padding at the end of a row, which is what the index (y * width +
    // x) * 4 below relies on. The vector owns the memory the context draws into and has to outlive
    // it.
    std::vector<unsigned char> pixels(std::size_t(width) * std::size_t(height) * 4);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef context =
        CGBitmapContextCreate(pixels.data(), std::size_t(width), std::size_t(height), 8,
                              std::size_t(width) * 4, rgb, kCGImageAlphaPremultipliedFirst);
    // The context keeps its own reference to the colour space, so this one can be given up at
    // once.
    CGColorSpaceRelease(rgb);
    // Core Graphics counts y from the bottom and HIView from the top. The two calls flip the
    // drawing: y = 0 lands on height, y = 10 on height - 10. Row 0 of the memory is then the top
    // of the window, and the loops can use view coordinates unchanged.
    CGContextTranslateCTM(context, 0, height);
    CGContextScaleCTM(context, 1, -1);
    Carbon::RenderWholeWindow(window, context);
    CGContextRelease(context);
    HIRect frame{};
    HIViewGetBounds(view, &frame);
    HIViewConvertRect(&frame, view, HIViewGetRoot(window));
    int red = 0;
    // Both loops are clipped to the bitmap, so a view that reaches past the window's edge is
    // counted only as far as there are pixels, and the index stays inside the vector.
    for (int y = std::max(0, int(frame.origin.y)); y < std::min(height, int(CGRectGetMaxY(frame)));
         ++y) {
        for (int x = std::max(0, int(frame.origin.x));
             x < std::min(width, int(CGRectGetMaxX(frame))); ++x) {
            // With alpha first the bytes are alpha, red, green, blue. A pixel counts when red
            // exceeds both others by more than 60: (255, 190, 190) counts, (255, 200, 200) does
            // not, nor does any grey, whose three parts are equal.
            const unsigned char* pixel = &pixels[(std::size_t(y) * width + x) * 4];
            red += pixel[1] > pixel[2] + 60 && pixel[1] > pixel[3] + 60;
        }
    }
    return red;
}

// A note checked as it is typed: its misspelt word is underlined in red,
// and with the user's setting off nothing is; the note itself stays.
TEST_F(TaskDetailsTest, TheNoteUnderlinesMisspeltWordsWhileTheSettingIsOn) {
    if (!Carbon::GetSpellChecker()) {
        GTEST_SKIP() << "no dictionary for the locale's language";
    }
    MWUserPrefs& prefs = MWUserPrefs::Get();
    ASSERT_TRUE(prefs.GetCheckSpellingAsYouType()) << "on by default";
    Select("Attend weekly project meetings");
    mDetails.DisplayWishNotesPanel();
    MacFramework::TextView& notes = mDetails.GetNotesView();
    notes.SetText(CFSTR("Bring the agnda and the minutes."));
    Layout(mDetails);
    // Events still waiting are run before the pixels are counted, so the count does not depend on
    // the marks being there as soon as SetText returns.
    Driver().Pump();
    EXPECT_GT(RedPixelsIn(Window().GetWindowRef(), notes.GetControlRef()), 4);
    Picture("task-details-note.png");

    // The text is not touched between the two counts. That the second is exactly zero shows that
    // nothing else in the notes view is red, so the pixels counted before came from the underline.
    prefs.SetCheckSpellingAsYouType(false);
    Driver().Pump();
    EXPECT_EQ(RedPixelsIn(Window().GetWindowRef(), notes.GetControlRef()), 0);
    // The preferences are reached through a static Get and not through the fixture, so the setting
    // is put back for later tests in the same run; this test itself begins by asserting that it is
    // on.
    prefs.SetCheckSpellingAsYouType(true);
    EXPECT_EQ(notes.GetText().to_utf8(), "Bring the agnda and the minutes.");
}

// Which controls the Time page shows for each Happens item, chosen with the
// mouse; the item the task has already performs nothing.
TEST_F(TaskDetailsTest, TheHappensItemShowsItsControls) {
    Select("Meditate"); // routinely
    mDetails.DisplayWishTimePanel();
    Layout(mDetails);
    // One flag stands for controls that come and go together: period for the picker and the
    // next-turn text, date for both clocks, next for the occurrence popup and the Open button.
    struct Row {
        MenuItemIndex item;
        ScheduleType type;
        bool period, date, next, lead;
    };
    // The order matters. Item 2 comes first because the task is routine already, which makes it
    // the choice that must change nothing; every later row starts from the type the row before it
    // left.
    const Row rows[] = {
        {2, kScheduleRoutinely, true, false, false, true},
        {3, kScheduleByDueDate, false, true, false, true},
        {4, kScheduleByCalendar, false, false, true, true},
        {1, kScheduleNone, false, false, false, false},
    };
    const std::string before = UndoName();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.item);
        ChoosePopupItem(mDetails.GetHappensPopup().GetControlRef(), row.item);
        EXPECT_EQ(Task("Meditate")->GetScheduleType(), row.type);
        EXPECT_EQ(UndoName(), row.item == 2 ? before : "Change Schedule Type")
            << "the item the task has adds no step";
        EXPECT_EQ(Shown(mDetails.GetPeriodPicker()), row.period);
        EXPECT_EQ(Shown(mDetails.GetNextTurnText()), row.period);
        EXPECT_EQ(Shown(mDetails.GetDateClock()), row.date);
        EXPECT_EQ(Shown(mDetails.GetTimeClock()), row.date);
        EXPECT_EQ(Shown(mDetails.GetNextPopup()), row.next);
        EXPECT_EQ(Shown(mDetails.GetOpenButton()), row.next);
        EXPECT_EQ(Shown(mDetails.GetLeadTimePicker()), row.lead);
    }
}

// A routine task says when it next falls due, also where a postpone moved
// that turn.
TEST_F(TaskDetailsTest, ARoutineTaskShowsItsNextTurnAlsoWhenPostponed) {
    Select("Meditate"); // every 3 days
    Wish meditate = Task("Meditate");
    mDetails.DisplayWishTimePanel();
    Layout(mDetails);
    // The expected text comes from the formatter with the same arguments the page's text should
    // match, so the test does not spell out a date in one locale's wording.
    EXPECT_EQ(mDetails.GetNextTurnText().GetText().to_utf8(),
              MacFramework::FormatDate(meditate->GetScheduledTime(), 4, 1).to_utf8());
    const Time until = At(2026, 3, 9, 18, 30);
    // Nothing is selected or laid out again after the action, so the new text can only come from
    // the page following the change.
    Document().Perform(std::make_unique<PostponeAction>(meditate, until, true));
    EXPECT_EQ(meditate->GetScheduledTime(), until);
    EXPECT_EQ(mDetails.GetNextTurnText().GetText().to_utf8(),
              MacFramework::FormatDate(until, 4, 1).to_utf8());
}

TEST_F(TaskDetailsTest, LeavingTheCalendarDeletesTheEventsAndUndoBringsThemBack) {
    Select("Attend weekly project meetings");
    mDetails.DisplayWishTimePanel();
    Layout(mDetails);
    const WishID id = Task("Attend weekly project meetings")->GetWishID();
    EXPECT_TRUE(mDetails.GetOpenButton().IsEnabled());
    // There has to be an upcoming occurrence at the start, or finding none after the change would
    // prove nothing.
    ASSERT_TRUE(Document().NextOccurrence(id, Now()).IsSet());
    ChoosePopupItem(mDetails.GetHappensPopup().GetControlRef(), 2);
    EXPECT_FALSE(Document().NextOccurrence(id, Now()).IsSet());
    ASSERT_TRUE(ChooseMenuCommand('undo'));
    EXPECT_TRUE(Document().NextOccurrence(id, Now()).IsSet());
    // The popup returns to item 4, by calendar, without a new selection: Undo brings back the
    // schedule type along with the events, and the page follows.
    EXPECT_EQ(mDetails.GetHappensPopup().SelectedMenuItemIndex(), 4);
    EXPECT_TRUE(Shown(mDetails.GetNextPopup()));
}

TEST_F(TaskDetailsTest, TheParentRowNamesTheParentOrLifeAsAWhole) {
    Select("Finish big project");
    EXPECT_EQ(mDetails.GetParentText().GetText().to_utf8(), "Earn a living");
    EXPECT_TRUE(mDetails.GetParentLink().IsEnabled());
    Driver().Click(mDetails.GetParentLink().GetControlRef(), CGPointMake(8, 8));
    EXPECT_EQ(Document().GetSelectedWish(), Task("Earn a living"));
    EXPECT_EQ(mDetails.GetParentText().GetText().to_utf8(), "Your life as a whole");
    EXPECT_FALSE(mDetails.GetParentLink().IsEnabled());
    // The link is disabled at the top of the tree, so this click must leave the selection where
    // the first one put it.
    Driver().Click(mDetails.GetParentLink().GetControlRef(), CGPointMake(8, 8));
    EXPECT_EQ(Document().GetSelectedWish(), Task("Earn a living"));
}

TEST_F(TaskDetailsTest, APlaceChosenInThePlaceFieldIsOneStepAndTheProxyShowsTheTask) {
    Select("Vacuum");
    Wish vacuum = Task("Vacuum");
    EXPECT_EQ(mDetails.GetProxy().GetWish(), vacuum);
    const PlaceID before = vacuum->GetPlaceID();
    MacFramework::PlaceComboBox& field = mDetails.GetPlaceField();
    EXPECT_EQ(field.GetPlaceID(), before);
    HIViewRef popup = field.GetPopup().GetControlRef();
    // A popup's control value is its chosen item, counted from 1, so adding 1 picks the next place
    // in the menu. This needs a task whose place is not the last item.
    ChoosePopupItem(popup, static_cast<MenuItemIndex>(GetControl32BitValue(popup) + 1));
    EXPECT_NE(vacuum->GetPlaceID(), before);
    EXPECT_EQ(vacuum->GetPlaceID(), field.GetPlaceID());
    EXPECT_EQ(UndoName(), "Change Place");
    ASSERT_TRUE(ChooseMenuCommand('undo'));
    EXPECT_EQ(vacuum->GetPlaceID(), before);
    EXPECT_EQ(field.GetPlaceID(), before) << "the field follows the task";
}

// Counts the task's importance changes as they are made.
class ImportanceCount : public WishMonitor {
public:
    explicit ImportanceCount(Context& context)
        : WishMonitor(context.GetWishUIChannel()) {}
    // The wish is not looked at, so a change to another task would count too; the test moves one
    // task's slider only.
    void ChangedWishImportance(Wish) override { ++mChanges; }
    int mChanges = 0;
};

TEST_F(TaskDetailsTest, SlidersChangeImportanceAndEffortInOneStep) {
    Select("Have a dinner party once a month"); // importance 0.5
    Wish party = Task("Have a dinner party once a month");
    HIViewRef importance = mDetails.GetImportanceSlider().GetSlider().GetControlRef();
    // The same drag runs twice, plain and with Option held. Undo at the end of each pass returns
    // the importance to 0.5, so both start with the slider in the same place.
    for (UInt32 modifiers : {UInt32{0}, UInt32{optionKey}}) {
        SCOPED_TRACE(modifiers);
        // A new counter for each pass starts at zero. It is read before Undo, which changes the
        // importance once more.
        ImportanceCount count(Document());
        Driver().Drag(importance, {{100, 7}, {70, 7}, {40, 7}, {10, 7}}, modifiers);
        EXPECT_LT(party->GetImportance(), 0.2);
        EXPECT_EQ(UndoName(), "Change Importance Slider");
        if (modifiers) {
            EXPECT_GE(count.mChanges, 2) << "live while the slider moves";
        } else {
            EXPECT_EQ(count.mChanges, 1) << "once, on release";
        }
        ASSERT_TRUE(ChooseMenuCommand('undo'));
        EXPECT_EQ(party->GetImportance(), 0.5) << "the whole drag is one step";
    }

    // Two drags are two steps, also with Option held in both.
    Driver().Drag(importance, {{100, 7}, {70, 7}, {50, 7}}, optionKey);
    const double first = party->GetImportance();
    Driver().Drag(importance, {{50, 7}, {30, 7}, {10, 7}}, optionKey);
    // The second drag must really have lowered the value; otherwise finding the first value after
    // Undo would not show that only the second drag was taken back.
    ASSERT_LT(party->GetImportance(), first);
    ASSERT_TRUE(ChooseMenuCommand('undo'));
    EXPECT_EQ(party->GetImportance(), first);

    // The effort slider is on a page of its own, which has to be in front and laid out before the
    // mouse can reach it.
    mDetails.GetTabs().ShowPage(TaskDetails::kEffortTab);
    Layout(mDetails);
    Driver().Drag(mDetails.GetEffortSlider().GetSlider().GetControlRef(), {{100, 7}, {400, 7}});
    EXPECT_EQ(party->GetCreditIncrement(), 2.0);
    EXPECT_EQ(UndoName(), "Change Credit Increment");
}

TEST_F(TaskDetailsTest, TwoDateChangesAreOneUndoStep) {
    Select("Buy groceries");
    Wish groceries = Task("Buy groceries");
    mDetails.DisplayWishTimePanel();
    Layout(mDetails);
    ChoosePopupItem(mDetails.GetHappensPopup().GetControlRef(), 3);
    // Noted after the popup has made the task due by date, because the Undo below should return to
    // this time and not to the schedule the task had before.
    const Time scheduled = groceries->GetScheduledTime();
    MacFramework::ClockControl& clock = mDetails.GetDateClock();
    clock.GrabKeyboardFocus();
    Driver().PressKey(0x7C, kRightArrowCharCode); // from the month to the day
    Driver().Type("20");
    // Return commits the typed day; the task's time is read only after it.
    Driver().PressKey(kVK_Return, kReturnCharCode);
    EXPECT_EQ(Date(groceries->GetScheduledTime()).mDay, 20);
    // Without leaving the clock, the second right arrow would start from the day and move past it,
    // and 21 would go into another part of the date.
    mDetails.GetNameView().GrabKeyboardFocus(); // the clock starts over at the month
    clock.GrabKeyboardFocus();
    Driver().PressKey(0x7C, kRightArrowCharCode);
    Driver().Type("21");
    Driver().PressKey(kVK_Return, kReturnCharCode);
    EXPECT_EQ(Date(groceries->GetScheduledTime()).mDay, 21);
    EXPECT_EQ(UndoName(), "Change Scheduled Time");
    ASSERT_TRUE(ChooseMenuCommand('undo'));
    EXPECT_EQ(groceries->GetScheduledTime(), scheduled);
    // One Undo has taken back both days, so the step now on top is the popup's change made before
    // them.
    EXPECT_EQ(UndoName(), "Change Schedule Type");
}

// A task made due by date is never overdue the moment it is: it falls due
// the same time tomorrow, on the next hour, or at its routine's next turn
// when that is still ahead; one Undo takes the change back.
TEST_F(TaskDetailsTest, ADueDateStartsAhead) {
    // The clock is held at 10:25 on 2 March, so the due times can be written out. Groceries: the
    // same time tomorrow is 10:25 on the 3rd, and the next hour makes it 11:00. Meditate: done at
    // 8:00 on the 1st, plus 3 days, gives 8:00 on the 4th, which is still ahead.
    mClock.Set(At(2026, 3, 2, 10, 25));
    struct Row {
        const char* task;
        void (*prepare)(Wish& task);
        Time due;
    };
    const Row rows[] = {
        {"Buy groceries", [](Wish&) {}, At(2026, 3, 3, 11)},
        {"Meditate", // every 3 days, done last on Sunday morning
         [](Wish& task) { task->SetWishLastDone(At(2026, 3, 1, 8)); }, At(2026, 3, 4, 8)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.task);
        Wish task = Task(row.task);
        row.prepare(task);
        Select(row.task);
        mDetails.DisplayWishTimePanel();
        Layout(mDetails);
        // Type and time are noted after the row's preparation, so Undo is compared with the
        // prepared task and not with the sample document's.
        const ScheduleType type = task->GetScheduleType();
        const Time scheduled = task->GetScheduledTime();
        ChoosePopupItem(mDetails.GetHappensPopup().GetControlRef(), 3);
        EXPECT_EQ(task->GetScheduleType(), kScheduleByDueDate);
        EXPECT_EQ(task->GetScheduledTime(), row.due);
        EXPECT_EQ(mDetails.GetPickerDate(), row.due) << "the clocks show it";
        EXPECT_EQ(UndoName(), "Change Schedule Type");
        ASSERT_TRUE(ChooseMenuCommand('undo'));
        EXPECT_EQ(task->GetScheduleType(), type);
        EXPECT_EQ(task->GetScheduledTime(), scheduled);
    }
}

TEST_F(TaskDetailsTest, TheCalendarButtonsAddAndOpenEvents) {
    Select("Vacuum");
    Wish vacuum = Task("Vacuum");
    ASSERT_EQ(mDetails.ProcessCommand(HICommand{0, 'OpnA', {}}, 0), noErr);
    EXPECT_EQ(Document().GetSelectedWish(), vacuum) << "no event: nothing to open";

    ASSERT_EQ(mDetails.ProcessCommand(HICommand{0, 'AddA', {}}, 0), noErr);
    EXPECT_EQ(UndoName(), "Create Event");
    EXPECT_EQ(vacuum->GetScheduleType(), kScheduleByCalendar);
    // The search starts from an empty time and not from now, so the new event is found wherever in
    // today it was put, even earlier than the present moment.
    const Time today = Document().NextOccurrence(vacuum->GetWishID(), Time());
    EXPECT_EQ(today.DateOnly(), Now().DateOnly());

    // With the only event behind the last-done time, Open finds it there.
    vacuum->SetWishLastDone(today + Minutes(60));
    // The last-done time is now an hour after the start of the only event, so a search forward
    // from it finds nothing and the link has to fall back on the earlier one.
    Driver().Click(mDetails.GetAppointmentLink().GetControlRef(), CGPointMake(8, 8));
    ASSERT_TRUE(Document().GetSelection().GetAppointment());
    EXPECT_EQ(Document().GetSelection().GetTime(), today);
}

// Typing belongs to the task it was typed for, whatever moves the
// selection before the typing is committed.
TEST_F(TaskDetailsTest, AHalfTypedNameStaysWithItsTask) {
    // The name does three jobs: it labels the trace, it is the text typed into the name field, and
    // so it is the name the task must have afterwards.
    struct Row {
        const char* name;
        void (*move)(TaskDetailsTest& test);
    };
    const Row rows[] = {
        {"another task is clicked", [](TaskDetailsTest& t) { t.Select("Wash dishes"); }},
        {"a Find selects another task's notes",
         [](TaskDetailsTest& t) { FindAction(t.Document(), String::UTF8("forums"), false).Do(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Select("Vacuum");
        mDetails.GetNameView().GrabKeyboardFocus();
        mDetails.GetNameView().SelectAll();
        Driver().Type(row.name);
        // No Return or Tab has been pressed, so the typing is still uncommitted here; the move
        // itself has to commit it, and to the task that is being left.
        row.move(*this);
        ASSERT_NE(Document().GetSelectedWish(), Task(row.name)) << "the selection moved";
        EXPECT_TRUE(Document().FindWishByName(row.name)) << "the first task was renamed";
        EXPECT_NE(mDetails.GetNameView().GetText().to_utf8(), row.name);
        // The rename is still the latest step after the move, so neither the click nor the Find
        // may put a step of its own above it. The Undo that follows also gives the next row its
        // Vacuum back.
        EXPECT_EQ(UndoName(), "Change Task Name");
        ASSERT_TRUE(ChooseMenuCommand('undo'));
        EXPECT_TRUE(Document().FindWishByName("Vacuum"));
    }
}

// What a routine task's period and lead time hold once the keys leave them,
// what the task keeps and what the person is told: a period of none, or an
// empty field, is refused in words and the stored value shows again; every
// digit shows; a unit the person chose stays, for none as for three.
TEST_F(TaskDetailsTest, ThePeriodAndLeadTimeTakeWhatTheyCanHoldInTheUnitChosen) {
    Select("Meditate"); // every 3 days
    Wish meditate = Task("Meditate");
    mDetails.DisplayWishTimePanel();
    Layout(mDetails);
    using Picker = Vantrell::Merrow::Interface::DurationPicker;
    // The rows work on one task and build on each other. The refused periods come first because
    // they expect the original 3 to show again, and the last row leaves the unit alone to see that
    // the days picked in the row before it stay.
    struct Row {
        bool period;
        MenuItemIndex unit; // picked before typing; 0: the one shown
        const char* typed;
        const char* shown;
        MenuItemIndex shownUnit;
        // In minutes: 3 days are 3 * 1440 = 4320. The row with 1234 days stores 1776960, which
        // would not fit in 16 bits.
        std::int32_t stored;
        const char* explanation; // of the refusal; null: none
    };
    const Row rows[] = {
        {true, 0, "", "3", Picker::kDays, 4320, "The field is empty."},
        {true, 0, "0", "3", Picker::kDays, 4320, "\u201C0\u201D cannot be used here."},
        {true, 0, "14", "14", Picker::kDays, 14 * 1440, nullptr},
        {true, 0, "1234", "1234", Picker::kDays, 1234 * 1440, nullptr},
        {false, Picker::kDays, "2", "2", Picker::kDays, 2 * 1440, nullptr},
        {false, 0, "0", "0", Picker::kDays, 0, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.period ? "period " : "lead time ") + row.typed);
        Picker& picker = row.period ? mDetails.GetPeriodPicker() : mDetails.GetLeadTimePicker();
        if (row.unit != 0) {
            ChoosePopupItem(picker.GetUnitsPopup().GetControlRef(), row.unit);
        }
        MacFramework::EditText& field = picker.GetNumberField();
        field.GrabKeyboardFocus();
        field.SelectAll();
        // Typing an empty string presses no key, so Backspace is what empties the field in the
        // first row.
        Driver().PressKey(0x33, kBackspaceCharCode);
        Driver().Type(row.typed);
        // Alerts are forgotten just before Tab, so those counted below come from leaving the field
        // and not from an earlier row or from the typing.
        Driver().ForgetShownAlerts();
        Driver().PressKey(kVK_Tab, '\t');
        Driver().Pump();
        EXPECT_EQ(field.GetText().to_utf8(), row.shown);
        EXPECT_EQ(picker.GetUnitsPopup().SelectedMenuItemIndex(), row.shownUnit);
        EXPECT_EQ((row.period ? meditate->GetPeriod() : meditate->GetLeadTime()).GetValue(),
                  row.stored);
        if (row.explanation) {
            // This has to be an ASSERT, since the next line takes the first alert and there must
            // be one.
            ASSERT_EQ(Driver().GetShownAlerts().size(), 1U);
            const Carbon::AlertDescription& alert = Driver().GetShownAlerts()[0].description;
            EXPECT_EQ(alert.type, kAlertCautionAlert);
            EXPECT_EQ(alert.message, "Enter a number of days from 1 to 9999.");
            EXPECT_EQ(alert.explanation, row.explanation);
        } else {
            EXPECT_TRUE(Driver().GetShownAlerts().empty());
        }
    }
    // Four digits show whole in the field.
    MacFramework::EditText& field = mDetails.GetPeriodPicker().GetNumberField();
    // The period field still holds 1234 from the loop, as the rows after that one touch only the
    // lead time. Only the width is used, so it does not matter that a frame is given in the
    // parent's coordinates.
    HIRect frame{};
    HIViewGetFrame(field.GetControlRef(), &frame);
    const MacFramework::TextFontStyle style(kThemeSystemFont, kThemeTextColorBlack);
    EXPECT_GE(frame.size.width, style.TextWidth(CFSTR("1234")) + 2);
}

TEST_F(TaskDetailsTest, AFindInTheNotesShowsTheNoteTabWithTheTextSelected) {
    Select("Vacuum");
    mDetails.GetNameView().GrabKeyboardFocus();
    mDetails.DisplayWishNotesPanel();
    // ShowPage takes the page constant itself, while the control's value counts tabs from 1, hence
    // the + 1.
    EXPECT_EQ(mDetails.GetTabs().GetValue(), TaskDetails::kNoteTab + 1);
    EXPECT_TRUE(mDetails.GetNameView().HasKeyboardFocus()) << "the window's request keeps it";

    // Going back to the General tab first makes sure that the Note tab seen below was brought up
    // by the Find. Unlike the request above, the Find also moves the keyboard focus into the
    // notes.
    mDetails.GetTabs().ShowPage(TaskDetails::kGeneralTab);
    FindAction(Document(), String::UTF8("merrow.example"), false).Do();
    EXPECT_EQ(Document().GetSelectedWish(), Task("Visit the Merrow user forums"));
    EXPECT_EQ(mDetails.GetTabs().GetValue(), TaskDetails::kNoteTab + 1);
    EXPECT_TRUE(mDetails.GetNotesView().HasKeyboardFocus());
    TXNOffset start = 0, end = 0;
    TXNGetSelection(mDetails.GetNotesView().GetTXNObject(), &start, &end);
    // Offsets count from the start of the note: 8 characters up to the end of the slashes and 7
    // for "forums." make 15, and the 14 characters of the search text end at 29, the offset just
    // after the last one.
    EXPECT_EQ(start, 15u); // "https://forums.merrow.example/"
    EXPECT_EQ(end, 29u);
}

} // namespace
} // namespace DetailsTest
