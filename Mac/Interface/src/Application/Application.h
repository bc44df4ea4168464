// MacFramework::Application, the root object of every program with an event
// loop: it runs the loop, answers the required Apple events and the quit
// command, is the scripting object model's application ('capp'), runs the
// work other threads hand to the main thread, and opens help pages. One
// exists per process; the program makes its subclass and calls Main.
#pragma once

#include "Interface/AppleEvents/AECoordinator.h"
#include "Interface/AppleEvents/AppleEventHandler.h"
#include "Interface/Application/ApplicationBase.h"
#include "Interface/Documents/NavigationDialog.h"
#include "Interface/Events/AnswerWait.h"
#include "Interface/Events/CarbonEventHandler.h"
#include "Interface/Events/EventHandler.h"

#include <Carbon/Menus.h>
#include <CoreFoundation/CFBase.h>
#include <CoreServices/AEDataModel.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

typedef struct OpaquePasteboardRef* PasteboardRef;

namespace MacFramework {

class Document;
class String;

class Application : public ApplicationBase,
                    public ApplicationEventHandler,
                    public NavigationDialog::Client,
                    public AppleEventWrappers::AECoordinator {
public:
    // What relaunches the program after a software update.
    using Relaunch = std::function<void()>;

    // Installs the Apple-event handlers and the main-thread hand-off; a
    // failure throws ErrorCodeException.
    Application();
    ~Application() override;
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Initialize, then Run when it succeeded.
    void Main();
    // The program's entry with its command line: the files named after the
    // program's name become the first Apple event the program handles,
    // 'odoc' with those files, else 'oapp'. When another copy of the
    // program already listens under its bundle identifier, that copy gets
    // the files ('odoc'), or without files the reopen event ('rapp'), and
    // this one ends without initializing.
    void Main(int argc, const char* const argv[]);
    // Names given on the command line that the program found to be no file
    // it can open, as absolute paths. Main carries them, and the names of
    // its command line that are no file, in its launch event under
    // kUnopenedFilesKeyword, whichever copy gets it: that copy tells the
    // person.
    void SetUnopenedLaunchFiles(std::vector<std::string> paths);
    // The launch event's list of names that could not be opened; empty
    // without one.
    static std::vector<std::string> GetUnopenedFiles(const AppleEvent* event);
    static constexpr AEKeyword kUnopenedFilesKeyword = 'unop';

    // Ends the event loop after the current event.
    static void QuitApplication();
    // Back to no quit in progress, asking; drops the pending relaunch.
    static void CancelQuit();
    static bool IsQuitInProgress() { return sQuitInProgress; }
    // 'yes ', 'no  ' or 'ask ' for the quit in progress.
    static OSType GetQuitSaveOption() { return sQuitSaveOption; }

    // Whether the program waits for the person's answer to a window modal
    // to it (an alert, a dialog, the installer's offer), or a command is
    // still at work in an event loop of its own (the one that showed such a
    // window, until it has done what the answer asks). A quit, a close or
    // documents to open that arrive meanwhile wait until it is over: they
    // never answer for the person, nor act on a document half changed.
    static bool AwaitsAnAnswer();
    // Whether a window modal to the program shows: while it does, the
    // program's own menu commands (New, Open, the windows of the program)
    // are disabled, as they would open windows beside it; Quit waits.
    static bool ShowsAWindowModalToTheProgram();
    // Whether a quit waits, for such an answer or for documents that open:
    // long work that runs the event loop as it goes (reading a large file)
    // ends early for it.
    static bool IsQuitWaiting() { return sQuitWaiting; }

    // The handler of the main-thread hand-off: runs the delegate; what it
    // throws is shown in the "Unhandled exception" alert.
    OSStatus CallDelegate(EventHandlerCallRef callRef, EventRef event);

    // Installs the handler in the application's table unless the system
    // table already has one for the pair (then noErr).
    static OSErr InstallAECoercionHandler(OSType from, OSType to, AECoerceDescProcPtr handler);
    static OSErr InstallAECoercionHandler(OSType from, OSType to, AECoercePtrProcPtr handler);

    // Registers the main bundle's help book; failures are ignored.
    static void RegisterHelpBook();
    // Shows the page of the main bundle's help book; nothing without one.
    // When this computer has no program to open it, an alert says so and
    // names the page's file.
    static void GotoHelpPage(CFStringRef page, CFStringRef anchor);
    // The main bundle's Info value for the key when it is a string, else "".
    static String GetInfoPlistString(CFStringRef key);

    // Keeps the relaunch to run after an update (an empty one drops it).
    static void SetUpdateRelaunch(Relaunch relaunch);
    // Runs and drops the pending relaunch; false when there is none.
    static bool InvokeUpdateRelaunch();

    // ---- Events and commands ----

    // 'appl' 1 follows documents whose files moved meanwhile and brings the
    // front window forward; then the command dispatch, which takes no menu
    // command but Quit while a window modal to the program shows.
    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    // Font menu items disabled, 'quit' enabled; the rest not handled.
    OSStatus UpdateMenuCommandStatus(const HICommand& command) override;
    // 'quit' quits asking; the rest not handled.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    // Records the quit and its saving option; 'no  ' closes every document
    // window, 'yes ' saves every modified document, 'ask ' saves those that
    // save themselves and asks about the rest: one window's save-changes
    // sheet, or the review dialog for several. The loop ends once nothing
    // is left to ask. Fields being edited are committed first; where one
    // asks a question, the quit waits for every answer and goes on, or
    // ends at a Cancel. While the program awaits an answer, or a document
    // window that the review will not ask about shows a sheet that asks
    // something or holds the person's work, the quit waits (the window
    // comes forward) and goes on once it is answered; a later quit takes
    // the place of a waiting one.
    virtual void Quit(OSType saveOption);

    // ---- Answers of the review dialog ----

    // The unsaved windows ask one by one.
    void ReviewDocuments() override;
    // Ends the loop; the windows are not closed first.
    void DiscardDocuments() override;
    // The quit is cancelled.
    void CancelNavigation() override;

    // ---- Scripting ----

    std::uint32_t GetAppleEventObjectClass() const override;
    // 'pnam' and 'vers' from the main bundle, 'pisf' whether the program is
    // in front.
    void GetProperty(std::uint32_t code, AppleEventWrappers::Stream& stream,
                     std::uint32_t requestedType) override;
    void GetProperties(AppleEventWrappers::Stream& stream) override;
    // 'pisf' true brings the program forward; false does nothing here,
    // where no other program can be brought forward.
    void SetProperty(std::uint32_t code, const AEDesc* value) override;
    // 'cwin': the windows scripts may see, and 'docu': the documents of the
    // document windows, front to back (indexes from 0, IDs as unsigned
    // numbers).
    Object* FindElementByName(std::uint32_t elementClass, const String& name) override;
    Object* FindElementByIndex(std::uint32_t elementClass, std::int32_t index) override;
    Object* FindElementByID(std::uint32_t elementClass, const AEDesc* id) override;
    std::int32_t CountElements(std::uint32_t elementClass) override;

    // ---- Apple events ----

    virtual OSErr OpenApplication(const AppleEvent* event, AppleEvent* reply);
    virtual OSErr OpenDocuments(const AppleEvent* event, AppleEvent* reply);
    // Whether the documents the event names open at once, with no long work
    // of their own: then also while long work that only shows how far it
    // is goes on (Carbon::ProgressAloneHoldsInput), rather than once it is
    // done. All here.
    virtual bool OpensAtOnce(const AppleEvent* event);
    // Quits with the event's 'savo' option ('ask ' without one).
    virtual OSErr QuitApplication(const AppleEvent* event, AppleEvent* reply);

    // ---- Start and run ----

    // Runs the event loop until QuitApplication.
    virtual void Run();
    // Installs the file-URL coercions; true.
    virtual bool Initialize();

protected:
    // A subclass that holds a quit back itself (until documents have
    // opened) says so here, and that it no longer does.
    static void SetQuitWaiting(bool waiting) { sQuitWaiting = waiting; }
    // Runs the work now, or once the program no longer awaits an answer
    // (AwaitsAnAnswer), in the order given: the requests of other programs
    // that would open windows over a question wait for it that way.
    void AfterTheAnswer(std::function<void()> work);

    // Documents without a window that scripts see as 'docu' elements after
    // those of the document windows, in this order (the reminder monitor's
    // favourites). None here.
    virtual std::vector<Document*> GetWindowlessDocuments();
    // The system-wide Find pasteboard; null when it could not be opened.
    PasteboardRef GetFindPasteboard() const { return mFindPasteboard; }

private:
    // Dispatches the launch event that Main(argc, argv) left.
    void HandleLaunchEvent();
    // The quit once the fields being edited are committed: closes, saves or
    // asks about the document windows as the option says.
    void QuitCommitted(OSType saveOption);
    // Whether the quit must wait: for an answer to the program, or for a
    // sheet of a window it does not review (then that window comes
    // forward).
    bool QuitMustWait(OSType saveOption, bool bringForward);
    // Whether a quit in progress waits for the person's answer to its own
    // question.
    bool QuitAsks() const;
    // 'odoc': at once, or once the program's question is answered.
    OSErr OpenDocumentsEvent(const AppleEvent* event, AppleEvent* reply);

    static bool sQuitInProgress;
    static OSType sQuitSaveOption;
    static bool sQuitWaiting;

    const EventTypes mEventTypes;
    AppleEventHandler<Application> mOpenApplication;
    AppleEventHandler<Application> mOpenDocuments;
    AppleEventHandler<Application> mQuitApplication;
    PasteboardRef mFindPasteboard = nullptr;
    Vantrell::Interface::CarbonEventHandler mDelegateHandler;
    // The files of the command line, until the launch event carries them.
    std::vector<std::string> mLaunchFiles;
    std::vector<std::string> mUnopenedLaunchFiles;
    // Work waiting for the program's answer; a quit waiting, with its
    // saving option (0: none).
    AnswerWait mAfterTheAnswer;
    AnswerWait mQuitWait;
    OSType mWaitingQuit = 0;
    // The questions that edits committed by a quit asked: the quit goes on
    // once all are answered, and ends at a Cancel. Held by the windows'
    // waits, so it goes when a window closes without an answer.
    struct QuitEditAnswers {
        std::size_t waiting = 0;
        bool cancelled = false;
    };
    std::weak_ptr<QuitEditAnswers> mQuitEditAnswers;
    // The menu items disabled while a window modal to the program showed.
    std::set<std::pair<MenuRef, MenuItemIndex>> mDisabledWhileModal;
};

} // namespace MacFramework
