#include "Mac/Interface/MainWindow/MerrowWindow.h"

#include "Engine/DataInputStream.h"
#include "Engine/DataOutputStream.h"
#include "Interface/Application.h"
#include "Interface/Icon.h"
#include "Interface/RootControl.h"
#include "Mac/Interface/Outline/MWDragData.h"
#include "Mac/Interface/Sheets/FindSheet.h"
#include "Mac/Interface/Sheets/FindString.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "storage/MWUserPrefs.h"
#include "storage/OpenDocumentInfo.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>

#include <cstdio>
#include <iterator>

using MacFramework::String;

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
    , mSplitter(GetRootControl(), 0.5)
    , mLeftTabs(mSplitter, 0, 0)
    , mOutlinePanel(mLeftTabs, *document)
    , mToDoListPanel(mLeftTabs, *document)
    , mPlacesPanel(mLeftTabs, *document)
    , mBalancePanel(mLeftTabs, String::Localized("Balance", "Balance panel name"))
    , mRightSplitter(mSplitter, 0.5)
    , mDetailsPanel(mRightSplitter, *document)
    , mCalendarTabs(mRightSplitter, 0, 0)
    , mMonthPanel(mCalendarTabs, String::Localized("Month", "Month panel name"))
    , mWeekPanel(mCalendarTabs, String::Localized("Week", "Week panel name"))
    , mDayPanel(mCalendarTabs, String::Localized("Day", "Day panel name"))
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

    ResizeToIdealSize();
    mAutoSaveTimer.StartTimer(kAutoSaveInterval, kAutoSaveInterval);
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
    DocumentWindow::InitialDisplay(positionMethod, !mBoundsRestored);
    mToDoListPanel.InitialDisplay();
    mToDoListPanel.UpdateIfUnlocked();
    mOutlinePanel.InitialDisplay();
    if (!mTabsRestored) {
        mOutlinePanel.Shown();
    }
    HIViewAdvanceFocus(GetContentView(), 0);
}

void MerrowWindow::UpdatedContext() {
    mOutlinePanel.UpdatedContext();
    mToDoListPanel.UpdatedContext();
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
}

void MerrowWindow::ResumeAllTimers() {
    DocumentWindow::ResumeAllTimers();
    mAutoSaveTimer.Resume();
    mOutlinePanel.ResumeAllTimers();
    mToDoListPanel.ResumeAllTimers();
}

AppleEventWrappers::Object* MerrowWindow::GetToDoListObject() {
    return &mToDoListPanel;
}

std::array<WishCursor*, 3> MerrowWindow::GetWishCursors() {
    return {mOutlinePanel.GetOutline().GetCursor(), mToDoListPanel.GetWishList().GetCursor(),
            nullptr};
}

void MerrowWindow::DisplayWishTimePanel(const Wish&) {
    mDetailsPanel.DisplayWishTimePanel();
}

void MerrowWindow::DisplayWishNotesPanel(const Wish&) {
    mDetailsPanel.DisplayWishNotesPanel();
}

// ---- Saved state ----

bool MerrowWindow::UIStateIsModified() const {
    return mUIStateModified || mOutlinePanel.IsModified() || mToDoListPanel.IsModified();
}

void MerrowWindow::ClearUIStateModifications() {
    mUIStateModified = false;
    mOutlinePanel.SetIsModified(false);
    mToDoListPanel.SetIsModified(false);
}

void MerrowWindow::ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) {
    switch (tag) {
    case kTabsSlot:
        ReadTabs(stream, length);
        return;
    case kFrameSlot:
        ReadFrame(stream, length);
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

// ---- Events ----

OSStatus MerrowWindow::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    if (GetEventClass(event) == kEventClassWindow) {
        switch (GetEventKind(event)) {
        case kEventWindowClickContentRgn:
            // A pending edit is committed before the click acts elsewhere.
            if (MacFramework::Control* focused = GetControlWithKeyboardFocus()) {
                Point where{};
                if (GetEventParameter(event, kEventParamMouseLocation, typeQDPoint, nullptr,
                                      sizeof where, nullptr, &where) == noErr) {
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

void MerrowWindow::WindowDeactivated() {
    DocumentWindow::WindowDeactivated();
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

// ---- Commands ----

OSStatus MerrowWindow::UpdateMenuCommandStatus(const HICommand& command) {
    return DocumentWindow::UpdateMenuCommandStatus(command);
}

OSStatus MerrowWindow::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    return DocumentWindow::ProcessCommand(command, modifiers);
}

void MerrowWindow::SavedDocument() {
    DocumentWindow::SavedDocument();
}

void MerrowWindow::MovedDocument() {
    DocumentWindow::MovedDocument();
}

void MerrowWindow::SaveAs(NavReplyRecord& reply) {
    DocumentWindow::SaveAs(reply);
}

void MerrowWindow::ChooseFile(NavReplyRecord&) {}

void MerrowWindow::AutoSave() {}

void MerrowWindow::DeleteAutoSaveFile() {}
