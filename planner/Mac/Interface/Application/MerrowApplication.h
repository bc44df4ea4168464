// MerrowApplication, the planner's application object: its start-up and
// shut-down around the event loop (the reminder monitor steps aside while the
// program runs), the menu bar, the open events it hands to its
// DocumentOpener, the commands that work without a document window, and the
// application's find string.
#pragma once

#include "Interface/Application/Application.h"
#include "Interface/Windows/WindowMonitor.h"
#include "Mac/Interface/Application/DocumentOpener.h"
#include "Mac/Interface/HotSync/HotSyncMenu.h"
#include "Mac/Interface/Sheets/FindString.h"
#include "Mac/Sources/ReminderMonitorIdentifier.h"
#include "Platform/String.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class MerrowDocument;
class OpenDocumentInfo;

namespace MacFramework {
class DocumentWindow;
}

namespace VantPlatform {
class FileSpecification;
class FileType;
} // namespace VantPlatform

namespace Vantrell {
class SoftwareUpdate;
}

namespace Vantrell::Merrow {
class PhoneSyncControl;
namespace Interface {
class RecentFilesMenu;
}
} // namespace Vantrell::Merrow

namespace Vantrell::Merrow::Interface {

class MerrowApplication : public MacFramework::Application, public MacFramework::WindowMonitor {
public:
    // The reminder monitor, which quits while the application runs.
    static constexpr const char* kReminderMonitorIdentifier =
        Vantrell::Merrow::kReminderMonitorIdentifier;
    static constexpr const char* kReminderMonitorPath =
        "Contents/SharedSupport/Merrow Reminder Monitor.app";
    // The private event of a calendar sync that wants the main thread to
    // wait for it.
    static constexpr UInt32 kCalendarSyncEventClass = 'Dara';
    static constexpr UInt32 kCalendarSyncEventKind = 'Rcel';

    MerrowApplication();
    ~MerrowApplication() override;

    static MerrowApplication* Get() { return sApplication; }

    // The menu bar from the "MWMenus" nib, the recent-files submenu and,
    // when the HotSync software is there, the HotSync menu.
    bool Initialize() override;
    // Quits the reminder monitor, checks the conduit, runs the phone sync
    // server around the event loop, saves the preferences, and then either
    // relaunches after an update or starts the reminder monitor again.
    void Run() override;

    // ---- Ending without asking ----

    // The program is asked to end from outside (a logout, a shutdown, a
    // signal): every modified document's changes are saved aside as the
    // auto-save does, so that the next start offers to recover them, the
    // private copies of documents being read go, the preferences are saved,
    // and the process ends at once with status 0. Nothing is asked and no
    // window closes (closing would delete the copies saved aside); works
    // from any nested loop (a sheet, an alert). Without an application
    // object it only ends the process.
    [[noreturn]] static void EndOnRequest();
    // The display went away (the X server ended, a remote display was
    // lost): the same, called just before the windowing library would end
    // the process on its own, with nothing saved.
    [[noreturn]] static void EndWithTheDisplay();
    // The desktop asks for the work to be saved ahead of a logout that may
    // still be cancelled: the changes are saved aside and the preferences
    // saved; the program goes on.
    static void SaveForSession();

    // While an open event opens its documents (the launch, or files handed
    // over), a quit (Ctrl-Q, the quit Apple event) waits until it is done:
    // the questions asked meanwhile (whether to recover the last session's
    // changes, whether to repair a damaged file) are answered and their
    // answers carried out first; the quit then goes on as usual.
    void Quit(OSType saveOption) override;

    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override;
    OSErr HandleAppleEventAsDirectObject(std::uint32_t eventClass, std::uint32_t eventID,
                                         const AEDesc* event, AEDesc* reply) override;

    // ---- Commands ----

    OSStatus UpdateMenuCommandStatus(const HICommand& command) override;
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

    // ---- The find string ----

    // Kept here and put on the find pasteboard, whose failures are ignored.
    void SetFindString(const MacFramework::String& text);
    // The find pasteboard's text when another program changed it, else the
    // kept string.
    MacFramework::String GetFindString();
    // What the main windows' Find and Find Next share.
    FindString& GetSharedFindString() { return mFindString; }

    bool IsHotSyncAvailable() const { return mHotSyncAvailable; }
    // The HotSync user of an item of the HotSync menu; throws for an item
    // that names no user.
    Vantrell::Palm::User GetPalmUserFromHotSyncMenu(unsigned short item) const {
        return mHotSyncMenu.GetPalmUser(item);
    }
    Vantrell::Merrow::HotSyncMenu& GetHotSyncMenu() { return mHotSyncMenu; }
    Vantrell::Merrow::Interface::RecentFilesMenu* GetRecentFilesMenu() const {
        return mRecentFilesMenu.get();
    }

    // ---- Opening documents ----

    // What opens documents: files, new and sample documents, recovery.
    DocumentOpener& GetDocumentOpener() { return mOpener; }

    // The launch events tell, in one alert, the names given on a command
    // line that are no file to open (Application::GetUnopenedFiles).
    OSErr OpenApplication(const AppleEvent* event, AppleEvent* reply) override;
    OSErr OpenDocuments(const AppleEvent* event, AppleEvent* reply) override;
    // Documents open at once, and those open come forward; an exchange file
    // or a file of another planner is read with long work of its own, and
    // while documents are still opening the new ones wait for them.
    bool OpensAtOnce(const AppleEvent* event) override;
    // A second copy with nothing to open asks this one to reopen ('rapp'):
    // nothing more opens, and the names it could not open are told here,
    // where the person looks, once a question the program asks is
    // answered.
    OSErr ReopenApplication(const AppleEvent* event, AppleEvent* reply);
    // The open panel's answer: each file opened in turn.
    void ChooseFile(NavReplyRecord& reply) override;

    AppleEventWrappers::Object* CreateElement(std::uint32_t elementClass, std::uint32_t position,
                                              AEDesc* properties) override;

    static const VantPlatform::FileType& GetExchangeFileType();
    static const VantPlatform::FileType& GetSQLiteFileType();
    static const VantPlatform::FileType& GetXMLFileType();

protected:
    // ---- Seams: what the application starts and stops around its loop ----

    // Asks the reminder monitor to quit and waits for its answer; failures
    // throw, and Run ignores them.
    virtual void QuitReminderMonitor();
    virtual void LaunchReminderMonitor();
    virtual void CheckConduitVersion();
    // Whether the HotSync user library can be used here.
    virtual bool IsHotSyncLibraryAvailable();
    // The phone sync server, from the user's settings; a failed start is
    // told in an alert and start-up goes on.
    virtual void RestartSyncServer();
    virtual void StopSyncServer();
    // At the end of launching and of each open-documents event: the update
    // check runs when automatic checks are on and a day has passed.
    static void TellUpdaterApplicationDidFinishLaunching();
    Vantrell::SoftwareUpdate& GetSoftwareUpdate();
    // Runs the event loop.
    virtual void RunEventLoop();
    virtual void SavePreferences();
    // Every modified document's changes into its auto-save file, failures
    // logged.
    void SaveChangesAside();

    // ---- Seams: the document's main window ----

    // The opener gives each document its main window through these.
    friend class DocumentOpener;

    // The main window of a document (a MerrowWindow), hidden; its state
    // counts as modified when the data comes from an auto-save file.
    virtual MacFramework::DocumentWindow* CreateMainWindow(MerrowDocument* document,
                                                           bool uiStateModified);
    // The data set was replaced under the window.
    virtual void MainWindowUpdatedContext(MacFramework::DocumentWindow& window);
    // The window's To Do list brought up to date (unless it is locked),
    // and with markUnmodified counted as unchanged.
    virtual void UpdateMainWindowToDoList(MacFramework::DocumentWindow& window,
                                          bool markUnmodified);
    // The window's data came from the auto-save file: it takes the file
    // over as its own auto-save file, which its next save deletes.
    virtual void AdoptAutoSaveFile(MacFramework::DocumentWindow& window,
                                   const VantPlatform::FileSpecification& autoSaveFile);
    // Shows the About window.
    virtual void ShowAboutWindow();

private:
    static MerrowApplication* sApplication;

    // What EndOnRequest and EndWithTheDisplay do, the reason said on
    // standard error.
    [[noreturn]] static void EndSavingAside(const char* why);

    // An open event begins and ends (nested ones counted), or a phone's
    // work on the documents; at the end of the last, a quit held meanwhile
    // is posted to run next.
    void BeginOpening();
    void EndOpening();
    void PhoneWorking(bool working);
    void PostHeldQuit();
    void QuitHeld();
    // Makes a new document with its window (File > New and the like); a
    // failure at any step is told in an alert and leaves nothing behind.
    static void MakeNewDocumentTellingFailure(const std::function<void()>& make);

    EventTypes mEventTypes;
    Vantrell::Merrow::HotSyncMenu mHotSyncMenu;
    bool mHotSyncAvailable = false;
    FindString mFindString;
    std::unique_ptr<Vantrell::Merrow::PhoneSyncControl> mPhoneSync;
    // Made at its first use, once the bundle is known.
    std::unique_ptr<Vantrell::SoftwareUpdate> mSoftwareUpdate;
    std::unique_ptr<Vantrell::Merrow::Interface::RecentFilesMenu> mRecentFilesMenu;
    DocumentOpener mOpener{*this};
    // The open events being handled, and the saving option of a quit that
    // waits for them.
    int mOpening = 0;
    // The phone's works under way.
    int mPhoneWorking = 0;
    std::optional<OSType> mHeldQuit;
    MacFramework::AppleEventHandler<MerrowApplication> mReopenApplication{
        *this, 'aevt', 'rapp', &MerrowApplication::ReopenApplication};
};

} // namespace Vantrell::Merrow::Interface
