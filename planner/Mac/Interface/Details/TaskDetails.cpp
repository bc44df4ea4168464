/*
 * Shows the selected task on a page of four tabs and turns what the user enters there into actions
 * on the document. The constructor builds the controls, ShowSelectedWish fills them through the
 * methods that read the task, and the notifications at the end refresh the part that changed.
 * ProcessCommand compares a control's value with the task's before it performs a change, so an
 * unchanged value adds no action; typing in the duration fields ends in FinishAction. Two tasks
 * matter: the document's selected one, which commands act on, and mShownWish, whose name and notes
 * stay on the page after a deselection.
 */
#include "Mac/Interface/Details/TaskDetails.h"

#include "Engine/Context.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/Selection.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/ClockControl.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/PictureControl.h"
#include "Interface/Controls/PopupButton.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/RangeSlider.h"
#include "Interface/Controls/ScrollView.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/TabsControl.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Drawing/Image.h"
#include "Interface/Layouts/GridLayout.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/IndentedLayout.h"
#include "Interface/Layouts/ListBoxFrame.h"
#include "Interface/Menus/Menu.h"
#include "Interface/Menus/NibReference.h"
#include "Interface/Text/DateTimeFormat.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Windows/Window.h"
#include "Mac/Interface/Common/TextForCopy.h"
#include "Mac/Interface/Details/DurationPicker.h"
#include "Mac/Interface/Details/NextPopupButton.h"
#include "Mac/Interface/Places/PlaceComboBox.h"
#include "Mac/Interface/WishList/WishProxy.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionFilter.h"
#include "Platform/ActionQueue.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "storage/MWUserPrefs.h"

#include <Carbon/HIScrollView.h>
#include <CoreFoundation/CFBundle.h>

#include <algorithm>
#include <optional>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// The controls carry these codes as their command IDs, and ProcessCommand tells the controls apart
// by nothing else, so each has to differ from the others and from NextPopupButton::kCommand.
constexpr UInt32 kHappensCommand = 'Happ';
// Room for a long date and a time.
constexpr float kNextTurnWidth = 260;
constexpr UInt32 kPeriodCommand = 'RoPe';
constexpr UInt32 kLeadTimeCommand = 'LTim';
constexpr UInt32 kStagedCommand = 'StCh';
constexpr UInt32 kPlaceCommand = 'PlCh';
constexpr UInt32 kImportanceCommand = 'ImSl';
constexpr UInt32 kImportanceTrackingCommand = 'ImTr';
constexpr UInt32 kEffortCommand = 'EfSl';
constexpr UInt32 kAddAppointmentCommand = 'AddA';
// Shared by the Open button and the link beside it, so both take the same path to OpenAppointment.
constexpr UInt32 kOpenAppointmentCommand = 'OpnA';
constexpr UInt32 kParentLinkCommand = 'PrLk';
constexpr UInt32 kShowTaskCommand = 'ShwT';

// The Selection's fields of a task's texts, as a Find leaves them.
constexpr std::uint32_t kNameField = 1;
constexpr std::uint32_t kNotesField = 2;

// The due time a task takes when it becomes due by date: the time it is
// scheduled for when that is still ahead (a routine task's next turn),
// else the same time tomorrow, rounded up to the hour. A task is never
// overdue the moment it is given a due date.
Time DefaultDueTime(const Wish& wish) {
    const Time now = Time::Now();
    const Time scheduled = wish->GetScheduledTime();
    if (scheduled > now) {
        return scheduled;
    }
    constexpr std::int32_t kDay = 24 * 60;
    constexpr std::int32_t kHour = 60;
    const Time tomorrow = now + Minutes(kDay);
    // At 10:20 the choice gives tomorrow 10:20, which is 20 minutes into the hour, and 40 more
    // make 11:00. At exactly 10:00 nothing is added and it stays tomorrow 10:00.
    const std::int32_t intoHour = tomorrow.TimeOnly().GetValue() % kHour;
    return intoHour == 0 ? tomorrow : tomorrow + Minutes(kHour - intoHour);
}

MacFramework::TextFontStyle LabelStyle() {
    return MacFramework::TextFontStyle(kThemeSystemFont, kThemeTextColorBlack);
}

MacFramework::TextFontStyle TextStyle() {
    return MacFramework::TextFontStyle(kThemeApplicationFont, kThemeTextColorBlack);
}

std::unique_ptr<MacFramework::StaticText> Label(MacFramework::Control& parent, const char* key,
                                                const char* comment) {
    return std::make_unique<MacFramework::StaticText>(parent, String::Localized(key, comment),
                                                      LabelStyle(), 0);
}

// A picture of the application's resources.
std::unique_ptr<MacFramework::PictureControl> BundlePicture(MacFramework::Control& parent,
                                                            CFStringRef name) {
    const RetainedCFTypeRef<CFURLRef> url(
        CFBundleCopyResourceURL(CFBundleGetMainBundle(), name, CFSTR("png"), nullptr));
    // A name the bundle does not hold gives no URL. The error is thrown from here through the
    // page's constructor, so a missing picture stops the page from being built.
    if (!url) {
        ThrowErrorCodeException(ErrorCodeException::kOSStatus, fnfErr);
    }
    Vantrell::Image image(url.Get(), 64.0f);
    return std::make_unique<MacFramework::PictureControl>(parent, image.GetCGImage());
}

// The scroll view of a text in a list-box frame: small, its bars hidden
// while the text fits.
std::unique_ptr<MacFramework::ScrollView> TextScroller(MacFramework::Control& frame) {
    auto scroll = std::make_unique<MacFramework::ScrollView>(frame, kHIScrollViewOptionsVertScroll);
    scroll->UseSmallVersion();
    scroll->SetAutoHide(true);
    return scroll;
}

// Null both when nothing is pending and when the pending action is of another type, so a caller
// tests one pointer before it extends that action instead of performing a new one.
template <typename T>
T* Pending(ActionQueue& queue) {
    return dynamic_cast<T*>(queue.GetPendingAction());
}

} // namespace

// Builds the controls once; another task or schedule type later changes only their values and
// visibility. A container has to be created before the controls that take it as their parent.
TaskDetails::TaskDetails(MacFramework::Control& parent, MerrowDocument& document)
    : VerticalLayout(parent, 0)
    , ContextMonitor(document.GetSelectionChannel())
    , WishMonitor(document.GetWishUIChannel())
    , mDocument(document) {
    using namespace MacFramework;
    ActionQueue& queue = document.GetActionQueue();
    MWUserPrefs& prefs = MWUserPrefs::Get();

    // The header.
    mHeader = std::make_unique<HorizontalLayout>(*this);
    mProxy = std::make_unique<WishProxy>(*mHeader);
    mProxy->SetCommandID(kShowTaskCommand);
    mProxy->SetHelpText(
        String::Localized("Click to make task visible in list.\nDrag to move or schedule.",
                          "help string for task proxy"));
    mProxy->mAlignment = kAlignControlTop;
    mTaskLabel = Label(*mHeader, "Task:", "Task label in task details");
    mNameFrame = std::make_unique<ListBoxFrame>(*mHeader, 0);
    mNameScroll = TextScroller(*mNameFrame);
    mName = std::make_unique<TextView>(*mNameScroll, queue, TextStyle(), prefs, 8, 0, 0);
    const float line = TextStyle().GetQDLineHeight();
    // The name's field may shrink to one line and asks for three; a longer name scrolls.
    mNameScroll->SetMinimumSize(100, line);
    mNameScroll->SetIdealSize(200, 3 * line);

    // The tabs.
    mTabs = std::make_unique<TabsControl>(*this, 1, 0);

    // General: "Importance of: (the task) to: (its parent) is: (rather)".
    mGeneralPage = std::make_unique<VerticalLayout>(*mTabs, 0);
    mImportanceGroup = std::make_unique<IndentedLayout>(*mGeneralPage, 0);
    mImportanceHeading =
        Label(*mImportanceGroup, "Importance", "Importance heading in task details");
    mOfRow = std::make_unique<HorizontalLayout>(*mImportanceGroup);
    mOfLabel = Label(*mOfRow, "of:", "label before the task's name in task details");
    mOfName = std::make_unique<VariableText>(*mOfRow, 1, LabelStyle(), 0);
    mToRow = std::make_unique<HorizontalLayout>(*mImportanceGroup);
    mToLabel = Label(*mToRow, "to:", "label before the parent's name in task details");
    mParentName = std::make_unique<VariableText>(*mToRow, 1, LabelStyle(), 0);
    mParentLink = BundlePicture(*mToRow, CFSTR("TaskLink"));
    mParentLink->SetCommandID(kParentLinkCommand);
    mParentLink->SetHelpText(
        String::Localized("Click to select parent Task.", "help string for parent link"));
    mParentLink->mAlignment = kAlignControlTop;
    mIsRow = std::make_unique<HorizontalLayout>(*mImportanceGroup);
    mIsLabel = Label(*mIsRow, "is:", "label before the importance slider in task details");
    mImportance =
        std::make_unique<RangeSlider>(*mIsRow, kImportanceCommand, kImportanceTrackingCommand);
    mImportance->mAlignment = kAlignControlLeft;
    const std::pair<const char*, const char*> importanceNames[] = {
        {"none", "'none' range in importance slider"},
        {"not very", "'not very' range in importance slider"},
        {"somewhat", "'somewhat' range in importance slider"},
        {"rather", "'rather' range in importance slider"},
        {"essential", "'essential' range in importance slider"},
    };
    for (const auto& [key, comment] : importanceNames) {
        mImportance->AddRangeName(String::Localized(key, comment));
    }
    mPlaceGroup = std::make_unique<IndentedLayout>(*mGeneralPage, 0);
    mPlaceHeading = Label(*mPlaceGroup, "Place", "'Place:' label in task details");
    mPlace = std::make_unique<PlaceComboBox>(*mPlaceGroup, document);
    mPlace->SetCommandID(kPlaceCommand);

    // Time: the controls of different schedule types share a row's cells.
    mTimePage = std::make_unique<VerticalLayout>(*mTabs, 0);
    // Four rows by two columns, labels in column 0 and controls in column 1. Row 0 holds Happens,
    // row 1 Date or Next, row 2 Every, Time or Calendar, and row 3 the lead time.
    mGrid = std::make_unique<GridLayout>(*mTimePage, 4, 2);
    auto place = [this](Control& control, short row, short column) {
        mGrid->PlaceSubControl(control, row, column);
    };
    mHappensLabel = Label(*mGrid, "Happens:", "label for Happens popup in task details");
    place(*mHappensLabel, 0, 0);
    mHappens =
        std::make_unique<PopupButton>(*mGrid, GetHappensMenu(), true, nullptr, 0, 0, 0, false);
    mHappens->SetCommandID(kHappensCommand);
    place(*mHappens, 0, 1);
    mDateLabel = Label(*mGrid, "Date:", "Date: label in wish happens details");
    place(*mDateLabel, 1, 0);
    mDateClock = std::make_unique<ClockControl>(*mGrid, kControlClockTypeMonthDayYear,
                                                kControlClockFlagStandard);
    mDateClock->mAlignment = kAlignControlLeft;
    mDateClock->SetChangeCallback([this] { DateOrTimeChanged(); });
    place(*mDateClock, 1, 1);
    mNextLabel = Label(*mGrid, "Next:", "label for next occurrence popup");
    place(*mNextLabel, 1, 0);
    mNext = std::make_unique<NextPopupButton>(*mGrid, document, CFSTR(""));
    mNext->mAlignment = kAlignControlLeft;
    place(*mNext, 1, 1);
    mNextTurn = std::make_unique<VariableText>(*mGrid, 1, LabelStyle(), 0);
    mNextTurn->SetIdealWrappingWidth(kNextTurnWidth);
    mNextTurn->mAlignment = kAlignControlLeft;
    // The third control in this cell, after the date clock and the Next popup: DisplayTimeControls
    // has to leave at most one of them visible.
    place(*mNextTurn, 1, 1);
    mEveryLabel = Label(*mGrid, "Every:", "label for routinely frequency field");
    place(*mEveryLabel, 2, 0);
    // The picker records its typing on the document's own action queue, which lets FinishAction
    // replace that typing with one change of the task.
    mPeriod = std::make_unique<DurationPicker>(*mGrid, queue);
    mPeriod->SetCommandID(kPeriodCommand);
    place(*mPeriod, 2, 1);
    mTimeLabel = Label(*mGrid, "Time:", "Time: label in wish happens details");
    place(*mTimeLabel, 2, 0);
    mTimeClock = std::make_unique<ClockControl>(*mGrid, kControlClockTypeHourMinute,
                                                kControlClockFlagStandard);
    mTimeClock->mAlignment = kAlignControlLeft;
    mTimeClock->SetChangeCallback([this] { DateOrTimeChanged(); });
    place(*mTimeClock, 2, 1);
    mCalendarLabel = Label(*mGrid, "Calendar:", "label for calendar Add and Open buttons");
    place(*mCalendarLabel, 2, 0);
    mCalendarButtons = std::make_unique<HorizontalLayout>(*mGrid);
    mAdd = std::make_unique<PushButton>(*mCalendarButtons,
                                        String::Localized("Add", "Add appointment button").Get(),
                                        kAddAppointmentCommand, false);
    mAdd->mAlignment = kAlignControlTopLeft;
    mOpen = std::make_unique<PushButton>(*mCalendarButtons,
                                         String::Localized("Open", "Open appointment button").Get(),
                                         kOpenAppointmentCommand, false);
    mOpen->mAlignment = kAlignControlTopLeft;
    mAppointmentLink = BundlePicture(*mCalendarButtons, CFSTR("AppointmentLink"));
    mAppointmentLink->SetCommandID(kOpenAppointmentCommand);
    mAppointmentLink->SetHelpText(
        String::Localized("Click to select Calendar Event.", "help text for appointment link"));
    mAppointmentLink->mAlignment = kAlignControlMiddle;
    place(*mCalendarButtons, 2, 1);
    mLeadTimeLabel = Label(*mGrid, "Lead time:", "label for routinely lead time field");
    place(*mLeadTimeLabel, 3, 0);
    mLeadTime = std::make_unique<DurationPicker>(*mGrid, queue);
    mLeadTime->SetCommandID(kLeadTimeCommand);
    place(*mLeadTime, 3, 1);
    // The check box stands outside the grid, and DisplayTimeControls does not touch it: it applies
    // to a task whatever its schedule type.
    mStaged =
        std::make_unique<CheckBox>(*mTimePage,
                                   String::Localized("Complete subtasks in order",
                                                     "check box for staged tasks in task details")
                                       .Get(),
                                   0, true);
    mStaged->SetCommandID(kStagedCommand);

    // Effort.
    mEffortPage = std::make_unique<VerticalLayout>(*mTabs, 0);
    mEffortLabel = Label(*mEffortPage, "Effort required to complete this task:",
                         "label above the effort slider in task details");
    // The 0 stands where the importance slider has its tracking command: effort is changed by
    // kEffortCommand alone, with no live change during a drag.
    mEffort = std::make_unique<RangeSlider>(*mEffortPage, kEffortCommand, 0);
    const std::pair<const char*, const char*> effortNames[] = {
        {"none", "'none' range in effort slider"},
        {"below average", "'below average' range in effort slider"},
        {"average", "'average' range in effort slider"},
        {"above average", "'above average' range in effort slider"},
        {"maximum", "'maximum' range in effort slider"},
    };
    for (const auto& [key, comment] : effortNames) {
        mEffort->AddRangeName(String::Localized(key, comment));
    }

    // Note.
    mNotesFrame = std::make_unique<ListBoxFrame>(*mTabs, 0);
    mNotesScroll = TextScroller(*mNotesFrame);
    mNotes = std::make_unique<TextView>(*mNotesScroll, queue, TextStyle(), prefs, 8, 0, 0);

    // The order of the tabs has to agree with kTimeTab and kNoteTab, by which pages are shown and
    // recognised later.
    mTabs->AddTab(*mGeneralPage, String::Localized("General", "General tab in Task Details"));
    mTabs->AddTab(*mTimePage, String::Localized("Time", "Time tab in Task Details"));
    mTabs->AddTab(*mEffortPage, String::Localized("Effort", "Effort tab in Task Details"));
    mTabs->AddTab(*mNotesFrame, String::Localized("Note", "Note tab in Task Details"));
    mTabs->FinishedAddingTabs();

    // Called on its own because ShowSelectedWish returns early when no task is selected; the
    // controls sharing a cell would then all keep the visibility they were created with.
    DisplayTimeControls();
    ShowSelectedWish();
}

// Defined here, where the included headers make the controls' classes complete, as a
// std::unique_ptr needs for deleting what it owns.
TaskDetails::~TaskDetails() = default;

// The menu is made on the first call. Should loading it throw, the static stays uninitialised and
// the next call tries again.
MenuRef TaskDetails::GetHappensMenu() {
    // Every task page shares it, for the life of the program.
    static MenuRef menu = [] {
        MacFramework::NibReference nib(CFSTR("MWMenus"));
        return MacFramework::Menu::CreateMenu(nib, CFSTR("Happens"));
    }();
    return menu;
}

// ---- Showing the task ----

namespace {

// A text of the task as a field of the page edits it.
template <const String& (WishRecord::*Get)() const, typename SetAction>
MacFramework::FieldEdit::Record TaskText(const Wish& wish, const char* changeName) {
    // Both closures hold the task itself and not the selection, so an edit still reads and writes
    // its own task when another one has been selected. A task whose record is gone reads as
    // nullopt, which differs from an empty text.
    return {wish.GetWishID(),
            [wish]() -> std::optional<String> {
                if (wish->GetGoverningExistence() != kRecordExists) {
                    return std::nullopt;
                }
                return (wish.Get()->*Get)();
            },
            [wish](const String& text) -> std::unique_ptr<Action> {
                return std::make_unique<SetAction>(wish, text);
            },
            String::Localized(changeName, "")};
}

} // namespace

void TaskDetails::SetNameFromWish() {
    // Goes by mShownWish and not by the selection, because the text has to stay right while no
    // task is selected. Before a first task has been shown this does nothing.
    if (const Wish wish = mShownWish) {
        mName->GetEdit().Show(
            TaskText<&WishRecord::GetName, SetWishNameAction>(wish, "Change Task Name"));
        mOfName->SetText(wish->GetName());
    }
}

void TaskDetails::SetImportanceFromWish() {
    if (Wish wish = mDocument.GetSelectedWish()) {
        mImportance->SetFuzzyNumber(wish->GetImportance());
    }
}

void TaskDetails::SetPlaceFromWish() {
    if (Wish wish = mDocument.GetSelectedWish()) {
        mPlace->SetPlaceID(wish->GetPlaceID());
    }
}

void TaskDetails::SetNotesFromWish() {
    if (const Wish wish = mShownWish) {
        mNotes->GetEdit().Show(
            TaskText<&WishRecord::GetNotes, SetWishNotesAction>(wish, "Change Task Notes"));
    }
}

void TaskDetails::SetParentFromWish() {
    Wish wish = mDocument.GetSelectedWish();
    if (!wish) {
        return;
    }
    // A parent ID that finds no task marks a top-level one: it gets a fixed text for a parent, and
    // the link is disabled because there is nothing to select.
    if (Wish parent = mDocument.FindWish(wish->GetParentID())) {
        mParentName->SetText(parent->GetName());
        mParentLink->Enable();
    } else {
        mParentName->SetText(String::Localized("Your life as a whole",
                                               "the parent of a top-level task in task details"));
        mParentLink->Disable();
    }
}

void TaskDetails::SetEffortFromWish() {
    if (Wish wish = mDocument.GetSelectedWish()) {
        // The slider works on half the increment: an increment of 1.0 is shown as 0.5, and
        // ProcessCommand doubles the slider's value on the way back. The two factors have to
        // change together.
        mEffort->SetFuzzyNumber(wish->GetCreditIncrement() / 2);
    }
}

void TaskDetails::SetScheduleFromWish() {
    Wish wish = mDocument.GetSelectedWish();
    if (!wish) {
        return;
    }
    // The item numbers, 1 for none, 2 routinely, 3 by due date and 4 by calendar, are also those
    // DisplayTimeControls tests and ProcessCommand turns into types through kScheduleTypes. The
    // three places have to agree.
    switch (wish->GetScheduleType()) {
    case kScheduleNone:
        mHappens->SelectMenuItem(1);
        break;
    case kScheduleRoutinely:
        mHappens->SelectMenuItem(2);
        mPeriod->SetDuration(wish->GetPeriod());
        mNextTurn->SetText(MacFramework::FormatDate(wish->GetScheduledTime(), 4, 1));
        break;
    case kScheduleByCalendar:
        mHappens->SelectMenuItem(4);
        // SetWish returns at once for the task it already holds, so that case needs an explicit
        // rebuild.
        if (mNext->GetWish() == wish) {
            mNext->RebuildMenu(); // its events may have changed with it
        } else {
            mNext->SetWish(wish);
        }
        break;
    case kScheduleByDueDate:
        mHappens->SelectMenuItem(3);
        mDateClock->SetDate(wish->GetScheduledTime());
        mTimeClock->SetDate(wish->GetScheduledTime());
        break;
    }
    // Without a schedule the picker keeps its former duration, which DisplayTimeControls hides.
    if (wish->GetScheduleType() != kScheduleNone) {
        mLeadTime->SetDuration(wish->GetLeadTime());
    }
    // Comes last, because it reads the item selected above and whether the Next popup's rebuilding
    // has left it active.
    DisplayTimeControls();
}

void TaskDetails::SetIsStagedFromWish() {
    if (Wish wish = mDocument.GetSelectedWish()) {
        mStaged->SetValue(wish->IsStaged() ? 1 : 0);
    }
}

// Shows the rows of the item now chosen in the Happens popup, whatever type the task itself has,
// so ProcessCommand can call it before the task is changed.
void TaskDetails::DisplayTimeControls() {
    const MenuItemIndex item = mHappens->SelectedMenuItemIndex();
    const bool routinely = item == 2;
    const bool byDueDate = item == 3;
    const bool byCalendar = item == 4;
    mEveryLabel->SetVisibility(routinely);
    mPeriod->SetVisibility(routinely);
    mDateLabel->SetVisibility(byDueDate);
    mDateClock->SetVisibility(byDueDate);
    mTimeLabel->SetVisibility(byDueDate);
    mTimeClock->SetVisibility(byDueDate);
    // The label serves two schedule types: beside it stands the popup for calendar events, or
    // plain text for a routine task's next turn.
    mNextLabel->SetVisibility(routinely || byCalendar);
    mNext->SetVisibility(byCalendar);
    mNextTurn->SetVisibility(routinely);
    mCalendarLabel->SetVisibility(byCalendar);
    mCalendarButtons->SetVisibility(byCalendar);
    const bool scheduled = routinely || byDueDate || byCalendar;
    mLeadTimeLabel->SetVisibility(scheduled);
    mLeadTime->SetVisibility(scheduled);
    if (byCalendar) {
        // Open and the link lead to an occurrence: only while there is one.
        const bool occurs = IsControlActive(mNext->GetControlRef());
        for (MacFramework::Control* control :
             {static_cast<MacFramework::Control*>(mOpen.get()),
              static_cast<MacFramework::Control*>(mAppointmentLink.get())}) {
            occurs ? control->Enable() : control->Disable();
        }
    }
    InvalidateGeometry();
}

void TaskDetails::DisplayWishNotesPanel() {
    // The window asks to show the notes: the keyboard focus stays where it
    // is, also when showing the tab fails.
    mNotesFocus = false;
    struct Restore {
        bool& flag;
        ~Restore() { flag = true; }
    } restore{mNotesFocus};
    // The cleared flag reaches only a TabChanged that runs before this method returns; after that,
    // restore has set it again.
    mTabs->ShowPage(kNoteTab);
}

void TaskDetails::DisplayWishTimePanel() {
    mTabs->ShowPage(kTimeTab);
}

void TaskDetails::TabChanged(MacFramework::TabsControl& tabs, short index) {
    // Opening the note tab moves the keyboard focus into its text, unless DisplayWishNotesPanel is
    // what opened it.
    if (&tabs == mTabs.get() && index == kNoteTab && mNotesFocus) {
        mNotes->GrabKeyboardFocus();
    }
    VerticalLayout::TabChanged(tabs, index);
}

Time TaskDetails::GetPickerDate() {
    // The date clock gives the day and the time clock the time of day: 3 May and 14:30 make 3 May,
    // 14:30. The sum holds only while GetDate brings no hours of its own.
    return mDateClock->GetDate() + mTimeClock->GetTime();
}

// ---- Commands ----

OSStatus TaskDetails::UpdateMenuCommandStatus(const HICommand& command) {
    // None of these four commands has a case of its own in ProcessCommand: a change of schedule
    // arrives there as kHappensCommand, and the popup's selected item tells which one.
    switch (command.commandID) {
    case 'Once':
    case 'Rout':
    case 'DueD':
    case 'ByDB':
        MacFramework::EnableCommandItem(command, true);
        return noErr;
    default:
        return VerticalLayout::UpdateMenuCommandStatus(command);
    }
}

OSStatus TaskDetails::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    Wish wish = mDocument.GetSelectedWish();
    // The changes below all need a task to act on; without one the base class gets the command.
    if (!wish) {
        return VerticalLayout::ProcessCommand(command, modifiers);
    }
    auto perform = [this](const char* name, std::unique_ptr<Action> action) {
        mDocument.Perform(String::Localized(name, ""), std::move(action));
    };
    switch (command.commandID) {
    case kHappensCommand: {
        DisplayTimeControls();
        const MenuItemIndex item = mHappens->SelectedMenuItemIndex();
        // Item 1 is the first entry of kScheduleTypes, so an item of 0 would index before the
        // array and one beyond its size past the end.
        if (item < 1 || item > kScheduleTypes.size()) {
            return noErr;
        }
        const ScheduleType type = kScheduleTypes[item - 1];
        // Picking the item already shown adds no action. Only a due date needs a time from here;
        // the other types are given an unset one.
        if (type != wish->GetScheduleType()) {
            perform("Change Schedule Type",
                    std::make_unique<SetWishScheduleTypeAction>(
                        wish, type, type == kScheduleByDueDate ? DefaultDueTime(wish) : Time()));
        }
        return noErr;
    }
    case kPeriodCommand: {
        Minutes period;
        // Arrives for a picked unit as well as for a committed number. Choosing 60 minutes where 1
        // hour is stored compares equal and adds no action.
        if (ReadChangedDuration(*mPeriod, wish->GetPeriod(), period)) {
            perform("Change Routinely Period", std::make_unique<SetWishPeriodAction>(wish, period));
        }
        return noErr;
    }
    case kLeadTimeCommand: {
        Minutes lead;
        if (ReadChangedDuration(*mLeadTime, wish->GetLeadTime(), lead)) {
            perform("Change Lead Time", std::make_unique<SetWishLeadTimeAction>(wish, lead));
        }
        return noErr;
    }
    case kStagedCommand: {
        const bool staged = mStaged->GetValue() != 0;
        if (staged != wish->IsStaged()) {
            perform("Change Complete Subtasks in Order",
                    std::make_unique<SetWishStagedAction>(wish, staged));
        }
        return noErr;
    }
    case kPlaceCommand: {
        const PlaceID place = mPlace->GetPlaceID();
        if (place != wish->GetPlaceID()) {
            perform("Change Place", std::make_unique<SetWishPlaceIDAction>(wish, place));
        }
        return noErr;
    }
    case kImportanceCommand: {
        const double importance = mImportance->GetFuzzyNumber();
        // After a drag with Option held the task may already hold this value; then no second
        // action is added and only the pending one is finished.
        if (importance != wish->GetImportance()) {
            perform("Change Importance Slider",
                    std::make_unique<SetWishImportanceAction>(wish, importance));
        }
        // The drag is over: the next one is a step of its own.
        if (Pending<SetWishImportanceAction>(mDocument.GetActionQueue())) {
            mDocument.GetActionQueue().FinishPendingAction(nullptr);
        }
        return noErr;
    }
    case kImportanceTrackingCommand:
        ImportanceDragged(wish);
        return noErr;
    case kEffortCommand: {
        const double increment = 2 * mEffort->GetFuzzyNumber();
        if (increment != wish->GetCreditIncrement()) {
            perform("Change Credit Increment",
                    std::make_unique<SetCreditIncrementAction>(wish, increment));
        }
        return noErr;
    }
    case kAddAppointmentCommand:
        mDocument.Perform(
            std::make_unique<CreateAppointmentAction>(mDocument, wish, Time::Now(), false));
        return noErr;
    case kOpenAppointmentCommand:
        OpenAppointment(wish);
        return noErr;
    case kParentLinkCommand:
        // When no parent is found, as for a top-level task, the selection stays as it is.
        if (Wish parent = mDocument.FindWish(wish->GetParentID())) {
            mDocument.Select(parent);
        }
        return noErr;
    // NextPopupButton performs its own change, so nothing is left for the page to do, and the
    // command goes no further.
    case NextPopupButton::kCommand:
        return noErr;
    default:
        return VerticalLayout::ProcessCommand(command, modifiers);
    }
}

void TaskDetails::ImportanceDragged(const Wish& wish) {
    // Live only while Option is held: otherwise the release decides.
    MacFramework::Window* window = GetWindow();
    // Without a window there are no modifiers to ask for, and the drag counts as one without
    // Option.
    if (!window || !(window->GetLastMouseModifiers() & optionKey)) {
        return;
    }
    const double importance = mImportance->GetFuzzyNumber();
    auto* pending = Pending<SetWishImportanceAction>(mDocument.GetActionQueue());
    // Keeps a drag in one action: Update takes the new value into the pending one, and a new
    // action starts only when none of this type is pending or Update declines.
    if (!pending || !pending->Update(wish, importance)) {
        mDocument.Perform(String::Localized("Change Importance Slider", ""),
                          std::make_unique<SetWishImportanceAction>(wish, importance));
    }
    // Draws at once, because the drag is still going on.
    UpdateNow();
}

void TaskDetails::DateOrTimeChanged() {
    Wish wish = mDocument.GetSelectedWish();
    if (!wish) {
        return;
    }
    const Time time = GetPickerDate();
    if (time == wish->GetScheduledTime()) {
        return;
    }
    // Steps of either clock that follow one another go into one pending action where Update
    // accepts them, in the same way as the importance drag.
    auto* pending = Pending<SetWishScheduledTimeAction>(mDocument.GetActionQueue());
    if (!pending || !pending->Update(wish, time)) {
        mDocument.Perform(String::Localized("Change Scheduled Time", ""),
                          std::make_unique<SetWishScheduledTimeAction>(wish, time));
    }
}

void TaskDetails::OpenAppointment(const Wish& wish) {
    RefcountedReference<AppointmentRecord> appointment;
    // Looks first for the occurrence after the last-done time, the one the Next popup shows as its
    // current item, and then for the latest one before it. With no occurrence either way nothing
    // is selected.
    Time at = mDocument.NextOccurrence(wish->GetWishID(), wish->GetLastDone(), appointment);
    if (!at.IsSet()) {
        at = mDocument.PrevOccurrence(wish->GetWishID(), wish->GetLastDone(), appointment);
    }
    if (at.IsSet() && appointment) {
        mDocument.Select(appointment, at, false);
    }
}

// ---- Text and durations ----

Wish TaskDetails::GetEditedWish() const {
    // A deselection does not clear mShownWish, so it still names the owner of the texts on the
    // page. The document's last deselected task serves only while the page has shown none.
    if (mShownWish) {
        return mShownWish;
    }
    return mDocument.GetLastDeselectedWish();
}

std::function<void()> TaskDetails::StoreFieldEditForCopy(MacFramework::Control* field) {
    // Only the name and the notes are stored from here. Other fields, and the texts of a task
    // whose record is gone, go to the base class.
    const Wish wish = GetEditedWish();
    if (wish && wish->GetGoverningExistence() == kRecordExists) {
        const std::uint32_t stamp = mDocument.GetCurrentModificationStamp();
        if (field == mName.get()) {
            return StoreTextForCopy<&WishRecord::GetName, &WishRecord::StoreName>(
                wish, mName->GetText(), stamp);
        }
        if (field == mNotes.get()) {
            return StoreTextForCopy<&WishRecord::GetNotes, &WishRecord::StoreNotes>(
                wish, mNotes->GetText(), stamp);
        }
    }
    return VerticalLayout::StoreFieldEditForCopy(field);
}

// Returns true only for an accepted duration that differs from the stored one. A refused entry
// leaves the result untouched and puts the stored value back in the picker; an equal one is
// written to the result but reported as no change. ProcessCommand and FinishAction both decide by
// this answer.
bool TaskDetails::ReadChangedDuration(DurationPicker& picker, Minutes stored, Minutes& duration) {
    // A routine task happens at least every minute: none at all would make
    // it due again at once, for ever.
    const std::int32_t smallest = &picker == mPeriod.get() ? 1 : 0;
    // Typing finishes inside whatever the user does next: a refused number
    // is told once that is over, and the field shows the stored value again.
    const std::optional<Minutes> entered = picker.ReadEnteredDuration(smallest);
    if (!entered) {
        picker.SetDuration(stored);
        return false;
    }
    duration = *entered;
    return duration != stored;
}

// Turns typing still pending on the queue into a change of the task. A changed duration replaces
// the pending typing, so one step remains for it; an unchanged or refused one removes the typing.
// The origin is compared with the pickers and not with their inner number fields, because a
// DurationPicker passes its typing on as its own.
void TaskDetails::FinishAction(ActionQueue& queue, MacFramework::Control& origin,
                               const ActionFilter& filter) {
    Wish wish = mDocument.GetSelectedWish();
    if (!wish) {
        return;
    }
    if (&origin == mPeriod.get()) {
        Minutes period;
        if (ReadChangedDuration(*mPeriod, wish->GetPeriod(), period)) {
            queue.ReplacePendingAction(String::Localized("Change Routinely Period", ""),
                                       std::make_unique<SetWishPeriodAction>(wish, period), filter);
        } else {
            queue.RemovePendingAction(filter);
        }
    } else if (&origin == mLeadTime.get()) {
        Minutes lead;
        if (ReadChangedDuration(*mLeadTime, wish->GetLeadTime(), lead)) {
            queue.ReplacePendingAction(String::Localized("Change Lead Time", ""),
                                       std::make_unique<SetWishLeadTimeAction>(wish, lead), filter);
        } else {
            queue.RemovePendingAction(filter);
        }
    } else {
        VerticalLayout::FinishAction(queue, origin, filter);
    }
}

// ---- Notifications ----

bool TaskDetails::IsSelected(const Wish& wish) const {
    // An empty task is ruled out first: it would otherwise equal the empty selection when nothing
    // is selected.
    return wish && wish == mDocument.GetSelectedWish();
}

bool TaskDetails::IsShown(const Wish& wish) const {
    // Unlike IsSelected, this stays true for a task that has been deselected while its texts are
    // still on the page.
    return wish && wish == mShownWish;
}

void TaskDetails::ShowStoredValues() {
    if (mDocument.GetSelectedWish()) {
        ShowSelectedWish();
        return;
    }
    // Hidden, the page still holds the texts of the task it showed last:
    // they follow what the task now holds.
    SetNameFromWish();
    SetNotesFromWish();
}

void TaskDetails::ShowSelectedWish() {
    Wish wish = mDocument.GetSelectedWish();
    if (!wish) {
        return;
    }
    // Set before the controls are filled, because SetNameFromWish and SetNotesFromWish read it.
    // With no selection this line is not reached, and the page keeps both its contents and their
    // owner.
    mShownWish = wish;
    SetNameFromWish();
    SetImportanceFromWish();
    SetPlaceFromWish();
    SetNotesFromWish();
    SetParentFromWish();
    SetEffortFromWish();
    SetScheduleFromWish();
    SetIsStagedFromWish();
    mProxy->SetWish(wish);
}

void TaskDetails::SelectionChanged() {
    // Another task shown ends the edits of the one shown before (FieldEdit).
    ShowSelectedWish();
}

void TaskDetails::DeselectingWish(Wish wish) {
    // Ending the edits before the selection moves matters most for the two durations: FinishAction
    // takes the task from GetSelectedWish, and a later end would find another task or none. A task
    // the page does not show has no edits here to end.
    if (wish == mShownWish) {
        // What was typed is the deselected task's, still selected now.
        for (MacFramework::TypedField* field :
             {static_cast<MacFramework::TypedField*>(mName.get()),
              static_cast<MacFramework::TypedField*>(mNotes.get()),
              static_cast<MacFramework::TypedField*>(&mPeriod->GetNumberField()),
              static_cast<MacFramework::TypedField*>(&mLeadTime->GetNumberField())}) {
            field->GetEdit().End();
        }
    }
}

void TaskDetails::SelectedWish(Wish) {
    // The page is filled first, since the positions used below belong to the newly selected task's
    // text.
    ShowSelectedWish();
    const Selection& selection = mDocument.GetSelection();
    const std::uint32_t field = selection.GetField();
    if (field != kNameField && field != kNotesField) {
        return;
    }
    // A Find leaves the found text selected in the task's field.
    MacFramework::TextView& view = field == kNameField ? *mName : *mNotes;
    // The notes may be on a tab that is not showing, so Reveal comes before the selection, the
    // scrolling and the focus.
    view.Reveal();
    // Select takes a start and a length, both unsigned, so negative values are raised to 0 first.
    // From 3 to 8 gives start 3 and length 5; a start of -1 with an end of 4 gives 0 and 4.
    const std::int32_t start = std::max(selection.GetStart(), 0);
    view.Select(static_cast<UInt32>(start),
                static_cast<UInt32>(std::max(selection.GetEnd() - start, 0)));
    view.ShowSelection();
    view.GrabKeyboardFocus();
}

void TaskDetails::ChangedWishName(Wish wish) {
    // Name and notes ask IsShown where the other notifications ask IsSelected: those two texts are
    // kept up to date even while their task is deselected.
    if (IsShown(wish)) {
        SetNameFromWish();
    }
}

void TaskDetails::ChangedWishPlace(Wish wish, PlaceID) {
    if (IsSelected(wish)) {
        SetPlaceFromWish();
    }
}

void TaskDetails::ChangedWishImportance(Wish wish) {
    if (IsSelected(wish)) {
        SetImportanceFromWish();
    }
}

void TaskDetails::ChangedWishNotes(Wish wish) {
    if (IsShown(wish)) {
        SetNotesFromWish();
    }
}

void TaskDetails::ChangedWishEffort(Wish wish) {
    if (IsSelected(wish)) {
        SetEffortFromWish();
    }
}

void TaskDetails::MovedWishSection(Wish wish) {
    // A move can give the task another parent, so the parent's name and the link's state are read
    // again.
    if (IsSelected(wish)) {
        SetParentFromWish();
    }
}

void TaskDetails::ChangedWishSchedule(Wish wish) {
    if (IsSelected(wish)) {
        SetScheduleFromWish();
    }
}

void TaskDetails::ChangedWishPeriod(Wish wish) {
    // The whole schedule is shown again, so that a routine task's next turn is refreshed along
    // with its period.
    if (IsSelected(wish)) {
        SetScheduleFromWish();
    }
}

void TaskDetails::ChangedWishLeadTime(Wish wish) {
    if (IsSelected(wish)) {
        SetScheduleFromWish();
    }
}

void TaskDetails::ChangedWishIsStaged(Wish wish) {
    if (IsSelected(wish)) {
        SetIsStagedFromWish();
    }
}

void TaskDetails::ChangedWishes() {
    // This notification names no task, so the selected one is read again in full; with nothing
    // selected the page stays as it is.
    SelectionChanged();
}

} // namespace Vantrell::Merrow::Interface
