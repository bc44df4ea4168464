#include "Mac/Interface/Application/MerrowApplication.h"

#include "Engine/MWApplicationPrefs.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Interface/AppleEvents/ObjectReference.h"
#include "Interface/Documents/Document.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Interface/Menus/NibReference.h"
#include "Interface/Windows/StdAlert.h"
#include "Mac/Interface/Application/AboutWindow.h"
#include "Mac/Interface/Application/DocumentOpener.h"
#include "Mac/Interface/Application/RecentFilesMenu.h"
#include "Mac/Interface/Application/SharedDocuments.h"
#include "Mac/Interface/HotSync/ConduitVersionCheck.h"
#include "Mac/Interface/HotSync/InstallPalmSoftwareWindow.h"
#include "Mac/Interface/MainWindow/MacWindowedDocumentDelegate.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Interface/MainWindow/SoftwareUpdate.h"
#include "Mac/Interface/Sync/PhoneSyncWindow.h"
#include "Mac/Interface/WishList/ToDoListPanel.h"
#include "Mac/Sources/ICalSyncManager.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Mac/Sources/PhoneSyncControl.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEParameter.h"
#include "Platform/AERecordWrapper.h"
#include "Platform/ActionQueue.h"
#include "Platform/Bundle.h"
#include "Platform/DocumentLock.h"
#include "Platform/EndRequest.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/ErrorMessages.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/ScopeExit.h"
#include "Vantrell/HotSync/BestLibrary.h"
#include "Vantrell/LaunchBundleRelativeApplication.h"
#include "Vantrell/Pasteboard.h"
#include "Vantrell/SyncServices/SyncClient.h"
#include "network/WebDAVSync.h"
#include "network/request_handler.h"
#include "storage/DocumentContents.h"
#include "storage/MWUserPrefs.h"
#include "storage/OpenDocumentInfo.h"
#include "storage/SQLiteDocumentCopy.h"

#include <Carbon/Controls.h>
#include <Carbon/Menus.h>
#include <CoreServices/AEDataModel.h>
#include <CoreServices/AppleEvents.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <utility>
#include <vector>

using MacFramework::String;
using VantPlatform::FileSpecification;
using VantPlatform::FileType;

namespace Vantrell::Merrow::Interface {

MerrowApplication* MerrowApplication::sApplication = nullptr;

namespace {

constexpr AEEventID kAEQuitApplicationEvent = 'quit';

constexpr EventTypeSpec kEventTypes[] = {
    {MerrowApplication::kCalendarSyncEventClass, MerrowApplication::kCalendarSyncEventKind}};

// The commands of a document window: without one in front they are
// disabled here.
constexpr MenuCommand kDocumentCommands[] = {
    'ASet', 'BSet', 'ClAl', 'Coll', 'Dele', 'Dupl', 'ExAl', 'ExEx', 'Expa', 'Find', 'FndN', 'FntD',
    'Husr', 'ISet', 'ImEx', 'LToo', 'MvDn', 'MvLf', 'MvRt', 'MvUp', 'NewS', 'NewT', 'OpAu', 'Post',
    'PrAc', 'PrDa', 'PrMo', 'PrOl', 'PrTD', 'PrWe', 'Purg', 'RsPi', 'SRem', 'SelN', 'SelP', 'Skip',
    'SuAc', 'SuDa', 'SuMo', 'SuOl', 'SuTD', 'SuWe', 'Sxml', 'Sync', 'clea', 'clos', 'copy', 'cut ',
    'past', 'pref', 'redo', 'sall', 'save', 'svas', 'undo',
    // Also the window's own commands that have no meaning without it.
    'Comp', 'SyCh', 'SyWD', 'SyLB', 'rvrt', 'ExSQ', 'CatU', 'HSed'};

// The commands the application carries out itself; all are enabled here
// except the two that depend on what the system offers.
constexpr MenuCommand kApplicationCommands[] = {'new ', 'open', 'ORFi', 'CRFi', 'abou',
                                                'ahlp', 'iPss', 'InsP', 'CkUp', 'NSmp',
                                                'NiCl', 'RSUT', 'RAUT'};

// Check Spelling While Typing.
constexpr MenuCommand kCheckSpellingCommand = 'aspc';

template <std::size_t N>
bool IsIn(const MenuCommand (&table)[N], MenuCommand command) {
    return std::find(std::begin(table), std::end(table), command) != std::end(table);
}

const FileType& MakeXMLFileType() {
    return FileType::GenericXMLFile();
}

} // namespace

MerrowApplication::MerrowApplication()
    : mEventTypes(*this, static_cast<UInt32>(std::size(kEventTypes)), kEventTypes)
    , mPhoneSync(std::make_unique<Vantrell::Merrow::PhoneSyncControl>(
          MWApplicationPrefs::GetPreferencesDomain(),
          [this] {
              // A document the phone sends opens in a cascaded main window
              // of its own, its interface state modified.
              return std::make_shared<http::server::MacWindowedDocumentDelegate>(
                  []() -> Vantrell::Merrow::SyncedDocument& { return *new MerrowDocument(false); },
                  [this](MerrowDocument& document, bool modified) -> MacFramework::Window& {
                      // A window that cannot be made leaves no document
                      // behind without one; one that fails part way has
                      // closed it already.
                      const AppleEventWrappers::ObjectReference held(&document);
                      MacFramework::DocumentWindow* window = nullptr;
                      try {
                          window = CreateMainWindow(&document, modified);
                          UpdateMainWindowToDoList(*window, false);
                          document.EnableReminders();
                      } catch (...) {
                          if (window != nullptr) {
                              window->Close();
                          } else {
                              document.Close();
                          }
                          throw;
                      }
                      return *window;
                  },
                  // A quit asked for while the phone's work runs stops it,
                  // and waits for it to end.
                  [this](bool working) { PhoneWorking(working); });
          },
          &Vantrell::Merrow::PhoneSyncControl::ShowFailureAlert)) {
    sApplication = this;
    // The main windows' Find and Find Next look for the application's
    // text; Revert opens the file again the way every document opens.
    MerrowWindow::SetFindString(&mFindString);
    MerrowWindow::SetReopener([this](const FileSpecification& file) -> MerrowWindow* {
        MerrowDocument* document = mOpener.OpenMerrowDocument(file, &file, false);
        return document != nullptr ? dynamic_cast<MerrowWindow*>(document->GetWindow()) : nullptr;
    });
}

MerrowApplication::~MerrowApplication() {
    MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    mRecentFilesMenu.reset();
    // The menu bar Initialize set goes with the application.
    ClearMenuBar();
    MerrowWindow::SetReopener({});
    MerrowWindow::SetFindString(nullptr);
    sApplication = nullptr;
}

// ---- Start and run ----

bool MerrowApplication::Initialize() {
    if (!Application::Initialize()) {
        return false;
    }
    {
        const MacFramework::NibReference nib(CFSTR("MWMenus"));
        if (SetMenuBarFromNib(nib, CFSTR("MainMenu")) != noErr) {
            return false;
        }
    }
    if (MenuRef file = GetMenuHandle(131)) {
        MenuRef recent = nullptr;
        if (GetMenuItemHierarchicalMenu(file, 5, &recent) == noErr && recent != nullptr) {
            mRecentFilesMenu =
                std::make_unique<Vantrell::Merrow::Interface::RecentFilesMenu>(recent);
        }
    }
    mHotSyncAvailable = IsHotSyncLibraryAvailable();
    if (mHotSyncAvailable) {
        mHotSyncMenu.InsertBeforeMenu(149);
    }
    RegisterHelpBook();
    return true;
}

void MerrowApplication::Run() {
    // What a killed copy of the program left in the temporary folder: the
    // private copies of documents opened, the files received from a phone
    // or a WebDAV server.
    Vantrell::Merrow::SQLiteDocumentCopy::RemoveLeftBehind();
    http::server::request_handler::remove_left_temporaries();
    Vantrell::Merrow::WebDAVSync::RemoveLeftBehind();
    try {
        QuitReminderMonitor();
    } catch (...) {
        // Not running, or it did not answer: start-up goes on.
    }
    CheckConduitVersion();
    RestartSyncServer();
    RunEventLoop();
    StopSyncServer();
    SavePreferences();
    if (!InvokeUpdateRelaunch()) {
        LaunchReminderMonitor();
    }
}

void MerrowApplication::QuitReminderMonitor() {
    AppleEventWrappers::Record quit(kCoreEventClass, kAEQuitApplicationEvent,
                                    kReminderMonitorIdentifier);
    quit.Send();
}

void MerrowApplication::LaunchReminderMonitor() {
    if (Vantrell::LaunchBundleRelativeApplication(kReminderMonitorPath, false, true)) {
        return;
    }
    // Reminders would silently stop coming once Merrow has quit: the person
    // hears it before the program ends.
    MacFramework::StdAlert alert;
    alert.DisplayAlert(
        kAlertCautionAlert,
        String::Localized("Merrow could not start its reminder monitor.",
                          "the reminder monitor did not start at quit"),
        MacFramework::Bundle::MainBundleFilesGone()
            ? String::Localized("Its files are no longer where Merrow was installed: Merrow may "
                                "have been removed or updated while it was running. Reminders "
                                "come again once Merrow is installed and started.",
                                "the reminder monitor's files are gone")
            : String::Format(String::Localized("Reminders do not come until Merrow is started "
                                               "again. The details are in %@.",
                                               "the reminder monitor did not start: where the "
                                               "details are"),
                             Vantrell::WhereTheDetailsAre()));
}

bool MerrowApplication::IsHotSyncLibraryAvailable() {
    try {
        return Vantrell::HotSync::GetBestLibrary().IsAvailable();
    } catch (const std::exception&) {
        return false;
    }
}

void MerrowApplication::CheckConduitVersion() {
    ConduitVersionCheck(mHotSyncAvailable).CheckConduitVersion();
}

void MerrowApplication::RestartSyncServer() {
    mPhoneSync->RestartSyncServer();
}

void MerrowApplication::StopSyncServer() {
    mPhoneSync->StopSyncServer();
}

void MerrowApplication::RunEventLoop() {
    Application::Run();
}

void MerrowApplication::SavePreferences() {
    MWApplicationPrefs::Get().Synchronize();
    MWUserPrefs::Get().Save();
}

// ---- Ending without asking ----

void MerrowApplication::SaveChangesAside() {
    for (MacFramework::DocumentWindow* window :
         std::vector(MacFramework::DocumentWindow::GetOpenDocumentWindows())) {
        if (auto* main = dynamic_cast<MerrowWindow*>(window)) {
            main->SaveChangesAside();
        }
    }
}

void MerrowApplication::EndOnRequest() {
    EndSavingAside("asked to end (a logout, a shutdown or a signal)");
}

void MerrowApplication::EndWithTheDisplay() {
    EndSavingAside("the display went away (the X server ended or the connection to it broke)");
}

void MerrowApplication::EndSavingAside(const char* why) {
    // Saving aside passes safe points of its own, which must not end the
    // program again.
    const VantPlatform::EndingNow ending;
    std::fprintf(stderr, "Merrow: %s: saving the changes aside and ending\n", why);
    // Work half done in a loop this end came in (a phone's merge while its
    // Stop is held down) goes back first: the changes saved aside are the
    // documents as the person last saw them.
    VantPlatform::PutBackUnfinishedWork();
    if (MerrowApplication* application = sApplication) {
        // Each step on its own: a failure of one must not keep the others
        // from their work, nor the program from ending.
        try {
            application->SaveChangesAside();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Merrow: the changes could not all be saved aside: %s\n",
                         e.what());
        }
        Vantrell::Merrow::SQLiteDocumentCopy::RemoveAllForEnding();
        VantPlatform::DocumentLock::RemoveAllForEnding();
        try {
            application->SavePreferences();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Merrow: the preferences could not be saved: %s\n", e.what());
        }
    }
    std::fflush(nullptr);
    std::_Exit(0);
}

void MerrowApplication::SaveForSession() {
    MerrowApplication* application = sApplication;
    if (application == nullptr) {
        return;
    }
    if (VantPlatform::IsWorkUnfinished()) {
        // A document half way through a phone's merge is saved once the
        // merge has ended, or was put back: asked again from the loop.
        try {
            CallDelegateInMainThread(fastdelegate::FastDelegate0<void>(&SaveForSession));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "Merrow: saving for the desktop failed: %s\n", e.what());
        }
        return;
    }
    std::fputs("Merrow: the desktop asks for the work to be saved: saving the changes aside\n",
               stderr);
    try {
        application->SaveChangesAside();
        application->SavePreferences();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Merrow: saving for the desktop failed: %s\n", e.what());
    }
}

// ---- Quitting ----

void MerrowApplication::Quit(OSType saveOption) {
    if (mOpening > 0 || mPhoneWorking > 0) {
        mHeldQuit = saveOption;
        SetQuitWaiting(true);
        return;
    }
    Application::Quit(saveOption);
}

void MerrowApplication::BeginOpening() {
    ++mOpening;
}

void MerrowApplication::EndOpening() {
    --mOpening;
    PostHeldQuit();
}

void MerrowApplication::PhoneWorking(bool working) {
    if (working) {
        ++mPhoneWorking;
        return;
    }
    --mPhoneWorking;
    PostHeldQuit();
}

void MerrowApplication::PostHeldQuit() {
    if (mOpening > 0 || mPhoneWorking > 0 || !mHeldQuit) {
        return;
    }
    // Run from the loop, once the event that held it has returned.
    try {
        CallDelegateInMainThread(
            fastdelegate::FastDelegate0<void>(this, &MerrowApplication::QuitHeld));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Merrow: the quit asked for while documents opened is lost: %s\n",
                     e.what());
    }
}

void MerrowApplication::QuitHeld() {
    if (const std::optional<OSType> option = std::exchange(mHeldQuit, std::nullopt)) {
        SetQuitWaiting(false);
        Quit(*option);
    }
}

// ---- Events ----

OSStatus MerrowApplication::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    if (GetEventClass(event) == kCalendarSyncEventClass &&
        GetEventKind(event) == kCalendarSyncEventKind) {
        Vantrell::Merrow::ICalSyncManager::BlockUntilComplete();
        return noErr;
    }
    return Application::HandleEvent(callRef, event);
}

OSErr MerrowApplication::HandleAppleEventAsDirectObject(std::uint32_t eventClass,
                                                        std::uint32_t eventID, const AEDesc* event,
                                                        AEDesc* reply) {
    // The reminder monitor's and the test set-up's events that name the
    // application need nothing of it.
    if (eventClass == 'Dara' && (eventID == 'Raut' || eventID == 'Rssd' || eventID == 'Ruts')) {
        return noErr;
    }
    return Application::HandleAppleEventAsDirectObject(eventClass, eventID, event, reply);
}

// ---- The find string ----

void MerrowApplication::SetFindString(const String& text) {
    mFindString.Set(text);
}

String MerrowApplication::GetFindString() {
    return mFindString.Get();
}

// ---- Commands ----

OSStatus MerrowApplication::UpdateMenuCommandStatus(const HICommand& command) {
    MenuRef menu = command.menu.menuRef;
    const MenuItemIndex item = command.menu.menuItemIndex;
    if (IsIn(kDocumentCommands, command.commandID)) {
        DisableMenuItem(menu, item);
        return noErr;
    }
    // A main window prints its panel in front; without one (or with a sheet
    // or another window in front) there is nothing to print.
    if (command.commandID == 'page' || command.commandID == 'prnt') {
        DisableMenuItem(menu, item);
        return noErr;
    }
    // The spelling switch is the user's, so it works with any focus; a
    // focused text view answers for it first, the same way.
    if (command.commandID == kCheckSpellingCommand) {
        EnableMenuItem(menu, item);
        CheckMenuItem(menu, item, MWUserPrefs::Get().GetCheckSpellingAsYouType());
        return noErr;
    }
    if (IsIn(kApplicationCommands, command.commandID)) {
        bool enabled = true;
        if (command.commandID == 'NiCl') {
            enabled = Vantrell::SyncServices::SyncClient::IsEnabled();
        } else if (command.commandID == 'iPss') {
            // Without the database library no server can run.
            enabled = mPhoneSync->IsAvailable();
        }
        if (enabled) {
            EnableMenuItem(menu, item);
        } else {
            DisableMenuItem(menu, item);
        }
        return noErr;
    }
    return Application::UpdateMenuCommandStatus(command);
}

void MerrowApplication::MakeNewDocumentTellingFailure(const std::function<void()>& make) {
    // The new document and its window are gone again; the other windows
    // and their work are as they were.
    try {
        make();
    } catch (const std::exception& error) {
        Vantrell::DisplayErrorAlert(
            String::Localized("make a new document", "the action of a failed File > New"), error);
    }
}

OSStatus MerrowApplication::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case 'new ':
        MakeNewDocumentTellingFailure([this] { mOpener.MakeNewDocument(false); });
        return noErr;
    case 'open':
        mOpener.OpenFileDialog();
        return noErr;
    case Vantrell::Merrow::Interface::RecentFilesMenu::kOpenRecentFileCommand:
        if (mRecentFilesMenu) {
            const FileSpecification file = mRecentFilesMenu->GetFile(command.menu.menuItemIndex);
            mOpener.OpenFiles({file.AsPath()}, String());
        }
        return noErr;
    case 'CRFi':
        MWUserPrefs::Get().ClearRecentFiles();
        return noErr;
    case kCheckSpellingCommand: {
        MWUserPrefs& prefs = MWUserPrefs::Get();
        prefs.SetCheckSpellingAsYouType(!prefs.GetCheckSpellingAsYouType());
        return noErr;
    }
    case 'abou':
        ShowAboutWindow();
        return noErr;
    case 'ahlp':
        GotoHelpPage(nullptr, nullptr);
        return noErr;
    case 'InsP':
        if (!mHotSyncAvailable) {
            // The window lists the HotSync users: without their library
            // there is nothing to install for.
            MacFramework::StdAlert alert;
            alert.DisplayAlert(
                kAlertNoteAlert,
                String::Localized("The HotSync software is not installed.",
                                  "handheld software without the HotSync library"),
                String::Localized("Merrow installs its handheld software through the HotSync "
                                  "software, which this computer does not have. Install it, "
                                  "then start Merrow again.",
                                  "handheld software without the HotSync library"));
            return noErr;
        }
        Vantrell::InstallPalmSoftwareWindow::Open(false);
        return noErr;
    case 'NSmp':
        MakeNewDocumentTellingFailure([this] { mOpener.OpenSampleData(); });
        return noErr;
    case 'NiCl':
        MakeNewDocumentTellingFailure([this] { mOpener.NewDocumentFromCalendars(); });
        return noErr;
    case 'iPss':
        Vantrell::PhoneSyncWindow::Open(*mPhoneSync);
        return noErr;
    case 'CkUp':
        GetSoftwareUpdate().CheckForUpdates();
        return noErr;
    case 'RSUT':
    case 'RAUT':
        // No software updater installs anything here: the commands are
        // accepted and do nothing.
        return noErr;
    default:
        return Application::ProcessCommand(command, modifiers);
    }
}

void MerrowApplication::ShowAboutWindow() {
    Vantrell::Merrow::Interface::AboutWindow::Show();
}

// ---- Opening documents ----

OSErr MerrowApplication::OpenApplication(const AppleEvent* event, AppleEvent*) {
    BeginOpening();
    const ScopeExit opened([this] { EndOpening(); });
    TellWhenDocumentsAreNotHandedOver();
    mOpener.AddMissingLaunchFiles(GetUnopenedFiles(event));
    mOpener.OpenAtStart();
    TellUpdaterApplicationDidFinishLaunching();
    return noErr;
}

OSErr MerrowApplication::ReopenApplication(const AppleEvent* event, AppleEvent*) {
    // Told once the program's question is answered, not over it.
    AfterTheAnswer([this, missing = GetUnopenedFiles(event)] {
        mOpener.AddMissingLaunchFiles(missing);
        mOpener.ReportMissingLaunchFiles();
    });
    return noErr;
}

OSErr MerrowApplication::OpenDocuments(const AppleEvent* event, AppleEvent*) {
    BeginOpening();
    const ScopeExit opened([this] { EndOpening(); });
    TellWhenDocumentsAreNotHandedOver();
    mOpener.AddMissingLaunchFiles(GetUnopenedFiles(event));
    const String searchText =
        AppleEventWrappers::AEParameter<String, typeUnicodeText>(event, 'stxt', String()).Get();
    if (!searchText.empty() && GetFindPasteboard() != nullptr) {
        try {
            Vantrell::Pasteboard(GetFindPasteboard()).Set(searchText);
        } catch (...) {
            // Finding again from the menu is all that is lost.
        }
    }

    AppleEventWrappers::Desc files;
    if (AEGetParamDesc(event, keyDirectObject, typeAEList, &files) != noErr) {
        return noErr;
    }
    SInt32 count = 0;
    AECountItems(&files, &count);
    std::vector<std::filesystem::path> paths;
    for (SInt32 i = 1; i <= count; ++i) {
        const AppleEventWrappers::Desc item(&files, i, typeFSRef);
        paths.push_back(FileSpecification(&item).AsPath());
    }
    mOpener.OpenDocuments(paths, searchText);
    TellUpdaterApplicationDidFinishLaunching();
    return noErr;
}

bool MerrowApplication::OpensAtOnce(const AppleEvent* event) {
    if (mOpening > 0) {
        return false;
    }
    AppleEventWrappers::Desc files;
    SInt32 count = 0;
    if (AEGetParamDesc(event, keyDirectObject, typeAEList, &files) != noErr ||
        AECountItems(&files, &count) != noErr || count == 0) {
        return false;
    }
    for (SInt32 i = 1; i <= count; ++i) {
        FSRef file{};
        if (AEGetNthPtr(&files, i, typeFSRef, nullptr, nullptr, &file, sizeof file, nullptr) !=
            noErr) {
            return false;
        }
        if (MacFramework::Document::GetDocumentForFile(file) != nullptr) {
            continue;
        }
        try {
            const VantPlatform::FileType* kind =
                Vantrell::Merrow::DocumentTypeToOpen(FileSpecification(file).AsPath());
            if (kind != &VantPlatform::FileType::MerrowDocument() &&
                kind != &VantPlatform::FileType::MerrowSQLiteDocument()) {
                return false;
            }
        } catch (const std::exception&) {
            // What cannot be read is told of once the work is done.
            return false;
        }
    }
    return true;
}

void MerrowApplication::TellUpdaterApplicationDidFinishLaunching() {
    if (sApplication) {
        sApplication->GetSoftwareUpdate().ApplicationDidFinishLaunching();
    }
}

Vantrell::SoftwareUpdate& MerrowApplication::GetSoftwareUpdate() {
    if (!mSoftwareUpdate) {
        mSoftwareUpdate = std::make_unique<Vantrell::SoftwareUpdate>(
            MWApplicationPrefs::GetPreferencesDomain(),
            GetInfoPlistString(CFSTR("CFBundleShortVersionString")).to_utf8());
    }
    return *mSoftwareUpdate;
}

void MerrowApplication::ChooseFile(NavReplyRecord& reply) {
    SInt32 count = 0;
    if (AECountItems(&reply.selection, &count) != noErr) {
        return;
    }
    std::vector<std::filesystem::path> paths;
    for (SInt32 i = 1; i <= count; ++i) {
        const AppleEventWrappers::Desc item(&reply.selection, i, typeFSRef);
        paths.push_back(FileSpecification(&item).AsPath());
    }
    mOpener.OpenFiles(paths, String());
}

AppleEventWrappers::Object* MerrowApplication::CreateElement(std::uint32_t elementClass,
                                                             std::uint32_t position,
                                                             AEDesc* properties) {
    if (elementClass == 'docu') {
        return &mOpener.MakeNewDocument(false)->GetScriptingObject();
    }
    return Application::CreateElement(elementClass, position, properties);
}

const FileType& MerrowApplication::GetExchangeFileType() {
    return FileType::MerrowExchangeFile();
}

const FileType& MerrowApplication::GetSQLiteFileType() {
    return FileType::MerrowSQLiteDocument();
}

const FileType& MerrowApplication::GetXMLFileType() {
    return MakeXMLFileType();
}

// ---- The main window ----

MacFramework::DocumentWindow* MerrowApplication::CreateMainWindow(MerrowDocument* document,
                                                                  bool uiStateModified) {
    return new MerrowWindow(document, uiStateModified);
}

void MerrowApplication::MainWindowUpdatedContext(MacFramework::DocumentWindow& window) {
    if (auto* main = dynamic_cast<MerrowWindow*>(&window)) {
        main->UpdatedContext();
    }
}

void MerrowApplication::UpdateMainWindowToDoList(MacFramework::DocumentWindow& window,
                                                 bool markUnmodified) {
    if (auto* main = dynamic_cast<MerrowWindow*>(&window)) {
        ToDoListPanel& toDoList = main->GetToDoListPanel();
        toDoList.UpdateIfUnlocked();
        if (markUnmodified) {
            toDoList.SetIsModified(false);
        }
    }
}

void MerrowApplication::AdoptAutoSaveFile(MacFramework::DocumentWindow& window,
                                          const FileSpecification& autoSaveFile) {
    if (auto* main = dynamic_cast<MerrowWindow*>(&window)) {
        main->AdoptAutoSaveFile(autoSaveFile);
    }
}

} // namespace Vantrell::Merrow::Interface
