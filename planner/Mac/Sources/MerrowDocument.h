// MerrowDocument, the planner's document: one data set with its calendar
// bookkeeping, bound to a document file (.mwd), shown in one main window by
// the application and kept open without a window by the reminder monitor.
// It joins the framework document (file, safe save, scripting identity) to
// the data set, and adds the file format as a whole, the modified state
// taken from the undo queue, the reminders timer and window, the colours of
// tasks, the document font, Undo and Redo, the import of a new document
// from the calendars, the error handler of exchange-file inserts, and what
// scripts see of the document's contents ('docu').
//
// While a calendar sync holds the document, the data set refuses every edit
// but the sync's own; Undo and Redo, which would change it behind the
// sync's back, are disabled and refused too.
#pragma once

#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Interface/Documents/Document.h"
#include "Interface/Events/Timer.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Sources/MerrowDocumentMonitor.h"
#include "Mac/Sources/ReminderDocument.h"
#include "Mac/Sources/ScriptingDocument.h"
#include "Platform/ActionQueueMonitor.h"
#include "Platform/FocusedChannel.h"
#include "Platform/String.h"
#include "storage/MerrowDataDocument.h"
#include "storage/SyncedDocument.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class MerrowMainWindow;
class SanityChecker;

namespace Vantrell::Graphics {
class Color;
}

namespace Vantrell::Merrow {
class ICalCalendarSynchronizer;
class ReminderWindow;
} // namespace Vantrell::Merrow

class MerrowDocument : public MacFramework::Document,
                       public Vantrell::Merrow::MerrowDataDocument,
                       public FocusedChannel<MerrowDocumentMonitor>,
                       public ActionQueueMonitor,
                       public Vantrell::Merrow::SyncedDocument,
                       public Vantrell::Merrow::ScriptingDocument,
                       public Vantrell::Merrow::ReminderDocument {
public:
    // Shows the first appointment value an exchange-file insert cannot read
    // (or the first event it leaves out), and the first name it cuts, and
    // asks whether to go on; "Stop" ends the insert there. The person is
    // asked once per insert: after "Continue" the other values and events
    // it cannot take are skipped without asking, each named in the log, and
    // told as a count when the insert has read the whole file. Tasks moved
    // up to the outline's deepest level are told once, at the end. One
    // handler serves one insert.
    class InsertErrorHandler : public InsertExchangeFileErrorHandler {
    public:
        void XCalError(const MacFramework::String& wishName,
                       const MacFramework::String& elementName, const MacFramework::String& text,
                       const MacFramework::String& message) override;
        void EventLeftOut(const MacFramework::String& wishName,
                          const MacFramework::String& elementName, const MacFramework::String& text,
                          const MacFramework::String& message) override;
        void ValueRounded(const MacFramework::String& wishName,
                          const MacFramework::String& elementName, const MacFramework::String& text,
                          const MacFramework::String& message) override;
        void PlacesJoined(const MacFramework::String& placeName) override;
        void NameCut(const MacFramework::String& name) override;
        void TasksMovedUp(std::uint32_t count) override;
        void ReadingEnded() override;

    private:
        // Asks whether to go on, the first time; afterwards counts what is
        // skipped without asking.
        void AskOnce(const MacFramework::String& explanation);

        bool mAsked = false;
        std::uint32_t mSkippedUnasked = 0;
    };

    // A new document; with the flag, filled with the sample outline. Made on
    // the heap: the creator's reference is given up with Close().
    explicit MerrowDocument(bool createInitialData);
    // A document read from the stream. A 'CXUI' slot in it is kept and
    // written back, as the document has no window yet.
    explicit MerrowDocument(DataInputStream& stream);
    ~MerrowDocument() override;

    // The open documents in creation order.
    static std::vector<MerrowDocument*> AllDocuments();

    // ---- The file ----

    static const VantPlatform::FileType& GetDocumentFileType();
    const VantPlatform::FileType& GetDefaultFileType() const override;
    // Reads the file, opened for reading only, into the document and binds
    // the document to it. A failure passes as an exception; the document
    // then stays unbound and holds what was read before it, for the caller
    // to offer or drop.
    void Open(const VantPlatform::FileSpecification& file);
    // Writes the whole document into the (new) file: a half-typed field of
    // the main window becomes an action first. Only a complete write makes
    // the document unmodified.
    void SaveInto(const VantPlatform::FileSpecification& file) override;
    // A save the user chose under another file gives the saved data set an
    // identity of its own.
    void SaveAs(const FSRef& target, bool fromSaveDialog) override;
    void SaveAs(NavReplyRecord& reply, bool fromSaveDialog) override;

    // The undo queue moved from where it was saved, the reminders changed,
    // or the main window's state did.
    bool IsModified() override;
    // Whether the reminders' update is all that marked the document modified
    // since its last save. Each update marks it, whether or not anything
    // the file keeps changed.
    bool IsModifiedByRemindersOnly();
    void ClearModifications();
    void ActionQueueSerialNumberChanged() override;

    // ---- Reminders ----

    void EnableReminders();
    void DisableReminders();
    // Each firing of the reminders timer: shows or refreshes the window.
    void UpdateReminders() override;
    void ShowReminderWindow();
    // The reminder window tells the document when it goes.
    void ReminderWindowIsClosing() override;
    Vantrell::Merrow::ReminderWindow* GetReminderWindow() const { return mReminderWindow; }
    bool RemindersTimerIsRunning() const { return mRemindersTimer.IsRunning(); }

    // ---- Display ----

    // The colours of a task's rows, bars and pie slices, from the hue of its
    // top-level section.
    Vantrell::Graphics::Color GetWishColor(const Wish& wish) const;
    Vantrell::Graphics::Color GetSelectedWishColor(const Wish& wish) const;
    const MacFramework::TextFontStyle& GetDocumentFont() const { return mDocumentFont; }
    void SetDocumentFont(const MacFramework::TextFontStyle& style);
    // The document's window, or null.
    MacFramework::Window* GetMainWindow() const override;
    void BringToFront() override;

    // ---- Selection, checks, imports ----

    // Selects again what is selected, so that a new window shows it.
    void RestoreSelection();
    // Selects the first task that matches the text, outside the undo queue.
    void SpotlightSearch(const MacFramework::String& text);
    // Checks the data set with the checker; the user's refusal to repair
    // ends it quietly, any other failure is shown, and opening goes on.
    void RunSanityCheck(SanityChecker& checker);
    // Fills a new document from the user's calendars, one top-level task per
    // calendar.
    void ImportFromICal();

    // ---- Commands ----

    // 'undo' and 'redo'.
    OSStatus UpdateMenuCommandStatus(const HICommand& command) override;
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

    // ---- Synchronisation from outside the user ----

    DesktopContext& GetDataSet() override { return *this; }
    std::string GetListedName() override;
    // The reminders timer, the main window's timers, the reminder window's.
    void SuspendAllTimers() override;
    void ResumeAllTimers() override;
    Vantrell::Merrow::ICalCalendarSynchronizer* GetICalCalendarSynchronizer() override {
        return mICalSynchronizer.get();
    }

    // ---- Scripting: the 'docu' class ----

    AppleEventWrappers::Object& GetScriptingObject() override { return *this; }
    std::uint32_t GetAppleEventObjectClass() const override;
    // 'SelT', the selected task; 'ToDo', the main window's To Do list.
    Object* GetObjectProperty(std::uint32_t code) override;
    void GetProperties(AppleEventWrappers::Stream& stream) override;
    // 'SelT' takes a task of this document.
    void SetProperty(std::uint32_t code, const AEDesc* value) override;
    // Places ('Plac'), top-level tasks ('SubT'), tasks ('Task') and events
    // ('Appt'); the deleted and archived ones are not elements.
    Object* FindElementByName(std::uint32_t elementClass,
                              const MacFramework::String& name) override;
    Object* FindElementByIndex(std::uint32_t elementClass, std::int32_t index) override;
    Object* FindElementByID(std::uint32_t elementClass, const AEDesc* id) override;
    std::int32_t CountElements(std::uint32_t elementClass) override;
    // The calendar sync ('Dara'/'iSyn') and its test set-up ('Dara'/'MWts').
    OSErr HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                         const AEDesc* event, AEDesc* reply) override;
    // A new task, first or last in the outline; a new place.
    Object* CreateElement(std::uint32_t elementClass, std::uint32_t position,
                          AEDesc* properties) override;
    Object* CreateAETask(const Wish& target, std::int32_t level, AEDesc* properties) override;
    Object* CreateAEPlace(AEDesc* properties);

protected:
    void ReadSlot(DataInputStream& stream, std::uint32_t tag, std::uint32_t length) override;
    void WriteSlots(DataOutputStream& stream) override;
    // Reading mends only an outline that cannot be walked: every other
    // problem is left for the check after opening, which asks the user.
    void SanityCheckReadData() override;
    // The main window's title says why edits are refused while a calendar
    // sync holds the document.
    void SyncHoldChanged() noexcept override;

private:
    // Construction after the bases, for both forms.
    void Initialize();
    // The main window's part that the document uses, or null.
    MerrowMainWindow* GetMainWindowPart() const;
    // The main window's field with the keyboard focus makes its typing an
    // action.
    void CommitFieldBeingEdited();
    bool MainWindowStateIsModified() const;
    // Runs the framework's save; with the flag, the saved data set gets a
    // new identity first.
    void SaveSafely(bool newIdentity, const std::function<void()>& save);
    void RefreshReminderWindow();
    void ReminderPreferencesChanged();
    void CloseReminderWindow();
    void SetUpICalTesting();
    // A calendar sync of the document (ICalSyncManager's entity options)
    // that has ended when this returns, even when another sync ran; a sync
    // that failed throws its error code.
    void SyncAndWait(std::int32_t options);

    MacFramework::TextFontStyle mDocumentFont;
    std::uint32_t mSavedSerialNumber = 0;
    MacFramework::Timer mRemindersTimer;
    Vantrell::Merrow::ReminderWindow* mReminderWindow = nullptr;
    std::unique_ptr<Vantrell::Merrow::ICalCalendarSynchronizer> mICalSynchronizer;
    // The main window's title while a sync holds the document.
    MacFramework::String mTitleBeforeSync;
};
