// Document windows: the document's commands, the close sequence and its
// save dialogs, the title and proxy icon, following the file after a proxy
// drag, and the quit's walk over the unsaved windows.
#include "Interface/Documents/DocumentWindow.h"

#include "Interface/AppleEvents/AEObjectCodes.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Interface/Application/Application.h"
#include "Interface/Controls/Control.h"
#include "Interface/Documents/Document.h"
#include "Interface/Drawing/Rectangle.h"
#include "Interface/Events/CarbonEvent.h"
#include "Interface/Menus/Menu.h"
#include "Interface/Windows/SheetWindow.h"
#include "Interface/Windows/StdAlert.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ErrorMessages.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/Dialogs.h>
#include <Carbon/Menus.h>
#include <Carbon/Navigation.h>
#include <Carbon/WindowProxy.h>
#include <CoreServices/AEObjects.h>
#include <CoreServices/Folders.h>

#include <algorithm>
#include <map>
#include <utility>

namespace MacFramework {

namespace {

enum : std::uint32_t {
    kSaveCommand = 'save',
    kSaveAsCommand = 'svas',
    kRevertCommand = 'rvrt',
    kAECloseEvent = 'clos',
    kAESaveEvent = 'save',
    kAEYes = 'yes ',
    kAENo = 'no  ',
    kAEAsk = 'ask ',
    pDocument = 'docu',
};

// The end of a drag of the window's proxy icon.
constexpr UInt32 kEventWindowProxyEndDrag = 129;
constexpr EventTypeSpec kDocumentWindowEvents[] = {
    {kEventClassWindow, kEventWindowProxyEndDrag},
};

// How often, and how long, the file is checked after a proxy drag: the
// place it was dragged to may take a moment to receive it.
constexpr int kProxyDragChecks = 60;
constexpr double kProxyDragInterval = 0.25;

constexpr int kUntitledNumbers = 99;

const Rect* InitialContentBounds() {
    static const Rectangle sBounds(20, 70, 900, 700);
    return &sBounds;
}

} // namespace

std::vector<DocumentWindow*> DocumentWindow::sOpenDocumentWindows;
bool DocumentWindow::sReviewingBeforeQuit = false;

DocumentWindow::DocumentWindow(Document* document, WindowClass windowClass)
    : Window(windowClass,
             kWindowStandardDocumentAttributes | kWindowStandardHandlerAttribute |
                 kWindowInWindowMenuAttribute,
             InitialContentBounds())
    , mEventTypes(*this, static_cast<UInt32>(std::size(kDocumentWindowEvents)),
                  kDocumentWindowEvents)
    , mDocument(document)
    , mProxyDragTimer(
          fastdelegate::FastDelegate0<void>(this, &DocumentWindow::CheckDocumentAfterProxyDrag))
    , mSheetWait([this] {
        return Carbon::GetWindowSheet(GetWindowRef()) == nullptr && !Application::AwaitsAnAnswer();
    }) {
    mDocument->SetWindow(this);
    sOpenDocumentWindows.push_back(this);
}

DocumentWindow::~DocumentWindow() {
    // A script may still hold the document: it must not point at a window
    // that is gone.
    if (mDocument->GetWindow() == this) {
        mDocument->SetWindow(nullptr);
    }
    mDocument->Close();
    std::erase(sOpenDocumentWindows, this);
    mProxyDragTimer.StopTimer();
    mSheetWait.Drop();
}

// ---- Events and commands ----

OSStatus DocumentWindow::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    if (GetEventClass(event) == kEventClassWindow &&
        GetEventKind(event) == kEventWindowProxyEndDrag) {
        // The file may have gone to the trash, closing the window.
        const AppleEventWrappers::ObjectReference hold(this);
        mProxyDragCountdown = kProxyDragChecks;
        if (!mProxyDragTimer.IsRunning()) {
            mProxyDragTimer.StartTimer(kProxyDragInterval, kProxyDragInterval);
        }
        mDocument->CheckForFileChanges();
        return Window::HandleEvent(callRef, event);
    }
    return Window::HandleEvent(callRef, event);
}

OSStatus DocumentWindow::UpdateMenuCommandStatus(const HICommand& command) {
    switch (command.commandID) {
    case kSaveCommand: {
        // A date typed into a field counts before it is applied: saving
        // applies it.
        Control* field = GetControlWithKeyboardFocus();
        EnableCommandItem(command, mDocument->IsModified() || !mDocument->SavesIntoFile() ||
                                       (field != nullptr && field->HasUncommittedEdit()));
        return noErr;
    }
    case kSaveAsCommand:
        EnableCommandItem(command, true);
        return noErr;
    case kRevertCommand:
        EnableCommandItem(command,
                          CanRevertToSaved() && mDocument->IsModified() && mDocument->HasFile());
        return noErr;
    default:
        break;
    }
    const OSStatus status = Window::UpdateMenuCommandStatus(command);
    if (status != eventNotHandledErr) {
        return status;
    }
    return mDocument->UpdateMenuCommandStatus(command);
}

OSStatus DocumentWindow::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kSaveCommand:
    case kSaveAsCommand: {
        // The edit being typed is saved too; one that asks a question first
        // is saved once answered.
        const bool saveAs = command.commandID == kSaveAsCommand;
        if (CommitFieldBeingEdited()) {
            SaveCommitted(saveAs);
        } else {
            WaitForEditQuestion([this, saveAs](bool answered) {
                if (answered) {
                    SaveCommitted(saveAs);
                }
            });
        }
        return noErr;
    }
    case kRevertCommand:
        if (!CanRevertToSaved()) {
            break;
        }
        if (mDocument->IsModified() && mDocument->HasFile() && ConfirmRevert()) {
            const AppleEventWrappers::ObjectReference hold(this);
            RevertToSaved();
        }
        return noErr;
    default:
        break;
    }
    const OSStatus status = Window::ProcessCommand(command, modifiers);
    if (status != eventNotHandledErr) {
        return status;
    }
    return mDocument->ProcessCommand(command, modifiers);
}

void DocumentWindow::InitialDisplay(UInt32 positionMethod, bool resizeToIdeal) {
    UpdateProxyIcon();
    if (mDocument->HasFile()) {
        SetTitleFromFilename();
    } else {
        ChooseUntitledWindowName();
    }
    // A window that would open exactly over another document window (two
    // documents saved with the same frame, or both at the default one) is
    // stepped down and to the right of the front one, so that both show.
    if (positionMethod == 0 && OpensOverAnotherWindow()) {
        positionMethod = kWindowCascadeOnMainScreen;
    }
    Window::InitialDisplay(positionMethod, resizeToIdeal);
}

bool DocumentWindow::OpensOverAnotherWindow() {
    WindowRef window = GetWindowRef();
    Rect mine{};
    ::GetWindowBounds(window, kWindowStructureRgn, &mine);
    for (WindowRef other = GetFrontWindowOfClass(kDocumentWindowClass, true); other != nullptr;
         other = GetNextWindowOfClass(other, kDocumentWindowClass, true)) {
        // The window of the same file (a revert reopens the file in a new
        // window that takes the old one's place) is not in the way.
        auto* same = dynamic_cast<DocumentWindow*>(GetWindowObject(other));
        if (same != nullptr && mDocument->HasFile() && same->GetDocument() != nullptr &&
            same->GetDocument()->IsForFile(mDocument->GetFile())) {
            continue;
        }
        Rect bounds{};
        if (other != window && ::GetWindowBounds(other, kWindowStructureRgn, &bounds) == noErr &&
            bounds.left == mine.left && bounds.top == mine.top) {
            return true;
        }
    }
    return false;
}

void DocumentWindow::WindowActivated() {
    Window::WindowActivated();
    // A window already closing is out of the list and is not asked again:
    // its document, going with it, may bring it forward once more as the
    // windows the document owns close (the reminders).
    if (sReviewingBeforeQuit &&
        std::ranges::find(sOpenDocumentWindows, this) != sOpenDocumentWindows.end() &&
        mDocument->IsModified() && !AsksAboutClosing() && mCloseAfterSheet == 0) {
        HandleCloseRequest(Application::GetQuitSaveOption(), nullptr);
    }
}

// ---- Closing ----

void DocumentWindow::SaveCommitted(bool saveAs) {
    if (!mDocument->ReadyToSave()) {
        return;
    }
    if (mDocument->SavesIntoFile() && !saveAs) {
        mDocument->Save();
        ClearUIStateModifications();
    } else {
        HandleSaveAs();
    }
}

void DocumentWindow::WaitForEditQuestion(std::function<void(bool answered)> next) {
    mAfterEditQuestion = std::move(next);
}

void DocumentWindow::EditQuestionAnswered(bool answered) {
    const AppleEventWrappers::ObjectReference hold(this);
    if (std::function<void(bool)> next = std::exchange(mAfterEditQuestion, {})) {
        next(answered);
    }
}

void DocumentWindow::HandleCloseRequest(OSType saving, CFURLRef) {
    const AppleEventWrappers::ObjectReference hold(this);
    // Asked while the program waits for an answer (a script's close during
    // the revert question), the close waits for it: it must neither answer
    // for the person nor close a document that the answer is about.
    if (Application::AwaitsAnAnswer()) {
        WaitToClose(saving);
        return;
    }
    if (saving != kAENo && !CommitFieldBeingEdited()) {
        if (sReviewingBeforeQuit) {
            CancelReview();
        } else {
            // The window closes once the question is answered, with the
            // answer applied and counted among the changes.
            WaitForEditQuestion([this, saving](bool answered) {
                if (answered) {
                    CloseCommitted(saving);
                }
            });
        }
        return;
    }
    CloseCommitted(saving);
}

void DocumentWindow::CloseCommitted(OSType saving) {
    // A sheet of another command is finished or cancelled first: asking
    // over it is refused, and closing would drop what it holds.
    if (saving == kAEAsk && ShowsAnotherSheet()) {
        CloseAfterSheet(saving);
        return;
    }
    if (mDocument->IsModified()) {
        if (saving == kAEYes) {
            if (mDocument->SavesIntoFile()) {
                mDocument->Save();
            } else {
                mDocument->SaveToUntitledDocument();
            }
            ClearUIStateModifications();
        } else if (saving == kAEAsk) {
            if (mDocument->SavesIntoFile() && AutoSaveOnClose()) {
                mDocument->Save();
                ClearUIStateModifications();
            } else {
                // One question at a time: a window already asking keeps
                // its sheet.
                if (GetDialogKind() == kNoDialog) {
                    NavigationDialog dialog(*this, 0);
                    dialog.DisplaySaveChangesDialog(GetWindowRef(), GetTitle().Get());
                }
                return;
            }
        }
    }
    Close();
}

bool DocumentWindow::CommitFieldBeingEdited() {
    Control* field = GetControlWithKeyboardFocus();
    if (field == nullptr) {
        return true;
    }
    WindowRef sheet = Carbon::GetWindowSheet(GetWindowRef());
    try {
        field->CommitFieldChanges(field);
    } catch (...) {
        ReportUnhandledException();
    }
    WindowRef asking = Carbon::GetWindowSheet(GetWindowRef());
    return asking == nullptr || asking == sheet;
}

void DocumentWindow::Close() {
    // Out of the list at once: a window that someone still holds must not
    // be counted or asked again by a review going on.
    std::erase(sOpenDocumentWindows, this);
    // A save sheet still showing goes unanswered: its answer has no window
    // left to act on.
    if (GetDialogKind() != kNoDialog) {
        DisposeNavigationSheet();
    }
    Window::Close();
}

void DocumentWindow::DisposeNavigationSheet() {
    if (WindowRef sheet = Carbon::GetWindowSheet(GetWindowRef())) {
        if (NavDialogRef dialog = Carbon::GetNavDialogOfWindow(sheet)) {
            NavDialogDispose(dialog);
        }
    }
}

bool DocumentWindow::ShowsAnotherSheet() const {
    if (Carbon::GetWindowSheet(GetWindowRef()) == nullptr) {
        return false;
    }
    // The person's own Save As counts among them; the one a close asked
    // for (an untitled document's Save) is the close's question.
    return GetDialogKind() == kNoDialog || (GetDialogKind() == kSaveAsDialog && !mCloseAfterSave);
}

bool DocumentWindow::AsksAboutClosing() const {
    return GetDialogKind() != kNoDialog && !ShowsAnotherSheet();
}

bool DocumentWindow::SheetHoldsWork() const {
    WindowRef sheet = Carbon::GetWindowSheet(GetWindowRef());
    if (sheet == nullptr) {
        return false;
    }
    // The framework's sheets say whether they hold work; the system's
    // (page setup, print, another command's file dialog) hold none that
    // their cancel drops. The person's own Save As is theirs to answer, and
    // so is a standard alert that asks (it has a Cancel button); one that
    // only tells something does not wait.
    const auto* framework = dynamic_cast<const SheetWindow*>(GetWindowObject(sheet));
    DialogRef alert = GetDialogFromWindow(sheet);
    return GetDialogKind() != kNoDialog || (framework != nullptr && framework->HoldsWork()) ||
           (alert != nullptr && Carbon::AlertHasButton(alert, kAlertStdAlertCancelButton));
}

bool DocumentWindow::QuitWaitsForItsSheet(OSType saving) const {
    if (saving == kAENo || !SheetHoldsWork()) {
        return false;
    }
    // The review asks about these windows itself, and waits for their
    // sheets then.
    return !(saving == kAEAsk && DocumentIsModifiedAndHasNoAutoSaveOnClose());
}

void DocumentWindow::WaitToClose(OSType saving) {
    mCloseAfterSheet = saving;
    mCloseAfterSheetForReview = sReviewingBeforeQuit;
    mSheetWait.Drop();
    mSheetWait.Then([this] { CloseNowSheetGone(); });
}

void DocumentWindow::CloseAfterSheet(OSType saving) {
    WaitToClose(saving);
    WindowRef sheet = Carbon::GetWindowSheet(GetWindowRef());
    SelectWindow(GetWindowRef());
    if (!SheetHoldsWork()) {
        // As its cancel button would, from the button; a sheet that only
        // tells something (its one button OK) as that button would.
        ControlRef button = nullptr;
        HICommand command{};
        command.commandID = kHICommandCancel;
        EventTargetRef target = GetWindowEventTarget(sheet);
        if (GetWindowCancelButton(sheet, &button) == noErr && button) {
            target = GetControlEventTarget(button);
        } else if (GetWindowDefaultButton(sheet, &button) == noErr && button) {
            command.commandID = kHICommandOK;
            target = GetControlEventTarget(button);
        }
        CarbonEvent cancel(kEventClassCommand, kEventCommandProcess);
        cancel.AddParameter(kEventParamDirectObject, command);
        SendEventToEventTarget(cancel, target);
    }
}

void DocumentWindow::CloseNowSheetGone() {
    const AppleEventWrappers::ObjectReference hold(this);
    const OSType saving = std::exchange(mCloseAfterSheet, 0);
    // A review cancelled meanwhile no longer closes the window.
    if (saving == 0 || (mCloseAfterSheetForReview && !sReviewingBeforeQuit)) {
        return;
    }
    try {
        HandleCloseRequest(saving, nullptr);
    } catch (const std::exception& e) {
        if (sReviewingBeforeQuit) {
            EndReviewAfterFailure(e);
        } else {
            ReportUnhandledException();
        }
    } catch (...) {
        if (sReviewingBeforeQuit) {
            CancelReview();
        }
        ReportUnhandledException();
    }
}

void DocumentWindow::CloseAndContinueReview() {
    const bool reviewing = sReviewingBeforeQuit;
    Close();
    if (reviewing) {
        ReviewChangesThenQuit();
    }
}

void DocumentWindow::SaveChanges() {
    const AppleEventWrappers::ObjectReference hold(this);
    try {
        if (mDocument->SavesIntoFile()) {
            mDocument->Save();
            ClearUIStateModifications();
            CloseAndContinueReview();
        } else {
            mCloseAfterSave = true;
            HandleSaveAs();
        }
    } catch (...) {
        // The window stays open with its changes; a quit waiting for it
        // ends, so that the program is used on (the failure is reported
        // by the dialog's answer).
        mCloseAfterSave = false;
        if (sReviewingBeforeQuit) {
            CancelReview();
        }
        throw;
    }
}

void DocumentWindow::DiscardChanges() {
    const AppleEventWrappers::ObjectReference hold(this);
    CloseAndContinueReview();
}

void DocumentWindow::SaveAs(NavReplyRecord& reply) {
    const AppleEventWrappers::ObjectReference hold(this);
    try {
        mDocument->SaveAs(reply, true);
    } catch (...) {
        mCloseAfterSave = false;
        if (sReviewingBeforeQuit) {
            CancelReview();
        }
        throw;
    }
    ClearUIStateModifications();
    if (mCloseAfterSave) {
        mCloseAfterSave = false;
        CloseAndContinueReview();
    } else {
        SetTitleFromFilename();
        // A save-as sheet the person opened before quitting, answered: the
        // review goes on to the next window.
        if (sReviewingBeforeQuit) {
            ReviewChangesThenQuit();
        }
    }
}

void DocumentWindow::CancelNavigation() {
    // The person's own Save As, cancelled while a close waits for it: the
    // close goes on and asks about the changes.
    if (!mCloseAfterSave && mCloseAfterSheet != 0) {
        return;
    }
    mCloseAfterSave = false;
    CancelReview();
}

bool DocumentWindow::SavedACopy() {
    if (!mCloseAfterSave) {
        return false;
    }
    DocumentWindow::CancelNavigation();
    return true;
}

void DocumentWindow::HandleSaveAs() {
    NavigationDialog dialog(*this, kNavNoTypePopup);
    dialog.DisplaySaveAsDialog(GetWindowRef(), GetSaveName(), mDocument->GetDefaultFileType(),
                               kSaveAsCommand);
}

bool DocumentWindow::ConfirmRevert() {
    StdAlert alert;
    alert.SetOKButton(String::Localized("Revert", "revert alert button"));
    alert.AddCancelButton(String::Localized("Cancel", "revert alert button"));
    const String message = String::Format(
        String::Localized(
            "Do you want to revert to the most recently saved version of \u201C%@\u201D?",
            "revert alert message"),
        GetTitle());
    return alert.DisplayAlert(kAlertCautionAlert, message,
                              String::Localized("Your current changes will be lost.",
                                                "revert alert explanation")) ==
           kAlertStdAlertOKButton;
}

// ---- Subclass hooks ----

bool DocumentWindow::CanRevertToSaved() const {
    return false;
}

void DocumentWindow::RevertToSaved() {}

bool DocumentWindow::AutoSaveOnClose() const {
    return false;
}

bool DocumentWindow::UIStateIsModified() const {
    return false;
}

void DocumentWindow::ClearUIStateModifications() {}

// ---- Title and proxy ----

void DocumentWindow::SavedDocument() {
    UpdateProxyIcon();
}

void DocumentWindow::CheckDocumentModificationState() {
    UpdateProxyIcon();
}

void DocumentWindow::MovedDocument() {
    UpdateProxyIcon();
}

void DocumentWindow::TrashedDocument() {
    ChooseUntitledWindowName();
    UpdateProxyIcon();
    HandleCloseRequest(kAEAsk, nullptr);
}

bool DocumentWindow::DocumentIsModified() const {
    return mDocument->IsModified();
}

bool DocumentWindow::DocumentIsModifiedAndHasNoFile() const {
    return mDocument->IsModified() && !mDocument->SavesIntoFile();
}

bool DocumentWindow::DocumentIsModifiedAndHasNoAutoSaveOnClose() const {
    return mDocument->IsModified() && (!AutoSaveOnClose() || !mDocument->SavesIntoFile());
}

void DocumentWindow::UpdateProxyIcon() {
    WindowRef window = GetWindowRef();
    if (mDocument->HasFile()) {
        SetTitleFromFilename();
        ThrowIfError(SetWindowProxyAlias(window, mDocument->GetAlias().GetAlias()));
    } else {
        const VantPlatform::FileType& type = mDocument->GetDefaultFileType();
        ThrowIfError(
            SetWindowProxyCreatorAndType(window, type.GetCreator(), type.GetType(), kOnSystemDisk));
    }
    ThrowIfError(SetWindowModified(window, mDocument->IsModified()));
}

void DocumentWindow::SetTitleFromFilename() {
    if (mDocument->HasFile()) {
        String name = VantPlatform::FileSpecification(mDocument->GetFile()).GetDisplayName();
        if (mDocument->IsReadOnly()) {
            name = String::Format(
                String::Localized("%@ (read-only)", "title of a document opened read-only"), name);
        }
        ThrowIfError(SetWindowTitleWithCFString(GetWindowRef(), name.Get()));
    }
}

String DocumentWindow::GetSaveName() const {
    if (mDocument->HasFile()) {
        try {
            return VantPlatform::FileSpecification(mDocument->GetFile()).GetDisplayName();
        } catch (const ErrorCodeException&) {
            // The file is gone: the title names the document.
        }
    }
    return GetTitle();
}

void DocumentWindow::ChooseUntitledWindowName() {
    const String format = String::Localized("Untitled %d", "untitled document template");
    String title;
    for (int n = 1; n <= kUntitledNumbers; ++n) {
        title = String::Format(format, n);
        const bool taken = std::any_of(
            sOpenDocumentWindows.begin(), sOpenDocumentWindows.end(),
            [&](DocumentWindow* other) { return other != this && other->GetTitle() == title; });
        if (!taken) {
            break;
        }
    }
    ThrowIfError(SetWindowTitleWithCFString(GetWindowRef(), title.Get()));
}

// ---- Following the file after a proxy drag ----

void DocumentWindow::CheckDocumentAfterProxyDrag() {
    const AppleEventWrappers::ObjectReference hold(this);
    mDocument->CheckForFileChanges();
    if (--mProxyDragCountdown <= 0) {
        mProxyDragTimer.StopTimer();
    }
}

void DocumentWindow::SuspendAllTimers() {
    mProxyDragTimer.Suspend();
}

void DocumentWindow::ResumeAllTimers() {
    mProxyDragTimer.Resume();
}

// ---- Scripting ----

void DocumentWindow::GetProperty(std::uint32_t code, AppleEventWrappers::Stream& stream,
                                 std::uint32_t requestedType) {
    if (code == pDocument) {
        AppleEventWrappers::Desc specifier;
        mDocument->CreateObjectSpecifier(&specifier);
        stream << &specifier;
        return;
    }
    Window::GetProperty(code, stream, requestedType);
}

AppleEventWrappers::Object* DocumentWindow::GetObjectProperty(std::uint32_t code) {
    if (code == pDocument) {
        return mDocument;
    }
    return Window::GetObjectProperty(code);
}

OSErr DocumentWindow::HandleAppleEventAsDirectObject(std::uint32_t eventClass,
                                                     std::uint32_t eventID, const AEDesc* event,
                                                     AEDesc* reply) {
    if (eventClass == AppleEventWrappers::kAECoreSuite &&
        (eventID == kAECloseEvent || eventID == kAESaveEvent)) {
        return mDocument->HandleAppleEventAsDirectObject(eventClass, eventID, event, reply);
    }
    return Window::HandleAppleEventAsDirectObject(eventClass, eventID, event, reply);
}

// ---- All document windows and quitting ----

const std::vector<DocumentWindow*>& DocumentWindow::GetOpenDocumentWindows() {
    return sOpenDocumentWindows;
}

std::int32_t DocumentWindow::CountOpenDocumentWindows() {
    return static_cast<std::int32_t>(sOpenDocumentWindows.size());
}

std::int32_t DocumentWindow::CountUnsavedDocumentWindows(OSType saving) {
    if (saving == kAENo) {
        return 0;
    }
    return static_cast<std::int32_t>(std::count_if(
        sOpenDocumentWindows.begin(), sOpenDocumentWindows.end(), [saving](DocumentWindow* w) {
            return saving == kAEYes ? w->DocumentIsModifiedAndHasNoFile()
                                    : w->DocumentIsModifiedAndHasNoAutoSaveOnClose();
        }));
}

void DocumentWindow::SaveDocumentsWithoutAsking() {
    for (DocumentWindow* window : std::vector(sOpenDocumentWindows)) {
        Document* document = window->mDocument;
        if (!document->IsModified()) {
            continue;
        }
        if (document->SavesIntoFile()) {
            document->Save();
        } else {
            document->SaveToUntitledDocument();
        }
        window->ClearUIStateModifications();
    }
}

void DocumentWindow::SaveAutoSaveDocuments() {
    for (DocumentWindow* window : std::vector(sOpenDocumentWindows)) {
        Document* document = window->mDocument;
        if (document->IsModified() && window->AutoSaveOnClose() && document->SavesIntoFile()) {
            document->Save();
            window->ClearUIStateModifications();
        }
    }
}

void DocumentWindow::CloseAllDocumentWindowsWithoutSaving() {
    for (DocumentWindow* window : std::vector(sOpenDocumentWindows)) {
        window->Close();
    }
}

void DocumentWindow::ReviewChangesThenQuit() {
    sReviewingBeforeQuit = true;
    try {
        if (CountUnsavedDocumentWindows(Application::GetQuitSaveOption()) == 0) {
            Application::QuitApplication();
            return;
        }
        SortWindowsForReview();
        DocumentWindow* first = sOpenDocumentWindows.front();
        // Selecting the first window may already have made it ask, or wait
        // for its sheet.
        if (sReviewingBeforeQuit && !first->AsksAboutClosing() && first->mCloseAfterSheet == 0) {
            first->HandleCloseRequest(Application::GetQuitSaveOption(), nullptr);
        }
    } catch (const std::exception& e) {
        EndReviewAfterFailure(e);
    }
}

void DocumentWindow::EndReviewAfterFailure(const std::exception& error) {
    CancelReview();
    const String action = String::Localized("go through the documents with unsaved changes",
                                            "the action of the review before quitting");
    Vantrell::LogError(action, error);
    try {
        StdAlert alert;
        alert.DisplayAlert(
            kAlertStopAlert,
            String::Localized("Merrow did not quit.", "review before quitting failed"),
            String::Format(String::Localized("%@ Your documents are still open: save the ones "
                                             "you want to keep, then quit again.",
                                             "review before quitting failed, explanation"),
                           Vantrell::CreateErrorMessage(action, error)));
    } catch (const std::exception& e) {
        Vantrell::LogError(action, e);
    }
}

bool DocumentWindow::NeedsSavingForReview() const {
    return Application::GetQuitSaveOption() != kAENo && mDocument->IsModified();
}

void DocumentWindow::SortWindowsForReview() {
    if (sOpenDocumentWindows.empty()) {
        return;
    }
    // Front to back over the document-class windows, shown or not.
    std::map<WindowRef, int> depth;
    int position = 0;
    for (WindowRef window = GetFrontWindowOfClass(kDocumentWindowClass, false); window != nullptr;
         window = GetNextWindowOfClass(window, kDocumentWindowClass, false)) {
        depth.emplace(window, position++);
    }
    auto depthOf = [&](DocumentWindow* window) {
        const auto found = depth.find(window->GetWindowRef());
        return found == depth.end() ? position : found->second;
    };
    std::stable_sort(sOpenDocumentWindows.begin(), sOpenDocumentWindows.end(),
                     [&](DocumentWindow* a, DocumentWindow* b) { return depthOf(a) < depthOf(b); });
    auto groupOf = [](DocumentWindow* window) {
        if (!window->NeedsSavingForReview()) {
            return 3;
        }
        return window->GetDialogKind() != kNoDialog ? 1 : 2;
    };
    std::stable_sort(sOpenDocumentWindows.begin(), sOpenDocumentWindows.end(),
                     [&](DocumentWindow* a, DocumentWindow* b) { return groupOf(a) < groupOf(b); });

    // The screen shows the windows in review order. Selecting the first
    // may already make it ask (WindowActivated), which the caller sees.
    CollapseAllWindows(false);
    const std::vector<DocumentWindow*> order = sOpenDocumentWindows;
    SelectWindow(order.front()->GetWindowRef());
    for (std::size_t i = 1; i < order.size(); ++i) {
        SendBehind(order[i]->GetWindowRef(), order[i - 1]->GetWindowRef());
    }
}

void DocumentWindow::CancelReview() {
    sReviewingBeforeQuit = false;
    Application::CancelQuit();
}

} // namespace MacFramework
