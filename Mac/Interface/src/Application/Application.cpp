#include "Interface/Application/Application.h"

#include "Interface/Application/FrontProcess.h"
#include "Interface/Documents/Document.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Interface/Menus/Menu.h"
#include "Interface/Menus/MenuBar.h"
#include "Interface/Windows/NoLauncherAlert.h"
#include "Interface/Windows/OpeningNotice.h"
#include "Interface/Windows/StdAlert.h"
#include "Interface/Windows/Window.h"
#include "Platform/AEDescWrapper.h"
#include "Platform/AEParameter.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileURLCoercions.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/String.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/AppleHelp.h>
#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/EventLoopHooks.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/Pasteboard.h>
#include <CoreFoundation/CFBundle.h>
#include <CoreFoundation/CFString.h>
#include <CoreFoundation/CFURL.h>
#include <CoreServices/AEInteraction.h>
#include <CoreServices/AETransport.h>
#include <CoreServices/Files.h>
#include <CoreServices/InternetConfig.h>
#include <CoreServices/Processes.h>

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

namespace MacFramework {

namespace {

enum : AEEventID {
    kAEOpenApplication = 'oapp',
    kAEOpenDocuments = 'odoc',
    kAEReopenApplication = 'rapp',
    kAEQuitApplication = 'quit',
};
enum : AEKeyword { keySaveOptions = 'savo' };
enum : OSType {
    kAEAsk = 'ask ',
    kAEYes = 'yes ',
    kAENo = 'no  ',
};
enum : DescType {
    cApplication = 'capp',
    pName = 'pnam',
    pVersion = 'vers',
    pIsFrontProcess = 'pisf',
    cWindow = 'cwin',
    cDocument = 'docu',
};

constexpr EventTypeSpec kApplicationEvents[] = {
    {kEventClassCommand, kEventCommandUpdateStatus},
    {kEventClassCommand, kEventCommandProcess},
    {kEventClassApplication, kEventAppActivated},
    {kEventClassApplication, kEventAppDeactivated},
};

// The descriptor types that name files, which become file URLs, and those
// a file URL becomes, in the order they are installed.
constexpr OSType kToFileURL[] = {'utxt', 'STXT', 'TEXT', 'fss ', 'fsrf', 'alis', 'obj '};
constexpr OSType kFromFileURL[] = {'TEXT', 'utxt', 'STXT', 'file', 'fsrf', 'fss ', 'alis', 'obj '};

// The files named on the command line, as absolute paths; a name that is no
// file is reported and joins the unopened ones.
std::vector<std::string> LaunchFiles(int argc, const char* const argv[],
                                     std::vector<std::string>& unopened) {
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        const std::filesystem::path path = std::filesystem::absolute(argv[i], error);
        FSRef file{};
        if (error ||
            FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &file, nullptr) != noErr) {
            std::error_code why;
            static_cast<void>(std::filesystem::status(path, why));
            std::fprintf(stderr, "%s: %s, not opened\n", argv[i],
                         why == std::errc::permission_denied
                             ? "cannot be read: a folder on its way may not be opened "
                               "(permission denied)"
                             : "no such file");
            unopened.push_back(error ? std::string(argv[i]) : path.string());
            continue;
        }
        files.push_back(path.string());
    }
    return files;
}

// How long a second copy waits for the first to have its documents in
// front, in ticks: longer only when the first asks a question as they open
// (the second copy then ends all the same; the documents are handed over).
constexpr SInt32 kHandOverWait = 10 * 60;

// Sends 'odoc' with the files as a list of file references, or the event
// given without any, to the target; the names that could not be opened go
// with it as a list of UTF-8 texts. Handed to another copy, it waits
// (bounded) for that copy's reply, which comes once the documents are in
// front and have the keys, so that what the person types next goes to
// them; otherwise it does not wait. False when it could not be sent
// (nobody listens under a bundle identifier).
bool SendLaunchEvent(const std::vector<std::string>& files,
                     const std::vector<std::string>& unopened, AEEventID withoutFiles,
                     DescType targetType, const void* target, std::size_t targetSize,
                     bool waitForTheReply = false) {
    AppleEventWrappers::Desc address;
    AppleEventWrappers::Desc event;
    AppleEventWrappers::Desc list;
    AppleEventWrappers::Desc unopenedList;
    AppleEventWrappers::Desc reply;
    OSErr status = AECreateDesc(targetType, target, static_cast<Size>(targetSize), &address);
    if (status == noErr) {
        status =
            AECreateAppleEvent(kCoreEventClass, files.empty() ? withoutFiles : kAEOpenDocuments,
                               &address, kAutoGenerateReturnID, kAnyTransactionID, &event);
    }
    if (status == noErr && !files.empty()) {
        status = AECreateList(nullptr, 0, false, &list);
        for (const std::string& path : files) {
            FSRef file{};
            if (status == noErr && FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()),
                                                 &file, nullptr) == noErr) {
                status = AEPutPtr(&list, 0, typeFSRef, &file, sizeof file);
            }
        }
        if (status == noErr) {
            status = AEPutParamDesc(&event, keyDirectObject, &list);
        }
    }
    if (status == noErr && !unopened.empty()) {
        status = AECreateList(nullptr, 0, false, &unopenedList);
        for (const std::string& path : unopened) {
            if (status == noErr) {
                status = AEPutPtr(&unopenedList, 0, typeUTF8Text, path.data(),
                                  static_cast<Size>(path.size()));
            }
        }
        if (status == noErr) {
            status = AEPutParamDesc(&event, Application::kUnopenedFilesKeyword, &unopenedList);
        }
    }
    if (status == noErr) {
        status =
            AESend(&event, &reply, (waitForTheReply ? kAEWaitReply : kAENoReply) | kAENeverInteract,
                   kAENormalPriority, waitForTheReply ? kHandOverWait : kAEDefaultTimeout, nullptr,
                   nullptr);
    }
    // A reply that does not come in time: the other copy has the event,
    // and is busy with a question about it.
    return status == noErr || (waitForTheReply && status == errAETimeout);
}

// Waits (bounded) until the windowing system gives the keys to the window
// that takes them in the program, so that what the person types next goes
// there: the window just opened or brought forward.
void WaitForTheKeysOnScreen() {
    Carbon::EventLoopHooks* hooks = Carbon::GetEventLoopHooks();
    if (hooks == nullptr) {
        return;
    }
    constexpr auto kLongest = std::chrono::seconds(2);
    constexpr double kTurnSeconds = 0.05;
    const auto until = std::chrono::steady_clock::now() + kLongest;
    while (std::chrono::steady_clock::now() < until) {
        WindowRef focus = GetUserFocusWindow();
        if (focus == nullptr || Carbon::PresenterGaveKeysTo(focus)) {
            return;
        }
        hooks->Idle();
        hooks->Wait(kTurnSeconds);
    }
}

// The names of the files the event asks to open.
std::vector<String> FileNamesOf(const AppleEvent* event) {
    std::vector<String> names;
    AppleEventWrappers::Desc files;
    SInt32 count = 0;
    if (AEGetParamDesc(event, keyDirectObject, typeAEList, &files) != noErr ||
        AECountItems(&files, &count) != noErr) {
        return names;
    }
    for (SInt32 i = 1; i <= count; ++i) {
        FSRef file{};
        if (AEGetNthPtr(&files, i, typeFSRef, nullptr, nullptr, &file, sizeof file, nullptr) ==
            noErr) {
            try {
                names.push_back(VantPlatform::FileSpecification(file).GetName());
            } catch (const ErrorCodeException&) {
                // A file gone meanwhile is told of when it is opened.
            }
        }
    }
    return names;
}

// The name of the document's file; "" when it cannot be read.
String FileNameOf(const Document& document) {
    try {
        return VantPlatform::FileSpecification(document.GetFile()).GetName();
    } catch (const ErrorCodeException&) {
        return String();
    }
}

Application::Relaunch& PendingRelaunch() {
    static Application::Relaunch sRelaunch;
    return sRelaunch;
}

// The Info value when it is a string.
CFStringRef InfoString(CFStringRef key) {
    CFTypeRef value = CFBundleGetValueForInfoDictionaryKey(CFBundleGetMainBundle(), key);
    return value && CFGetTypeID(value) == CFStringGetTypeID() ? static_cast<CFStringRef>(value)
                                                              : nullptr;
}

} // namespace

bool Application::sQuitInProgress = false;
OSType Application::sQuitSaveOption = kAEAsk;
bool Application::sQuitWaiting = false;

Application::Application()
    : mEventTypes(*this, static_cast<UInt32>(std::size(kApplicationEvents)), kApplicationEvents)
    , mOpenApplication(*this, kCoreEventClass, kAEOpenApplication,
                       static_cast<OSErr (Application::*)(const AppleEvent*, AppleEvent*)>(
                           &Application::OpenApplication))
    , mOpenDocuments(*this, kCoreEventClass, kAEOpenDocuments, &Application::OpenDocumentsEvent)
    , mQuitApplication(*this, kCoreEventClass, kAEQuitApplication,
                       static_cast<OSErr (Application::*)(const AppleEvent*, AppleEvent*)>(
                           &Application::QuitApplication))
    , mDelegateHandler(
          GetApplicationEventTarget(), kDelegateEventClass, kDelegateEventKind,
          Vantrell::Interface::CarbonEventHandler::Delegate(this, &Application::CallDelegate))
    , mAfterTheAnswer([] { return !AwaitsAnAnswer(); })
    , mQuitWait([this] { return !QuitMustWait(mWaitingQuit, false); }) {
    // Without the Find pasteboard there is nothing to bring up to date.
    if (PasteboardCreate(CFSTR("com.apple.pasteboard.find"), &mFindPasteboard) != noErr) {
        mFindPasteboard = nullptr;
    }
}

Application::~Application() {
    sQuitWaiting = false;
    if (mFindPasteboard) {
        CFRelease(mFindPasteboard);
    }
}

void Application::Main() {
    if (Initialize()) {
        Run();
    }
}

void Application::Main(int argc, const char* const argv[]) {
    mLaunchFiles = LaunchFiles(argc, argv, mUnopenedLaunchFiles);
    // A second copy hands its files to the first, or without files asks it
    // to reopen ('rapp'), which opens nothing more; while this copy listens
    // already, its identifier is its own.
    if (!AEIsListening()) {
        const std::string identifier = GetInfoPlistString(kCFBundleIdentifierKey).to_utf8();
        if (!identifier.empty() &&
            SendLaunchEvent(mLaunchFiles, mUnopenedLaunchFiles, kAEReopenApplication,
                            typeApplicationBundleID, identifier.data(), identifier.size(),
                            !mLaunchFiles.empty())) {
            return;
        }
    }
    if (!Initialize()) {
        return;
    }
    // Queued ahead of anything the loop will take, events of other
    // programs included: they are heard only once the loop runs.
    CallDelegateInMainThread(
        fastdelegate::FastDelegate0<void>(this, &Application::HandleLaunchEvent));
    Run();
}

void Application::SetUnopenedLaunchFiles(std::vector<std::string> paths) {
    mUnopenedLaunchFiles = std::move(paths);
}

std::vector<std::string> Application::GetUnopenedFiles(const AppleEvent* event) {
    std::vector<std::string> paths;
    AppleEventWrappers::Desc list;
    SInt32 count = 0;
    if (event == nullptr ||
        AEGetParamDesc(event, kUnopenedFilesKeyword, typeAEList, &list) != noErr ||
        AECountItems(&list, &count) != noErr) {
        return paths;
    }
    for (SInt32 i = 1; i <= count; ++i) {
        DescType type = typeNull;
        Size size = 0;
        if (AESizeOfNthItem(&list, i, &type, &size) != noErr || type != typeUTF8Text || size <= 0) {
            continue;
        }
        std::string path(static_cast<std::size_t>(size), '\0');
        if (AEGetNthPtr(&list, i, typeUTF8Text, nullptr, nullptr, path.data(), size, &size) ==
            noErr) {
            path.resize(static_cast<std::size_t>(size));
            paths.push_back(std::move(path));
        }
    }
    return paths;
}

void Application::HandleLaunchEvent() {
    const ProcessSerialNumber self = {0, kCurrentProcess};
    SendLaunchEvent(std::exchange(mLaunchFiles, {}), std::exchange(mUnopenedLaunchFiles, {}),
                    kAEOpenApplication, typeProcessSerialNumber, &self, sizeof self);
}

bool Application::Initialize() {
    for (OSType from : kToFileURL) {
        InstallAECoercionHandler(from, typeFileURL, FURLCoerceDescToFURL);
    }
    for (OSType to : kFromFileURL) {
        InstallAECoercionHandler(typeFileURL, to, FURLCoerceFURLPtrToDesc);
    }
    WatchForLinksWithoutLauncher();
    return true;
}

void Application::Run() {
    RunApplicationEventLoop();
}

// ---- Quitting ----

bool Application::ShowsAWindowModalToTheProgram() {
    for (WindowRef window = GetWindowList(); window != nullptr; window = GetNextWindow(window)) {
        WindowModality modality = kWindowModalityNone;
        if (IsWindowVisible(window) && GetWindowModality(window, &modality, nullptr) == noErr &&
            (modality == kWindowModalityAppModal || modality == kWindowModalitySystemModal)) {
            return true;
        }
    }
    return false;
}

bool Application::AwaitsAnAnswer() {
    return Carbon::CountRunningEventLoops() > 1 || ShowsAWindowModalToTheProgram();
}

void Application::AfterTheAnswer(std::function<void()> work) {
    if (AwaitsAnAnswer()) {
        mAfterTheAnswer.Then(std::move(work));
    } else {
        work();
    }
}

bool Application::QuitMustWait(OSType saveOption, bool bringForward) {
    if (AwaitsAnAnswer()) {
        return true;
    }
    if (saveOption == kAENo) {
        return false;
    }
    for (DocumentWindow* window : DocumentWindow::GetOpenDocumentWindows()) {
        if (window->QuitWaitsForItsSheet(saveOption)) {
            if (bringForward) {
                SelectWindow(window->GetWindowRef());
            }
            return true;
        }
    }
    return false;
}

bool Application::QuitAsks() const {
    // The review dialog, a window's question as the review goes through
    // them, or an edit that the quit committed asking first.
    if (sQuitInProgress &&
        (GetDialogKind() == kReviewDocumentsDialog || DocumentWindow::IsReviewingBeforeQuit())) {
        return true;
    }
    const std::shared_ptr<QuitEditAnswers> edits = mQuitEditAnswers.lock();
    return edits && edits->waiting > 0 && !edits->cancelled;
}

void Application::Quit(OSType saveOption) {
    // Asked again while the quit asks its own question (Ctrl-Q twice, a
    // script's quit meanwhile), the quit is the same request: the person's
    // answer decides, and their Cancel ends it.
    if (QuitAsks()) {
        return;
    }
    // Asked during a question (Ctrl-Q with an alert up, a script's quit),
    // the quit goes on once the person has answered and what the answer
    // asks is done (Revert reverts first): it never answers for them.
    if (QuitMustWait(saveOption, true)) {
        const bool waiting = mWaitingQuit != 0;
        mWaitingQuit = saveOption;
        sQuitWaiting = true;
        if (!waiting) {
            mQuitWait.Then([this] {
                sQuitWaiting = false;
                Quit(std::exchange(mWaitingQuit, 0));
            });
        }
        return;
    }
    sQuitInProgress = true;
    sQuitSaveOption = saveOption;
    // What is being typed counts among the changes to save. An edit that
    // first asks a question keeps the program running for the answer; the
    // quit goes on once every question is answered, and a Cancel ends it.
    if (saveOption != kAENo) {
        std::vector<DocumentWindow*> asking;
        for (DocumentWindow* window : std::vector(DocumentWindow::GetOpenDocumentWindows())) {
            if (!window->CommitFieldBeingEdited()) {
                asking.push_back(window);
            }
        }
        if (!asking.empty()) {
            CancelQuit();
            auto answers = std::make_shared<QuitEditAnswers>();
            answers->waiting = asking.size();
            mQuitEditAnswers = answers;
            for (DocumentWindow* window : asking) {
                window->WaitForEditQuestion([this, saveOption, answers](bool answered) {
                    answers->cancelled = answers->cancelled || !answered;
                    if (--answers->waiting == 0 && !answers->cancelled) {
                        Quit(saveOption);
                    }
                });
            }
            return;
        }
    }
    QuitCommitted(saveOption);
}

void Application::QuitCommitted(OSType saveOption) {
    if (saveOption == kAENo) {
        DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        QuitApplication();
        return;
    }
    if (saveOption == kAEYes) {
        DocumentWindow::SaveDocumentsWithoutAsking();
        QuitApplication();
        return;
    }
    DocumentWindow::SaveAutoSaveDocuments();
    const std::int32_t unsaved = DocumentWindow::CountUnsavedDocumentWindows(saveOption);
    if (unsaved == 0) {
        QuitApplication();
    } else if (unsaved == 1) {
        DocumentWindow::ReviewChangesThenQuit();
    } else {
        NavigationDialog dialog(*this, 0);
        dialog.DisplayReviewDocumentsDialog(static_cast<UInt32>(unsaved));
    }
}

void Application::ReviewDocuments() {
    DocumentWindow::ReviewChangesThenQuit();
}

void Application::DiscardDocuments() {
    QuitApplication();
}

void Application::CancelNavigation() {
    DocumentWindow::CancelReview();
}

void Application::QuitApplication() {
    QuitApplicationEventLoop();
}

void Application::CancelQuit() {
    sQuitInProgress = false;
    sQuitSaveOption = kAEAsk;
    SetUpdateRelaunch(nullptr);
}

OSErr Application::QuitApplication(const AppleEvent* event, AppleEvent*) {
    using AppleEventWrappers::AEParameter;
    Quit(AEParameter<std::uint32_t, typeEnumerated>(event, keySaveOptions, kAEAsk).Get());
    return noErr;
}

OSErr Application::OpenDocumentsEvent(const AppleEvent* event, AppleEvent* reply) {
    // A sender that waits for the reply (a second start) hears once the
    // documents are in front and have the keys on the screen, so that what
    // the person types next goes to them. Documents read with long work of
    // their own (which shows how far it is and can be stopped) open right
    // after the reply instead: the sender need not wait for that work.
    const bool waited = reply != nullptr && reply->descriptorType != typeNull;
    const bool atOnce = OpensAtOnce(event);
    // Long work that only shows how far it is (an import) keeps no window
    // from the person: documents that open at once open, or come forward,
    // meanwhile, as a click brings a window forward, and what is typed into
    // them reaches them once the work is done.
    const bool onlyBusy = Carbon::ProgressAloneHoldsInput();
    if ((!AwaitsAnAnswer() && (atOnce || !waited)) || (onlyBusy && atOnce)) {
        const OSErr status = OpenDocuments(event, reply);
        if (waited) {
            WaitForTheKeysOnScreen();
        }
        return status;
    }
    // Otherwise another copy's documents (or a script's) open once the
    // question is answered, not over it, or once the work is done; a notice
    // says so while the work goes on, since nothing else shows that they
    // were heard.
    auto kept = std::make_shared<AppleEventWrappers::Desc>();
    ThrowIfError(AEDuplicateDesc(event, kept.get()));
    String notice;
    if (onlyBusy) {
        const std::vector<String> names = FileNamesOf(event);
        if (!names.empty()) {
            notice = names.size() == 1
                         ? String::Format(String::Localized("\u201C%@\u201D opens as soon as "
                                                            "Merrow has finished the work under "
                                                            "way.",
                                                            "a document waits for long work"),
                                          names.front())
                         : String::Format(String::Localized("%d documents open as soon as Merrow "
                                                            "has finished the work under way.",
                                                            "documents wait for long work"),
                                          static_cast<std::int32_t>(names.size()));
            OpeningNotice::Show(
                names.size() == 1 ? names.front() : String::Localized("Merrow"), notice,
                String::Localized("Nothing is lost meanwhile: what you type into a window "
                                  "reaches it once the work is done.",
                                  "a document waits for long work"));
        }
    }
    // Only busy, the program keeps what the person types meanwhile for the
    // documents asked for: the keys wait until they have come forward (or
    // the wait is given up), wherever the desktop sent them.
    struct KeysHeld {
        KeysHeld() { Carbon::HoldKeys(); }
        ~KeysHeld() { Carbon::ReleaseKeys(); }
        KeysHeld(const KeysHeld&) = delete;
        KeysHeld& operator=(const KeysHeld&) = delete;
    };
    std::shared_ptr<KeysHeld> held = onlyBusy ? std::make_shared<KeysHeld>() : nullptr;
    mAfterTheAnswer.Then([this, kept, notice, held]() mutable {
        if (OpeningNotice* shown = OpeningNotice::GetCurrent();
            shown != nullptr && !notice.empty() && shown->GetMessage() == notice) {
            OpeningNotice::Dismiss();
        }
        OpenDocuments(kept.get(), nullptr);
        held.reset();
    });
    return noErr;
}

bool Application::OpensAtOnce(const AppleEvent*) {
    return true;
}

OSErr Application::OpenApplication(const AppleEvent*, AppleEvent*) {
    return noErr;
}

OSErr Application::OpenDocuments(const AppleEvent*, AppleEvent*) {
    return noErr;
}

// ---- Events ----

OSStatus Application::HandleEvent(EventHandlerCallRef callRef, EventRef event) {
    // A window modal to the program keeps the program's own commands (New,
    // Open, About, Preferences...) from opening windows beside it: what of
    // a menu reaches the application meanwhile is disabled, but Quit,
    // which waits for the answer. An item that no one else keeps up to
    // date (one that opens a submenu) is enabled again afterwards.
    HICommand command{};
    if (GetEventClass(event) == kEventClassCommand &&
        (GetEventKind(event) == kEventCommandProcess ||
         GetEventKind(event) == kEventCommandUpdateStatus) &&
        GetEventParameter(event, kEventParamDirectObject, typeHICommand, nullptr, sizeof command,
                          nullptr, &command) == noErr &&
        (command.attributes & kHICommandFromMenu) != 0 && command.commandID != kHICommandQuit) {
        const std::pair<MenuRef, MenuItemIndex> item(command.menu.menuRef,
                                                     command.menu.menuItemIndex);
        const bool update = GetEventKind(event) == kEventCommandUpdateStatus;
        // No view or window in front answered: the item goes back to its
        // own name before the program's own status, not the last panel's.
        if (update) {
            RestoreCommandItemText(command);
        }
        if (ShowsAWindowModalToTheProgram()) {
            if (update && IsMenuItemEnabled(item.first, item.second)) {
                mDisabledWhileModal.insert(item);
                DisableMenuItem(item.first, item.second);
            }
            return noErr;
        }
        if (update && mDisabledWhileModal.erase(item) != 0) {
            const OSStatus status = EventHandler::HandleEvent(callRef, event);
            if (status == eventNotHandledErr) {
                EnableMenuItem(item.first, item.second);
            }
            return status;
        }
    }
    if (GetEventClass(event) == kEventClassApplication &&
        GetEventKind(event) == kEventAppActivated) {
        // Another program may have changed what to find.
        if (mFindPasteboard) {
            PasteboardSynchronize(mFindPasteboard);
        }
        // Files moved, renamed or thrown away while the program was behind.
        Document::CheckAllDocumentsForFileChanges();
        if (WindowRef front = FrontWindow()) {
            SelectWindow(front);
        }
    }
    return EventHandler::HandleEvent(callRef, event);
}

OSStatus Application::UpdateMenuCommandStatus(const HICommand& command) {
    if (MenuBar::IsFontMenuCommand(command)) {
        DisableMenuItem(command.menu.menuRef, command.menu.menuItemIndex);
        return noErr;
    }
    if (command.commandID == kHICommandQuit) {
        EnableMenuCommand(command.menu.menuRef, kHICommandQuit);
        return noErr;
    }
    return EventHandler::UpdateMenuCommandStatus(command);
}

OSStatus Application::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    if (command.commandID == kHICommandQuit) {
        Quit(kAEAsk);
        return noErr;
    }
    return EventHandler::ProcessCommand(command, modifiers);
}

OSStatus Application::CallDelegate(EventHandlerCallRef, EventRef event) {
    try {
        return ApplicationBase::CallDelegate(event);
    } catch (...) {
        return ReportUnhandledException();
    }
}

// ---- Coercions ----

OSErr Application::InstallAECoercionHandler(OSType from, OSType to, AECoerceDescProcPtr handler) {
    if (AEGetCoercionHandler(from, to, nullptr, nullptr, nullptr, true) == noErr) {
        return noErr;
    }
    return AEInstallCoercionHandler(from, to, NewAECoerceDescUPP(handler), 0, true, false);
}

OSErr Application::InstallAECoercionHandler(OSType from, OSType to, AECoercePtrProcPtr handler) {
    if (AEGetCoercionHandler(from, to, nullptr, nullptr, nullptr, true) == noErr) {
        return noErr;
    }
    return AEInstallCoercionHandler(from, to, NewAECoercePtrUPP(handler), 0, false, false);
}

// ---- Help and the bundle ----

void Application::RegisterHelpBook() {
    try {
        const RetainedCFTypeRef<CFURLRef> url(CFBundleCopyBundleURL(CFBundleGetMainBundle()));
        if (!url.Get()) {
            return;
        }
        UInt8 path[4096];
        const bool made = CFURLGetFileSystemRepresentation(url.Get(), true, path, sizeof path);
        FSRef bundle{};
        if (made && FSPathMakeRef(path, &bundle, nullptr) == noErr) {
            AHRegisterHelpBook(&bundle);
        }
    } catch (...) {
        // The program works without its help.
    }
}

void Application::GotoHelpPage(CFStringRef page, CFStringRef anchor) {
    CFStringRef book = InfoString(CFSTR("CFBundleHelpBookName"));
    if (!book) {
        return;
    }
    const OSStatus shown = AHGotoPage(book, page, anchor);
    if (shown == noErr && Carbon::HelpPagesGoToTheLauncher()) {
        // The launcher starts the browser in the background, which can take
        // some seconds: the person hears at once that the page is coming.
        // The notice goes once the launcher has handed the page over; should
        // it find no browser, an alert replaces the notice.
        OpeningNotice::Show(
            String::Retain(book),
            String::Format(String::Localized("Opening %@ in your web browser…",
                                             "help page asked for: the browser is starting"),
                           String::Retain(book)),
            String::Localized("The browser can take a few seconds to show it.",
                              "help page asked for: the browser is starting"));
        return;
    }
    if (shown == fnfErr || shown == kAHInternalErr) {
        // The help's files are gone: the program's own files were removed
        // or moved while it ran.
        std::fprintf(stderr, "Merrow: the help page %s of %s was not found (status %d)\n",
                     page ? String::Retain(page).to_utf8().c_str() : "index.html",
                     String::Retain(book).to_utf8().c_str(), static_cast<int>(shown));
        StdAlert alert;
        alert.DisplayAlert(
            kAlertCautionAlert,
            String::Localized("Merrow could not find its help.", "help files missing"),
            String::Localized("Its help pages are no longer where Merrow was installed: Merrow "
                              "may have been removed or updated while it was running. Quit "
                              "Merrow and start it again, or install it again, to read the "
                              "help.",
                              "help files missing"));
        return;
    }
    if (shown != icConfigNotFoundErr) {
        return;
    }
    // Nothing on this computer opens pages: the user is told which file to
    // open by hand.
    std::filesystem::path file;
    const RetainedCFTypeRef<CFURLRef> url(CFBundleCopyBundleURL(CFBundleGetMainBundle()));
    if (url.Get() != nullptr) {
        UInt8 path[4096];
        if (CFURLGetFileSystemRepresentation(url.Get(), true, path, sizeof path)) {
            file = std::filesystem::path(reinterpret_cast<const char*>(path));
        }
    }
    if (CFStringRef folder = InfoString(CFSTR("CFBundleHelpBookFolder"))) {
        file /= String::Retain(folder).to_utf8();
    }
    file /= page ? String::Retain(page).to_utf8() : std::string("index.html");
    ShowNoLauncherAlert(String::Localized("Merrow could not open its help.", "no launcher"),
                        String::UTF8(file.lexically_normal().string()));
}

String Application::GetInfoPlistString(CFStringRef key) {
    CFStringRef value = InfoString(key);
    return value ? String::Retain(value) : String();
}

void Application::SetUpdateRelaunch(Relaunch relaunch) {
    PendingRelaunch() = std::move(relaunch);
}

bool Application::InvokeUpdateRelaunch() {
    Relaunch relaunch = std::exchange(PendingRelaunch(), nullptr);
    if (!relaunch) {
        return false;
    }
    relaunch();
    return true;
}

// ---- Scripting ----

std::uint32_t Application::GetAppleEventObjectClass() const {
    return cApplication;
}

void Application::GetProperty(std::uint32_t code, AppleEventWrappers::Stream& stream,
                              std::uint32_t requestedType) {
    switch (code) {
    case pName:
        stream << GetInfoPlistString(kCFBundleNameKey);
        return;
    case pVersion:
        stream << GetInfoPlistString(kCFBundleVersionKey);
        return;
    case pIsFrontProcess:
        stream << IsFrontProcess();
        return;
    default:
        AECoordinator::GetProperty(code, stream, requestedType);
    }
}

void Application::GetProperties(AppleEventWrappers::Stream& stream) {
    AECoordinator::GetProperties(stream);
    for (std::uint32_t code : {pName, pIsFrontProcess, pVersion}) {
        stream.WriteKey(code);
        GetProperty(code, stream, typeWildCard);
    }
}

void Application::SetProperty(std::uint32_t code, const AEDesc* value) {
    if (code != pIsFrontProcess) {
        AECoordinator::SetProperty(code, value);
        return;
    }
    if (AppleEventWrappers::AEParameter<bool, typeBoolean>(value).Get()) {
        ProcessSerialNumber current{};
        ThrowIfError(GetCurrentProcess(&current));
        ThrowIfError(SetFrontProcess(&current));
    }
}

std::vector<Document*> Application::GetWindowlessDocuments() {
    return {};
}

AppleEventWrappers::Object* Application::FindElementByName(std::uint32_t elementClass,
                                                           const String& name) {
    if (elementClass == cWindow) {
        return Window::FindByApplescriptName(name);
    }
    if (elementClass == cDocument) {
        if (Document* document = Document::GetDocumentByApplescriptName(name)) {
            return document;
        }
        for (Document* document : GetWindowlessDocuments()) {
            if (document->HasFile() && FileNameOf(*document) == name) {
                return document;
            }
        }
        return nullptr;
    }
    return AECoordinator::FindElementByName(elementClass, name);
}

AppleEventWrappers::Object* Application::FindElementByIndex(std::uint32_t elementClass,
                                                            std::int32_t index) {
    if (elementClass == cWindow) {
        return Window::FindByApplescriptIndex(index);
    }
    if (elementClass == cDocument) {
        const std::int32_t withWindows = Document::CountApplescriptDocuments();
        if (index < withWindows) {
            return Document::GetDocumentByApplescriptIndex(index);
        }
        const std::vector<Document*> windowless = GetWindowlessDocuments();
        const auto at = static_cast<std::size_t>(index - withWindows);
        return at < windowless.size() ? windowless[at] : nullptr;
    }
    return AECoordinator::FindElementByIndex(elementClass, index);
}

AppleEventWrappers::Object* Application::FindElementByID(std::uint32_t elementClass,
                                                         const AEDesc* id) {
    if (elementClass == cWindow) {
        return Window::FindByApplescriptID(
            AppleEventWrappers::AEParameter<std::uint32_t, typeUInt32>(id).Get());
    }
    if (elementClass == cDocument) {
        return Document::GetDocumentByApplescriptID(
            AppleEventWrappers::AEParameter<std::uint32_t, typeUInt32>(id).Get());
    }
    return AECoordinator::FindElementByID(elementClass, id);
}

std::int32_t Application::CountElements(std::uint32_t elementClass) {
    if (elementClass == cWindow) {
        return static_cast<std::int32_t>(Window::CountApplescriptWindows());
    }
    if (elementClass == cDocument) {
        return Document::CountApplescriptDocuments() +
               static_cast<std::int32_t>(GetWindowlessDocuments().size());
    }
    return AECoordinator::CountElements(elementClass);
}

} // namespace MacFramework
