// The application object: starting and quitting the loop, the required
// Apple events and their error replies, the main-thread hand-off under Qt's
// dispatcher, the menu status it answers, its scripting properties, help
// pages and the pending relaunch.
#include "AlertRecorder.h"

#include "Interface/AppleEvents/AppleEventException.h"
#include "Interface/Application/Application.h"
#include "Interface/Menus/MenuBar.h"
#include "Interface/Windows/NoLauncherAlert.h"
#include "Interface/Windows/OpeningNotice.h"
#include "Interface/Windows/Window.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/TestData.h"

#include <Carbon/AppleHelp.h>
#include <Carbon/Compositing.h>
#include <Carbon/EventClock.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/Menus.h>
#include <CoreServices/AEInteraction.h>
#include <CoreServices/AEObjects.h>
#include <CoreServices/AppleEvents.h>
#include <CoreServices/InternetConfig.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

using MacFramework::Application;

namespace {

// An application whose start and open-application answer a test chooses.
class TestApplication : public Application {
public:
    // With initialize false the base class is not reached at all, so the refused start has set
    // nothing up.
    bool Initialize() override { return initialize && Application::Initialize(); }
    // Counts the entries into the loop, so a test can tell a Main that returned early from one
    // that ran and ended.
    void Run() override {
        ++runs;
        Application::Run();
    }
    // onOpen may throw, and the exception leaves through this handler; that is how the failure
    // test feeds each kind of error to the dispatcher. An empty onOpen answers noErr.
    OSErr OpenApplication(const AppleEvent*, AppleEvent*) override {
        if (onOpen) {
            onOpen();
        }
        return noErr;
    }

    bool initialize = true;
    int runs = 0;
    std::function<void()> onOpen;
};

// What a handler reported, by two ways: status is what the dispatch returned, the other fields are
// read from the reply event. An empty optional means that the parameter was absent or could not be
// read as a 32-bit integer.
struct Reply {
    OSErr status = noErr;
    std::optional<std::int32_t> errorNumber;
    std::string errorText;
    std::optional<std::int32_t> number; // the result, when it is one
};

// Builds the event, with the parameters the caller adds, and dispatches it.
Reply Dispatch(AEEventClass eventClass, AEEventID eventID,
               const std::function<void(AppleEvent&)>& addParameters = {}) {
    AppleEvent event{typeNull, nullptr};
    AppleEvent reply{typeNull, nullptr};
    AECreateAppleEvent(eventClass, eventID, nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                       &event);
    // The reply must exist before the dispatch, which fills it in; the error number, text and
    // result are read from it afterwards.
    AECreateAppleEvent(kCoreEventClass, 'ansr', nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                       &reply);
    // Calling an empty std::function would throw, so an event without extra parameters skips this.
    if (addParameters) {
        addParameters(event);
    }
    Reply answer;
    answer.status = AEDispatchAppleEvent(&event, &reply);
    std::int32_t number = 0;
    if (AEGetParamPtr(&reply, 'errn', typeSInt32, nullptr, &number, sizeof number, nullptr) ==
        noErr) {
        answer.errorNumber = number;
    }
    if (AEGetParamPtr(&reply, keyDirectObject, typeSInt32, nullptr, &number, sizeof number,
                      nullptr) == noErr) {
        answer.number = number;
    }
    char text[256] = {};
    Size size = 0;
    if (AEGetParamPtr(&reply, 'errs', typeUTF8Text, nullptr, text, sizeof text - 1, &size) ==
        noErr) {
        // The size reported is that of the whole text, even when the buffer took only part of it.
        // For a text of 300 bytes, 255 are in the buffer, and the limit keeps assign from reading
        // beyond them.
        answer.errorText.assign(text, static_cast<std::size_t>(std::min<Size>(size, 255)));
    }
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
    return answer;
}

// The value goes in as typeEnumerated, not as plain text: the quit handler refuses a saving option
// that is no enumeration.
void PutEnumeration(AppleEvent& event, AEKeyword key, OSType value) {
    AEPutParamPtr(&event, key, typeEnumerated, &value, sizeof value);
}

// Runs the work once the loop runs.
void WhenRunning(std::function<void()>* work) {
    struct Caller {
        std::function<void()>* work;
        void Call() { (*work)(); }
    };
    // Static, because the delegate keeps its address and runs after this function has returned.
    // Only a pointer to the work is kept, so the caller's std::function must live until the loop
    // has run it, and a second call before then would replace the first work.
    static Caller sCaller;
    sCaller.work = work;
    Application::CallDelegateInMainThread(
        fastdelegate::FastDelegate0<void>(&sCaller, &Caller::Call));
}

class ApplicationTest : public ::testing::Test {
protected:
    // The quit state and its saving option belong to the class, not to an application object, so
    // they would carry over into the next test.
    void TearDown() override { Application::CancelQuit(); }
};

TEST_F(ApplicationTest, InitializeFailingNeverRuns) {
    TestApplication application;
    application.initialize = false;
    // Returns without a quit being posted, since the loop is not entered.
    application.Main();
    EXPECT_EQ(application.runs, 0);
}

TEST_F(ApplicationTest, TheQuitEventEndsTheLoopWithItsSavingOption) {
    struct Row {
        const char* name;
        // Empty leaves the parameter out of the event, which is not the same as sending 'ask '.
        std::optional<OSType> saving;
        OSType recorded;
    };
    for (const Row& row :
         {Row{"without an option: ask", std::nullopt, 'ask '},
          Row{"discarding", OSType('no  '), 'no  '}, Row{"saving", OSType('yes '), 'yes '}}) {
        SCOPED_TRACE(row.name);
        TestApplication application;
        std::function<void()> quit = [&] {
            Dispatch(kCoreEventClass, 'quit', [&](AppleEvent& event) {
                if (row.saving) {
                    PutEnumeration(event, 'savo', *row.saving);
                }
            });
        };
        // Posted before Main, the work waits in the queue until the loop takes it. It is also what
        // ends the loop: without it Main would not return.
        WhenRunning(&quit);
        application.Main(); // returns once the loop ends
        EXPECT_EQ(application.runs, 1);
        // The quit stays in progress after the loop has ended, until CancelQuit clears it and puts
        // the saving option back to 'ask '.
        EXPECT_TRUE(Application::IsQuitInProgress());
        EXPECT_EQ(Application::GetQuitSaveOption(), row.recorded);
        Application::CancelQuit();
        EXPECT_FALSE(Application::IsQuitInProgress());
        EXPECT_EQ(Application::GetQuitSaveOption(), OSType('ask '));
    }
}

TEST_F(ApplicationTest, FailuresOfAnAppleEventBecomeTheReply) {
    struct Row {
        const char* name;
        std::function<void()> fail;
        // The status has 16 bits and the error number in the reply has 32. The low 16 bits of
        // 65536 are all zero, so cutting it down would give 0, which is noErr; that row expects
        // -10000 as the status and the full 65536 in the reply.
        OSErr status;
        std::optional<std::int32_t> errorNumber;
        bool hasText;
    };
    const std::vector<Row> rows = {
        {"a framework error", [] { ThrowErrorCodeException(ErrorCodeException::kUnknown, -1708); },
         -1708, -1708, true},
        {"a code beyond 16 bits cannot read as success",
         [] { ThrowErrorCodeException(ErrorCodeException::kUnknown, 65536); }, -10000, 65536, true},
        {"a standard exception", [] { throw std::runtime_error("no"); }, -50, -50, false},
        {"an Apple-event error's own reply",
         [] { throw Vantrell::AppleEventException(-1728, "nothing there"); }, -1728, -1728, true},
    };
    // Main is not called in this test: the events are dispatched directly, and the constructed
    // application is enough to answer them.
    TestApplication application;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        application.onOpen = row.fail;
        const Reply reply = Dispatch(kCoreEventClass, 'oapp');
        EXPECT_EQ(reply.status, row.status);
        EXPECT_EQ(reply.errorNumber, row.errorNumber);
        EXPECT_EQ(!reply.errorText.empty(), row.hasText);
    }
    // With the failure taken away the same application answers noErr again, so an earlier error
    // leaves nothing behind.
    application.onOpen = nullptr;
    EXPECT_EQ(Dispatch(kCoreEventClass, 'oapp').status, noErr);
    // OpenDocuments is not overridden here, so this is the base class's answer to an event that
    // carries no files.
    EXPECT_EQ(Dispatch(kCoreEventClass, 'odoc').status, noErr);
    // A saving option that is no enumeration is refused, and nothing quits.
    const Reply bad = Dispatch(kCoreEventClass, 'quit', [](AppleEvent& event) {
        AEPutParamPtr(&event, 'savo', typeUTF8Text, "maybe", 5);
    });
    EXPECT_NE(bad.status, noErr);
    EXPECT_FALSE(Application::IsQuitInProgress());
}

TEST_F(ApplicationTest, ADelegateFromAWorkerRunsOnceUnderQtsDispatcher) {
    Carbon::EnsureGuiApplication();
    Carbon::StartPresenter();
    TestApplication application;
    struct Work {
        std::thread::id ranOn;
        int calls = 0;
        void Run() {
            ranOn = std::this_thread::get_id();
            ++calls;
            // The delegate itself ends the loop, so Main returns only if the work was delivered.
            Application::QuitApplication();
        }
    } work;
    // The worker may post before or after Main has entered its loop, and the delegate has to
    // arrive in both cases.
    std::thread worker([&] {
        Application::CallDelegateInMainThread(fastdelegate::FastDelegate0<void>(&work, &Work::Run));
    });
    application.Main();
    // The thread uses work by reference and must have ended before work goes out of scope;
    // destroying a thread that was not joined would also end the program.
    worker.join();
    Carbon::StopPresenter();
    EXPECT_EQ(work.calls, 1);
    // This thread called Main, so it is the one on which the delegate must have run, not the
    // worker.
    EXPECT_EQ(work.ranOn, std::this_thread::get_id());
}

TEST_F(ApplicationTest, ADelegatesExceptionShowsOneAlert) {
    // Declared before the application, so it is destroyed after it and answers alerts for the
    // application's whole life.
    AlertRecorder alerts;
    TestApplication application;
    struct Work {
        void Throw() { throw std::runtime_error("the work broke"); }
        void Quit() { Application::QuitApplication(); }
    } work;
    Application::CallDelegateInMainThread(fastdelegate::FastDelegate0<void>(&work, &Work::Throw));
    // Ends the loop after the failing delegate: Main returns normally only if the loop goes on
    // after the exception.
    Application::CallDelegateInMainThread(fastdelegate::FastDelegate0<void>(&work, &Work::Quit));
    application.Main();
    const std::vector<RecordedAlert> shown = alerts.Alerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, "Merrow error");
    // The exception's own text belongs in the explanation, under a general message.
    EXPECT_NE(shown[0].explanation.find("the work broke"), std::string::npos);
}

// Two families with one style each, so the font menu has the same two items whatever fonts the
// machine has. The list never changes, and so neither does its generation.
class FixedFonts : public Carbon::FontListProvider {
public:
    std::vector<Carbon::FontFamily> GetFontFamilies() const override {
        return {{"A", {"Regular"}}, {"B", {"Regular"}}};
    }
    UInt32 GetGeneration() const override { return 1; }
};

TEST_F(ApplicationTest, FontMenuItemsAreDisabledAndQuitEnabled) {
    // Set before the menu bar is made, which takes menu bar 128 from the resources in this folder.
    Carbon::SetResourceFolder(TestDataFolder().string());
    FixedFonts fonts;
    Carbon::SetFontListProvider(&fonts);
    MacFramework::MenuBar bar(128);
    bar.Install();
    // Menu 141: the menu tests' font menu (140) is no font menu until they
    // make it one.
    MenuRef fontMenu = nullptr;
    CreateNewMenu(141, 0, &fontMenu);
    InsertMenu(fontMenu, 0);
    // The menu bar holds its own reference once the menu is inserted, so the one from
    // CreateNewMenu can be given up and fontMenu still used until the bar is cleared.
    ReleaseMenu(fontMenu);
    MacFramework::MenuBar::AddStandardFontMenu(141);
    MenuRef file = GetMenuHandle(128);
    // Disabled by hand first, so that an enabled item below can only be the work of the status
    // update.
    DisableMenuItem(file, 4); // "Quit"
    // Its loop is not run; it only has to exist to answer the two status updates.
    TestApplication application;

    Carbon::UpdateMenuItemsStatus(fontMenu);
    Carbon::UpdateMenuItemsStatus(file);
    EXPECT_FALSE(IsMenuItemEnabled(fontMenu, 1));
    EXPECT_FALSE(IsMenuItemEnabled(fontMenu, 2));
    EXPECT_TRUE(IsMenuItemEnabled(file, 4));

    ClearMenuBar();
    // fonts is a local object and the provider is held by pointer, so it must be withdrawn before
    // the test returns. The menu bar and resource folder are reset for the tests that follow.
    Carbon::SetFontListProvider(nullptr);
    Carbon::SetResourceFolder("");
}

// The same outcome as a quit event without a saving option, reached through the command that a
// menu item would send.
TEST_F(ApplicationTest, TheQuitCommandQuitsAsking) {
    TestApplication application;
    std::function<void()> quit = [] {
        HICommand command{};
        command.commandID = kHICommandQuit;
        ProcessHICommand(&command);
    };
    WhenRunning(&quit);
    application.Main();
    EXPECT_TRUE(Application::IsQuitInProgress());
    EXPECT_EQ(Application::GetQuitSaveOption(), OSType('ask '));
}

// The property of the object (the application when null) read by a
// script, in the type asked for.
template <typename T>
std::optional<T> Property(OSType code, DescType type, AEDesc* of = nullptr) {
    AEDesc specifier{typeNull, nullptr};
    // A null descriptor as the container stands for the application itself.
    AEDesc root{typeNull, nullptr};
    AEDesc key{typeNull, nullptr};
    AECreateDesc(typeType, &code, sizeof code, &key);
    // The false leaves the inputs to their owners: the caller still owns the object in "of", and
    // the key is disposed of here by hand.
    CreateObjSpecifier('prop', of ? of : &root, 'prop', &key, false, &specifier);
    AEDisposeDesc(&key);
    AppleEvent event{typeNull, nullptr};
    AppleEvent reply{typeNull, nullptr};
    AECreateAppleEvent('core', 'getd', nullptr, kAutoGenerateReturnID, kAnyTransactionID, &event);
    AECreateAppleEvent(kCoreEventClass, 'ansr', nullptr, kAutoGenerateReturnID, kAnyTransactionID,
                       &reply);
    AEPutParamDesc(&event, keyDirectObject, &specifier);
    // The event has its own copy of the specifier by now.
    AEDisposeDesc(&specifier);
    std::optional<T> value;
    // The value stays empty both when the dispatch fails and when the result cannot be had in the
    // type asked for, so callers see one nullopt for either.
    if (AEDispatchAppleEvent(&event, &reply) == noErr) {
        // Text has no fixed length and goes through a buffer of bytes, while other types are read
        // straight into a T. The choice is made at compile time, because a std::string must not be
        // overwritten as raw bytes.
        if constexpr (std::is_same_v<T, std::string>) {
            char bytes[256] = {};
            Size size = 0;
            if (AEGetParamPtr(&reply, keyDirectObject, type, nullptr, bytes, sizeof bytes - 1,
                              &size) == noErr) {
                value.emplace(bytes, static_cast<std::size_t>(std::min<Size>(size, 255)));
            }
        } else {
            T bytes{};
            if (AEGetParamPtr(&reply, keyDirectObject, type, nullptr, &bytes, sizeof bytes,
                              nullptr) == noErr) {
                value = bytes;
            }
        }
    }
    AEDisposeDesc(&event);
    AEDisposeDesc(&reply);
    return value;
}

std::optional<std::string> TextProperty(OSType code, AEDesc* of = nullptr) {
    return Property<std::string>(code, typeUTF8Text, of);
}

TEST_F(ApplicationTest, ScriptsReadTheNameVersionAndFrontmostState) {
    TestApplication application;
    EXPECT_EQ(TextProperty('pnam'), "Merrow");
    EXPECT_EQ(TextProperty('vers'), "4.0.0");
    // Without a window shown the program is not in front.
    EXPECT_EQ(Property<Boolean>('pisf', typeBoolean), Boolean(false));
    EXPECT_EQ(Application::GetInfoPlistString(CFSTR("CFBundleIdentifier")).to_utf8(),
              "com.vantrell.MacInterfaceTests");
    EXPECT_TRUE(Application::GetInfoPlistString(CFSTR("NoSuchKey")).empty());
}

// A window element of the application by position (from 1), name or ID.
AEDesc WindowSpecifier(DescType form, AEDesc key) {
    AEDesc root{typeNull, nullptr};
    AEDesc specifier{typeNull, nullptr};
    // The true disposes of both inputs, so this function takes over the key it is given. Callers
    // must not dispose of the key again, only of the specifier returned.
    CreateObjSpecifier('cwin', &root, form, &key, true, &specifier);
    return specifier;
}

// The result belongs to the caller; handing it to WindowSpecifier passes that duty on.
AEDesc Long(std::int32_t value) {
    AEDesc desc{typeNull, nullptr};
    AECreateDesc(typeSInt32, &value, sizeof value, &desc);
    return desc;
}

TEST_F(ApplicationTest, WindowsAreTheApplicationsElements) {
    CarbonDriver driver;
    TestApplication application;
    // The order is top, left, bottom, right, so the content is 200 high and 300 wide.
    const Rect content{100, 100, 300, 400};
    auto* back =
        new MacFramework::Window(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content);
    // Made last, so it lies in front of the other. Positions count from the front: this window is
    // 1 and "Back" is 2.
    auto* front =
        new MacFramework::Window(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content);
    Carbon::SetWindowTitle(back->GetWindowRef(), "Back");
    Carbon::SetWindowTitle(front->GetWindowRef(), "Front");

    AEDesc first = WindowSpecifier(formAbsolutePosition, Long(1));
    EXPECT_EQ(TextProperty('pnam', &first), "Front");
    AEDisposeDesc(&first);
    AEDesc second = WindowSpecifier(formAbsolutePosition, Long(2));
    EXPECT_EQ(TextProperty('pnam', &second), "Back");
    AEDisposeDesc(&second);
    AEDesc nameKey{typeNull, nullptr};
    AECreateDesc(typeUTF8Text, "Back", 4, &nameKey);
    AEDesc named = WindowSpecifier(formName, nameKey);
    // Found by its name, the window tells its position, which has to agree with the lookup by
    // position above.
    EXPECT_EQ(Property<std::int32_t>('pidx', typeSInt32, &named), 2);
    AEDisposeDesc(&named);
    const UInt32 id = front->GetApplescriptID();
    AEDesc idKey{typeNull, nullptr};
    AECreateDesc(typeUInt32, &id, sizeof id, &idKey);
    // The ID is the window's own and does not depend on its place in the order, unlike the
    // position.
    AEDesc byID = WindowSpecifier(formUniqueID, idKey);
    EXPECT_EQ(TextProperty('pnam', &byID), "Front");
    AEDisposeDesc(&byID);
    // One past the last of the two windows: the lookup fails and the value stays empty.
    AEDesc third = WindowSpecifier(formAbsolutePosition, Long(3));
    EXPECT_EQ(TextProperty('pnam', &third), std::nullopt);
    AEDisposeDesc(&third);

    const Reply count = Dispatch('core', 'cnte', [](AppleEvent& event) {
        AEDesc root{typeNull, nullptr};
        // The null descriptor makes the application the container whose elements are counted; the
        // class to count goes in 'kocl'.
        AEPutParamDesc(&event, keyDirectObject, &root);
        const DescType windows = 'cwin';
        AEPutParamPtr(&event, 'kocl', typeType, &windows, sizeof windows);
    });
    EXPECT_EQ(count.status, noErr);
    EXPECT_EQ(count.number, 2);
    // Closed here so that the two windows are not among the elements that a later test finds.
    front->Close();
    back->Close();
}

// Collects the URLs of help pages instead of letting them open. It is registered by its own
// address, so it has to stay where it is until the destructor withdraws it. Record stores a copy
// of each URL.
struct HelpViewer {
    HelpViewer() { Carbon::SetHelpPageViewer(&Record, this); }
    ~HelpViewer() { Carbon::SetHelpPageViewer(nullptr, nullptr); }
    static bool Record(void* context, const char* url) {
        static_cast<HelpViewer*>(context)->urls.emplace_back(url);
        return true;
    }
    std::vector<std::string> urls;
};

TEST_F(ApplicationTest, HelpPagesOpenFromTheBundlesHelpBookOnly) {
    HelpViewer viewer;
    Application::GotoHelpPage(CFSTR("index.html"), nullptr);
    EXPECT_TRUE(viewer.urls.empty()); // not registered yet
    Application::RegisterHelpBook();
    // The second argument is an anchor in the page and becomes the URL's fragment, "#menus".
    Application::GotoHelpPage(CFSTR("index.html"), CFSTR("menus"));
    // Without a page name the book's index is shown, and without an anchor the URL has no
    // fragment.
    Application::GotoHelpPage(nullptr, nullptr);
    // Pages outside the book or missing are not shown.
    Application::GotoHelpPage(CFSTR("../Info.plist"), nullptr);
    Application::GotoHelpPage(CFSTR("/etc/passwd"), nullptr);
    Application::GotoHelpPage(CFSTR("missing.html"), nullptr);
    // Five pages were asked for after the registration and three of them must be refused. The test
    // stops here on a wrong count, since the lines below index the list.
    ASSERT_EQ(viewer.urls.size(), 2u);
    // Searching backwards from position 0 can only match at the start, so this asks whether the
    // URL begins with the scheme.
    EXPECT_EQ(viewer.urls[0].rfind("file:///", 0), 0u);
    EXPECT_NE(viewer.urls[0].find("/resources/Help/index.html#menus"), std::string::npos);
    EXPECT_NE(viewer.urls[1].find("/resources/Help/index.html"), std::string::npos);
    EXPECT_EQ(viewer.urls[1].find('#'), std::string::npos);
}

// Help opens through the desktop's launcher, xdg-open found on the PATH
// (here a stub that notes what it was given), and a notice says at once
// that the browser is opening it; it goes when the launcher has ended, or
// after a while. Without a launcher, an alert says that xdg-utils is
// missing and names the page's file, for the user to open by hand; when the
// launcher finds no browser, the alert that replaces the notice says so,
// and names the file as well.
TEST_F(ApplicationTest, HelpOpensThroughTheLauncherOrSaysWhatIsMissing) {
    char pattern[] = "/tmp/merrow-help-XXXXXX";
    // mkdtemp writes the unique name over the X characters, so the pattern has to be a writable
    // array.
    const std::filesystem::path folder = ::mkdtemp(pattern);
    std::filesystem::create_directories(folder / "with");
    std::filesystem::create_directories(folder / "without");
    const std::filesystem::path opened = folder / "opened";
    {
        std::ofstream stub(folder / "with" / "xdg-open");
        // The stub writes to a ".part" file and then renames it, so the file the test waits for is
        // complete from the moment it exists. The mv has its full path because PATH will hold
        // nothing but the stub's folder.
        stub << "#!/bin/sh\nprintf '%s' \"$1\" > '" << opened.string() << ".part'\n"
             << "/bin/mv '" << opened.string() << ".part' '" << opened.string() << "'\n";
    }
    // A file written by a stream is not executable, and the launcher has to be.
    std::filesystem::permissions(folder / "with" / "xdg-open", std::filesystem::perms::owner_all);
    // A launcher that finds no browser, as xdg-open on a minimal install.
    std::filesystem::create_directories(folder / "nothing");
    {
        std::ofstream stub(folder / "nothing" / "xdg-open");
        stub << "#!/bin/sh\nexit 3\n";
    }
    std::filesystem::permissions(folder / "nothing" / "xdg-open",
                                 std::filesystem::perms::owner_all);
    // Copied into a string, because the pointer from getenv may no longer hold once setenv has
    // changed the variable.
    const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    Application::RegisterHelpBook();
    AlertRecorder recorder;
    // An application started by an earlier test may be watching.
    ICSetLaunchEndedProc(nullptr, nullptr);
    ICSetLaunchFailedProc(nullptr, nullptr);

    ::setenv("PATH", (folder / "with").c_str(), 1);
    {
        // The notice's time passes only when the test says.
        struct StandingClock {
            Carbon::ManualEventClock clock{1000.0};
            StandingClock() { Carbon::SetEventClock(&clock); }
            // The clock is a local of this block, so it is withdrawn at the block's end; the later
            // parts wait in the event loop with real time.
            ~StandingClock() { Carbon::SetEventClock(nullptr); }
        } standing;
        Application::GotoHelpPage(nullptr, nullptr);
        // Looked for directly after the call, with no turn of the loop between: the notice must
        // not wait for the launcher.
        MacFramework::OpeningNotice* notice = MacFramework::OpeningNotice::GetCurrent();
        ASSERT_NE(notice, nullptr) << "nothing says that the page is opening";
        EXPECT_TRUE(IsWindowVisible(notice->GetWindowRef()));
        EXPECT_EQ(notice->GetTitle().to_utf8(), "Merrow Help");
        EXPECT_EQ(notice->GetMessage().to_utf8(), "Opening Merrow Help in your web browser…");
        // Looks up to 500 times, 20 milliseconds apart, so about 10 seconds before the checks
        // below fail. The event loop does not run meanwhile, so the notice cannot be taken down by
        // it.
        for (int wait = 0; wait < 500 && !std::filesystem::exists(opened); ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::ifstream in(opened);
        const std::string url{std::istreambuf_iterator<char>(in), {}};
        EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
        EXPECT_NE(url.find("/resources/Help/index.html"), std::string::npos) << url;
        EXPECT_TRUE(recorder.Alerts().empty());
        // Without a watch on the launcher, it goes by itself.
        standing.clock.Advance(MacFramework::OpeningNotice::kShownFor - 1);
        // Gives a timer that is due the chance to fire. One second is still left, so the notice
        // must stay.
        RunCurrentEventLoop(kEventDurationNoWait);
        EXPECT_NE(MacFramework::OpeningNotice::GetCurrent(), nullptr);
        // One second past the limit in all: kShownFor - 1 + 2 is kShownFor + 1.
        standing.clock.Advance(2);
        RunCurrentEventLoop(kEventDurationNoWait);
        EXPECT_EQ(MacFramework::OpeningNotice::GetCurrent(), nullptr);
        // Takes down a notice that is still there if the check above has failed, so that it cannot
        // disturb the next part.
        MacFramework::OpeningNotice::Dismiss();
    }

    ::setenv("PATH", (folder / "without").c_str(), 1);
    // The only folder on the PATH is empty, so no launcher is found. That is known within the
    // call, and the alert is expected before any turn of the loop.
    Application::GotoHelpPage(nullptr, nullptr);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_EQ(MacFramework::OpeningNotice::GetCurrent(), nullptr);
    const std::vector<RecordedAlert> alerts = recorder.Alerts();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, "Merrow could not open its help.");
    EXPECT_NE(alerts[0].explanation.find("xdg-utils"), std::string::npos) << alerts[0].explanation;
    EXPECT_NE(alerts[0].explanation.find("/resources/Help/index.html"), std::string::npos)
        << alerts[0].explanation;

    // Told once the launcher has ended, on the main thread.
    MacFramework::WatchForLinksWithoutLauncher();
    ::setenv("PATH", (folder / "nothing").c_str(), 1);
    Application::GotoHelpPage(nullptr, nullptr);
    ::setenv("PATH", path.c_str(), 1);
    // This launcher does start, so the notice comes up first; the failure is known only when the
    // launcher has ended.
    EXPECT_NE(MacFramework::OpeningNotice::GetCurrent(), nullptr);
    // The loop has to run here, as the end of the launcher is reported through it. Up to 500 turns
    // of 0.02 seconds give about 10 seconds, and the second alert ends the wait early.
    for (int wait = 0; wait < 500 && recorder.Alerts().size() < 2; ++wait) {
        RunCurrentEventLoop(0.02);
    }
    EXPECT_EQ(MacFramework::OpeningNotice::GetCurrent(), nullptr);
    MacFramework::OpeningNotice::Dismiss();
    ASSERT_EQ(recorder.Alerts().size(), 2u);
    // The alert at index 0 is the one for the missing launcher.
    const RecordedAlert nothing = recorder.Alerts()[1];
    EXPECT_EQ(nothing.message, "Merrow could not open the page.");
    EXPECT_NE(nothing.explanation.find("No web browser"), std::string::npos) << nothing.explanation;
    // The launcher was there, so its name must not come up: it is a browser that is missing.
    EXPECT_EQ(nothing.explanation.find("xdg"), std::string::npos) << nothing.explanation;
    EXPECT_NE(nothing.explanation.find("/resources/Help/index.html"), std::string::npos)
        << nothing.explanation;
    // The page is named by its path, not as a URL.
    EXPECT_EQ(nothing.explanation.find("file:"), std::string::npos) << nothing.explanation;

    // Watched, the notice goes once the launcher has handed the page over.
    std::filesystem::remove(opened);
    ::setenv("PATH", (folder / "with").c_str(), 1);
    Application::GotoHelpPage(nullptr, nullptr);
    ::setenv("PATH", path.c_str(), 1);
    EXPECT_NE(MacFramework::OpeningNotice::GetCurrent(), nullptr);
    // No manual clock is set now; the wait ends as soon as the notice has gone, or after about 10
    // seconds.
    for (int wait = 0; wait < 500 && MacFramework::OpeningNotice::GetCurrent() != nullptr; ++wait) {
        RunCurrentEventLoop(0.02);
    }
    EXPECT_EQ(MacFramework::OpeningNotice::GetCurrent(), nullptr);
    // The file from the first part was removed before this call, so its presence shows that the
    // launcher ran again.
    EXPECT_TRUE(std::filesystem::exists(opened));
    // Still the two from before: a page handed over raises no alert.
    EXPECT_EQ(recorder.Alerts().size(), 2u);
    MacFramework::OpeningNotice::Dismiss();
    // Ends the watch on the launcher, which would otherwise stay in force for the tests that
    // follow.
    ICSetLaunchEndedProc(nullptr, nullptr);
    ICSetLaunchFailedProc(nullptr, nullptr);
    std::filesystem::remove_all(folder);
}

TEST_F(ApplicationTest, ThePendingRelaunchRunsOnceAndACancelledQuitDropsIt) {
    int relaunched = 0;
    // Nothing is pending yet, so the call reports that it ran nothing.
    EXPECT_FALSE(Application::InvokeUpdateRelaunch());
    Application::SetUpdateRelaunch([&] { ++relaunched; });
    EXPECT_TRUE(Application::InvokeUpdateRelaunch());
    // The first call used the relaunch up, so the second finds none and the count stays at 1.
    EXPECT_FALSE(Application::InvokeUpdateRelaunch());
    EXPECT_EQ(relaunched, 1);
    Application::SetUpdateRelaunch([&] { ++relaunched; });
    // Dropping the relaunch also drops its reference to the local counter before the test returns.
    Application::CancelQuit();
    EXPECT_FALSE(Application::InvokeUpdateRelaunch());
    EXPECT_EQ(relaunched, 1);
}

TEST_F(ApplicationTest, InitializeTeachesFileURLCoercions) {
    TestApplication application;
    // Called directly, without Main, as the coercions must be there before any loop runs.
    ASSERT_TRUE(application.Initialize());
    // A folder that exists, because a file reference, unlike a URL, can only be made for something
    // that is there.
    const std::string path = "/tmp";
    AEDesc text{typeNull, nullptr};
    AECreateDesc('TEXT', path.data(), static_cast<Size>(path.size()), &text);
    AEDesc url{typeNull, nullptr};
    // The path goes from text to a file URL, and below from that URL to a file reference, so each
    // step uses the result of the one before.
    ASSERT_EQ(AECoerceDesc(&text, 'furl', &url), noErr);
    AEDesc back{typeNull, nullptr};
    ASSERT_EQ(AECoerceDesc(&url, 'fsrf', &back), noErr);
    EXPECT_EQ(back.descriptorType, DescType('fsrf'));
    AEDisposeDesc(&text);
    AEDisposeDesc(&url);
    AEDisposeDesc(&back);
}

// Activation as the windowing system reports it: the presented window takes
// the focus when it shows, Qt's application turns active, and 'appl' 1
// reaches the application, which selects the front window; scripts then see
// the program in front.
class ActivationRecorder : public TestApplication {
public:
    // Notes the kind and then passes the event on, so the application still handles it and its
    // answer is returned unchanged.
    OSStatus HandleEvent(EventHandlerCallRef callRef, EventRef event) override {
        if (GetEventClass(event) == kEventClassApplication) {
            kinds.push_back(GetEventKind(event));
        }
        return TestApplication::HandleEvent(callRef, event);
    }
    std::vector<UInt32> kinds;
};

TEST_F(ApplicationTest, ActivationFollowsTheWindowingSystem) {
    Carbon::EnsureGuiApplication();
    Carbon::StartPresenter();
    ActivationRecorder application;
    const Rect content{100, 100, 300, 400};
    WindowRef window = nullptr;
    ASSERT_EQ(
        CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &content, &window),
        noErr);
    ShowWindow(window);
    // Polls until the activation arrived; a bounded number of looks, so a
    // windowing system that never activates fails rather than hangs.
    struct Poll {
        ActivationRecorder* application;
        // Counted up only while no activation has come. At one look every 0.01 seconds the limit
        // of 500 is reached after about 5 seconds.
        int looks = 0;
        static void Look(EventLoopTimerRef, void* data) {
            auto* poll = static_cast<Poll*>(data);
            if (!poll->application->kinds.empty() || ++poll->looks > 500) {
                Application::QuitApplication();
            }
        }
    } poll{&application};
    EventLoopTimerRef timer = nullptr;
    // The timer holds the address of poll, a local, so it is removed as soon as Main returns.
    InstallEventLoopTimer(GetMainEventLoop(), 0.01, 0.01, &Poll::Look, &poll, &timer);
    application.Main();
    RemoveEventLoopTimer(timer);
    // Main also returns when the looks run out, so this tells an activation from a timeout before
    // the first kind is read.
    ASSERT_FALSE(application.kinds.empty());
    EXPECT_EQ(application.kinds.front(), UInt32(kEventAppActivated));
    EXPECT_TRUE(IsWindowActive(window));
    // The counterpart of the earlier test, where no window was shown and the same property was
    // false.
    EXPECT_EQ(Property<Boolean>('pisf', typeBoolean), Boolean(true));
    DisposeWindow(window);
    Carbon::StopPresenter();
}

} // namespace
