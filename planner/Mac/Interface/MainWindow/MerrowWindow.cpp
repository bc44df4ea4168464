#include "Mac/Interface/MainWindow/MerrowWindow.h"

#include "Conduit/Common/MWHotSyncSettings.h"
#include "Conduit/Settings/HotSyncSettingsSheet.h"
#include "Engine/CheckBoxAction.h"
#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Engine/EndAtSafePoints.h"
#include "Engine/FindAction.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/PostponeAction.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/SanityChecker.h"
#include "Engine/SyncInfoRecord.h"
#include "Interface/Application/Application.h"
#include "Interface/Controls/FieldEdit.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Documents/NavigationDialog.h"
#include "Interface/Drawing/Icon.h"
#include "Interface/Menus/Menu.h"
#include "Interface/Windows/StdAlert.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Balance/MerrowPieChart.h"
#include "Mac/Interface/HotSync/SyncStatusSheet.h"
#include "Mac/Interface/MainWindow/WebDAVSyncSheet.h"
#include "Mac/Interface/Outline/MWDragData.h"
#include "Mac/Interface/Sheets/AlarmSettingsSheet.h"
#include "Mac/Interface/Sheets/FindSheet.h"
#include "Mac/Interface/Sheets/FindString.h"
#include "Mac/Interface/Sheets/FontDialog.h"
#include "Mac/Interface/Sheets/PostponeSheet.h"
#include "Mac/Interface/Sheets/PreferencesSheet.h"
#include "Mac/Interface/Sheets/PurgeSheet.h"
#include "Mac/Interface/Sync/ICalSyncSettingsSheet.h"
#include "Mac/Sources/ICalCalendarSynchronizer.h"
#include "Mac/Sources/ICalSyncManager.h"
#include "Mac/Sources/MWFavoriteDocumentsList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/DocumentLock.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ErrorMessages.h"
#include "Platform/FileNameGenerator.h"
#include "Platform/FileSpecification.h"
#include "Platform/SaveFileSafely.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"
#include "STL/AppointmentRecord.h"
#include "STL/AppointmentRepeatRule.h"
#include "Vantrell/SyncServices/SyncClient.h"
#include "network/CocoaConnector.h"
#include "storage/MWUserPrefs.h"
#include "storage/OpenDocumentInfo.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
#include <Carbon/Dialogs.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/Navigation.h>
#include <Carbon/Sound.h>
#include <Carbon/Spelling.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

using MacFramework::String;

namespace Vantrell::Merrow::Interface {

namespace {

// The window's own events beside the document window's: a click in the
// content, and the constraint to the screen.
const EventTypeSpec kEventTypes[] = {
    {kEventClassWindow, kEventWindowClickContentRgn},
    {kEventClassWindow, kEventWindowConstrain},
};

// The content's light grey, 240 of 255 in each channel.
constexpr unsigned short kContentGrey = 240 * 257;

FindString* sFindString = nullptr;
MerrowWindow::Reopener sReopener;

// The commands a text field answers itself, or through the window on its
// way to the document (Undo and Redo of its typing).
bool IsFieldCommand(UInt32 command) {
    switch (command) {
    case 'undo':
    case 'redo':
    case 'cut ':
    case 'copy':
    case 'past':
    case 'clea':
    case 'sall':
    case 'aspc':
        return true;
    default:
        return false;
    }
}

// A tab's icon from the bundle's Icons folder; a missing file gives a tab
// without one rather than no window.
MacFramework::Icon TabIcon(CFStringRef name) {
    try {
        return MacFramework::Icon(name);
    } catch (const ErrorCodeException& e) {
        std::fprintf(stderr, "MerrowWindow: no tab icon: %s\n", e.what());
        return MacFramework::Icon();
    }
}

} // namespace

MerrowWindow::MerrowWindow(MerrowDocument* document, bool modified)
    : DocumentWindow(document, kDocumentWindowClass)
    , ContextMonitor(document->GetSelectionChannel())
    , WishMonitor(document->GetWishUIChannel())
    , mDocument(document)
    , mOpenDocumentInfo(MWUserPrefs::Get().AllocateOpenDocumentInfo())
    , mEventTypes(*this, static_cast<UInt32>(std::size(kEventTypes)), kEventTypes)
    , mHideControl(GetWindowRef())
    , mUIStateModified(modified)
    , mAutoSaveTimer(fastdelegate::FastDelegate0<void>(this, &MerrowWindow::AutoSave))
    , mSectionGraphics(*document)
    , mAppointmentCheck(*this, *document)
    , mSplitter(GetRootControl(), 0.5)
    , mLeftTabs(mSplitter, 0, 0)
    , mOutlinePanel(mLeftTabs, *document, *this)
    , mToDoListPanel(mLeftTabs, *document, *this)
    , mPlacesPanel(mLeftTabs, *document)
    , mBalancePanel(mLeftTabs, *document, *this)
    , mRightSplitter(mSplitter, 0.5)
    , mDetailsPanel(mRightSplitter, *document, *this)
    , mCalendarTabs(mRightSplitter, 0, 0)
    , mMonthPanel(mCalendarTabs, *document)
    , mWeekPanel(mCalendarTabs, *document)
    , mDayPanel(mCalendarTabs, *document)
    , mFindSheet(nullptr) {
    if (document->HasFile()) {
        mOpenDocumentInfo->SetDocumentAlias(VantPlatform::FileSystemAlias(document->GetFile()));
    }
    const RGBColor grey{kContentGrey, kContentGrey, kContentGrey};
    SetWindowContentColor(GetWindowRef(), &grey);

    mLeftTabs.AddTab(mOutlinePanel, String::Localized("Outline", "Outline panel name"),
                     TabIcon(CFSTR("Outline")));
    mLeftTabs.AddTab(mToDoListPanel, String::Localized("To Do List", "To Do List panel name"),
                     TabIcon(CFSTR("ToDoList")));
    mLeftTabs.AddTab(mPlacesPanel, String::Localized("Places", "Places panel name"),
                     TabIcon(CFSTR("Places")));
    mLeftTabs.AddTab(mBalancePanel, String::Localized("Balance", "Balance panel name"),
                     TabIcon(CFSTR("Balance")));
    mLeftTabs.FinishedAddingTabs();
    mCalendarTabs.AddTab(mMonthPanel, String::Localized("Month", "Month panel name"));
    mCalendarTabs.AddTab(mWeekPanel, String::Localized("Week", "Week panel name"));
    mCalendarTabs.AddTab(mDayPanel, String::Localized("Day", "Day panel name"));
    mCalendarTabs.FinishedAddingTabs();

    // Without it, a file dragged in from the desktop never reaches the
    // controls that accept drops (the balance charts' pictures).
    ThrowIfError(SetAutomaticControlDragTrackingEnabledForWindow(GetWindowRef(), true));
    ResizeToIdealSize();
    document->GetActionQueue().AddMonitor(static_cast<ActionQueueMonitor*>(this));
    mAutoSaveTimer.StartTimer(AutoSaveInterval(), AutoSaveInterval());
}

MerrowWindow::~MerrowWindow() {
    mAutoSaveTimer.StopTimer();
    DeleteAutoSaveFile();
    MWUserPrefs& prefs = MWUserPrefs::Get();
    // At quit the record stays, so that the next launch reopens the
    // document.
    if (!MacFramework::Application::IsQuitInProgress()) {
        prefs.FreeOpenDocumentInfo(mOpenDocumentInfo);
        mOpenDocumentInfo = nullptr;
    }
    try {
        prefs.Save();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "MerrowWindow: the preferences were not saved: %s\n", e.what());
    }
    if (mFindSheet != nullptr) {
        mFindSheet->Close();
    }
}

double MerrowWindow::AutoSaveInterval() {
    // Tests of the whole program shorten it: MERROW_AUTOSAVE_INTERVAL, a
    // number of seconds from 1 to the usual interval.
    if (const char* chosen = std::getenv("MERROW_AUTOSAVE_INTERVAL")) {
        char* end = nullptr;
        const double seconds = std::strtod(chosen, &end);
        if (end != chosen && *end == '\0' && seconds >= 1 && seconds <= kAutoSaveInterval) {
            return seconds;
        }
    }
    return kAutoSaveInterval;
}

void MerrowWindow::SetFindString(FindString* findString) {
    sFindString = findString;
}

FindString& MerrowWindow::GetFindString() {
    if (sFindString == nullptr) {
        static FindString sOwnFindString;
        sFindString = &sOwnFindString;
    }
    return *sFindString;
}

// ---- Showing ----

void MerrowWindow::InitialDisplay(UInt32 positionMethod, bool) {
    // The file does not hold the font face: the person's choice for this
    // document is kept with their settings, by the document's identity,
    // which is known once the file is read.
    FontDialog::RestoreDocumentFont(*mDocument);
    DocumentWindow::InitialDisplay(positionMethod, !mBoundsRestored);
    mToDoListPanel.InitialDisplay();
    mToDoListPanel.UpdateIfUnlocked();
    mOutlinePanel.InitialDisplay();
    if (!mTabsRestored) {
        mOutlinePanel.Shown();
    }
    FocusShownList();
    mSavedLayout = CurrentLayout();
    // The first name a person edits is checked as they type: the dictionary
    // loads meanwhile, so that the first click on a task does not wait for
    // it, nor the window's first drawing.
    if (MWUserPrefs::Get().GetCheckSpellingAsYouType()) {
        Carbon::PrepareSpellChecker();
    }
}

void MerrowWindow::FocusShownList() {
    // The keyboard goes to the list of the left page on view (the outline
    // for a new document), so that the Task menu and its keys act at once.
    switch (GetShownPage(mLeftTabs)) {
    case kToDoListPage:
        mToDoListPanel.UserSelectedThisTab();
        return;
    case kPlacesPage:
        mPlacesPanel.UserSelectedThisTab();
        return;
    case kBalancePage:
        mBalancePanel.UserSelectedThisTab();
        return;
    default:
        mOutlinePanel.UserSelectedThisTab();
        return;
    }
}

void MerrowWindow::UpdatedContext() {
    mOutlinePanel.UpdatedContext();
    mToDoListPanel.UpdatedContext();
    mBalancePanel.UpdatedContext();
}

int MerrowWindow::GetShownPage(MacFramework::TabsControl& tabs) {
    return GetControl32BitValue(tabs.GetControlRef()) - 1;
}

// ---- The main-window interface ----

void MerrowWindow::SuspendAllTimers() {
    DocumentWindow::SuspendAllTimers();
    mAutoSaveTimer.Suspend();
    mOutlinePanel.SuspendAllTimers();
    mToDoListPanel.SuspendAllTimers();
    mBalancePanel.SuspendAllTimers();
    mMonthPanel.SuspendAllTimers();
    mWeekPanel.SuspendAllTimers();
    mDayPanel.SuspendAllTimers();
}

void MerrowWindow::ResumeAllTimers() {
    DocumentWindow::ResumeAllTimers();
    mAutoSaveTimer.Resume();
    mOutlinePanel.ResumeAllTimers();
    mToDoListPanel.ResumeAllTimers();
    mBalancePanel.ResumeAllTimers();
    mMonthPanel.ResumeAllTimers();
    mWeekPanel.ResumeAllTimers();
    mDayPanel.ResumeAllTimers();
}

AppleEventWrappers::Object* MerrowWindow::GetToDoListObject() {
    return &mToDoListPanel;
}

void MerrowWindow::DisplayWishTimePanel(const Wish&) {
    mDetailsPanel.DisplayWishTimePanel();
}

void MerrowWindow::DisplayWishNotesPanel(const Wish&) {
    mDetailsPanel.DisplayWishNotesPanel();
}

void MerrowWindow::EditWishNameInOutline(const Wish& wish) {
    mLeftTabs.ShowPage(kOutlinePage);
    Outline& outline = mOutlinePanel.GetOutline();
    outline.GrabKeyboardFocus();
    if (outline.MakeWishVisible(wish)) {
        outline.ShowNewWishField(wish);
        outline.GetTextField().GrabKeyboardFocus();
    }
}

void MerrowWindow::NewTaskInOutline() {
    mLeftTabs.ShowPage(kOutlinePage);
    Outline& outline = mOutlinePanel.GetOutline();
    // The field the keys leave keeps what was typed into it.
    outline.GrabKeyboardFocus();
    outline.NewTask();
}

void MerrowWindow::RegisterPieChart(MerrowPieChart* chart) {
    mSectionGraphics.RegisterPieChart(chart);
}

void MerrowWindow::UnregisterPieChart(MerrowPieChart* chart) {
    mSectionGraphics.UnregisterPieChart(chart);
}

Vantrell::Image* MerrowWindow::GetToplevelGraphic(int index) {
    return mSectionGraphics.GetToplevelGraphic(index);
}

// ---- Saved state ----

bool MerrowWindow::UIStateIsModified() const {
    return mUIStateModified || mOutlinePanel.IsModified() || mToDoListPanel.IsModified() ||
           mBalancePanel.IsModified() || mMonthPanel.IsModified() || mWeekPanel.IsModified() ||
           mDayPanel.IsModified() || LayoutChanged();
}

bool MerrowWindow::Layout::operator==(const Layout& other) const {
    return frame.top == other.frame.top && frame.left == other.frame.left &&
           frame.bottom == other.frame.bottom && frame.right == other.frame.right &&
           leftShare == other.leftShare && detailsShare == other.detailsShare;
}

MerrowWindow::Layout MerrowWindow::CurrentLayout() const {
    Layout layout;
    ::GetWindowBounds(GetWindowRef(), kWindowStructureRgn, &layout.frame);
    layout.leftShare = mSplitter.GetProportion();
    layout.detailsShare = mRightSplitter.GetProportion();
    return layout;
}

bool MerrowWindow::LayoutChanged() const {
    return mSavedLayout && mDocument->HasFile() && !(CurrentLayout() == *mSavedLayout);
}

void MerrowWindow::ClearUIStateModifications() {
    if (mSavedLayout) {
        mSavedLayout = CurrentLayout();
    }
    mLayoutChangeMarked = false;
    mUIStateModified = false;
    mOutlinePanel.SetIsModified(false);
    mToDoListPanel.SetIsModified(false);
    mBalancePanel.SetIsModified(false);
    mMonthPanel.SetIsModified(false);
    mWeekPanel.SetIsModified(false);
    mDayPanel.SetIsModified(false);
}

void MerrowWindow::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    switch (tag) {
    case kTabsSlot:
        ReadTabs(stream, length);
        return;
    case kFrameSlot:
        ReadFrame(stream, length);
        return;
    case kDividersSlot:
        ReadDividers(stream, length);
        return;
    case kToDoListSlot:
        mToDoListPanel.Read(stream);
        return;
    case kDetailsSlot:
        mDetailsPanel.Read(stream);
        return;
    case kOutlineSlot:
        mOutlinePanel.Read(stream);
        return;
    case kBalanceSlot:
        mBalancePanel.Read(stream);
        return;
    case kMonthSlot:
        mMonthPanel.Read(stream);
        return;
    case kWeekSlot:
        mWeekPanel.Read(stream);
        return;
    case kDaySlot:
        mDayPanel.Read(stream);
        return;
    default:
        StorableObject::ReadSlot(stream, tag, length);
        return;
    }
}

void MerrowWindow::WriteSlots(DataOutputStream& stream) {
    {
        SlotWriter slot(stream, kTabsSlot);
        stream << static_cast<std::int16_t>(GetShownPage(mLeftTabs))
               << static_cast<std::int16_t>(GetShownPage(mCalendarTabs));
    }
    {
        Rect frame{};
        GetWindowBounds(kWindowStructureRgn, &frame);
        SlotWriter slot(stream, kFrameSlot);
        stream << frame.top << frame.left << frame.bottom << frame.right;
    }
    {
        SlotWriter slot(stream, kDividersSlot);
        stream << mSplitter.GetProportion() << mRightSplitter.GetProportion();
    }
    mToDoListPanel.WriteObject(stream, kToDoListSlot);
    mDetailsPanel.WriteObject(stream, kDetailsSlot);
    mOutlinePanel.WriteObject(stream, kOutlineSlot);
    mBalancePanel.WriteObject(stream, kBalanceSlot);
    mMonthPanel.WriteObject(stream, kMonthSlot);
    mWeekPanel.WriteObject(stream, kWeekSlot);
    mDayPanel.WriteObject(stream, kDaySlot);
    StorableObject::WriteSlots(stream);
}

void MerrowWindow::ReadTabs(DataInputStream& stream, std::uint32_t length) {
    // A short slot is left alone: the tabs stay as they are.
    if (length < 4) {
        return;
    }
    std::int16_t left = 0;
    std::int16_t calendar = 0;
    stream >> left >> calendar;
    ShowSavedPage(mLeftTabs, left, 4);
    ShowSavedPage(mCalendarTabs, calendar, 3);
    mTabsRestored = true;
}

// A page outside the tabs would show none at all: the first one shows
// instead.
void MerrowWindow::ShowSavedPage(MacFramework::TabsControl& tabs, std::int16_t page,
                                 int pageCount) {
    tabs.ShowPage(page >= 0 && page < pageCount ? page : 0);
    tabs.Shown();
}

void MerrowWindow::ReadFrame(DataInputStream& stream, std::uint32_t length) {
    if (length < 8) {
        return;
    }
    Rect frame{};
    stream >> frame.top >> frame.left >> frame.bottom >> frame.right;
    // An empty or refused frame is ignored: the window opens at its ideal
    // size, as without a saved frame, rather than failing the open.
    if (frame.bottom <= frame.top || frame.right <= frame.left) {
        return;
    }
    if (::SetWindowBounds(GetWindowRef(), kWindowStructureRgn, &frame) != noErr) {
        return;
    }
    mBoundsRestored = true;
}

void MerrowWindow::ReadDividers(DataInputStream& stream, std::uint32_t length) {
    if (length < 16) {
        return;
    }
    double left = 0;
    double details = 0;
    stream >> left >> details;
    // A share that is no share leaves its divider where it is; the panes'
    // own minimums hold the others.
    for (auto [splitter, share] : {std::pair<MacFramework::Splitter*, double>{&mSplitter, left},
                                   {&mRightSplitter, details}}) {
        if (share > 0 && share < 1) {
            splitter->SetProportion(share);
        }
    }
}

// ---- Events ----

OSStatus MerrowWindow::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    if (GetEventClass(event) == kEventClassWindow) {
        switch (GetEventKind(event)) {
        case kEventWindowClickContentRgn:
            // A pending edit is committed before the click acts elsewhere.
            if (MacFramework::Control* focused = GetControlWithKeyboardFocus()) {
                // The toolbox gives the click's place as a float point.
                HIPoint global{};
                if (GetEventParameter(event, kEventParamMouseLocation, typeHIPoint, nullptr,
                                      sizeof global, nullptr, &global) == noErr) {
                    Point where{static_cast<short>(global.y), static_cast<short>(global.x)};
                    GlobalToLocal(&where);
                    HIPoint point = CGPointMake(where.h, where.v);
                    HIViewRef hit = nullptr;
                    HIViewGetSubviewHit(GetContentView(), &point, true, &hit);
                    if (hit != focused->GetControlRef()) {
                        focused->CommitFieldChanges(focused);
                    }
                }
            }
            break;
        case kEventWindowConstrain: {
            // The window may stay partly off the screen.
            const UInt32 attributes = kWindowConstrainAllowPartial;
            SetEventParameter(event, kEventParamAttributes, typeUInt32, sizeof attributes,
                              &attributes);
            return eventNotHandledErr;
        }
        default:
            break;
        }
    }
    return DocumentWindow::HandleEvent(callRef, event);
}

void MerrowWindow::BoundsChanged(UInt32 attributes, const Rect& previous, const Rect& current) {
    DocumentWindow::BoundsChanged(attributes, previous, current);
    // A live resize sends one change a step: the mark is asked for only
    // when it turns.
    const bool changed = LayoutChanged();
    if (changed != mLayoutChangeMarked) {
        mLayoutChangeMarked = changed;
        CheckDocumentModificationState();
    }
}

void MerrowWindow::WindowDeactivated() {
    DocumentWindow::WindowDeactivated();
    // A sheet opening over the window is no reason to sync: the user is
    // still working here. Nor is the progress of a phone's merge into the
    // document, which is half done until the merge ends.
    if (!mSheetOpening && !mDocument->IsMerging()) {
        if (auto* synchronizer = mDocument->GetICalCalendarSynchronizer()) {
            synchronizer->SyncWithICalIfModified();
        }
    }
}

void MerrowWindow::SheetOpening() {
    mSheetOpening = true;
    DocumentWindow::SheetOpening();
}

void MerrowWindow::SheetOpened() {
    DocumentWindow::SheetOpened();
    mSheetOpening = false;
}

bool MerrowWindow::AcceptDragToTextView(DragRef drag, MacFramework::TextView&) {
    return !MWDragData(drag).IsWish();
}

// ---- Monitors ----

void MerrowWindow::PurgedWishes() {}
void MerrowWindow::ImportedWishes() {}
void MerrowWindow::MovedWishSection(Wish) {}
void MerrowWindow::ChangedWishes() {}

void MerrowWindow::ActionQueueUndidOrRedid() {
    // Fields whose edit is open keep what was typed.
    mDetailsPanel.ShowStoredValues();
    // The undo or redo of a step typed into a field leaves the keys there:
    // the edit goes on, and the next Redo or Undo finds it as this one left
    // it. Moved to the list, the keys would end the edit.
    auto* typing = dynamic_cast<MacFramework::FieldEdit::Step*>(
        mDocument->GetActionQueue().GetUndoneOrRedoneAction());
    if (MacFramework::TypedField* field = typing != nullptr ? typing->GetTypedField() : nullptr;
        field != nullptr && field->GetFieldControl().HasKeyboardFocus() &&
        field->GetEdit().IsOpen()) {
        return;
    }
    FocusShownList();
}

// ---- Commands ----

OSStatus MerrowWindow::UpdateMenuCommandStatus(const HICommand& command) {
    const Wish selected = mDocument->GetSelectedWish();
    switch (command.commandID) {
    case kPrintOutlineCommand:
    case kPrintToDoListCommand:
    case kPrintBalanceCommand:
    case kSetupOutlineCommand:
    case kSetupBalanceCommand:
    case kSetupToDoListCommand:
    case kPrintMonthCommand:
    case kPrintWeekCommand:
    case kPrintDayCommand:
    case kSetupMonthCommand:
    case kSetupWeekCommand:
    case kSetupDayCommand:
    case kFindCommand:
    case kPreferencesCommand:
    case kBalanceSettingsCommand:
    case kAlarmSettingsCommand:
    case kPurgeCommand:
    case kFontCommand:
    case kHotSyncHistoryCommand:
    case kSyncWithFileCommand:
    case kSyncWithWebDAVCommand:
    case kExportExchangeCommand:
    case kExportSQLiteCommand:
    case kExportXMLCommand:
    case kImportExchangeCommand:
    case kSyncLaunchBarCommand:
    case kPrintCommand:
    case kPageSetupCommand:
    case kShowRemindersCommand:
    case 'ByDB':
    case 'DueD':
    case 'Once':
    case 'Rout':
        MacFramework::EnableCommandItem(command, true);
        return noErr;
    // The settings sheet needs the system's synchronisation service.
    case kICalSettingsCommand:
        MacFramework::EnableCommandItem(command, Vantrell::SyncServices::SyncClient::IsEnabled());
        return noErr;
    // Ctrl-K makes a task wherever the keys are; the lists and the places
    // answer for themselves before the window.
    case kNewTaskCommand:
        MacFramework::EnableCommandItem(command, true);
        MacFramework::SetCommandItemText(
            command, String::Localized("New Task", "menu text for New Task").Get());
        return noErr;
    case kCompleteCommand:
        MacFramework::EnableCommandItem(command, static_cast<bool>(selected));
        MacFramework::SetCommandItemText(
            command, (selected && selected->IsDone()
                          ? String::Localized("Mark as Not Done", "Mark as Not Done action name")
                          : String::Localized("Mark as Done", "Mark as Done action name"))
                         .Get());
        return noErr;
    case kSkipCommand:
        MacFramework::EnableCommandItem(command, selected && SkipAction::CanSkip(selected));
        return noErr;
    case kCatchUpCommand:
        MacFramework::EnableCommandItem(command, selected && CatchUpAction::CanCatchUp(selected));
        return noErr;
    case kPostponeCommand:
        MacFramework::EnableCommandItem(command, selected && PostponeAction::CanPostpone(selected));
        return noErr;
    case kDeleteCommand: {
        const bool appointment = static_cast<bool>(GetSelectedAppointment());
        MacFramework::EnableCommandItem(command, appointment);
        MacFramework::SetCommandItemText(
            command,
            (appointment ? String::Localized("Delete event", "Delete appointment menu item")
                         : String::Localized("Delete", "Delete menu item"))
                .Get());
        return noErr;
    }
    case kDuplicateCommand:
        MacFramework::EnableCommandItem(command, false);
        MacFramework::SetCommandItemText(
            command, String::Localized("Duplicate", "Duplicate menu item").Get());
        return noErr;
    case kFindNextCommand:
        MacFramework::EnableCommandItem(command, !GetFindString().Get().empty());
        return noErr;
    case kICalSyncCommand: {
        auto* synchronizer = mDocument->GetICalCalendarSynchronizer();
        MacFramework::EnableCommandItem(command, synchronizer != nullptr &&
                                                     synchronizer->ShouldSyncWithICal());
        return noErr;
    }
    case kLockToDoListCommand:
        // The check mark follows the padlock.
        MacFramework::EnableCommandItem(command, true);
        if ((command.attributes & kHICommandFromMenu) != 0 && command.menu.menuRef != nullptr) {
            CheckMenuItem(command.menu.menuRef, command.menu.menuItemIndex,
                          mToDoListPanel.IsLocked());
        }
        return noErr;
    case kOpenAutomaticallyCommand:
        UpdateOpenAutomaticallyItem(command);
        return noErr;
    case kHotSyncUserCommand:
        UpdateHotSyncUserItem(command);
        return noErr;
    default:
        return DocumentWindow::UpdateMenuCommandStatus(command);
    }
}

OSStatus MerrowWindow::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    // A command that reached the window without passing a list (a control's,
    // a sheet's answer) also ends the claim of a task made for its name.
    for (WishList* list : {static_cast<WishList*>(&mOutlinePanel.GetOutline()),
                           &mToDoListPanel.GetWishList(), &mBalancePanel.GetWishList()}) {
        list->EndNewTaskClaim();
    }
    // A command ends the edit of the field with the keys, as any step it
    // performs would: a search, a print or an export sees what the field
    // shows. The field's own commands (Undo, Redo, the clipboard's) that
    // come this way act on the edit instead.
    if (!IsFieldCommand(command.commandID)) {
        EndFieldEdit();
    }
    switch (command.commandID) {
    case kPrintCommand:
    case kPageSetupCommand: {
        HICommand panelCommand = command;
        panelCommand.commandID = FrontPanelCommand(command.commandID == kPrintCommand);
        return ProcessCommand(panelCommand, modifiers);
    }
    case kOKCommand:
    case kCancelCommand: {
        mAutoSaveAlertShowing = false;
        // The action answers this one OK only: a later OK from an alert
        // without an action of its own must not run it again.
        const fastdelegate::FastDelegate0<void> action = mOKDelegate;
        mOKDelegate.clear();
        if (command.commandID == kOKCommand && !action.empty()) {
            action();
        }
        return DocumentWindow::ProcessCommand(command, modifiers);
    }
    default:
        break;
    }
    for (const PanelCommands& panel : PrintingPanels()) {
        if (command.commandID != panel.print && command.commandID != panel.setup) {
            continue;
        }
        // The print and page setup dialogs answer with an OK of their own:
        // an alert's pending action must not run on it.
        mOKDelegate.clear();
        if (command.commandID == panel.print) {
            NamePrintJob(panel.panel, panel.name);
            panel.panel.Print();
        } else {
            panel.panel.PageSetup();
        }
        return noErr;
    }
    if (const Command* handler = FindCommand(command.commandID)) {
        handler->handle(*this, command);
        return noErr;
    }
    return DocumentWindow::ProcessCommand(command, modifiers);
}

const MerrowWindow::Command* MerrowWindow::FindCommand(UInt32 commandID) {
    // Commands the window answers on its panels or with a sheet of its own;
    // the print and page setup commands are the panels' (PrintingPanels).
    static constexpr auto showPreferences = [](MerrowWindow& window, const HICommand&) {
        (new PreferencesSheet(*window.mDocument))->ShowSheet(window);
    };
    static constexpr Command kCommands[] = {
        {kLockToDoListCommand,
         [](MerrowWindow& window, const HICommand&) { window.mToDoListPanel.ToggleLock(); }},
        {kImportExchangeCommand,
         [](MerrowWindow& window, const HICommand&) {
             // The outline handles it when it has the focus; from elsewhere
             // the files go in after the selected task, or at the top level.
             window.mOutlinePanel.GetOutline().InsertFileDialog();
         }},
        {kCalendarLookCommand,
         [](MerrowWindow& window, const HICommand&) {
             const Time time = window.mDocument->GetEffectiveSelectedAppointmentTime();
             window.mMonthPanel.GoToDate(time);
             window.mWeekPanel.GoToDate(time);
             window.mDayPanel.GoToDate(time);
         }},
        {kNewTaskCommand,
         [](MerrowWindow& window, const HICommand&) { window.NewTaskInOutline(); }},
        {kShowTaskCommand,
         [](MerrowWindow& window, const HICommand&) { window.ShowSelectedTask(); }},
        {kCompleteCommand,
         [](MerrowWindow& window, const HICommand&) {
             const Wish selected = window.mDocument->GetSelectedWish();
             if (selected) {
                 window.mDocument->Perform(
                     selected->IsDone()
                         ? String::Localized("Mark as Not Done", "Mark as Not Done action name")
                         : String::Localized("Mark as Done", "Mark as Done action name"),
                     std::make_unique<CheckBoxAction>(*window.mDocument, selected));
             }
         }},
        {kSkipCommand,
         [](MerrowWindow& window, const HICommand&) {
             const Wish selected = window.mDocument->GetSelectedWish();
             if (selected && SkipAction::CanSkip(selected)) {
                 window.mDocument->Perform(String::Localized("Skip", "Skip action"),
                                           std::make_unique<SkipAction>(selected));
             }
         }},
        {kCatchUpCommand,
         [](MerrowWindow& window, const HICommand&) {
             const Wish selected = window.mDocument->GetSelectedWish();
             if (selected && CatchUpAction::CanCatchUp(selected)) {
                 window.mDocument->Perform(String::Localized("Catch Up", "Catch Up action"),
                                           std::make_unique<CatchUpAction>(selected));
             }
         }},
        {kPostponeCommand,
         [](MerrowWindow& window, const HICommand&) {
             const Wish selected = window.mDocument->GetSelectedWish();
             if (selected && PostponeAction::CanPostpone(selected)) {
                 new PostponeSheet(window, selected, window.mDocument->GetActionQueue());
             }
         }},
        {kDeleteCommand,
         [](MerrowWindow& window, const HICommand&) { window.DeleteSelectedAppointment(); }},
        {kFindCommand,
         [](MerrowWindow& window, const HICommand&) {
             if (window.mFindSheet == nullptr) {
                 window.mFindSheet = new FindSheet(*window.mDocument, GetFindString());
                 window.mFindSheetHold = window.mFindSheet;
             }
             window.mFindSheet->ShowSheet(window);
         }},
        {kFindNextCommand, [](MerrowWindow& window, const HICommand&) { window.FindNext(); }},
        {kPreferencesCommand, showPreferences},
        {kBalanceSettingsCommand, showPreferences},
        {kAlarmSettingsCommand,
         [](MerrowWindow& window, const HICommand&) {
             (new AlarmSettingsSheet(*window.mDocument))->ShowSheet(window);
         }},
        {kPurgeCommand,
         [](MerrowWindow& window, const HICommand&) { new PurgeSheet(window, *window.mDocument); }},
        {kFontCommand,
         [](MerrowWindow& window, const HICommand&) {
             (new FontDialog(*window.mDocument))->ShowSheet(window);
         }},
        {kShowRemindersCommand,
         [](MerrowWindow& window, const HICommand&) { window.mDocument->ShowReminderWindow(); }},
        {kICalSyncCommand,
         [](MerrowWindow& window, const HICommand&) {
             window.mDocument->GetActionQueue().FinishPendingAction(nullptr);
             Vantrell::Merrow::ICalSyncManager::SyncDocument(
                 *window.mDocument, Vantrell::Merrow::ICalSyncManager::kFullSync,
                 Vantrell::Merrow::ICalSyncManager::kBlock);
         }},
        {kICalSettingsCommand,
         [](MerrowWindow& window, const HICommand&) {
             Vantrell::Merrow::Interface::ICalSyncSettingsSheet::Open(*window.mDocument, window);
         }},
        {kHotSyncHistoryCommand,
         [](MerrowWindow& window, const HICommand&) {
             (new SyncStatusSheet(*window.mDocument))->ShowSheet(window);
         }},
        {kOpenAutomaticallyCommand,
         [](MerrowWindow& window, const HICommand&) { window.ToggleFavorite(); }},
        {kHotSyncUserCommand,
         [](MerrowWindow& window, const HICommand& command) { window.ChooseHotSyncUser(command); }},
        {kSyncWithFileCommand,
         [](MerrowWindow& window, const HICommand&) {
             MacFramework::NavigationDialog dialog(window, kNavNoTypePopup);
             dialog.DisplayChooseFileDialog(MerrowDocument::GetDocumentFileType(),
                                            kSyncWithFileCommand);
         }},
        {kSyncWithWebDAVCommand,
         [](MerrowWindow& window, const HICommand&) { new WebDAVSyncSheet(window); }},
        {kExportExchangeCommand,
         [](MerrowWindow& window, const HICommand&) {
             window.ShowSaveDialog(
                 kExportExchangeCommand,
                 String::Localized("Untitled.mwe", "default name for exported exchange file"),
                 VantPlatform::FileType::MerrowExchangeFile(), false);
         }},
        {kExportSQLiteCommand,
         [](MerrowWindow& window, const HICommand&) {
             window.ShowSaveDialog(
                 kExportSQLiteCommand,
                 String::Localized("merrow.mwsql", "default name for exported SQLite file"),
                 VantPlatform::FileType::MerrowSQLiteDocument(), false);
         }},
        {kExportXMLCommand,
         [](MerrowWindow& window, const HICommand&) {
             window.ShowSaveDialog(kExportXMLCommand, String::Constant("Merrow data.xml"),
                                   VantPlatform::FileType::GenericXMLFile(), false);
         }},
        // Handled, and nothing to do here.
        {kSyncLaunchBarCommand, [](MerrowWindow&, const HICommand&) {}},
    };
    const auto found = std::ranges::find(kCommands, commandID, &Command::commandID);
    return found == std::end(kCommands) ? nullptr : found;
}

void MerrowWindow::ShowSelectedTask() {
    const Wish selected = mDocument->GetSelectedWish();
    if (!selected) {
        return;
    }
    if (IsControlVisible(mOutlinePanel.GetControlRef())) {
        mOutlinePanel.MakeWishVisible(selected);
    } else if (IsControlVisible(mToDoListPanel.GetControlRef())) {
        mToDoListPanel.MakeWishVisible(selected);
    } else if (IsControlVisible(mBalancePanel.GetControlRef())) {
        mBalancePanel.MakeWishVisible(selected);
    }
}

void MerrowWindow::DeleteSelectedAppointment() {
    // The check asks which occurrences of a repeating event go.
    if (!GetSelectedAppointment()) {
        return;
    }
    const Selection& selection = mDocument->GetSelection();
    mAppointmentCheck.Check(
        String::Localized("Delete event", "Delete appointment menu item"),
        std::make_unique<DeleteAppointmentAction>(*mDocument, selection.GetAppointment(),
                                                  selection.GetTime(), kModifyNotAsked),
        nullptr, nullptr);
}

void MerrowWindow::NamePrintJob(PrintingPanel& panel, const String& listName) {
    // The document's name without its extension and the list's: the PDFs
    // of two lists of one document do not take each other's name.
    std::string document = GetTitle().to_utf8();
    if (mDocument->HasFile()) {
        document = VantPlatform::FileSpecification(mDocument->GetFile()).AsPath().stem().string();
    }
    panel.SetPrintJobName(String::UTF8(document + " - " + listName.to_utf8()));
}

std::array<MerrowWindow::PanelCommands, 6> MerrowWindow::PrintingPanels() {
    return {{
        {mOutlinePanel, kPrintOutlineCommand, kSetupOutlineCommand,
         String::Localized("Outline", "Outline panel name")},
        {mToDoListPanel, kPrintToDoListCommand, kSetupToDoListCommand,
         String::Localized("To Do List", "To Do List panel name")},
        {mBalancePanel, kPrintBalanceCommand, kSetupBalanceCommand,
         String::Localized("Balance", "Balance panel name")},
        {mMonthPanel, kPrintMonthCommand, kSetupMonthCommand,
         String::Localized("Month", "Month panel name")},
        {mWeekPanel, kPrintWeekCommand, kSetupWeekCommand,
         String::Localized("Week", "Week panel name")},
        {mDayPanel, kPrintDayCommand, kSetupDayCommand, String::Localized("Day", "Day panel name")},
    }};
}

UInt32 MerrowWindow::FrontPanelCommand(bool print) {
    const std::array<PanelCommands, 6> panels = PrintingPanels();
    const PanelCommands* front = nullptr;
    for (const PanelCommands& panel : panels) {
        if (panel.panel.ContainsKeyboardFocus()) {
            front = &panel;
        }
    }
    if (front == nullptr) {
        switch (GetShownPage(mLeftTabs)) {
        case kOutlinePage:
            front = &panels[0];
            break;
        case kToDoListPage:
            front = &panels[1];
            break;
        case kBalancePage:
            front = &panels[2];
            break;
        default:
            // The places do not print: the calendar beside them does.
            front = &panels[3 + std::clamp(GetShownPage(mCalendarTabs), 0, 2)];
            break;
        }
    }
    return print ? front->print : front->setup;
}

Context::Appointment MerrowWindow::GetSelectedAppointment() const {
    return mDocument->GetSelection().GetAppointment();
}

void MerrowWindow::FindNext() {
    try {
        FindAction find(*mDocument, GetFindString().Get(), true);
        find.Do();
    } catch (...) {
        // Not found, or anything else: the beep says so.
        SysBeep(30);
    }
}

void MerrowWindow::UpdateOpenAutomaticallyItem(const HICommand& command) {
    bool favorite = false;
    if (mDocument->HasFile()) {
        try {
            favorite = Vantrell::Merrow::MWFavoriteDocumentsList().Contains(
                VantPlatform::FileSpecification(mDocument->GetFile()));
        } catch (const std::exception&) {
            favorite = false;
        }
    }
    MacFramework::EnableCommandItem(command, mDocument->HasFile());
    if ((command.attributes & kHICommandFromMenu) != 0 && command.menu.menuRef != nullptr) {
        CheckMenuItem(command.menu.menuRef, command.menu.menuItemIndex, favorite);
    }
}

void MerrowWindow::ToggleFavorite() {
    if (!mDocument->HasFile()) {
        return;
    }
    const VantPlatform::FileSpecification file(mDocument->GetFile());
    Vantrell::Merrow::MWFavoriteDocumentsList favorites;
    if (favorites.Contains(file)) {
        favorites.Remove(file);
    } else {
        favorites.Add(file);
    }
}

namespace {

// The user of a HotSync menu item; throws when the item names none.
Vantrell::Palm::User HotSyncUserOf(const HICommand& command) {
    MerrowApplication* application = MerrowApplication::Get();
    if (application == nullptr || (command.attributes & kHICommandFromMenu) == 0) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, paramErr);
    }
    return application->GetPalmUserFromHotSyncMenu(command.menu.menuItemIndex);
}

// The user's settings as the HotSync software keeps them.
std::unique_ptr<MWHotSyncSettings> SettingsOf(const Vantrell::Palm::User& user) {
    auto settings = std::make_unique<MWHotSyncSettings>(user);
    settings->LoadFromUserDirectory();
    return settings;
}

// The document the settings pair the user with; throws when they name
// none or it cannot be found.
VantPlatform::FileSpecification PairedDocument(const MWHotSyncSettings& settings) {
    if (!settings.mDesktopFile.HasAlias()) {
        ThrowErrorCodeException(ErrorCodeException::kUnknown, fnfErr);
    }
    return VantPlatform::FileSpecification(settings.mDesktopFile.GetAlias(),
                                           VantPlatform::FileSpecification::kNoUserInterface);
}

} // namespace

void MerrowWindow::UpdateHotSyncUserItem(const HICommand& command) {
    MacFramework::EnableCommandItem(command, mDocument->HasFile());
    if ((command.attributes & kHICommandFromMenu) == 0 || command.menu.menuRef == nullptr) {
        return;
    }
    CharParameter mark = 0;
    if (mDocument->HasFile()) {
        try {
            const std::unique_ptr<MWHotSyncSettings> settings = SettingsOf(HotSyncUserOf(command));
            if (PairedDocument(*settings) ==
                VantPlatform::FileSpecification(mDocument->GetFile())) {
                mark = settings->mCurrentAction == MWHotSyncSettings::kDoNothing
                           ? CharParameter('-')
                           : CharParameter(checkMark);
            }
        } catch (const std::exception&) {
            mark = 0;
        }
    }
    SetItemMark(command.menu.menuRef, command.menu.menuItemIndex, mark);
}

void MerrowWindow::ChooseHotSyncUser(const HICommand& command) {
    if (!mDocument->HasFile()) {
        return;
    }
    try {
        mHotSyncUser = HotSyncUserOf(command);
    } catch (const std::exception&) {
        return; // not a user's item
    }
    try {
        const std::unique_ptr<MWHotSyncSettings> settings = SettingsOf(mHotSyncUser);
        const VantPlatform::FileSpecification paired = PairedDocument(*settings);
        const VantPlatform::FileSpecification own(mDocument->GetFile());
        if (!(paired == own)) {
            mOKDelegate =
                fastdelegate::FastDelegate0<void>(this, &MerrowWindow::OpenHotSyncSettingsSheet);
            MacFramework::StdAlert alert;
            alert.AddCancelButton(String::Localized("Cancel", "HotSync document alert button"));
            alert.SetDefaultButton(kAlertStdAlertCancelButton);
            alert.DisplaySheet(
                kAlertCautionAlert,
                String::Localized("Change HotSync document?", "HotSync document alert title"),
                String::Format(
                    String::Localized("REPLACE_HOTSYNC_WARNING", "HotSync document alert message"),
                    mHotSyncUser.Name(), paired.GetName(), own.GetName()),
                GetEventTarget(), GetWindowRef());
            return;
        }
    } catch (const std::exception&) {
        // Nothing to warn about that can be read: the settings open.
    }
    OpenHotSyncSettingsSheet();
}

void MerrowWindow::OpenHotSyncSettingsSheet() {
    auto* sheet =
        new HotSyncSettingsSheet(mHotSyncUser, VantPlatform::FileSystemAlias(mDocument->GetFile()));
    sheet->ResizeToIdealSize();
    sheet->ShowSheet(*this);
}

void MerrowWindow::ShowAlert(const String& title, const String& message,
                             fastdelegate::FastDelegate0<void> onOK) {
    mOKDelegate = onOK;
    MacFramework::StdAlert alert;
    alert.DisplaySheet(kAlertCautionAlert, title, message, GetEventTarget(), GetWindowRef());
}

void MerrowWindow::DisplayICalSyncResetAlert() {
    mOKDelegate = fastdelegate::FastDelegate0<void>(this, &MerrowWindow::ResetICalSyncClient);
    MacFramework::StdAlert alert;
    alert.SetOKButton(String::Localized("Reset", "iCal reset alert button"));
    alert.AddCancelButton(String::Localized("Cancel", "iCal reset alert button"));
    alert.SetDefaultButton(kAlertStdAlertCancelButton);
    alert.DisplaySheet(
        kAlertCautionAlert,
        String::Localized("Reset iCal synchronization history?", "iCal reset alert title"),
        String::Localized("ICAL_SYNC_RESET_MESSAGE", "iCal reset alert message"), GetEventTarget(),
        GetWindowRef());
}

void MerrowWindow::ResetICalSyncClient() {
    if (auto* synchronizer = mDocument->GetICalCalendarSynchronizer()) {
        synchronizer->ResetSyncAnchors(true);
    }
}

// ---- Saving ----

void MerrowWindow::HandleSaveAs() {
    DismissAutoSaveAlert();
    MacFramework::NavigationDialog dialog(*this, 0);
    dialog.DisplaySaveAsDialog(GetWindowRef(), GetSaveName(), MerrowDocument::GetDocumentFileType(),
                               VantPlatform::FileType::MerrowExchangeFile(),
                               VantPlatform::FileType::MerrowSQLiteDocument(), 'svas');
}

void MerrowWindow::ShowSaveDialog(UInt32 command, const String& defaultName,
                                  const VantPlatform::FileType& type, bool withTypeMenu) {
    MacFramework::NavigationDialog dialog(*this,
                                          withTypeMenu ? UInt32{0} : UInt32{kNavNoTypePopup});
    dialog.DisplaySaveAsDialog(GetWindowRef(), defaultName, type, command);
}

void MerrowWindow::SaveAs(NavReplyRecord& reply) {
    const VantPlatform::FileType* chosen = GetSelectedFileType();
    switch (GetDialogCommand()) {
    case kExportExchangeCommand:
        SaveAsExchangeFile(reply, false);
        return;
    case kExportSQLiteCommand:
        SaveAsSQLiteFile(reply);
        return;
    default:
        break;
    }
    if (chosen == &VantPlatform::FileType::MerrowExchangeFile()) {
        SaveAsExchangeFile(reply, true);
    } else if (chosen == &VantPlatform::FileType::MerrowSQLiteDocument()) {
        SaveAsSQLiteFile(reply);
    } else {
        DocumentWindow::SaveAs(reply);
        return;
    }
    // The other formats write a copy: a close that asked for this save
    // stays open with its changes, and says why.
    if (SavedACopy()) {
        ShowAlert(String::Localized("The document was copied, not saved",
                                    "title of the alert after Save As wrote a copy at a close"),
                  String::Format(String::Localized(
                                     "\u201C%@\u201D holds a copy of the document, and the "
                                     "document itself still has unsaved changes. To close it, "
                                     "save it as a Merrow document, or close it and choose "
                                     "Don\u2019t Save.",
                                     "message of the alert after Save As wrote a copy at a close"),
                                 String::Retain(reply.saveFileName)),
                  fastdelegate::FastDelegate0<void>());
    }
}

void MerrowWindow::SaveAsExchangeFile(NavReplyRecord& reply, bool wholeDocument) {
    mDocument->GetActionQueue().FinishPendingAction(nullptr);
    VantPlatform::SaveFileSafely save(reply, VantPlatform::FileType::MerrowExchangeFile());
    // A file another program holds is not replaced under it.
    const auto lock = VantPlatform::DocumentLock::Acquire(save.GetTargetPath());
    ExportExchangeFile(save.GetNewFile(), wholeDocument);
    save.SaveWasSuccessful();
    NavCompleteSave(&reply, 0);
}

void MerrowWindow::ExportExchangeFile(const VantPlatform::FileSpecification& file,
                                      bool wholeDocument) {
    mDocument->WriteExchangeFile(file.AsPath(), wholeDocument);
}

void MerrowWindow::SaveAsSQLiteFile(NavReplyRecord& reply) {
    mDocument->GetActionQueue().FinishPendingAction(nullptr);
    // The chosen folder and the typed name, checked as every save checks
    // them; the data goes to a new file beside the target.
    VantPlatform::SaveFileSafely save(reply, VantPlatform::FileType::MerrowSQLiteDocument());
    const auto lock = VantPlatform::DocumentLock::Acquire(save.GetTargetPath());
    ExportSQLiteFile(save.GetNewFile().AsPath().string());
    save.SaveWasSuccessful();
    NavCompleteSave(&reply, 0);
}

void MerrowWindow::ExportSQLiteFile(const std::string& path) {
    // The path is a new, empty file: SQLite makes it a new database.
    {
        SQLiteContext copy(path.c_str(), false);
        {
            // One transaction for the whole new file, not one for each
            // record the clean-up or the check's repairs change.
            Vantrell::SQLite::Transaction transaction(copy.GetDatabase());
            // The document stays as it is: an end of the program asked for
            // meanwhile ends it at any step, its changes saved aside.
            EndingProgressMonitor progress;
            copy.CopyFrom(*mDocument, progress);
            copy.DestroyUnnecessaryRecords(true);
            EndingSanityChecker checker;
            copy.SanityCheck(checker);
            transaction.Commit();
        }
        copy.GetDatabase().Vacuum();
    }
    std::error_code ignored;
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        std::filesystem::remove(path + suffix, ignored);
    }
}

// ---- Auto-save ----

void MerrowWindow::AutoSave() {
    SaveChangesAside(true);
}

void MerrowWindow::SaveChangesAside() {
    SaveChangesAside(false);
}

void MerrowWindow::SaveChangesAside(bool showFailure) {
    if (!mDocument->IsModified()) {
        return;
    }
    // The text the person is typing is no change of the document yet: the
    // copy holds it as shown, while the field keeps it, its caret and its
    // typing (one undo step still), and the document is put back after.
    // Until it is committed it is saved aside every time.
    struct PutBack {
        std::function<void()> restore;
        ~PutBack() {
            if (restore) {
                restore();
            }
        }
    } putBack{StoreFieldEditForCopy()};
    const std::uint32_t serial = mDocument->GetActionQueue().GetCurrentSerialNumber();
    // Before the end, a copy that failed the last time is tried again.
    const bool lastFailed = !showFailure && mLastAutoSaveError.has_value();
    if (serial == mLastAutoSaveSerial && !putBack.restore && !lastFailed) {
        return;
    }
    mLastAutoSaveSerial = serial;
    // The timer's callback must not throw, and no failure of it may stand
    // in the way of a save or a quit: it is told once, in words.
    try {
        WriteAutoSaveFile();
        mLastAutoSaveError.reset();
    } catch (const std::exception& e) {
        if (showFailure) {
            ShowAutoSaveError(e);
        } else {
            Vantrell::LogError(String::Localized("save a copy of your changes",
                                                 "the action of a failed auto-save"),
                               e);
        }
    }
}

std::function<void()> MerrowWindow::StoreFieldEditForCopy() {
    MacFramework::Control* field = GetControlWithKeyboardFocus();
    if (field == nullptr) {
        return {};
    }
    try {
        return field->StoreFieldEditForCopy(field);
    } catch (const std::exception& e) {
        // The copy then holds what the document holds.
        std::fprintf(stderr, "Merrow: the text being typed is not in the auto-save: %s\n",
                     e.what());
        return {};
    }
}

void MerrowWindow::WriteAutoSaveFile() {
    const VantPlatform::FileType& type = MerrowDocument::GetDocumentFileType();
    if (const std::optional<VantPlatform::FileSpecification> file = ExistingAutoSaveFile()) {
        mDocument->GetDataSet().WriteAutoSave(file->AsPath());
        return;
    }
    // The first auto-save since the last save goes beside the document,
    // named after it, when its folder takes it; else, as for a document
    // never saved, into the program's own data folder. Either way it is
    // written as a save is, so that a crash on the way leaves no part-file
    // under the auto-save's name. The name is taken, empty, and recorded in
    // the preferences before the copy is written into it: a program ended
    // in between leaves the record of an empty file, which the next start
    // removes unasked, never a whole copy that no start offers.
    String baseName = String::Localized("Merrow auto", "filename prefix for autosave file");
    std::vector<std::function<VantPlatform::FileSpecification()>> folders;
    if (mDocument->HasFile()) {
        try {
            const VantPlatform::FileSpecification document(mDocument->GetFile());
            baseName = document.GetName();
            folders.emplace_back([document] {
                VantPlatform::FileSpecification folder(document);
                folder.Parent();
                return folder;
            });
        } catch (const std::exception&) {
            // The file is gone (its disk taken out): the data folder keeps
            // the changes.
        }
    }
    folders.emplace_back(&DataFolder);
    for (std::size_t i = 0; i < folders.size(); ++i) {
        try {
            const VantPlatform::FileSpecification folder = folders[i]();
            VantPlatform::FileNameGenerator name(baseName, type);
            VantPlatform::FileSpecification file(folder);
            file.CreateFile(FreeName(folder, name), type.GetCreator(), type.GetType());
            mOpenDocumentInfo->SetAutoSaveAlias(VantPlatform::FileSystemAlias(file.GetFSRef()));
            MWUserPrefs::Get().Save();
            try {
                mDocument->GetDataSet().WriteAutoSave(file.AsPath());
            } catch (const std::exception&) {
                // Neither the empty file nor its record is left behind.
                mOpenDocumentInfo->SetAutoSaveAlias(VantPlatform::FileSystemAlias());
                MWUserPrefs::Get().Save();
                std::error_code ignored;
                std::filesystem::remove(file.AsPath(), ignored);
                throw;
            }
            return;
        } catch (const std::exception& e) {
            if (i + 1 == folders.size()) {
                throw;
            }
            std::fprintf(stderr,
                         "Merrow: the changes could not be saved aside beside the document (%s); "
                         "they go to Merrow's data folder\n",
                         Vantrell::DescribeErrorForLog(e).c_str());
        }
    }
}

std::optional<VantPlatform::FileSpecification> MerrowWindow::ExistingAutoSaveFile() {
    const VantPlatform::FileSystemAlias& alias = mOpenDocumentInfo->GetAutoSaveAlias();
    if (!alias.HasAlias()) {
        return std::nullopt;
    }
    // A file someone removed since is replaced by a new one, rather than
    // failing every five minutes.
    try {
        VantPlatform::FileSpecification file(alias.GetAlias(),
                                             VantPlatform::FileSpecification::kAllowUserInterface);
        if (file.IsFile()) {
            return file;
        }
    } catch (const ErrorCodeException&) {
    }
    return std::nullopt;
}

VantPlatform::FileSpecification MerrowWindow::DataFolder() {
    VantPlatform::FileSpecification folder =
        VantPlatform::FileSpecification::UserApplicationSupportFolder();
    const String name = String::Constant("Merrow");
    std::error_code error;
    const bool existed = std::filesystem::exists(folder.AsPath() / name.to_utf8(), error);
    folder.CreateFolder(name);
    if (!existed) {
        // It keeps the user's changes: only the user may read them.
        std::filesystem::permissions(folder.AsPath(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, error);
    }
    return folder;
}

String MerrowWindow::FreeName(const VantPlatform::FileSpecification& folder,
                              VantPlatform::FileNameGenerator& generator) {
    constexpr int kAttempts = 1000;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const String name = generator.GetProposedFileName();
        VantPlatform::FileSpecification item(folder);
        try {
            item.Child(name);
        } catch (const ErrorCodeException& e) {
            if (e.GetErrorCode() == fnfErr) {
                return name;
            }
            // The number made the name of a document with a long name too
            // long for the file system: the base name gives way, a
            // character at a time, and the name is looked up again.
            if (e.GetErrorCode() == errFSNameTooLong || e.GetErrorCode() == bdNamErr) {
                generator.ShortenFileName();
                continue;
            }
            throw;
        }
        generator.ChangeFileName();
    }
    ThrowErrorCodeException(ErrorCodeException::kUnknown, dupFNErr);
}

void MerrowWindow::ShowAutoSaveError(const std::exception& error) {
    const String action =
        String::Localized("save a copy of your changes", "the action of a failed auto-save");
    Vantrell::LogError(action, error);
    const String message = String::Format(
        String::Localized("AUTO_SAVE_FAILED", "Auto-save error message: the failure in words"),
        Vantrell::CreateErrorMessage(action, error));
    // The same failure every five minutes would bury the window in sheets.
    const std::string text = message.to_utf8();
    if (mLastAutoSaveError == text) {
        return;
    }
    mLastAutoSaveError = text;
    // Another sheet (a save dialog, a settings sheet) is the user's work:
    // the failure waits in the log rather than in its way.
    if (Carbon::GetWindowSheet(GetWindowRef()) != nullptr) {
        return;
    }
    try {
        ShowAlert(String::Localized("Auto-save error", "Title of auto-save error sheet"), message,
                  fastdelegate::FastDelegate0<void>());
        mAutoSaveAlertShowing = true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Merrow: the auto-save alert could not be shown: %s\n", e.what());
    }
}

void MerrowWindow::DismissAutoSaveAlert() {
    if (!mAutoSaveAlertShowing) {
        return;
    }
    mAutoSaveAlertShowing = false;
    if (DialogRef alert = GetDialogFromWindow(Carbon::GetWindowSheet(GetWindowRef()))) {
        Carbon::AnswerAlert(alert, kAlertStdAlertOKButton);
    }
}

void MerrowWindow::HandleCloseRequest(OSType saving, CFURLRef saveIn) {
    // A failed auto-save's notice never stands between the user and the
    // question about saving, nor a quit.
    DismissAutoSaveAlert();
    DocumentWindow::HandleCloseRequest(saving, saveIn);
}

void MerrowWindow::DeleteAutoSaveFile() {
    if (mOpenDocumentInfo == nullptr) {
        return;
    }
    const VantPlatform::FileSystemAlias& alias = mOpenDocumentInfo->GetAutoSaveAlias();
    if (alias.HasAlias()) {
        try {
            VantPlatform::FileSpecification file(
                alias.GetAlias(), VantPlatform::FileSpecification::kAllowUserInterface);
            // Never the document's own file, whatever bound it there.
            if (!mDocument->HasFile() || !mDocument->IsForFile(file.GetFSRef())) {
                file.Delete();
            }
        } catch (...) {
            // Gone already, or not ours to delete: nothing to keep.
        }
    }
    mOpenDocumentInfo->SetAutoSaveAlias(VantPlatform::FileSystemAlias());
}

void MerrowWindow::SetReopener(Reopener reopener) {
    sReopener = std::move(reopener);
}

void MerrowWindow::RevertToSaved() {
    if (!mDocument->HasFile()) {
        return;
    }
    const VantPlatform::FileSpecification file(mDocument->GetFile());
    Rect frame{};
    GetWindowBounds(kWindowStructureRgn, &frame);
    // The changes are dropped with their auto-save file; the window goes
    // before the file opens again, so that the open does not find the
    // document already open.
    DeleteAutoSaveFile();
    HandleCloseRequest('no  ', nullptr); // may delete this
    MerrowWindow* reopened = nullptr;
    if (sReopener) {
        reopened = sReopener(file);
    } else {
        MerrowDocument* document = new MerrowDocument(false);
        reopened = new MerrowWindow(document, false);
        try {
            document->Open(file);
        } catch (...) {
            reopened->Close();
            throw;
        }
        reopened->UpdatedContext();
        reopened->PlaceAt(frame);
        reopened->InitialDisplay(0, false);
        return;
    }
    if (reopened != nullptr) {
        reopened->PlaceAt(frame);
    }
}

void MerrowWindow::PlaceAt(const Rect& frame) {
    if (::SetWindowBounds(GetWindowRef(), kWindowStructureRgn, &frame) == noErr) {
        mBoundsRestored = true;
    }
}

void MerrowWindow::AdoptAutoSaveFile(const VantPlatform::FileSpecification& file) {
    mOpenDocumentInfo->SetAutoSaveAlias(VantPlatform::FileSystemAlias(file.GetFSRef()));
    SavePreferences();
}

void MerrowWindow::SavedDocument() {
    DocumentWindow::SavedDocument();
    RecordDocumentFile();
    DeleteAutoSaveFile();
    SavePreferences();
}

void MerrowWindow::MovedDocument() {
    DocumentWindow::MovedDocument();
    RecordDocumentFile();
    SavePreferences();
}

void MerrowWindow::RecordDocumentFile() {
    if (mDocument->HasFile()) {
        mOpenDocumentInfo->SetDocumentAlias(VantPlatform::FileSystemAlias(mDocument->GetFile()));
        MWUserPrefs::Get().RecordRecentFile(mDocument->GetFile());
    }
}

void MerrowWindow::SavePreferences() {
    try {
        MWUserPrefs::Get().Save();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "MerrowWindow: the preferences were not saved: %s\n", e.what());
    }
}

// ---- Synchronising with another file ----

void MerrowWindow::ChooseFile(NavReplyRecord& reply) {
    if (GetDialogCommand() != kSyncWithFileCommand) {
        return;
    }
    SyncWithFile(VantPlatform::FileSpecification(&reply.selection));
}

void MerrowWindow::SyncWithFile(const VantPlatform::FileSpecification& file) {
    // Syncing a document with itself would merge every record with itself.
    if (mDocument->IsForFile(file.GetFSRef())) {
        ThrowIfError(paramErr);
    }
    mDocument->GetActionQueue().FinishPendingAction(nullptr);
    // A document open in a window is synced in memory: its window shows the
    // result, and its user decides when to save it.
    for (MerrowDocument* open : MerrowDocument::AllDocuments()) {
        if (open != mDocument && open->IsForFile(file.GetFSRef())) {
            open->GetActionQueue().FinishPendingAction(nullptr);
            SyncContexts(*open, open->GetListedName());
            open->GetActionQueue().CantUndo();
            return;
        }
    }
    // Otherwise the file is read (and only read), and written back whole
    // through a safe save once the sync is complete; held from the start,
    // so that a file another program holds changes neither side.
    const auto held = VantPlatform::DocumentLock::Acquire(file.AsPath());
    MerrowDocument* other = new MerrowDocument(false);
    try {
        other->Open(file);
        SyncContexts(*other, other->GetListedName());
        other->SaveAs(file.GetFSRef(), false);
    } catch (...) {
        other->Close();
        throw;
    }
    other->Close();
}

Vantrell::WebDAV::CocoaConnector& MerrowWindow::GetWebDAVConnector(const std::string& user,
                                                                   const std::string& password) {
    if (!mWebDAVConnector || mWebDAVConnector->mUser != user ||
        mWebDAVConnector->mPassword != password) {
        mWebDAVConnector =
            std::make_unique<Vantrell::WebDAV::CocoaConnector>(user.c_str(), password.c_str());
    }
    return *mWebDAVConnector;
}

void MerrowWindow::CancelWebDAVSync() {
    // The connector's end cancels its request; the next sync makes another.
    mWebDAVConnector.reset();
}

void MerrowWindow::SyncContexts(MerrowDocument& other, const std::string& otherName) {
    mDocument->SyncWith(other);
    const String ours =
        DesktopContext::GetDocumentDescription(String::UTF8(mDocument->GetListedName()));
    const String theirs = DesktopContext::GetDocumentDescription(String::UTF8(otherName));
    for (Context* context : {static_cast<Context*>(mDocument), static_cast<Context*>(&other)}) {
        if (auto info = context->LookupSyncInfo(mDocument->GetContextID())) {
            info->SetRemoteDescription(ours);
        }
        if (auto info = context->LookupSyncInfo(other.GetContextID())) {
            info->SetRemoteDescription(theirs);
        }
    }
    ClearUIStateModifications();
    mDocument->GetActionQueue().CantUndo();
}

} // namespace Vantrell::Merrow::Interface
