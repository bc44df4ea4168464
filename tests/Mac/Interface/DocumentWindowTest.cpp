// Document windows on real files in a scratch folder: closing by every
// saving option, the save dialogs' answers, quitting over unsaved windows
// and the review order, untitled names, titles that follow a file renamed
// or thrown away, and scripts that save and close a document in a window.
#include "Interface/Documents/DocumentWindow.h"
#include "Interface/Application/Application.h"
#include "Interface/Documents/Document.h"

#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"

#include "Platform/AEDescWrapper.h"
#include "Platform/AEStreamWrapper.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileType.h"
#include "Platform/OpenFileHandle.h"
#include "Platform/String.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <Carbon/Navigation.h>
#include <Carbon/StaticControls.h>
#include <Carbon/WindowProxy.h>
#include <CoreServices/AEInteraction.h>
#include <CoreServices/AEObjects.h>
#include <CoreServices/NavigationReply.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using AppleEventWrappers::Desc;
using MacFramework::Application;
using MacFramework::Document;
using MacFramework::DocumentWindow;
using VantPlatform::FileSpecification;
namespace fs = std::filesystem;

namespace {

class TestDocument : public Document {
public:
    explicit TestDocument(bool* destroyed)
        : mDestroyed(destroyed) {}
    ~TestDocument() override { *mDestroyed = true; }

    std::uint32_t GetAppleEventObjectClass() const override { return 'docu'; }
    bool IsModified() override { return mModified; }
    const VantPlatform::FileType& GetDefaultFileType() const override {
        return VantPlatform::FileType::MerrowDocument();
    }
    void SaveInto(const FileSpecification& file) override {
        if (mSaveFails) {
            throw std::runtime_error("the disk is full");
        }
        VantPlatform::OpenFileHandle handle(file, fsRdWrPerm);
        handle.Write(mContents.data(), static_cast<unsigned long>(mContents.size()));
        mModified = false;
    }
    void BringToFront() override {}

    void Edit(const std::string& contents) {
        mContents = contents;
        mModified = true;
        CheckDocumentModificationState();
    }

    std::string mContents = "contents";
    bool mModified = false;
    bool mSaveFails = false;

private:
    bool* mDestroyed;
};

class TestWindow : public DocumentWindow {
public:
    TestWindow(TestDocument* document, bool autoSave, bool* destroyed)
        : DocumentWindow(document, kDocumentWindowClass)
        , mAutoSave(autoSave)
        , mDestroyed(destroyed) {}
    bool AutoSaveOnClose() const override { return mAutoSave; }
    bool CanRevertToSaved() const override { return mCanRevert; }
    void RevertToSaved() override { ++mReverts; }

    bool mCanRevert = false;
    int mReverts = 0;

protected:
    ~TestWindow() override { *mDestroyed = true; }

private:
    bool mAutoSave;
    bool* mDestroyed;
};

// One document in its window, and whether each is gone.
struct Opened {
    TestDocument* document = nullptr;
    TestWindow* window = nullptr;
    bool documentGone = false;
    bool windowGone = false;
};

// Passes the Navigation dialogs on to the driver, keeping the message of
// each application-modal one (here: the review dialog).
class ReviewRecorder : public Carbon::NavDialogPresenter {
public:
    explicit ReviewRecorder(CarbonDriver& driver)
        : mDriver(driver)
        , mPrevious(Carbon::GetNavDialogPresenter()) {
        Carbon::SetNavDialogPresenter(this);
    }
    ~ReviewRecorder() override { Carbon::SetNavDialogPresenter(mPrevious); }
    ReviewRecorder(const ReviewRecorder&) = delete;
    ReviewRecorder& operator=(const ReviewRecorder&) = delete;

    bool PresentNavDialog(NavDialogRef dialog) override {
        HIViewRef message = nullptr;
        const HIViewID id{Carbon::kNavControlSignature, Carbon::kNavMessageTextID};
        WindowRef window = NavDialogGetWindow(dialog);
        WindowRef parent = nullptr;
        const bool sheet = GetSheetWindowParent(window, &parent) == noErr && parent != nullptr;
        if (window != nullptr && !sheet &&
            HIViewFindByID(HIViewGetRoot(window), id, &message) == noErr) {
            if (CFStringRef text = HIViewCopyText(message)) {
                messages.push_back(MacFramework::String::AlreadyRetained(text).to_utf8());
            }
        }
        return mDriver.PresentNavDialog(dialog);
    }

    std::vector<std::string> messages;

private:
    CarbonDriver& mDriver;
    Carbon::NavDialogPresenter* mPrevious;
};

class DocumentWindowTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        fs::create_directories(PathOf("home/Documents"));
        fs::create_directories(PathOf("data/Trash/files"));
        fs::create_directories(PathOf("docs"));
        mHome.emplace("HOME", PathOf("home").c_str());
        mConfig.emplace("XDG_CONFIG_HOME", PathOf("config").c_str());
        mDataHome.emplace("XDG_DATA_HOME", PathOf("data").c_str());
    }
    void TearDown() override {
        DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        DocumentWindow::CancelReview();
        mDriver.Pump();
        mOpened.clear();
        mDataHome.reset();
        mConfig.reset();
        mHome.reset();
        ScratchFolder::TearDown();
    }

    // A shown window of a document, bound to the file under the scratch
    // folder when one is named.
    Opened& Open(const char* file = nullptr, bool modified = false, bool autoSave = false,
                 bool readOnly = false) {
        Opened& opened = mOpened.emplace_back();
        opened.document = new TestDocument(&opened.documentGone);
        opened.document->SetReadOnly(readOnly);
        if (file != nullptr) {
            opened.document->SetFile(FileSpecification(PathOf(file)).GetFSRef());
        }
        opened.document->mModified = modified;
        opened.window = new TestWindow(opened.document, autoSave, &opened.windowGone);
        opened.window->InitialDisplay(kWindowCascadeOnMainScreen, false);
        return opened;
    }

    static std::string Title(const Opened& opened) { return opened.window->GetTitle().to_utf8(); }

    // Whether the event loop was told to end: a loop run now returns at
    // once without taking the event queued before it.
    bool LoopEnded() {
        struct Probe {
            bool ran = false;
            void Run() {
                if (!ran) {
                    ran = true;
                    QuitApplicationEventLoop();
                }
            }
        };
        static Probe sProbe;
        sProbe.ran = false;
        Application::CallDelegateInMainThread(
            fastdelegate::FastDelegate0<void>(&sProbe, &Probe::Run));
        RunApplicationEventLoop();
        const bool ended = !sProbe.ran;
        sProbe.ran = true; // the probe left in the queue does nothing
        mDriver.Pump();
        return ended;
    }

    static void Activate() {
        EventRef event = nullptr;
        CreateEvent(nullptr, kEventClassApplication, kEventAppActivated, GetCurrentEventTime(), 0,
                    &event);
        SendEventToEventTarget(event, GetApplicationEventTarget());
        ReleaseEvent(event);
    }

    CarbonDriver mDriver;
    Application mApplication;
    std::deque<Opened> mOpened;
    std::optional<ScopedEnvironment> mHome;
    std::optional<ScopedEnvironment> mConfig;
    std::optional<ScopedEnvironment> mDataHome;
};

// Closing a window by each saving option, over every kind of document.
TEST_F(DocumentWindowTest, CloseTable) {
    enum Saved { kNotSaved, kIntoItsFile, kIntoDocuments };
    struct Case {
        const char* name;
        bool modified;
        bool hasFile;
        bool autoSave;
        OSType saving;
        Saved saved;
        bool asks;
        bool closes;
        bool readOnly = false;
    };
    const Case cases[] = {
        {"unmodified closes", false, true, false, 'ask ', kNotSaved, false, true},
        {"unmodified untitled closes", false, false, false, 'ask ', kNotSaved, false, true},
        {"unmodified, yes: nothing to save", false, true, false, 'yes ', kNotSaved, false, true},
        {"modified asks", true, true, false, 'ask ', kNotSaved, true, false},
        {"modified untitled asks", true, false, false, 'ask ', kNotSaved, true, false},
        {"auto-save saves silently", true, true, true, 'ask ', kIntoItsFile, false, true},
        {"auto-save without a file asks", true, false, true, 'ask ', kNotSaved, true, false},
        {"yes saves", true, true, false, 'yes ', kIntoItsFile, false, true},
        {"yes saves untitled into Documents", true, false, false, 'yes ', kIntoDocuments, false,
         true},
        {"no drops the changes", true, true, false, 'no  ', kNotSaved, false, true},
        {"no drops, auto-save or not", true, true, true, 'no  ', kNotSaved, false, true},
        // A document opened read-only is saved as an untitled one is.
        {"read-only asks", true, true, false, 'ask ', kNotSaved, true, false, true},
        {"read-only with auto-save asks", true, true, true, 'ask ', kNotSaved, true, false, true},
        {"read-only, yes: into Documents", true, true, false, 'yes ', kIntoDocuments, false, true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(PathOf("home/Documents"));
        fs::create_directories(PathOf("home/Documents"));
        Write("docs/Plan.mwd", "old");
        Opened& opened =
            Open(c.hasFile ? "docs/Plan.mwd" : nullptr, c.modified, c.autoSave, c.readOnly);
        opened.document->mContents = "new";

        opened.window->HandleCloseRequest(c.saving, nullptr);

        EXPECT_EQ(opened.windowGone, c.closes);
        EXPECT_EQ(opened.documentGone, c.closes);
        if (!c.closes) {
            EXPECT_EQ(opened.window->GetDialogKind(), 1u) << "the save-changes sheet";
            // Asking again while the sheet shows opens no second one.
            opened.window->HandleCloseRequest(c.saving, nullptr);
            EXPECT_FALSE(opened.windowGone);
            EXPECT_TRUE(mDriver.AnswerNav(kNavUserActionDontSaveChanges));
            EXPECT_TRUE(opened.windowGone);
        }
        EXPECT_EQ(Read(PathOf("docs/Plan.mwd")), c.saved == kIntoItsFile ? "new" : "old");
        EXPECT_EQ(Listing(PathOf("home/Documents")),
                  c.saved == kIntoDocuments ? "Untitled-1.mwd" : "");
        EXPECT_EQ(Listing(PathOf("docs")), "Plan.mwd");
    }
    EXPECT_EQ(DocumentWindow::CountOpenDocumentWindows(), 0);
}

// A window of a document opened read-only says so in its title; Save asks
// for a name, as Save As does, proposing the file's own; saved under
// another name, the window shows that file, writable.
TEST_F(DocumentWindowTest, AReadOnlyDocumentSavesUnderAnotherName) {
    Write("docs/Plan.mwd", "old");
    Opened& opened = Open("docs/Plan.mwd", true, false, true);
    EXPECT_EQ(Title(opened), "Plan.mwd (read-only)");
    EXPECT_EQ(opened.window->GetSaveName().to_utf8(), "Plan.mwd");
    HICommand save{};
    save.commandID = 'save';
    EXPECT_EQ(opened.window->ProcessCommand(save, 0), noErr);
    ASSERT_EQ(opened.window->GetDialogKind(), 2u) << "the save-as sheet";
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs, PathOf("docs/Mine.mwd").string()));
    EXPECT_EQ(Read(PathOf("docs/Plan.mwd")), "old");
    EXPECT_EQ(Read(PathOf("docs/Mine.mwd")), "contents");
    EXPECT_EQ(Title(opened), "Mine.mwd");
    EXPECT_FALSE(opened.document->IsReadOnly());
}

// Save in the save-changes sheet of an untitled window opens the save-as
// sheet; cancelling it keeps the window open, forgets the close that was
// to follow, and cancels the quit that asked.
TEST_F(DocumentWindowTest, UntitledSaveChangesThenCancelledSaveAs) {
    Opened& opened = Open(nullptr, true);
    mApplication.Quit('ask ');
    EXPECT_TRUE(Application::IsQuitInProgress());
    ASSERT_EQ(opened.window->GetDialogKind(), 1u);

    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveChanges));
    ASSERT_EQ(opened.window->GetDialogKind(), 2u) << "the save-as sheet";
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionCancel));

    EXPECT_FALSE(opened.windowGone);
    EXPECT_FALSE(Application::IsQuitInProgress());
    EXPECT_FALSE(DocumentWindow::IsReviewingBeforeQuit());
    EXPECT_FALSE(LoopEnded());

    // A later Save As saves and names the window, which stays open.
    opened.window->HandleSaveAs();
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs, PathOf("docs/Kept.mwd").string()));
    EXPECT_FALSE(opened.windowGone);
    EXPECT_EQ(Title(opened), "Kept.mwd");
    EXPECT_EQ(Read(PathOf("docs/Kept.mwd")), "contents");
    EXPECT_FALSE(IsWindowModified(opened.window->GetWindowRef()));

    // Save, then Save As from the save-changes sheet: both close.
    opened.document->Edit("again");
    opened.window->HandleCloseRequest('ask ', nullptr);
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveChanges));
    EXPECT_TRUE(opened.windowGone);
    EXPECT_EQ(Read(PathOf("docs/Kept.mwd")), "again");
    Opened& untitled = Open(nullptr, true);
    untitled.window->HandleCloseRequest('ask ', nullptr);
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveChanges));
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveAs, PathOf("docs/Named.mwd").string()));
    EXPECT_TRUE(untitled.windowGone);
    EXPECT_EQ(Read(PathOf("docs/Named.mwd")), "contents");
}

// Quitting asks nothing without unsaved windows, shows one window's sheet
// for one, and the review dialog for several.
TEST_F(DocumentWindowTest, QuitOverUnsavedWindows) {
    struct Case {
        const char* name;
        int modified;
        bool sheet;
        const char* review; // the review dialog's count, or none
    };
    const Case cases[] = {
        {"none modified: ends", 0, false, nullptr},
        {"one modified: its sheet", 1, true, nullptr},
        {"three modified: the review", 3, false, "You have 3 documents"},
    };
    ReviewRecorder recorder(mDriver);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("docs/Plan.mwd", "old");
        Open("docs/Plan.mwd", false);
        Open("docs/Plan.mwd", true, true); // saves itself on quitting
        std::vector<Opened*> unsaved;
        for (int i = 0; i < c.modified; ++i) {
            unsaved.push_back(&Open(nullptr, true));
        }
        recorder.messages.clear();
        // Discarding them all ends the loop and closes nothing.
        mDriver.AnswerNextNav(kNavUserActionDiscardDocuments);
        mApplication.Quit('ask ');

        EXPECT_EQ(LoopEnded(), !c.sheet);
        EXPECT_EQ(Read(PathOf("docs/Plan.mwd")), "contents") << "the auto-saved one";
        int sheets = 0;
        for (Opened* opened : unsaved) {
            sheets += opened->window->GetDialogKind() == 1 ? 1 : 0;
        }
        EXPECT_EQ(sheets, c.sheet ? 1 : 0);
        if (c.review != nullptr) {
            ASSERT_EQ(recorder.messages.size(), 1u);
            EXPECT_EQ(recorder.messages[0].rfind(c.review, 0), 0u) << recorder.messages[0];
        } else {
            EXPECT_TRUE(recorder.messages.empty());
        }
        EXPECT_EQ(DocumentWindow::CountOpenDocumentWindows(), 2 + c.modified);
        DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        DocumentWindow::CancelReview();
    }
}

// Quit 'yes ' saves everything, untitled documents into Documents; quit
// 'no  ' closes everything unsaved.
TEST_F(DocumentWindowTest, QuitSavingOrDiscardingEverything) {
    Write("docs/Plan.mwd", "old");
    Opened& bound = Open("docs/Plan.mwd", true);
    Open(nullptr, true);
    mApplication.Quit('yes ');
    EXPECT_TRUE(LoopEnded());
    EXPECT_EQ(Read(PathOf("docs/Plan.mwd")), "contents");
    // Still open, and so held.
    EXPECT_EQ(Listing(PathOf("home/Documents")), ".Untitled-1.mwd.lock Untitled-1.mwd");
    EXPECT_FALSE(bound.windowGone) << "the application closes them as it ends";

    bound.document->Edit("dropped");
    mApplication.Quit('no  ');
    EXPECT_TRUE(LoopEnded());
    EXPECT_EQ(DocumentWindow::CountOpenDocumentWindows(), 0);
    EXPECT_EQ(Read(PathOf("docs/Plan.mwd")), "contents");
}

// The review shows the modified windows first, front to back, and asks
// about each in turn; the unchanged one goes to the back and is not asked
// about; the loop ends after the last answer.
TEST_F(DocumentWindowTest, ReviewOrder) {
    Write("docs/A.mwd", "old");
    Write("docs/B.mwd", "old");
    Write("docs/C.mwd", "old");
    Opened& back = Open("docs/A.mwd", true);
    Opened& middle = Open("docs/B.mwd", true);
    Opened& front = Open("docs/C.mwd", false);
    ASSERT_EQ(FrontWindow(), front.window->GetWindowRef());

    mDriver.AnswerNextNav(kNavUserActionReviewDocuments);
    mApplication.Quit('ask ');

    const std::vector<DocumentWindow*> expected = {middle.window, back.window, front.window};
    EXPECT_EQ(DocumentWindow::GetOpenDocumentWindows(), expected);
    EXPECT_EQ(GetFrontWindowOfClass(kDocumentWindowClass, false), middle.window->GetWindowRef());
    EXPECT_EQ(GetNextWindowOfClass(middle.window->GetWindowRef(), kDocumentWindowClass, false),
              back.window->GetWindowRef());
    EXPECT_EQ(GetNextWindowOfClass(back.window->GetWindowRef(), kDocumentWindowClass, false),
              front.window->GetWindowRef());
    EXPECT_EQ(middle.window->GetDialogKind(), 1u);
    EXPECT_EQ(back.window->GetDialogKind(), 0u);

    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveChanges));
    EXPECT_TRUE(middle.windowGone);
    EXPECT_EQ(Read(PathOf("docs/B.mwd")), "contents");
    EXPECT_EQ(back.window->GetDialogKind(), 1u);
    EXPECT_FALSE(LoopEnded());

    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionDontSaveChanges));
    EXPECT_TRUE(back.windowGone);
    EXPECT_EQ(Read(PathOf("docs/A.mwd")), "old");
    EXPECT_FALSE(front.windowGone);
    EXPECT_TRUE(LoopEnded());
}

// A modified window the user brings forward during a review asks at once.
TEST_F(DocumentWindowTest, AWindowBroughtForwardDuringAReviewAsks) {
    Opened& first = Open(nullptr, true);
    Opened& second = Open(nullptr, true);
    mDriver.AnswerNextNav(kNavUserActionReviewDocuments);
    mApplication.Quit('ask ');
    ASSERT_EQ(second.window->GetDialogKind(), 1u);
    EXPECT_EQ(first.window->GetDialogKind(), 0u);
    SelectWindow(first.window->GetWindowRef());
    mDriver.Pump();
    EXPECT_EQ(first.window->GetDialogKind(), 1u);
    // Cancelling any sheet cancels the review and the quit.
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionCancel));
    EXPECT_EQ(first.window->GetDialogKind(), 0u);
    EXPECT_FALSE(Application::IsQuitInProgress());
    EXPECT_FALSE(DocumentWindow::IsReviewingBeforeQuit());
}

// A quit asked for again while the quit asks its question (the review
// dialog, a window's question as the review goes through them) is the same
// request: the person's Cancel ends it, and nothing asks again.
TEST_F(DocumentWindowTest, AQuitAskedAgainWhileTheQuitAsksIsTheSameRequest) {
    ReviewRecorder recorder(mDriver);
    for (const bool onTheSheet : {false, true}) {
        SCOPED_TRACE(onTheSheet ? "a window's question" : "the review dialog");
        Opened& first = Open(nullptr, true);
        Opened& second = Open(nullptr, true);
        if (onTheSheet) {
            mDriver.AnswerNextNav(kNavUserActionReviewDocuments);
            mApplication.Quit('ask ');
            ASSERT_EQ(second.window->GetDialogKind(), 1u);
            mApplication.Quit('ask ');
            mDriver.AdvanceClock(0.2);
            EXPECT_EQ(recorder.messages.size(), 1u) << "the review dialog came back";
            ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionCancel));
        } else {
            mDriver.OnNextModalLoop([&](WindowRef) {
                mApplication.Quit('ask ');
                mDriver.AnswerNav(kNavUserActionCancel);
            });
            mApplication.Quit('ask ');
        }
        mDriver.AdvanceClock(0.2);
        EXPECT_EQ(recorder.messages.size(), 1u) << "the review dialog came back";
        EXPECT_FALSE(Application::IsQuitInProgress());
        EXPECT_FALSE(DocumentWindow::IsReviewingBeforeQuit());
        EXPECT_EQ(first.window->GetDialogKind(), 0u);
        EXPECT_EQ(second.window->GetDialogKind(), 0u);
        EXPECT_FALSE(LoopEnded());
        DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        recorder.messages.clear();
    }
}

// A save that fails while quitting reviews the windows ends the review and
// the quit, in words; the windows stay, and a later quit asks again.
TEST_F(DocumentWindowTest, AFailedSaveEndsTheReviewAndTheProgramIsUsedOn) {
    Write("docs/Plan.mwd", "old");
    Opened& failing = Open("docs/Plan.mwd", true);
    failing.document->mSaveFails = true;
    Opened& other = Open(nullptr, false);
    mApplication.Quit('ask ');
    mDriver.Pump();
    ASSERT_EQ(failing.window->GetDialogKind(), 1u);
    mDriver.ForgetShownAlerts();
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveChanges));
    mDriver.Pump();
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1u);
    EXPECT_NE(mDriver.GetShownAlerts()[0].description.explanation.find("disk is full"),
              std::string::npos);
    EXPECT_FALSE(DocumentWindow::IsReviewingBeforeQuit());
    EXPECT_FALSE(Application::IsQuitInProgress());
    EXPECT_FALSE(failing.windowGone);
    EXPECT_FALSE(other.windowGone);
    EXPECT_EQ(Read(PathOf("docs/Plan.mwd")), "old");

    // Bringing the window forward asks nothing now; a second quit asks
    // again, and saves.
    SelectWindow(other.window->GetWindowRef());
    SelectWindow(failing.window->GetWindowRef());
    mDriver.Pump();
    EXPECT_EQ(failing.window->GetDialogKind(), 0u);
    failing.document->mSaveFails = false;
    mApplication.Quit('ask ');
    mDriver.Pump();
    ASSERT_EQ(failing.window->GetDialogKind(), 1u);
    ASSERT_TRUE(mDriver.AnswerNav(kNavUserActionSaveChanges));
    EXPECT_TRUE(LoopEnded());
    EXPECT_EQ(Read(PathOf("docs/Plan.mwd")), "contents");
}

TEST_F(DocumentWindowTest, UntitledWindowsTakeTheFirstFreeNumber) {
    Opened& one = Open();
    Opened& two = Open();
    Opened& three = Open();
    EXPECT_EQ(Title(one), "Untitled 1");
    EXPECT_EQ(Title(two), "Untitled 2");
    EXPECT_EQ(Title(three), "Untitled 3");
    two.window->HandleCloseRequest('ask ', nullptr);
    ASSERT_TRUE(two.windowGone);
    EXPECT_EQ(Title(Open()), "Untitled 2");
    EXPECT_EQ(Title(Open()), "Untitled 4");
}

// The save commands' menu items, and what the commands do.
TEST_F(DocumentWindowTest, SaveCommands) {
    struct Case {
        const char* name;
        bool hasFile;
        bool modified;
        bool save;
        bool revert;
    };
    const Case cases[] = {
        {"unmodified with a file", true, false, false, false},
        {"modified with a file", true, true, true, true},
        {"untitled", false, false, true, false},
        {"modified untitled", false, true, true, false},
    };
    MenuRef menu = nullptr;
    ASSERT_EQ(CreateNewMenu(200, 0, &menu), noErr);
    for (OSType command : {'save', 'svas', 'rvrt'}) {
        AppendMenuItemTextWithCFString(menu, CFSTR("item"), 0, command, nullptr);
    }
    Write("docs/Plan.mwd", "old");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Opened& opened = Open(c.hasFile ? "docs/Plan.mwd" : nullptr, c.modified);
        opened.window->mCanRevert = true;
        for (MenuItemIndex item = 1; item <= 3; ++item) {
            HICommand command{};
            command.attributes = kHICommandFromMenu;
            GetMenuItemCommandID(menu, item, &command.commandID);
            command.menu.menuRef = menu;
            command.menu.menuItemIndex = item;
            EXPECT_EQ(opened.window->UpdateMenuCommandStatus(command), noErr);
        }
        EXPECT_EQ(IsMenuItemEnabled(menu, 1), c.save);
        EXPECT_TRUE(IsMenuItemEnabled(menu, 2));
        EXPECT_EQ(IsMenuItemEnabled(menu, 3), c.revert);

        // 'save' saves a file even when unmodified, and asks an untitled
        // document for a name.
        Write("docs/Plan.mwd", "old");
        HICommand save{};
        save.commandID = 'save';
        EXPECT_EQ(opened.window->ProcessCommand(save, 0), noErr);
        EXPECT_EQ(Read(PathOf("docs/Plan.mwd")), c.hasFile ? "contents" : "old");
        EXPECT_EQ(opened.window->GetDialogKind(), c.hasFile ? 0u : 2u);
        if (!c.hasFile) {
            EXPECT_TRUE(mDriver.AnswerNav(kNavUserActionCancel));
        }
        opened.window->HandleCloseRequest('no  ', nullptr);
    }
    ReleaseMenu(menu);
}

TEST_F(DocumentWindowTest, RevertAsksFirstAndOnlyInAWindowThatCanRevert) {
    Write("docs/Plan.mwd", "old");
    Opened& opened = Open("docs/Plan.mwd", true);
    HICommand revert{};
    revert.commandID = 'rvrt';
    // A window that cannot revert leaves the command, disabled, to others.
    MenuRef menu = nullptr;
    ASSERT_EQ(CreateNewMenu(200, 0, &menu), noErr);
    AppendMenuItemTextWithCFString(menu, CFSTR("Revert"), 0, 'rvrt', nullptr);
    revert.attributes = kHICommandFromMenu;
    revert.menu.menuRef = menu;
    revert.menu.menuItemIndex = 1;
    EXPECT_EQ(opened.window->UpdateMenuCommandStatus(revert), noErr);
    EXPECT_FALSE(IsMenuItemEnabled(menu, 1));
    EXPECT_EQ(opened.window->ProcessCommand(revert, 0), eventNotHandledErr);
    EXPECT_TRUE(mDriver.GetShownAlerts().empty());
    ReleaseMenu(menu);

    // One that can asks: Cancel keeps the changes, Revert reverts.
    opened.window->mCanRevert = true;
    struct Row {
        DialogItemIndex answer;
        int reverts;
    };
    for (const Row row : {Row{kAlertStdAlertCancelButton, 0}, Row{kAlertStdAlertOKButton, 1}}) {
        SCOPED_TRACE(row.answer);
        mDriver.ForgetShownAlerts();
        mDriver.AnswerNextAlert(row.answer);
        EXPECT_EQ(opened.window->ProcessCommand(revert, 0), noErr);
        EXPECT_EQ(opened.window->mReverts, row.reverts);
        ASSERT_EQ(mDriver.GetShownAlerts().size(), 1U);
        const Carbon::AlertDescription& alert = mDriver.GetShownAlerts()[0].description;
        EXPECT_EQ(alert.type, kAlertCautionAlert);
        EXPECT_NE(alert.message.find("Plan"), std::string::npos) << alert.message;
        EXPECT_EQ(alert.okText, "Revert");
        EXPECT_EQ(alert.cancelText, "Cancel");
    }
    // Nothing to revert to: an unmodified document is not asked about.
    opened.document->mModified = false;
    mDriver.ForgetShownAlerts();
    EXPECT_EQ(opened.window->ProcessCommand(revert, 0), noErr);
    EXPECT_TRUE(mDriver.GetShownAlerts().empty());
    EXPECT_EQ(opened.window->mReverts, 1);
}

// Renamed, moved to another folder, thrown into the trash or deleted while
// the program was behind: on activation the window's title and file follow
// the file, an unmodified window of a trashed file closes, a modified one
// becomes untitled and asks, and a deleted file changes nothing.
TEST_F(DocumentWindowTest, FilesChangedWhileInactive) {
    Write("docs/Renamed.mwd", "x");
    Write("docs/Moved.mwd", "x");
    Write("docs/Trashed.mwd", "x");
    Write("docs/Kept.mwd", "x");
    Write("docs/Deleted.mwd", "x");
    Opened& renamed = Open("docs/Renamed.mwd");
    Opened& moved = Open("docs/Moved.mwd");
    Opened& trashed = Open("docs/Trashed.mwd");
    Opened& kept = Open("docs/Kept.mwd", true);
    Opened& deleted = Open("docs/Deleted.mwd");
    AliasHandle before = nullptr;
    ASSERT_EQ(GetWindowProxyAlias(renamed.window->GetWindowRef(), &before), noErr);
    DisposeHandle(reinterpret_cast<Handle>(before));

    fs::rename(PathOf("docs/Renamed.mwd"), PathOf("docs/New name.mwd"));
    fs::create_directories(PathOf("filed"));
    fs::rename(PathOf("docs/Moved.mwd"), PathOf("filed/Moved.mwd"));
    fs::create_directories(PathOf("data/Trash/files/Old"));
    fs::rename(PathOf("docs/Trashed.mwd"), PathOf("data/Trash/files/Old/Trashed.mwd"));
    fs::rename(PathOf("docs/Kept.mwd"), PathOf("data/Trash/files/Kept.mwd"));
    fs::remove(PathOf("docs/Deleted.mwd"));
    Activate();

    EXPECT_EQ(Title(renamed), "New name.mwd");
    EXPECT_EQ(FileSpecification(moved.document->GetFile()).AsPath(), PathOf("filed/Moved.mwd"));
    EXPECT_EQ(Title(moved), "Moved.mwd");
    EXPECT_TRUE(moved.document->HasFile());
    EXPECT_TRUE(trashed.windowGone);
    ASSERT_FALSE(kept.windowGone);
    EXPECT_FALSE(kept.document->HasFile());
    EXPECT_EQ(Title(kept), "Untitled 1");
    EXPECT_EQ(kept.window->GetDialogKind(), 1u);
    OSType type = 0;
    ASSERT_EQ(GetWindowProxyCreatorAndType(kept.window->GetWindowRef(), nullptr, &type), noErr);
    EXPECT_EQ(type, VantPlatform::FileType::MerrowDocument().GetType());
    EXPECT_EQ(Title(deleted), "Deleted.mwd");
    EXPECT_TRUE(deleted.document->HasFile());

    // Closed by a script while its sheet shows, the window takes the sheet
    // with it, unanswered.
    kept.window->HandleCloseRequest('no  ', nullptr);
    EXPECT_TRUE(kept.windowGone);
    EXPECT_EQ(CarbonDriver::GetFrontNavDialog(), nullptr);
}

// After a proxy-icon drag the window checks its file at once and for 15 s
// more; a file renamed in that time is followed, and the checks stop.
TEST_F(DocumentWindowTest, TheFileIsFollowedAfterAProxyDrag) {
    Write("docs/Plan.mwd", "x");
    Opened& opened = Open("docs/Plan.mwd");
    EventRef drag = nullptr;
    CreateEvent(nullptr, kEventClassWindow, 129, GetCurrentEventTime(), 0, &drag);
    SendEventToEventTarget(drag, GetWindowEventTarget(opened.window->GetWindowRef()));
    ReleaseEvent(drag);

    mDriver.AdvanceClock(1.0);
    fs::rename(PathOf("docs/Plan.mwd"), PathOf("docs/Plan moved.mwd"));
    mDriver.AdvanceClock(0.25);
    EXPECT_EQ(Title(opened), "Plan moved.mwd");

    // The title bar shows the proxy icon beside the new name.
    Carbon::EnsureGuiApplication();
    EXPECT_TRUE(mDriver.Snapshot(opened.window->GetWindowRef(), PathOf("window.png").c_str()));

    mDriver.AdvanceClock(14.0);
    fs::rename(PathOf("docs/Plan moved.mwd"), PathOf("docs/Too late.mwd"));
    mDriver.AdvanceClock(5.0);
    EXPECT_EQ(Title(opened), "Plan moved.mwd");
}

// A script saves a document shown in a window to a new file, then closes it
// with the saving option written as a type code; the window closes too.
// The documents are the application's 'docu' elements, in window order.
TEST_F(DocumentWindowTest, ScriptedSaveAndCloseOfADocumentInAWindow) {
    Opened& back = Open();
    Opened& front = Open(nullptr, true);
    EXPECT_EQ(mApplication.CountElements('docu'), 2);
    EXPECT_EQ(mApplication.FindElementByIndex('docu', 0), front.document);
    EXPECT_EQ(mApplication.FindElementByIndex('docu', 1), back.document);
    AppleEventWrappers::Stream property;
    front.window->GetProperty('docu', property, typeWildCard);
    EXPECT_EQ(Desc(property).descriptorType, typeObjectSpecifier);

    auto send = [](Document* document, AEEventID id, const std::map<AEKeyword, Desc>& params) {
        AppleEvent event{typeNull, nullptr};
        AECreateAppleEvent('core', id, nullptr, kAutoGenerateReturnID, kAnyTransactionID, &event);
        for (const auto& [keyword, value] : params) {
            AEPutParamDesc(&event, keyword, &value);
        }
        AEDesc reply{typeNull, nullptr};
        const OSErr status = document->HandleAppleEventAsDirectObject('core', id, &event, &reply);
        AEDisposeDesc(&event);
        return status;
    };
    const std::string url = "file://" + PathOf("docs/Scripted.mwd").string();
    EXPECT_EQ(send(front.document, 'save',
                   {{'kfil', Desc(typeFileURL, url.data(), static_cast<UInt32>(url.size()))}}),
              noErr);
    EXPECT_EQ(Read(PathOf("docs/Scripted.mwd")), "contents");
    EXPECT_EQ(Title(front), "Scripted.mwd");
    EXPECT_EQ(mApplication.FindElementByName('docu', MacFramework::String(L"Scripted.mwd")),
              front.document);

    front.document->Edit("closing");
    const OSType yes = 'yes ';
    EXPECT_EQ(send(front.document, 'clos', {{'savo', Desc(typeType, &yes, 4)}}), noErr);
    EXPECT_TRUE(front.windowGone);
    EXPECT_TRUE(front.documentGone);
    EXPECT_EQ(Read(PathOf("docs/Scripted.mwd")), "closing");
    EXPECT_EQ(mApplication.CountElements('docu'), 1);
}

} // namespace

// Documents that open at the same frame (saved with it, or both at the
// default one) do not hide each other: the second steps down and to the
// right of the first; a window whose frame is free stays where it is.
TEST_F(DocumentWindowTest, AWindowOpeningOverAnotherIsStepped) {
    const Rect frame{100, 80, 400, 480};
    Rect placed[3]{};
    const Rect frames[3] = {frame, frame, Rect{300, 600, 500, 900}};
    for (int i = 0; i < 3; ++i) {
        Opened& opened = mOpened.emplace_back();
        opened.document = new TestDocument(&opened.documentGone);
        opened.window = new TestWindow(opened.document, false, &opened.windowGone);
        SetWindowBounds(opened.window->GetWindowRef(), kWindowContentRgn, &frames[i]);
        opened.window->InitialDisplay(0, false);
        GetWindowBounds(opened.window->GetWindowRef(), kWindowContentRgn, &placed[i]);
    }
    EXPECT_EQ(placed[0].left, frame.left);
    EXPECT_EQ(placed[0].top, frame.top);
    EXPECT_EQ(placed[1].left, frame.left + 20);
    EXPECT_EQ(placed[1].top, frame.top + 20);
    EXPECT_EQ(placed[2].left, 600);
    EXPECT_EQ(placed[2].top, 300);
}
