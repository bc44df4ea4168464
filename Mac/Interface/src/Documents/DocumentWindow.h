// MacFramework::DocumentWindow, a window that shows one document: the save,
// save-as and revert commands, the close sequence with its save-changes
// sheet, the title and proxy icon that follow the document's file, and the
// list of open document windows that quitting saves, discards or reviews.
#pragma once

#include "Interface/Documents/NavigationDialog.h"
#include "Interface/Events/AnswerWait.h"
#include "Interface/Events/Timer.h"
#include "Interface/Windows/Window.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <vector>

struct NavReplyRecord;

namespace MacFramework {

class Document;

class DocumentWindow : public Window, public NavigationDialog::Client {
public:
    // A hidden window of the class with the standard document attributes,
    // showing the document, which it does not own: it holds the document's
    // creator reference and gives it up when it goes.
    DocumentWindow(Document* document, WindowClass windowClass);

    Document* GetDocument() const { return mDocument; }

    // ---- Window ----

    // The end of a proxy-icon drag starts following the file.
    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    // 'save' while modified or untitled, 'svas' always, 'rvrt' while
    // modified with a file in a window that can revert; the rest the
    // window's, then the document's.
    OSStatus UpdateMenuCommandStatus(const HICommand& command) override;
    // 'save', 'svas' and, in a window that can revert, 'rvrt' (after the
    // revert alert: Revert or Cancel); the rest the window's, then the
    // document's.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    // The proxy icon and the title (the file's name, else "Untitled n"),
    // then shown.
    void InitialDisplay(UInt32 positionMethod, bool resizeToIdeal) override;
    // The edit in the focused field is committed first. Then a modified
    // document is saved ('yes '), asked about ('ask ', unless it saves
    // itself on closing), or dropped ('no  '); an unmodified one closes.
    // While the program awaits an answer (an alert, a dialog modal to it)
    // the close waits for it, and a sheet of the window is finished first
    // (see CloseAfterSheet). The URL is not used.
    void HandleCloseRequest(OSType saving, CFURLRef saveIn) override;
    // Whether a quit with the saving option waits while the window shows
    // its sheet: one that asks something or holds the person's work, on a
    // window that the quit's review does not ask about (it saves itself,
    // or has nothing to save), so that no answer is lost with the quit.
    bool QuitWaitsForItsSheet(OSType saving) const;
    // Commits the edit in the field that has the keyboard focus, as a click
    // elsewhere does. A field that refuses its edit says why in an alert,
    // and what asked for the commit (closing, quitting) goes on. False when
    // the edit first asks a question in a sheet on the window (which
    // occurrences of a repeating event it changes): what asked for the
    // commit waits for the answer, or the edit would be lost.
    bool CommitFieldBeingEdited();
    // What asked for a commit that put a question (save, save as, close,
    // quit) waits for the answer: the sheet that asked tells the window
    // here once it is answered, and the waiting command goes on with true,
    // or is dropped with false (Cancel). A later wait replaces an earlier
    // one; the window's closing drops it.
    void WaitForEditQuestion(std::function<void(bool answered)> next);
    void EditQuestionAnswered(bool answered);
    // 'docu': the document's specifier, or the missing value.
    void GetProperty(std::uint32_t code, AppleEventWrappers::Stream& stream,
                     std::uint32_t requestedType) override;
    // 'docu': the document.
    AppleEventWrappers::Object* GetObjectProperty(std::uint32_t code) override;
    // close and save go to the document.
    OSErr HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                         const AEDesc* event, AEDesc* reply) override;
    // Leaves the list of open document windows, then closes.
    void Close() override;
    // While quitting reviews the windows, a modified window brought forward
    // asks about its changes.
    void WindowActivated() override;

    // ---- What subclasses decide ----

    // Whether the window reverts its document ('rvrt'). False here: the
    // command stays disabled and goes on unhandled.
    virtual bool CanRevertToSaved() const;
    // Puts the document back as its file has it, once the person confirmed.
    // Nothing here.
    virtual void RevertToSaved();

    // True: the document saves silently when the window closes, when it
    // has a file. False here.
    virtual bool AutoSaveOnClose() const;
    // Whether state the window keeps inside the document changed. False.
    virtual bool UIStateIsModified() const;
    // Called after every successful save from this window. Nothing here.
    virtual void ClearUIStateModifications();

    // ---- Answers of the save dialogs ----

    void SaveAs(NavReplyRecord& reply) override;
    void SaveChanges() override;
    void DiscardChanges() override;
    // Leaves the window open and cancels any quit in progress.
    void CancelNavigation() override;
    // A save-as answered with a copy in another format, the document keeping
    // its own file: a close that waited for the save does not go on (the
    // document is not saved), and a quit waiting for it ends, as when the
    // save is cancelled. Whether a close waited.
    bool SavedACopy();

    // ---- What the document tells ----

    // Each refreshes the proxy icon, title and modified mark.
    virtual void SavedDocument();
    virtual void CheckDocumentModificationState();
    virtual void MovedDocument();
    // The file went to the trash: the window becomes untitled and closes,
    // asking first when the document is modified.
    virtual void TrashedDocument();
    // Shows the save-as sheet for the window's title and the document's
    // type.
    virtual void HandleSaveAs();

    bool DocumentIsModified() const;
    bool DocumentIsModifiedAndHasNoFile() const;
    bool DocumentIsModifiedAndHasNoAutoSaveOnClose() const;
    void UpdateProxyIcon();
    // The file's name, with "(read-only)" after it for a document opened
    // read-only.
    void SetTitleFromFilename();
    // The name a save dialog proposes: the file's, else the title.
    String GetSaveName() const;
    // The first of "Untitled 1" ... "Untitled 99" that no other document
    // window has; "Untitled 99" when all are taken.
    void ChooseUntitledWindowName();
    // The proxy-drag timer's work: one check of the file, one less to run.
    void CheckDocumentAfterProxyDrag();
    void SuspendAllTimers();
    void ResumeAllTimers();

    // ---- All document windows and quitting ----

    // In creation order.
    static const std::vector<DocumentWindow*>& GetOpenDocumentWindows();
    static std::int32_t CountOpenDocumentWindows();
    // The windows a quit with the saving option must ask about: none for
    // 'no  ', the modified untitled ones for 'yes ', else the modified ones
    // that do not save themselves on closing.
    static std::int32_t CountUnsavedDocumentWindows(OSType saving);
    // Saves every modified document, an untitled one into Documents.
    static void SaveDocumentsWithoutAsking();
    // Saves the modified documents whose windows save them on closing.
    static void SaveAutoSaveDocuments();
    static void CloseAllDocumentWindowsWithoutSaving();
    // Asks about the next unsaved window, or ends the loop when none is
    // left.
    static void ReviewChangesThenQuit();
    // Puts the windows in review order, on the screen too: those asking
    // first, then those to ask, then the rest, each front to back.
    static void SortWindowsForReview();
    static void CancelReview();
    static bool IsReviewingBeforeQuit() { return sReviewingBeforeQuit; }

protected:
    // Gives up the document and leaves the list.
    ~DocumentWindow() override;

private:
    // Whether another visible document window has its top-left corner
    // where this one's is.
    bool OpensOverAnotherWindow();
    // Whether the window needs saving in a review.
    bool NeedsSavingForReview() const;
    // Disposes of the navigation sheet shown on this window, unanswered.
    void DisposeNavigationSheet();
    // Closes, then moves on when a review is in progress.
    void CloseAndContinueReview();
    // Whether the window shows a sheet other than its question about
    // closing (page setup, print, Find, settings, another command's file
    // dialog, a Save As the person asked for).
    bool ShowsAnotherSheet() const;
    // Whether the window shows its question about closing: the save-changes
    // sheet, or the Save As that its answer Save opened.
    bool AsksAboutClosing() const;
    // Whether the sheet the window shows asks something (a standard alert
    // with a Cancel button, a sheet of the framework that asks) or holds the
    // person's work (a file dialog they opened, settings): a close or quit
    // never answers it for them.
    bool SheetHoldsWork() const;
    // The close request waits for that sheet: the window comes forward, a
    // sheet that holds no work is cancelled, one that does is left for the
    // person to finish or cancel; the request goes on once the sheet went
    // and the program awaits no other answer.
    void CloseAfterSheet(OSType saving);
    // Waits as CloseAfterSheet does, cancelling nothing.
    void WaitToClose(OSType saving);
    // The request goes on once the sheet went.
    void CloseNowSheetGone();
    // A failure while reviewing ends the review and says so in words; the
    // windows stay open.
    static void EndReviewAfterFailure(const std::exception& error);
    // The revert alert; true when the person chose Revert.
    bool ConfirmRevert();
    // Save ('save') or Save As ('svas') once the field being edited is
    // committed.
    void SaveCommitted(bool saveAs);
    // The close sequence once the field being edited is committed.
    void CloseCommitted(OSType saving);

    static std::vector<DocumentWindow*> sOpenDocumentWindows;
    static bool sReviewingBeforeQuit;

    EventTypes mEventTypes;
    Document* mDocument;
    bool mCloseAfterSave = false;
    Timer mProxyDragTimer;
    int mProxyDragCountdown = 0;
    // The close request waiting for a sheet to go or an answer to come
    // ('ask ', 'yes ', 'no  '), and whether the quit's review made it.
    AnswerWait mSheetWait;
    OSType mCloseAfterSheet = 0;
    bool mCloseAfterSheetForReview = false;
    std::function<void(bool)> mAfterEditQuestion;
};

} // namespace MacFramework
