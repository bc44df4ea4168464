/*
 * Shows the event selected in a document, with its name in a header and its start, repeats and
 * notes on three tabs, and turns what the person changes there into actions on the document. The
 * pane asks the document's selection anew for the event each time. Clock callbacks, commands and
 * ended typing each read a control, compare it with the record and, where the value differs, build
 * an action; most go through CheckModification, while the ending date and the notes take their own
 * way. Changes come back as notifications at the end, which refill the controls through the
 * Set...FromAppointment methods.
 */
#include "Mac/Interface/Details/AppointmentDetails.h"

#include "Engine/Context.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/Selection.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/ClockControl.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/PictureControl.h"
#include "Interface/Controls/PopupButton.h"
#include "Interface/Controls/ScrollView.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/TabsControl.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Layouts/GridLayout.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/ListBoxFrame.h"
#include "Interface/Layouts/PagedLayout.h"
#include "Interface/Menus/Menu.h"
#include "Interface/Menus/NibReference.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Windows/Window.h"
#include "Mac/Interface/Common/AppointmentModificationCheck.h"
#include "Mac/Interface/Common/MainWindowServices.h"
#include "Mac/Interface/Common/TextForCopy.h"
#include "Mac/Interface/Details/DaysOfWeekPicker.h"
#include "Mac/Interface/Details/DurationPicker.h"
#include "Mac/Interface/Places/BundleImage.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionFilter.h"
#include "Platform/ActionQueue.h"
#include "Platform/NumericFormat.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/HIScrollView.h>

#include <algorithm>
#include <optional>
#include <utility>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// The Selection's field of an event's notes, as a Find leaves it.
constexpr std::uint32_t kNotesField = 2;
constexpr short kRightJustified = -1;
// Menu items count from 1, and item n stands for kRepeatTypes[n - 1]. These numbers, kUnitPages,
// kRepeatTypes and the RepeatPattern menu of the nib must keep one order: an item moved in one of
// them alone would show the wrong rows or store another pattern.
constexpr MenuItemIndex kNoRepeatItem = 1;
constexpr MenuItemIndex kWeeklyItem = 3;
constexpr MenuItemIndex kMonthlyByWeekItem = 5;
// The unit page of the pattern items 1 to 6 (item 1 keeps the page).
constexpr int kUnitPages[] = {-1, 0, 1, 2, 2, 3};
// The units of the frequency, by page.
constexpr std::pair<const char*, const char*> kUnitNames[] = {
    {"days", "days label for repeats every N days"},
    {"weeks", "weeks label for repeats every N weeks"},
    {"months", "months label for repeats every N months"},
    {"years", "years label for repeats every N years"},
};
// The record keeps the frequency in 16 bits, and 0 would be none: every
// number the field takes shows whole, with the caret after it.
constexpr short kFrequencyDigits = 5;
constexpr short kFrequencyWidth = kFrequencyDigits + 1;
// The largest value of the 16 bits, so that the cast in ReadChangedFrequency loses nothing.
constexpr int kLargestFrequency = 65535;

MacFramework::TextFontStyle LabelStyle() {
    return MacFramework::TextFontStyle(kThemeSystemFont, kThemeTextColorBlack);
}

MacFramework::TextFontStyle TextStyle() {
    return MacFramework::TextFontStyle(kThemeApplicationFont, kThemeTextColorBlack);
}

std::unique_ptr<MacFramework::StaticText> Label(MacFramework::Control& parent, const char* key,
                                                const char* comment, short justification) {
    return std::make_unique<MacFramework::StaticText>(parent, String::Localized(key, comment),
                                                      LabelStyle(), justification);
}

// The pictures of the program's resources, read once and kept.
CGImageRef EventImage() {
    static CGImageRef image = CopyBundleImage("Appointment", "png");
    return image;
}

CGImageRef TaskLinkImage() {
    static CGImageRef image = CopyBundleImage("TaskLink", "png");
    return image;
}

std::unique_ptr<MacFramework::PictureControl> BundlePicture(MacFramework::Control& parent,
                                                            CGImageRef image, UInt32 command) {
    auto picture = std::make_unique<MacFramework::PictureControl>(parent, image);
    picture->SetCommandID(command);
    picture->mAlignment = MacFramework::Control::kAlignControlTop;
    return picture;
}

// Builds a new menu from the nib at each call; the callers keep the result in a static, so that
// each menu is built once.
MenuRef NibMenu(CFStringRef name) {
    MacFramework::NibReference nib(CFSTR("MWMenus"));
    return MacFramework::Menu::CreateMenu(nib, name);
}

void SetEnabled(MacFramework::Control& control, bool enabled) {
    enabled ? control.Enable() : control.Disable();
}

} // namespace

// Hooks the pane to the document's selection, wish and appointment channels, whose notifications
// are handled at the end, then builds the controls from the outside in, since each control is
// given its parent when it is made. The values come last, once every control that the setters
// touch exists.
AppointmentDetails::AppointmentDetails(MacFramework::Control& parent, MerrowDocument& document,
                                       MainWindowServices& window)
    : VerticalLayout(parent, 0)
    , ContextMonitor(document.GetSelectionChannel())
    , WishMonitor(document.GetWishUIChannel())
    , AppointmentMonitor(document.GetAppointmentUIChannel())
    , mDocument(document)
    , mWindow(window) {
    using namespace MacFramework;
    // The duration, the frequency and the notes all put their typing into this one queue, the
    // document's; IsTyping asks it whose typing is pending.
    ActionQueue& queue = document.GetActionQueue();
    constexpr short kLeft = 0;

    // The header.
    mHeader = std::make_unique<HorizontalLayout>(*this);
    // ProcessCommand has no case for kCalendarLinkCommand here: with an event selected or not, it
    // passes to VerticalLayout. The task link's command is handled in this class.
    mEventIcon = BundlePicture(*mHeader, EventImage(), kCalendarLinkCommand);
    mEventIcon->SetHelpText(String::Localized("Click to show the event in the calendars.",
                                              "help string for the event icon"));
    mEventLabel = Label(*mHeader, "Event:", "Event: label in appointment details", kLeft);
    mEventName = std::make_unique<VariableText>(*mHeader, 1, TextStyle(), kLeft);
    mEventName->SetMinimumLineCount(1);
    mTaskLink = BundlePicture(*mHeader, TaskLinkImage(), kTaskLinkCommand);
    mTaskLink->SetHelpText(
        String::Localized("Click to select the event's Task.", "help string for task link"));

    mTabs = std::make_unique<TabsControl>(*this, 1, 0);

    // Schedule.
    mSchedule = std::make_unique<GridLayout>(*mTabs, 3, 2);
    mSchedule->mAlignment = kAlignControlTopCenter;
    mDateLabel = Label(*mSchedule, "Date:", "Date: label in appointment details", kRightJustified);
    mDateLabel->mAlignment = kAlignControlRight;
    mSchedule->PlaceSubControl(*mDateLabel, 0, 0);
    mDateClock = std::make_unique<ClockControl>(*mSchedule, kControlClockTypeMonthDayYear,
                                                kControlClockFlagStandard);
    mDateClock->mAlignment = kAlignControlLeft;
    // Both clocks call the same method, because the start is one value put together from the two
    // of them and the "Time:" box.
    mDateClock->SetChangeCallback([this] { StartTimeChanged(); });
    mSchedule->PlaceSubControl(*mDateClock, 0, 1);
    mTimeBox = std::make_unique<CheckBox>(
        *mSchedule, String::Localized("Time:", "Time: label in appointment details").Get(), 0,
        true);
    mTimeBox->SetCommandID(kSpecificTimeCommand);
    mTimeBox->mAlignment = kAlignControlRight;
    mSchedule->PlaceSubControl(*mTimeBox, 1, 0);
    mTimeClock = std::make_unique<ClockControl>(*mSchedule, kControlClockTypeHourMinute,
                                                kControlClockFlagStandard);
    mTimeClock->mAlignment = kAlignControlLeft;
    mTimeClock->SetChangeCallback([this] { StartTimeChanged(); });
    mSchedule->PlaceSubControl(*mTimeClock, 1, 1);
    mDurationLabel =
        Label(*mSchedule, "Duration:", "Duration: label in appointment details", kRightJustified);
    mDurationLabel->mAlignment = kAlignControlRight;
    mSchedule->PlaceSubControl(*mDurationLabel, 2, 0);
    mDuration = std::make_unique<DurationPicker>(*mSchedule, queue);
    mDuration->SetCommandID(kDurationCommand);
    mDuration->mAlignment = kAlignControlLeft;
    mSchedule->PlaceSubControl(*mDuration, 2, 1);

    // Repeats: "On:" and "On the:" share the third row.
    mRepeats = std::make_unique<GridLayout>(*mTabs, 4, 2);
    mRepeats->mAlignment = kAlignControlTopCenter;
    // Labels in column 0 sit to the right and controls in column 1 to the left, so that the two
    // meet at the middle of the grid.
    auto place = [this](Control& control, short row, short column) {
        control.mAlignment = column == 0 ? kAlignControlRight : kAlignControlLeft;
        mRepeats->PlaceSubControl(control, row, column);
    };
    mRepeatLabel =
        Label(*mRepeats, "Repeat:", "Repeats: label in appointment details", kRightJustified);
    place(*mRepeatLabel, 0, 0);
    mRepeat = std::make_unique<PopupButton>(*mRepeats, GetRepeatPatternMenu(), true, nullptr, 0, 0,
                                            0, false);
    mRepeat->SetCommandID(kRepeatTypeCommand);
    // Its size request follows the item shown: with the longest shown,
    // every item has room later.
    mRepeat->SelectMenuItem(kMonthlyByWeekItem);
    place(*mRepeat, 0, 1);
    mEveryLabel =
        Label(*mRepeats, "Every:", "Every: label for repeats every N days", kRightJustified);
    place(*mEveryLabel, 1, 0);
    mEveryRow = std::make_unique<HorizontalLayout>(*mRepeats);
    mFrequency = std::make_unique<EditText>(*mEveryRow, queue, TextStyle(), kFrequencyWidth);
    mFrequency->UseNumericKeyFilter();
    mFrequency->SetMaximumLength(kFrequencyDigits);
    mUnits = std::make_unique<PagedLayout>(*mEveryRow);
    // The labels become pages in the order of kUnitNames, which is what the page numbers in
    // kUnitPages count on: 0 is days, 3 is years.
    for (std::size_t page = 0; page < mUnitLabels.size(); ++page) {
        mUnitLabels[page] = Label(*mUnits, kUnitNames[page].first, kUnitNames[page].second, kLeft);
    }
    place(*mEveryRow, 1, 1);
    mOnLabel = Label(*mRepeats, "On:", "On: label for repeats on days of week", kRightJustified);
    place(*mOnLabel, 2, 0);
    mDays = std::make_unique<DaysOfWeekPicker>(*mRepeats);
    mDays->SetCommandID(kDaysOfWeekCommand);
    // Placed directly rather than through place, which would set the picker's alignment to the
    // left.
    mRepeats->PlaceSubControl(*mDays, 2, 1);
    mOnTheLabel =
        Label(*mRepeats, "On the:", "On the: label for repeats week of month", kRightJustified);
    // Shares its cells with "On:" without a clash, because SetRepeatDetailsFromAppointment shows
    // "On:" for item 3 alone and "On the:" for item 5 alone.
    place(*mOnTheLabel, 2, 0);
    mWeekRow = std::make_unique<HorizontalLayout>(*mRepeats);
    mWeek = std::make_unique<PopupButton>(*mWeekRow, GetWeekOfMonthMenu(), true, nullptr, 0, 0, 0,
                                          false);
    mWeek->SetCommandID(kWeekOfMonthCommand);
    // A starting item only; SetRepeatDetailsFromAppointment selects the event's own week.
    mWeek->SelectMenuItem(3);
    mDayName = std::make_unique<VariableText>(*mWeekRow, 1, LabelStyle(), kLeft);
    place(*mWeekRow, 2, 1);
    mEndingBox = std::make_unique<CheckBox>(
        *mRepeats, String::Localized("Ending:", "Ending: label in appointment details").Get(), 0,
        true);
    mEndingBox->SetCommandID(kEndingCommand);
    place(*mEndingBox, 3, 0);
    mEndClock = std::make_unique<ClockControl>(*mRepeats, kControlClockTypeMonthDayYear,
                                               kControlClockFlagStandard);
    // The clock and the "Ending:" box end in the same method, the box by way of kEndingCommand.
    mEndClock->SetChangeCallback([this] { EndDateChanged(); });
    place(*mEndClock, 3, 1);

    // Note.
    mNotesFrame = std::make_unique<ListBoxFrame>(*mTabs, 0);
    mNotesScroll = std::make_unique<ScrollView>(*mNotesFrame, kHIScrollViewOptionsVertScroll);
    mNotesScroll->UseSmallVersion();
    mNotesScroll->SetAutoHide(true);
    mNotes =
        std::make_unique<TextView>(*mNotesScroll, queue, TextStyle(), MWUserPrefs::Get(), 8, 0, 0);

    // The order of these calls gives the tabs their places. TabChanged knows the notes' tab by
    // kNoteTab, which has to follow when a tab is added or moved.
    mTabs->AddTab(*mSchedule, String::Localized("Schedule", "Schedule tab in appointment details"));
    mTabs->AddTab(*mRepeats, String::Localized("Repeats", "Repeats tab in appointment details"));
    mTabs->AddTab(*mNotesFrame, String::Localized("Note", "Note tab in appointment details"));
    mTabs->FinishedAddingTabs();

    // With no event selected, each setter returns without touching its controls.
    SetAllDetailsFromAppointment();
}

// Defined here, where the control classes are complete, as the unique_ptr members need in order to
// delete them.
AppointmentDetails::~AppointmentDetails() = default;

// ---- Shared resources ----

MenuRef AppointmentDetails::GetRepeatPatternMenu() {
    // Built at the first call and kept from then on, so every pane's popup is given the same menu.
    static MenuRef menu = NibMenu(CFSTR("RepeatPattern"));
    return menu;
}

MenuRef AppointmentDetails::GetWeekOfMonthMenu() {
    static MenuRef menu = NibMenu(CFSTR("WeekOfMonth"));
    return menu;
}

const MacFramework::NumericFormat& AppointmentDetails::GetFrequencyFormat() {
    // Digits without grouping, and at least one of them: 1200 shows as "1200" and 0 as "0". The
    // same format reads the field back in ReadChangedFrequency, so what is shown can be read
    // again.
    static const MacFramework::NumericFormat format(CFSTR("#######0"));
    return format;
}

// Gives the name of a day of the week, counted from 0 for Sunday. A number outside 0 to 6 takes
// the nearest end: -1 gives Sunday and 9 gives Saturday. The names are localized once, at the
// first call.
String AppointmentDetails::GetDayOfMonth(int day) {
    static const std::array<String, 7> names = {
        String::Localized("Sunday", ""),   String::Localized("Monday", ""),
        String::Localized("Tuesday", ""),  String::Localized("Wednesday", ""),
        String::Localized("Thursday", ""), String::Localized("Friday", ""),
        String::Localized("Saturday", ""),
    };
    return names[static_cast<std::size_t>(std::clamp(day, 0, 6))];
}

// Finds the type's place in kRepeatTypes and adds 1: a type at index 2 gives item 3, the weekly
// one. Type 0 and a type not in the list both give the item for no repeat, and
// SetRepeatDetailsFromAppointment then hides the rows about repeating. ProcessCommand goes the
// other way, with item - 1.
MenuItemIndex AppointmentDetails::RepeatTypeToMenuItem(std::uint32_t type) {
    const auto found = std::find(kRepeatTypes.begin(), kRepeatTypes.end(), type);
    if (type == 0 || found == kRepeatTypes.end()) {
        return kNoRepeatItem;
    }
    return static_cast<MenuItemIndex>(found - kRepeatTypes.begin() + 1);
}

// The counterpart of RepeatTypeToMenuItem for the week. An occurrence not in kWeeksOfMonth shows
// as the first item, while the record keeps its own value.
MenuItemIndex AppointmentDetails::WeekOfMonthToMenuItem(std::int8_t occurrence) {
    const auto found = std::find(kWeeksOfMonth.begin(), kWeeksOfMonth.end(), occurrence);
    if (found == kWeeksOfMonth.end()) {
        return 1;
    }
    return static_cast<MenuItemIndex>(found - kWeeksOfMonth.begin() + 1);
}

// ---- Showing the event ----

AppointmentDetails::Appointment AppointmentDetails::GetSelectedAppointment() const {
    return mDocument.GetSelection().GetAppointment();
}

// The time that the selection carries, which for a repeating event can differ from the record's
// own start time. The actions take it to know which occurrence was edited.
Time AppointmentDetails::GetOccurrence() const {
    return mDocument.GetSelection().GetTime();
}

// The first test matters: with nothing selected, an empty reference would otherwise equal the
// empty selection and count as selected.
bool AppointmentDetails::IsSelected(const Appointment& appointment) const {
    return appointment && appointment == GetSelectedAppointment();
}

// The selection can still hold a record that has ceased to exist. The notifications that name no
// event ask here first, so that they don't refill the pane from such a record.
bool AppointmentDetails::SelectedExists() const {
    Appointment appointment = GetSelectedAppointment();
    return appointment && appointment->GetExistence() == kRecordExists;
}

void AppointmentDetails::SetAllDetailsFromAppointment() {
    SetEventNameFromAppointment();
    SetStartTimeFromAppointment();
    SetDurationFromAppointment();
    SetRepeatDetailsFromAppointment();
    SetNotesFromAppointment();
}

void AppointmentDetails::SetEventNameFromAppointment() {
    Appointment appointment = GetSelectedAppointment();
    if (!appointment) {
        return;
    }
    // An event whose task is gone shows no name, not the last event's.
    Wish wish = mDocument.FindWish(appointment->GetWishID());
    mEventName->SetText(wish ? wish->GetName() : String());
}

void AppointmentDetails::SetStartTimeFromAppointment() {
    Appointment appointment = GetSelectedAppointment();
    if (!appointment) {
        return;
    }
    // Both clocks take the whole time, and each shows its part of it. The time comes from the
    // document rather than from the record.
    const Time start = mDocument.GetEffectiveSelectedAppointmentTime();
    mDateClock->SetDate(start);
    mTimeClock->SetDate(start);
    const bool specific = appointment->IsSpecificTime();
    mTimeBox->SetValue(specific ? 1 : 0);
    // Without a specific time the clock stays visible but takes no input.
    SetEnabled(*mTimeClock, specific);
}

void AppointmentDetails::SetDurationFromAppointment() {
    if (Appointment appointment = GetSelectedAppointment()) {
        mDuration->SetDuration(appointment->GetDuration());
    }
}

// Selects the pattern and shows the rows that belong to it. For item 5, monthly by week,
// kUnitPages[4] is 2, so the unit reads "months" and "On the:" shows; for item 3 the page is 1,
// "weeks", and the days of the week show instead. For item 1 every row below the popup is hidden.
// Hidden controls are filled too, so they hold the record's values when a pattern brings them up.
void AppointmentDetails::SetRepeatDetailsFromAppointment() {
    Appointment appointment = GetSelectedAppointment();
    if (!appointment) {
        return;
    }
    const MenuItemIndex item = RepeatTypeToMenuItem(appointment->GetRepeatType());
    mRepeat->SelectMenuItem(item);
    const bool repeats = item != kNoRepeatItem;
    mEveryLabel->SetVisibility(repeats);
    mEveryRow->SetVisibility(repeats);
    mFrequency->SetText(
        String(static_cast<double>(appointment->GetRepeatFrequency()), GetFrequencyFormat()));
    const bool byWeek = item == kMonthlyByWeekItem;
    mOnTheLabel->SetVisibility(byWeek);
    mWeekRow->SetVisibility(byWeek);
    mWeek->SelectMenuItem(WeekOfMonthToMenuItem(appointment->GetRepeatOccurrence()));
    // The weekday follows from the event's own start and is not chosen here: an event that starts
    // on a Tuesday reads "Tuesday" beside the week popup.
    mDayName->SetText(GetDayOfMonth(appointment->GetStartTime().DayOfWeek()));
    if (repeats) {
        // Reached with item 2 or above only, so the -1 at the front of kUnitPages is never taken
        // as a page. Each entry of kRepeatTypes needs one in kUnitPages, or this reads past its
        // end.
        mUnits->ShowPage(kUnitPages[item - 1]);
    }
    const bool weekly = item == kWeeklyItem;
    mOnLabel->SetVisibility(weekly);
    mDays->SetVisibility(weekly);
    mDays->SetDaysOfWeek(appointment->GetRepeatDaysOfWeek());
    mEndingBox->SetVisibility(repeats);
    mEndClock->SetVisibility(repeats);
    const Time last = appointment->GetRepeatLastTime();
    mEndingBox->SetValue(last.IsSet() ? 1 : 0);
    // Without an ending the clock offers the occurrence's day, the date a
    // person ticking "Ending:" most likely starts from.
    mEndClock->SetDate(last.IsSet() ? last : GetOccurrence().DateOnly());
    SetEnabled(*mEndClock, last.IsSet());
    // Rows have come or gone above, so the layout has to be worked out again.
    InvalidateGeometry();
}

void AppointmentDetails::SetNotesFromAppointment() {
    Appointment appointment = GetSelectedAppointment();
    if (!appointment) {
        return;
    }
    // Another event shown ends the edit of the one before; the event shown
    // again keeps what is being typed for it.
    mNotes->GetEdit().Show({appointment->GetAppointmentID(),
                            [appointment]() -> std::optional<String> {
                                // Tells the edit that there is no text to compare with any more,
                                // which is different from notes that are empty.
                                if (appointment->GetExistence() != kRecordExists) {
                                    return std::nullopt;
                                }
                                return appointment->GetNotes();
                            },
                            [this, appointment](const String& text) -> std::unique_ptr<Action> {
                                // Made for the captured event, not for the one selected when the
                                // action is made, so text typed for one event can't land in
                                // another. Notes have no occurrence and no question about the
                                // series: this action does not pass through CheckModification.
                                return std::make_unique<SetAppointmentNotesAction>(
                                    mDocument, appointment, text);
                            },
                            String::Localized("Change Event Notes", "")});
}

// Adds the time clock to the date clock when "Time:" is ticked: 3 May and 14:30 give 3 May, 14:30.
// Unticked, the time clock is left out, whatever it still shows. The sum needs the date clock to
// give the day alone, or the time would be counted twice.
Time AppointmentDetails::GetStartDate() {
    Time start = mDateClock->GetDate();
    if (mTimeBox->GetValue() != 0) {
        start = start + mTimeClock->GetTime();
    }
    return start;
}

// ---- Editing ----

AppointmentModificationCheck* AppointmentDetails::GetCheck() const {
    // Null for a window that has no such check; CheckModification then performs the action itself.
    return mWindow.GetAppointmentModificationCheck();
}

void AppointmentDetails::CheckModification(const String& name,
                                           std::unique_ptr<ModifyAppointmentAction> action,
                                           MacFramework::EditText* field) {
    if (AppointmentModificationCheck* check = GetCheck()) {
        // The action goes over to the check, which also gets this pane and, when the edit was
        // typed, its field. Popups, clocks and the days picker pass no field. The actions arrive
        // marked kModifyNotAsked, since nothing in this class asks how much of a series to change.
        check->Check(name, std::move(action), this, field);
    } else if (action) {
        // A window without the check (a document shown on its own): the
        // edit applies to the whole series.
        mDocument.Perform(name, std::move(action));
    }
}

void AppointmentDetails::StartTimeChanged() {
    Appointment appointment = GetSelectedAppointment();
    if (!appointment) {
        return;
    }
    const bool specific = mTimeBox->GetValue() != 0;
    // Done before the comparison, because ticking the box has to free the clock even when no
    // action follows.
    SetEnabled(*mTimeClock, specific);
    const Time start = GetStartDate();
    // Both halves are needed. Ticking "Time:" while the clock stands at midnight can leave the
    // start as it was and still turn an event without a time into one at 0:00. With neither
    // changed, no action is made, so a callback that brings no new value ends here.
    if (start == GetOccurrence() && specific == appointment->IsSpecificTime()) {
        return;
    }
    CheckModification(String::Localized("Change Start Time", ""),
                      std::make_unique<SetAppointmentStartTimeAction>(mDocument, appointment,
                                                                      GetOccurrence(), start,
                                                                      specific, kModifyNotAsked),
                      nullptr);
}

void AppointmentDetails::EndDateChanged() {
    Appointment appointment = GetSelectedAppointment();
    if (!appointment) {
        return;
    }
    // An unticked box gives an unset Time, the record's way of having no ending. When the box is
    // ticked, the date used is the one that SetRepeatDetailsFromAppointment left in the clock.
    const bool ending = mEndingBox->GetValue() != 0;
    SetEnabled(*mEndClock, ending);
    const Time last = ending ? mEndClock->GetDate() : Time();
    if (last == appointment->GetRepeatLastTime()) {
        return;
    }
    // Performed directly, not through CheckModification: the action takes no occurrence, as the
    // ending belongs to the series as a whole.
    mDocument.Perform(
        String::Localized("Change Ending Date", ""),
        std::make_unique<SetAppointmentRepeatLastTimeAction>(mDocument, appointment, last));
}

// Typing ends inside whatever the user does next, a save included: a
// refused number is told once that is over, and the field shows the stored
// value again.
bool AppointmentDetails::ReadChangedDuration(const Appointment& appointment,
                                             std::int32_t& minutes) {
    // False stands for two cases, an entry refused and an entry equal to the stored duration, and
    // in both the caller has nothing to store. minutes is written only when the entry could be
    // read, so callers use it after true alone.
    const std::optional<Minutes> duration = mDuration->ReadEnteredDuration(0);
    if (!duration) {
        mDuration->SetDuration(appointment->GetDuration());
        return false;
    }
    minutes = duration->GetValue();
    return minutes != appointment->GetDuration().GetValue();
}

// Works as ReadChangedDuration does: false for a refused number, with the stored one put back, and
// for an unchanged one. frequency is set only once a number was read.
bool AppointmentDetails::ReadChangedFrequency(const Appointment& appointment,
                                              std::uint16_t& frequency) {
    // The page gives the unit for the message, as in "Enter a number of weeks from 1 to 65535."
    // The clamp keeps the index within the four names whatever page is current.
    const auto page = static_cast<std::size_t>(std::clamp(mUnits->GetCurrentPage(), 0, 3));
    const std::optional<double> number = mFrequency->ReadCommittedNumber(
        GetFrequencyFormat(), 1, kLargestFrequency,
        String::Format(String::Localized("Enter a number of %@ from %d to %d.",
                                         "a frequency refused: the unit, the smallest and the "
                                         "largest number"),
                       String::Localized(kUnitNames[page].first, kUnitNames[page].second), 1,
                       kLargestFrequency));
    if (!number) {
        mFrequency->SetText(
            String(static_cast<double>(appointment->GetRepeatFrequency()), GetFrequencyFormat()));
        return false;
    }
    frequency = static_cast<std::uint16_t>(*number);
    return frequency != appointment->GetRepeatFrequency();
}

// Whether the queue's pending action is typing in this very field. An EditText has a filter that
// knows its own typing; for other fields the action has to be a TextView's and name this view.
// With nothing pending, the second test finds null and answers false.
bool AppointmentDetails::IsTyping(MacFramework::Control& field) const {
    Action* pending = mDocument.GetActionQueue().GetPendingAction();
    if (auto* edit = dynamic_cast<MacFramework::EditText*>(&field)) {
        return MacFramework::EditText::TypingActionFilter(*edit)(pending);
    }
    auto* typing = dynamic_cast<MacFramework::TextView::TextViewAction*>(pending);
    return typing && typing->GetView() == &field;
}

void AppointmentDetails::FinishTyping(MacFramework::Control& field) {
    // Without this test, the pending action of another field would be ended in its place.
    if (IsTyping(field)) {
        mDocument.GetActionQueue().FinishPendingAction(nullptr);
    }
}

// Handles the commands of the pane's controls. The command says only which control was used, so
// each case reads the value from the control itself and compares it with the record; choosing the
// item that is already shown makes no action and no undo step. With no event selected, everything
// passes to VerticalLayout.
OSStatus AppointmentDetails::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    Appointment appointment = GetSelectedAppointment();
    if (!appointment) {
        return VerticalLayout::ProcessCommand(command, modifiers);
    }
    const Time occurrence = GetOccurrence();
    switch (command.commandID) {
    case kRepeatTypeCommand: {
        const MenuItemIndex item = mRepeat->SelectedMenuItemIndex();
        // Item n takes kRepeatTypes[n - 1], so item 3 takes index 2. A popup with nothing valid
        // selected counts as type 0, no repeat.
        const std::uint32_t type =
            item >= 1 && item <= kRepeatTypes.size() ? kRepeatTypes[item - 1] : 0;
        if (type == appointment->GetRepeatType()) {
            return noErr;
        }
        auto action = std::make_unique<SetAppointmentRepeatTypeAction>(
            mDocument, appointment, occurrence, static_cast<std::int32_t>(type), kModifyNotAsked);
        // Read before the call, because the action is moved from in the same argument list and the
        // order in which arguments are evaluated is not fixed.
        const String name = action->GetName();
        CheckModification(name, std::move(action), nullptr);
        return noErr;
    }
    case kWeekOfMonthCommand: {
        const MenuItemIndex item = mWeek->SelectedMenuItemIndex();
        // No item means no week to store, so nothing changes; unlike the repeat type, there is no
        // value to fall back to.
        if (item < 1 || item > kWeeksOfMonth.size()) {
            return noErr;
        }
        const std::int8_t week = kWeeksOfMonth[item - 1];
        if (week != appointment->GetRepeatOccurrence()) {
            CheckModification(String::Localized("Change Week of Month", ""),
                              std::make_unique<SetAppointmentRepeatOccurrenceAction>(
                                  mDocument, appointment, occurrence, week, kModifyNotAsked),
                              nullptr);
        }
        return noErr;
    }
    case kDaysOfWeekCommand: {
        const std::uint8_t days = mDays->GetDaysOfWeek();
        if (days != appointment->GetRepeatDaysOfWeek()) {
            CheckModification(String::Localized("Change Days of Week", ""),
                              std::make_unique<SetAppointmentDaysOfWeekAction>(
                                  mDocument, appointment, occurrence, days, kModifyNotAsked),
                              nullptr);
        }
        return noErr;
    }
    case kDurationCommand: {
        // Typing in the number field is ended before the duration is read. If that has stored the
        // new duration already, the comparison in ReadChangedDuration finds it unchanged and no
        // second action is made.
        FinishTyping(mDuration->GetNumberField());
        std::int32_t minutes = 0;
        if (ReadChangedDuration(appointment, minutes)) {
            CheckModification(
                String::Localized("Change Duration", ""),
                std::make_unique<SetAppointmentDurationAction>(mDocument, appointment, occurrence,
                                                               Minutes(minutes), kModifyNotAsked),
                nullptr);
        }
        return noErr;
    }
    case kSpecificTimeCommand:
        StartTimeChanged();
        return noErr;
    case kEndingCommand:
        EndDateChanged();
        return noErr;
    case kTaskLinkCommand:
        // An event whose task can't be found leaves the selection alone; the command still counts
        // as handled.
        if (Wish wish = mDocument.FindWish(appointment->GetWishID())) {
            mDocument.Select(wish);
        }
        return noErr;
    default:
        return VerticalLayout::ProcessCommand(command, modifiers);
    }
}

// Called when the typing of a field below this pane ends; origin tells which field. A changed
// duration or frequency becomes an action of its own, passed on with the field it was typed in.
// Any other origin, such as the notes, is left to VerticalLayout.
void AppointmentDetails::FinishAction(ActionQueue& queue, MacFramework::Control& origin,
                                      const ActionFilter& filter) {
    Appointment appointment = GetSelectedAppointment();
    if (!appointment) {
        VerticalLayout::FinishAction(queue, origin, filter);
        return;
    }
    if (&origin == mDuration.get()) {
        std::int32_t minutes = 0;
        if (ReadChangedDuration(appointment, minutes)) {
            CheckModification(
                String::Localized("Change Duration", ""),
                std::make_unique<SetAppointmentDurationAction>(
                    mDocument, appointment, GetOccurrence(), Minutes(minutes), kModifyNotAsked),
                &mDuration->GetNumberField());
        } else {
            // The typing came to nothing, refused or equal to the stored value, so its pending
            // action is taken out of the queue rather than left as an undo step that changes
            // nothing.
            queue.RemovePendingAction(filter);
        }
    } else if (&origin == mFrequency.get()) {
        std::uint16_t frequency = 0;
        if (ReadChangedFrequency(appointment, frequency)) {
            CheckModification(
                String::Localized("Change Frequency", ""),
                std::make_unique<SetAppointmentFrequencyAction>(
                    mDocument, appointment, GetOccurrence(), frequency, kModifyNotAsked),
                mFrequency.get());
        } else {
            queue.RemovePendingAction(filter);
        }
    } else {
        VerticalLayout::FinishAction(queue, origin, filter);
    }
}

// Commits the frequency in one of two ways. Typing still pending is finished through the queue,
// and the return leaves the storing to that, so the person is not asked twice about one edit.
// Otherwise the field is read here, and a number that differs from the record's goes to the check
// without a field.
void AppointmentDetails::CommitFrequency(const Appointment& appointment) {
    if (IsTyping(*mFrequency)) {
        FinishTyping(*mFrequency);
        return;
    }
    std::uint16_t frequency = 0;
    if (ReadChangedFrequency(appointment, frequency)) {
        CheckModification(String::Localized("Change Frequency", ""),
                          std::make_unique<SetAppointmentFrequencyAction>(
                              mDocument, appointment, GetOccurrence(), frequency, kModifyNotAsked),
                          nullptr);
    }
}

void AppointmentDetails::CommitFieldChanges(MacFramework::Control* field) {
    if (Appointment appointment = GetSelectedAppointment()) {
        // Only the frequency needs this step: the duration picker sends kDurationCommand, and the
        // notes have their own edit, set up in SetNotesFromAppointment. VerticalLayout is called
        // in either case.
        if (field == mFrequency.get()) {
            CommitFrequency(appointment);
        }
    }
    VerticalLayout::CommitFieldChanges(field);
}

// Puts the notes as typed so far into the selected event, with the document's current stamp, and
// returns what takes both back out. The result is empty when the record holds the text already, so
// a caller has to test it before calling it. Other fields, and the notes with no event selected,
// go to VerticalLayout.
std::function<void()> AppointmentDetails::StoreFieldEditForCopy(MacFramework::Control* field) {
    if (field == mNotes.get()) {
        if (const Appointment appointment = GetSelectedAppointment()) {
            return StoreTextForCopy<&AppointmentRecord::GetNotes, &AppointmentRecord::StoreNotes>(
                appointment, mNotes->GetText(), mDocument.GetCurrentModificationStamp());
        }
    }
    return VerticalLayout::StoreFieldEditForCopy(field);
}

void AppointmentDetails::TabChanged(MacFramework::TabsControl& tabs, short index) {
    // Opening the notes' tab puts the caret there, ready for typing. The test on the control keeps
    // a change in some other set of tabs from taking the keyboard focus.
    if (&tabs == mTabs.get() && index == kNoteTab) {
        mNotes->GrabKeyboardFocus();
    }
    VerticalLayout::TabChanged(tabs, index);
}

// ---- Notifications ----

void AppointmentDetails::SelectedAppointment(Appointment, Time, bool) {
    // Comes first, since the range below counts in the text of the newly selected event, which has
    // to be in the view by then. The arguments are not used; the setters ask the selection.
    SetAllDetailsFromAppointment();
    const Selection& selection = mDocument.GetSelection();
    if (selection.GetField() != kNotesField) {
        return;
    }
    // A Find leaves the found text selected in the notes.
    mNotes->Reveal();
    // The selection holds a start and an end, while Select takes a start and a length: 4 and 9
    // become 4 and 5. A negative start becomes 0, and an end before the start becomes length 0, as
    // either would turn into a huge number once cast to unsigned.
    const std::int32_t start = std::max(selection.GetStart(), 0);
    mNotes->Select(static_cast<UInt32>(start),
                   static_cast<UInt32>(std::max(selection.GetEnd() - start, 0)));
    mNotes->ShowSelection();
    mNotes->GrabKeyboardFocus();
}

// When the selection no longer holds an event, the controls keep what they last showed.
void AppointmentDetails::SelectionChanged() {
    if (GetSelectedAppointment()) {
        SetAllDetailsFromAppointment();
    }
}

// Compares the IDs, as the name shown belongs to the event's task and news about other tasks has
// no bearing on it.
void AppointmentDetails::ChangedWishName(Wish wish) {
    Appointment appointment = GetSelectedAppointment();
    if (appointment && wish && wish->GetWishID() == appointment->GetWishID()) {
        mEventName->SetText(wish->GetName());
    }
}

void AppointmentDetails::ChangedWishes() {
    if (SelectedExists()) {
        // Looks the task up again, so the name goes blank if the task was among those that went.
        SetEventNameFromAppointment();
    }
}

void AppointmentDetails::DeletingAppointment(Appointment) {}

void AppointmentDetails::DeselectingAppointment(Appointment appointment, Time) {
    // Ending an edit can lead to FinishAction, which stores into whatever event is selected at
    // that moment. It must therefore happen here, before the selection moves on; later, the typed
    // duration or frequency would be compared with the next event's and stored there.
    if (appointment && appointment == GetSelectedAppointment()) {
        // What was typed is the deselected event's, still selected now.
        for (MacFramework::TypedField* field :
             {static_cast<MacFramework::TypedField*>(mNotes.get()),
              static_cast<MacFramework::TypedField*>(&mDuration->GetNumberField()),
              static_cast<MacFramework::TypedField*>(mFrequency.get())}) {
            // Reaches the three fields through TypedField, the base they share; the casts above
            // give the list a single type.
            field->GetEdit().End();
        }
    }
}

void AppointmentDetails::AppointmentStartTimeChanged(Appointment appointment) {
    if (IsSelected(appointment)) {
        SetStartTimeFromAppointment();
    }
}

void AppointmentDetails::AppointmentDurationChanged(Appointment appointment) {
    if (IsSelected(appointment)) {
        SetDurationFromAppointment();
    }
}

void AppointmentDetails::AppointmentScheduleChanged(Appointment appointment) {
    if (IsSelected(appointment)) {
        // Refills the whole tab, not just the value that changed, because a new pattern also
        // changes which rows show.
        SetRepeatDetailsFromAppointment();
    }
}

void AppointmentDetails::AppointmentNotesChanged(Appointment appointment) {
    if (IsSelected(appointment)) {
        // Typing under way in this event's notes survives this: the edit is shown again under the
        // same appointment ID and keeps its text.
        SetNotesFromAppointment();
    }
}

// News that names no event, so everything taken from the event's own record is read again. The
// name is not, as it comes from the task and follows ChangedWishes and ChangedWishName.
void AppointmentDetails::AppointmentsChanged() {
    if (SelectedExists()) {
        SetDurationFromAppointment();
        SetStartTimeFromAppointment();
        SetRepeatDetailsFromAppointment();
        SetNotesFromAppointment();
    }
}

} // namespace Vantrell::Merrow::Interface
