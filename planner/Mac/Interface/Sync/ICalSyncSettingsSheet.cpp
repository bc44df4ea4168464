/*
 * Builds the calendar sync settings sheet, applies what the user chose and, where needed,
 * rearranges the outline to match. The constructor lays out the controls, waits for a
 * calendars-only sync and then fills the three columns, so the document has to be checked again
 * after that wait. User actions arrive as commands in ProcessCommand, and OK leads to Confirm.
 * Confirm saves at once in the plain case. When the new pairing leaves ambiguities, a dialog
 * collects answers and PerformSpecialSync deletes, moves, saves and syncs under one checkpoint.
 * The sheet deletes itself on closing, so no path may touch its members after Finish.
 */
#include "Mac/Interface/Sync/ICalSyncSettingsSheet.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/Checkpoint.h"
#include "Engine/OutlineWalk.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Menus/NibReference.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Windows/StdAlert.h"
#include "Mac/Interface/Common/MainWindowServices.h"
#include "Mac/Interface/Sync/ICalSyncChoices.h"
#include "Mac/Interface/Sync/ICalSyncChoicesDialog.h"
#include "Mac/Sources/ICalCalendarSynchronizer.h"
#include "Mac/Sources/ICalSyncManager.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ThrowIfError.h"
#include "STL/AppointmentRecord.h"
#include "Vantrell/SyncServices/SyncClient.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"

#include <Carbon/Drag.h>
#include <Carbon/HIScrollView.h>
#include <Carbon/HITheme.h>

#include <algorithm>
#include <optional>

namespace Vantrell::Merrow::Interface {

using MacFramework::String;
using MacFramework::TextFontStyle;

namespace {

// A Carbon Rect lists top, left, bottom, right, so this is 600 wide and 400 high. Open sizes the
// sheet to its contents before showing it.
constexpr Rect kInitialBounds{100, 100, 500, 700};
constexpr float kExplanationWidth = 400;
constexpr float kIndent = 19;
constexpr short kCautionAlert = 2;
constexpr float kSideColumnWidth = 170;
constexpr float kGroupColumnWidth = 300;
constexpr float kColumnHeight = 240;

MacFramework::Geometry StretchingSpace() {
    MacFramework::Geometry space(0, 0);
    space.MakeVariableWidth();
    return space;
}

// Compares addresses only and never looks inside the document, so it can be asked about one that
// may have been destroyed during an event loop.
bool IsOpen(const MerrowDocument* document) {
    const std::vector<MerrowDocument*> open = MerrowDocument::AllDocuments();
    return std::find(open.begin(), open.end(), document) != open.end();
}

} // namespace

// Each part is the parent of the next: the layout holds the title and the frame, and the frame
// holds the scroller. Members are built in declaration order, so the declarations in the struct
// must keep this order.
ICalSyncSettingsSheet::Column::Column(MacFramework::Control& parent, const String& title)
    : mLayout(parent, 0)
    , mTitle(mLayout, title, TextFontStyle(kThemeSmallSystemFont, kThemeTextColorBlack), 0)
    , mFrame(mLayout, kHIThemeFrameListBox)
    , mScroller(mFrame, kHIScrollViewOptionsVertScroll) {
    mScroller.UseSmallVersion();
    mScroller.SetAutoHide(true);
}

// Controls are created from top to bottom and each needs its parent first. The rows up to the
// columns are built in the initializer list, the rest in the body, where a column always comes
// before the view placed in its scroller.
ICalSyncSettingsSheet::ICalSyncSettingsSheet(MerrowDocument& document, MainWindowServices& window)
    : SheetWindow(kWindowStandardHandlerAttribute | kWindowCompositingAttribute, &kInitialBounds)
    , mDocument(document)
    , mWindow(window)
    , mRoot(GetRootControl(), 0)
    , mTopRow(mRoot)
    , mSyncCheckBox(mTopRow, String::Localized("Sync with iCal", "calendar sync switch").Get(),
                    document.GetICalCalendarDB().GetSyncWithICal() ? 1 : 0, true)
    , mFrequencyMenu(MacFramework::NibReference(CFSTR("MWMenus")), CFSTR("ISyncFrequency"))
    , mFrequencyPopup(mTopRow, mFrequencyMenu.GetMenuRef(), true, nullptr, 0, 0, 0, false)
    , mExplanation(mRoot,
                   String::Localized("ICAL_SYNC_SETTINGS_TITLE",
                                     "explanation of the calendar sync settings"),
                   TextFontStyle(kThemeSystemFont, kThemeTextColorBlack), 0)
    , mColumnsRow(mRoot) {
    ICalCalendarDB& database = document.GetICalCalendarDB();
    mCalendarColumn = std::make_unique<Column>(
        mColumnsRow, String::Localized("Unsynchronized iCal Calendars",
                                       "title of iCal Calendars drag area in sync settings"));
    mCalendarList =
        std::make_unique<ICalCalendarListView>(mCalendarColumn->mScroller, document, database);
    mGroupColumn = std::make_unique<Column>(
        mColumnsRow, String::Localized("Items to synchronize",
                                       "title of group drag area in iCal sync settings"));
    // ProjectIsGrouped on the sheet is answered by this view, so it is created before the project
    // list is handed the sheet.
    mGroupView = std::make_unique<ICalSyncGroupView>(mGroupColumn->mScroller, *this);
    mProjectColumn = std::make_unique<Column>(
        mColumnsRow, String::Localized("Unsynchronized Merrow projects",
                                       "title of Merrow project drag area in iCal sync settings"));
    mProjectList =
        std::make_unique<ICalProjectListView>(mProjectColumn->mScroller, *this, document);
    mNumbersCheckBox = std::make_unique<MacFramework::CheckBox>(
        mRoot,
        String::Localized("Include MW numbers for Palm HotSync", "calendar sync numbers switch")
            .Get(),
        database.GetAttachMWNumbers() ? 1 : 0, true);
    mBottomRow = std::make_unique<MacFramework::HorizontalLayout>(mRoot);
    mResetButton = std::make_unique<MacFramework::PushButton>(
        *mBottomRow, String::Localized("Reset...", "calendar sync reset button").Get(),
        kResetCommand, false);
    mBottomSpace = std::make_unique<MacFramework::BlankControl>(*mBottomRow, StretchingSpace());
    mButtonRow = std::make_unique<MacFramework::PushButtonRowLayout>(*mBottomRow);
    mCancelButton = std::make_unique<MacFramework::PushButton>(
        *mButtonRow, String::Localized("Cancel", "Cancel button").Get(), kHICommandCancel, false);
    mOKButton = std::make_unique<MacFramework::PushButton>(
        *mButtonRow, String::Localized("OK", "OK button").Get(), kHICommandOK, true);

    // The three columns take drops: the toolbox hands a drag over the sheet
    // to the view under the mouse.
    ThrowIfError(SetAutomaticControlDragTrackingEnabledForWindow(GetWindowRef(), true));
    mRoot.SetLeftIndent(kIndent);
    mRoot.SetMinimumMargins(18, 12, 18, 18);
    mSyncCheckBox.SetMinimumMargins(0, 0, 0, 20);
    // A click on the box now comes back through ProcessCommand, which calls UpdateEnabledState.
    mSyncCheckBox.SetCommandID(kSyncEnabledCommand);
    mExplanation.SetIdealWrappingWidth(kExplanationWidth);
    mColumnsRow.mAlignment = MacFramework::Control::kAlignControlCenter;
    mButtonRow->mAlignment = MacFramework::Control::kAlignControlRight;
    // The columns ask for 170 + 300 + 170 = 640 points of width between them, before any margins.
    // Minimum and ideal size are the same, so contents do not change what a column asks for.
    for (Column* column : {mCalendarColumn.get(), mGroupColumn.get(), mProjectColumn.get()}) {
        const float width = column == mGroupColumn.get() ? kGroupColumnWidth : kSideColumnWidth;
        column->mScroller.SetMinimumSize(width, kColumnHeight);
        column->mScroller.SetIdealSize(width, kColumnHeight);
    }

    // The calendar list first: the columns show the calendars as they are
    // now. The wait runs the event loop, in which the document or its
    // window may close.
    MacFramework::Window* mainWindow = document.GetMainWindow();
    // Only error codes are swallowed, such as the one SyncAndWait throws for a failed sync. Any
    // other exception leaves the constructor.
    try {
        SyncAndWait(ICalSyncManager::kCalendarsOnly);
    } catch (const ErrorCodeException&) {
        // Without the calendar application the sheet still shows what the
        // bookkeeping knows.
    }
    // The order of the tests matters: the document may be asked for its window only once it is
    // known to be open still. A different main window counts as gone too, since the sheet was
    // meant for the one remembered before the wait.
    if (!IsOpen(&document) || mainWindow == nullptr || document.GetMainWindow() != mainWindow) {
        mAbandoned = true;
        return;
    }
    // The stored frequency serves directly as the menu item index, and SaveChanges casts the
    // selected index back. The items of the ISyncFrequency menu must therefore stay in step with
    // the SyncFrequency values.
    mFrequencyPopup.SelectMenuItem(MenuItemIndex(database.GetSyncFrequency()));
    mCalendarList->LoadCalendars();
    mGroupView->LoadCalendars();
    mProjectList->LoadProjects();
    UpdateEnabledState();
}

// Members are destroyed in reverse order of declaration, so each control goes before the layout or
// column that holds it. Keep that in mind when reordering the fields.
ICalSyncSettingsSheet::~ICalSyncSettingsSheet() = default;

ICalSyncSettingsSheet* ICalSyncSettingsSheet::Open(MerrowDocument& document,
                                                   MainWindowServices& window) {
    auto* sheet = new ICalSyncSettingsSheet(document, window);
    // An abandoned sheet has empty columns and possibly no document behind it, so it is closed
    // without being sized or shown.
    if (sheet->WasAbandoned()) {
        sheet->Close();
        return nullptr;
    }
    sheet->ResizeToIdealSize();
    // The pointer can be followed here: a sheet that was not abandoned has found the main window
    // present and unchanged after the wait.
    sheet->ShowSheet(*document.GetMainWindow());
    return sheet;
}

// Turns the manager's asynchronous sync into a call that returns when the document is done or
// throws the error code. A result left by an earlier sync is taken out first, since it would
// otherwise be read as the outcome of this one.
void ICalSyncSettingsSheet::SyncAndWait(std::int32_t options) {
    // Only this request's result counts.
    ICalSyncManager::TakeLastResult(mDocument);
    ICalSyncManager::SyncDocument(mDocument, static_cast<ICalSyncManager::EntityOptions>(options),
                                  ICalSyncManager::kBlock);
    // The document's own state is tested after each wait, so a return from BlockUntilComplete is
    // not by itself taken as the end of this sync.
    while (ICalSyncManager::IsSyncing(mDocument)) {
        ICalSyncManager::BlockUntilComplete();
    }
    // No result at all counts as success; only a reported error code throws.
    if (const std::optional<std::int32_t> result = ICalSyncManager::TakeLastResult(mDocument)) {
        ThrowIfError(*result);
    }
}

// Follows the check box as it stands in the sheet, not the stored setting, and stores nothing. The
// box itself and the buttons stay usable, so the sync can be switched on again or the sheet left.
void ICalSyncSettingsSheet::UpdateEnabledState() {
    const bool on = mSyncCheckBox.GetValue() != 0;
    if (on) {
        mFrequencyPopup.Enable();
        mCalendarList->Enable();
        mGroupView->Enable();
        mProjectList->Enable();
        mNumbersCheckBox->Enable();
    } else {
        mFrequencyPopup.Disable();
        mCalendarList->Disable();
        mGroupView->Disable();
        mProjectList->Disable();
        mNumbersCheckBox->Disable();
    }
}

bool ICalSyncSettingsSheet::ProjectIsGrouped(const Wish& wish) {
    return mGroupView->ProjectIsGrouped(wish);
}

// Writes the sheet's state to the bookkeeping and brings the sync client in line with it. It
// starts no sync; its callers do that afterwards. A document may have no synchronizer, in which
// case only the database and the client registration change.
void ICalSyncSettingsSheet::SaveChanges() {
    ICalCalendarDB& database = mDocument.GetICalCalendarDB();
    ICalCalendarSynchronizer* synchronizer = mDocument.GetICalCalendarSynchronizer();
    const bool on = mSyncCheckBox.GetValue() != 0;
    mCalendarList->SaveChanges();
    mGroupView->SaveChanges();
    database.SetSyncWithICal(on);
    database.SetSyncFrequency(
        static_cast<ICalCalendarDB::SyncFrequency>(mFrequencyPopup.SelectedMenuItemIndex()));
    // The anchors are reset only when this setting really changes, so pressing OK with the box
    // untouched leaves them alone.
    const bool numbers = mNumbersCheckBox->GetValue() != 0;
    if (numbers != database.GetAttachMWNumbers()) {
        database.SetAttachMWNumbers(numbers);
        if (synchronizer != nullptr) {
            synchronizer->ResetSyncAnchors(false);
        }
    }
    if (on) {
        if (synchronizer != nullptr) {
            synchronizer->InstallCalendarFilter();
            synchronizer->InstallAlertHandlerIfNecessary();
        }
    } else {
        // Needs only the client ID kept in the database, so it works without a synchronizer. It
        // runs on each save with the switch off, even if the sync was off before.
        Vantrell::SyncServices::SyncClient::Unregister(database.GetICalSyncClientID().Get());
    }
    mDocument.GetActionQueue().Unimplemented();
}

// Finds the project a synced task would belong to under the groups now in the sheet. It goes from
// the task to its sync record, from there to the calendar, and lets the group view pick a project
// paired with that calendar. An empty Wish means that the record or the calendar is missing, or
// that the group view found nothing.
Wish ICalSyncSettingsSheet::GetCurrentContainingProjectFor(const Wish& wish) {
    ICalCalendarDB& database = mDocument.GetICalCalendarDB();
    const ICalRecord* record = database.FindRecord(wish.GetWishID());
    if (record == nullptr) {
        // Without a record of its own, the task is judged by the first of its appointments that
        // has an event record; later ones are not looked at.
        for (auto it = mDocument.AppointmentsForWish(wish.GetWishID()); it->IsValid(); it->Next()) {
            record =
                database.FindRecord(it->GetAppointment()->GetAppointmentID(), kICalEventRecord);
            if (record != nullptr) {
                break;
            }
        }
    }
    if (record == nullptr) {
        return Wish();
    }
    ICalCalendar* calendar = database.FindCalendar(record->GetCalendarID().Get());
    if (calendar == nullptr) {
        return Wish();
    }
    // The nearest grouped ancestor is preferred. With A containing B containing the task, and both
    // A and B grouped, B is passed on and A is not considered.
    Wish preferred;
    for (OutlineWalk ancestor(wish->Parent()); ancestor; ancestor.MoveTo(ancestor->Parent())) {
        if (mGroupView->ProjectIsGrouped(*ancestor)) {
            preferred = *ancestor;
            break;
        }
    }
    return mGroupView->FindNewProjectForCalendar(calendar, preferred);
}

// Moves a task to the end of a project after first sending away those descendants that belong
// elsewhere. If W goes to P1 and its child C1 has P2 as target while C2 has none, C1 is placed
// under P2 first and W then goes to P1 with C2 still below it. Each task placed is added to moved,
// including those placed by the recursive calls.
void ICalSyncSettingsSheet::MoveToNewProject(Wish wish, Wish project, ICalSyncChoices& choices,
                                             std::set<WishID>& moved) {
    // Taken before anything moves, because it marks where the section ends in the present order.
    const Wish end = wish->NextExistingSection();
    Wish child = wish->NextExisting();
    // A section moved further on is met again: the walk is bounded by the
    // tasks rather than ended at a task met twice.
    for (std::uint64_t steps = 2 * std::uint64_t{mDocument.CountWishes()} + 2;
         child && child != end && steps > 0; --steps) {
        // An answer from the user wins; otherwise the place follows from the calendar the task is
        // synced with now.
        Wish target = choices.GetNewProjectFor(child);
        if (!target) {
            target = GetCurrentContainingProjectFor(child);
        }
        // The child stays in the section and travels with it, but its own children are still
        // examined, as NextExisting goes on to them.
        if (!target || target == project) {
            child = child->NextExisting();
            continue;
        }
        // The successor is fetched before the move. Afterwards the child stands in another place
        // and would lead the walk on from there.
        const Wish next = child->NextExistingSection();
        MoveToNewProject(child, target, choices, moved);
        child = next;
    }
    // The project's last task is looked up only now, after the recursion, so tasks just placed in
    // the same project stay ahead of this one. A project at level 2 receives the task at level 3.
    wish->PlaceAfter(project->LastWishInSection(), project->GetLevel() + 1);
    moved.insert(wish.GetWishID());
}

// Applies the answers in a fixed order: deletions, moves, settings, sync. The synchronizer
// therefore sees the finished outline and the new groups together.
void ICalSyncSettingsSheet::PerformSpecialSync(ICalSyncChoices& choices) {
    ICalCalendarSynchronizer* synchronizer = mDocument.GetICalCalendarSynchronizer();
    // The deletions, moves and settings stand only with the sync they were
    // made for: a failed sync puts the outline and the bookkeeping back, so
    // that no later sync sends what the user chose to keep.
    std::unique_ptr<Checkpoint> checkpoint = mDocument.NewCheckpoint();
    try {
        // Walking backwards meets children before their parent. If a parent and both its children
        // are to be deleted, the children go first and the parent, now childless, is deleted
        // whole. If one child stays, the parent stays as well and loses only its appointments.
        for (OutlineWalk wish(mDocument.FindLastExistingWish()); wish;) {
            const Wish previous = wish->PrevExisting();
            if (choices.ShouldDelete(*wish)) {
                if (wish->HasExistingChildren()) {
                    wish->DeleteAppointments();
                } else {
                    wish->DeleteSection(true);
                }
            }
            wish.MoveTo(previous);
        }
        std::set<WishID> moved;
        // A moved section is met again, where it went: each task is met at
        // most twice.
        std::uint64_t steps = 2 * std::uint64_t{mDocument.CountWishes()} + 2;
        // Ten tasks allow 22 steps. The count is widened to 64 bits before it is doubled.
        for (Wish wish = mDocument.FindFirstExistingWish(); wish && steps > 0; --steps) {
            // Descendants of a moved task were dealt with by MoveToNewProject, so the whole
            // section is skipped.
            if (moved.count(wish.GetWishID()) != 0) {
                wish = wish->NextExistingSection();
                continue;
            }
            // Only an explicit answer starts a move here. A task without one stays put, and the
            // walk goes on into its children.
            const Wish project = choices.GetNewProjectFor(wish);
            if (!project) {
                wish = wish->NextExisting();
                continue;
            }
            const Wish next = wish->NextExistingSection();
            MoveToNewProject(wish, project, choices, moved);
            wish = next;
        }
        SaveChanges();
        if (synchronizer != nullptr) {
            // The synchronizer gets a pointer to an object that belongs to the caller. It is
            // cleared on success and on failure alike, because the choices live only as long as
            // Confirm runs.
            synchronizer->SetChoices(&choices);
        }
        SyncAndWait(ICalSyncManager::kFullSync);
    } catch (...) {
        if (synchronizer != nullptr) {
            synchronizer->SetChoices(nullptr);
        }
        checkpoint->Rollback();
        throw;
    }
    if (synchronizer != nullptr) {
        synchronizer->SetChoices(nullptr);
    }
    checkpoint->Commit();
}

// Returning noErr tells the toolbox that the command was handled; unknown commands go to the base
// class. Cancel and Reset save nothing, so edits made in the sheet are dropped.
OSStatus ICalSyncSettingsSheet::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kSyncEnabledCommand:
        UpdateEnabledState();
        return noErr;
    case kResetCommand: {
        // The window first: closing the sheet deletes it.
        MainWindowServices& window = mWindow;
        Finish();
        window.DisplayICalSyncResetAlert();
        return noErr;
    }
    case kHICommandCancel:
        Finish();
        return noErr;
    case kHICommandOK:
        Confirm();
        return noErr;
    default:
        return MacFramework::Window::ProcessCommand(command, modifiers);
    }
}

// With the switch off there is nothing to check, and the settings are saved directly. With it on,
// the groups are checked first and ambiguities are resolved before anything is stored.
void ICalSyncSettingsSheet::Confirm() {
    if (mSyncCheckBox.GetValue() != 0) {
        const char* title = nullptr;
        const char* explanation = nullptr;
        // Having no complete group is tested first, so that warning takes precedence when there
        // are incomplete ones too.
        if (mGroupView->NoCompleteGroups()) {
            title = "ICAL_SYNC_NO_GROUPS_TITLE";
            explanation = "ICAL_SYNC_NO_GROUPS_EXPLANATION";
        } else if (mGroupView->AnyIncompleteGroups()) {
            title = "ICAL_SYNC_INCOMPLETE_GROUPS_TITLE";
            explanation = "ICAL_SYNC_INCOMPLETE_GROUPS_EXPLANATION";
        }
        if (title != nullptr) {
            MacFramework::StdAlert alert;
            alert.AddCancelButton(String::Localized("Cancel", "Cancel button"));
            // Cancel returns to the open sheet; any other answer carries on with the groups as
            // they are.
            if (alert.DisplayAlert(kCautionAlert, String::Localized(title, "calendar sync alert"),
                                   String::Localized(explanation, "calendar sync alert")) ==
                kAlertStdAlertCancelButton) {
                return;
            }
        }
        ICalSyncChoices choices(mDocument, *this);
        if (!choices.GetAmbiguities().empty()) {
            auto* dialog = new ICalSyncChoicesDialog(mDocument, *this, choices);
            // Leaving the dialog without OK keeps the sheet open with nothing saved. If the
            // special sync throws, Finish is skipped and the sheet stays as well.
            if (dialog->RunAsModalWindow() == kHICommandOK) {
                PerformSpecialSync(choices);
                Finish();
            }
            return;
        }
    }
    SaveChanges();
    ICalCalendarSynchronizer* synchronizer = mDocument.GetICalCalendarSynchronizer();
    // Asked after SaveChanges, so the synchronizer is consulted once the new settings are in
    // place.
    if (synchronizer != nullptr && synchronizer->ShouldSyncWithICalAutomatically()) {
        SyncAndWait(ICalSyncManager::kFullSync);
    }
    Finish();
}

void ICalSyncSettingsSheet::Finish() {
    Hide();
    Close(); // deletes this
}

} // namespace Vantrell::Merrow::Interface
