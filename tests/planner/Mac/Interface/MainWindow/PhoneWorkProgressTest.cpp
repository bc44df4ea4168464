// A phone's merge into a shown document, and its copy into a new document,
// as a person sees them: after a moment a window says what goes on and how
// far. Until the merge is kept, Escape, Stop, the close box and an end of
// the program stop it, the document left as it was and the phone told why
// in words. Meanwhile only that window draws and takes input: the keys for
// the document, its timers and the work posted for the main thread wait
// until the merge has ended.
#include "Mac/Interface/MainWindow/MacWindowedDocumentDelegate.h"

#include "Engine/WishRecord.h"
#include "Mac/Sources/MacDocument.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/EndRequest.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/ReadingClock.h"
#include "Support/ScratchFolder.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/TestMainWindow.h"
#include "storage/DesktopContext.h"
#include "storage/SQLiteContext.h"

#include <Carbon/Compositing.h>
#include <Carbon/EventLoopHooks.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Tasks enough that the merge looks many times after its window shows.
constexpr int kTasks = 400;
constexpr int kPhoneTasks = 20;

std::string TitleOf(WindowRef window) {
    CFStringRef title = nullptr;
    CopyWindowTitleAsCFString(window, &title);
    return MacFramework::String::AlreadyRetained(title).to_utf8();
}

// The shown window whose title begins with the text, or null.
WindowRef ShownWindowTitled(const std::string& beginning) {
    for (WindowRef window = GetWindowList(); window != nullptr; window = GetNextWindow(window)) {
        if (IsWindowVisible(window) && TitleOf(window).rfind(beginning, 0) == 0) {
            return window;
        }
    }
    return nullptr;
}

// Stands in for the windowing system: each time the work serves it, the
// test acts once the progress window shows (as the person would).
class ActingHooks : public Carbon::EventLoopHooks {
public:
    void Idle() override {}
    void Wait(std::optional<double>) override {
        WindowRef progress = ShownWindowTitled(mTitle);
        if (progress == nullptr) {
            return;
        }
        ++mLooksShown;
        ControlRef stop = nullptr;
        if (GetWindowCancelButton(progress, &stop) == noErr && !IsControlVisible(stop)) {
            mStopGone = true;
        }
        if (mAct && mLooksShown >= mActAtLook) {
            std::exchange(mAct, nullptr)(progress);
        }
    }
    void Wake() override {}

    std::string mTitle;
    std::function<void(WindowRef)> mAct;
    // At which look the test acts.
    int mActAtLook = 1;
    int mLooksShown = 0;
    bool mStopGone = false;
};

// The document's records with their stamps: what a merge changes.
std::string Contents(MerrowDocument& document) {
    return TestSupport::DumpDataSet(document.GetDataSet()) +
           TestSupport::DumpStamps(document.GetDataSet());
}

// The end of the program a test asks for, heard at the work's safe points.
bool sEndAsked = false;
bool EndAsked() {
    return sEndAsked;
}
void EndAnswered() {}

class PhoneWorkProgressTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::EnsureGuiApplication();
        std::filesystem::create_directories(PathOf("tmp"));
        mTemporary.emplace("TMPDIR", PathOf("tmp").c_str());
        mDocument = new MerrowDocument(false);
        {
            Context::ToplevelColorBatch colours(mDocument->GetDataSet());
            for (int i = 0; i < kTasks; ++i) {
                mDocument->GetDataSet().CreateBlankWish(0)->SetName(
                    MacFramework::String::UTF8("Task " + std::to_string(i)));
            }
            colours.Finish();
        }
        mMain = new TestSupport::TestMainWindow(mDocument);
        mMain->InitialDisplay(kWindowCascadeOnMainScreen, false);
        mDelegate = std::make_unique<http::server::MacWindowedDocumentDelegate>(
            [this]() -> Vantrell::Merrow::SyncedDocument& {
                auto* made = new MerrowDocument(false);
                mMade.push_back(made);
                return *made;
            },
            [this](MerrowDocument& document, bool) -> MacFramework::Window& {
                auto* window = new TestSupport::TestMainWindow(&document);
                mOpened.push_back(window);
                return *window;
            },
            [this](bool working) { mHolds.push_back(working); });
        mPreviousHooks = Carbon::GetEventLoopHooks();
        Carbon::SetEventLoopHooks(&mHooks);
        VantPlatform::SetEndRequestHandling(&EndAsked, &EndAnswered);
    }
    void TearDown() override {
        VantPlatform::SetEndRequestHandling(nullptr, nullptr);
        sEndAsked = false;
        Carbon::SetEventLoopHooks(mPreviousHooks);
        mDelegate.reset();
        for (TestSupport::TestMainWindow* window : mOpened) {
            window->Close();
        }
        mMain->Close();
        mDriver.Pump();
        mTemporary.reset();
        ScratchFolder::TearDown();
    }

    // A phone's file of tasks the document never met.
    std::filesystem::path PhoneFile(const char* name) {
        const std::filesystem::path path = PathOf(name);
        DesktopContext phone(false);
        for (int i = 0; i < kPhoneTasks; ++i) {
            phone.CreateBlankWish(0)->SetName(
                MacFramework::String::UTF8("Phone task " + std::to_string(i)));
        }
        SQLiteContext file(path.c_str(), false);
        file.CopyFrom(phone);
        return path;
    }

    // Merges the phone's file into the shown document through the phone's
    // door, as the server's worker would; the words of a stop, or none.
    std::optional<std::string> Merge(const std::filesystem::path& file) {
        const ReadingTime reading;
        http::server::MacDocument served(*mDelegate, mDocument->GetDataSet().GetContextID(),
                                         mDocument->GetListedName());
        try {
            served.SyncWith(file);
        } catch (const http::server::WorkStopped& stopped) {
            return stopped.what();
        }
        return std::nullopt;
    }

    CarbonDriver mDriver;
    ActingHooks mHooks;
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mMain = nullptr;
    std::unique_ptr<http::server::MacWindowedDocumentDelegate> mDelegate;
    std::vector<MerrowDocument*> mMade;
    std::vector<TestSupport::TestMainWindow*> mOpened;
    std::vector<bool> mHolds;

private:
    std::optional<ScopedEnvironment> mTemporary;
    Carbon::EventLoopHooks* mPreviousHooks = nullptr;
};

} // namespace

TEST_F(PhoneWorkProgressTest, EachWayToStopAMergeLeavesTheDocumentAsItWasAndTellsThePhone) {
    const std::string before = Contents(*mDocument);
    const std::filesystem::path phone = PhoneFile("phone.mwsql");
    const std::string sent = Read(phone);
    struct Case {
        const char* name;
        std::function<void(WindowRef)> stop;
        const char* told;
    };
    std::string putBack;
    const Case cases[] = {
        {"Escape", [&](WindowRef) { mDriver.QueueKey(0x35, 0x1B); }, "Someone at the computer"},
        {"Stop",
         [&](WindowRef window) {
             ControlRef stop = nullptr;
             ASSERT_EQ(GetWindowCancelButton(window, &stop), noErr);
             HIRect frame{};
             HIViewGetFrame(stop, &frame);
             const HIPoint middle = CarbonDriver::ToGlobal(
                 stop, CGPointMake(frame.size.width / 2, frame.size.height / 2));
             mDriver.QueueMouse(kEventMouseDown, middle);
             mDriver.QueueMouse(kEventMouseUp, middle);
         },
         "Someone at the computer"},
        {"close box",
         [](WindowRef window) {
             Carbon::PostWindowManagerClose(window, Carbon::GetWindowSerial(window));
         },
         "Someone at the computer"},
        // The program's end, answered in a loop the merge runs (a button
        // held down hears it): what it saves aside is the document as it
        // was, and the merge stops at its next step.
        {"an end of the program",
         [&](WindowRef) {
             EXPECT_TRUE(VantPlatform::IsWorkUnfinished());
             EXPECT_FALSE(Contents(*mDocument) == before) << "nothing was merged yet";
             VantPlatform::PutBackUnfinishedWork();
             putBack = Contents(*mDocument);
             sEndAsked = true;
         },
         "Merrow is ending on the computer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sEndAsked = false;
        mHolds.clear();
        mHooks.mLooksShown = 0;
        // Well into the merge.
        mHooks.mActAtLook = 3;
        mHooks.mTitle = "Syncing \u201C" + mDocument->GetListedName() + "\u201D with the Phone";
        // What the person typed for the document, a timer due and work
        // posted for the main thread wait for the merge to end.
        bool timerFired = false;
        EventLoopTimerRef timer = nullptr;
        ASSERT_EQ(InstallEventLoopTimer(
                      GetMainEventLoop(), 0, 0,
                      [](EventLoopTimerRef, void* fired) { *static_cast<bool*>(fired) = true; },
                      &timerFired, &timer),
                  noErr);
        bool heldWhileShown = false;
        mHooks.mAct = [&](WindowRef window) {
            EXPECT_FALSE(timerFired);
            HIViewSetNeedsDisplay(HIViewGetRoot(mMain->GetWindowRef()), true);
            heldWhileShown = !Carbon::WindowNeedsDisplay(mMain->GetWindowRef());
            c.stop(window);
        };

        const std::optional<std::string> told = Merge(phone);
        ASSERT_TRUE(told.has_value()) << "the merge was not stopped";
        EXPECT_NE(told->find(c.told), std::string::npos) << *told;
        EXPECT_NE(told->find("left as it was"), std::string::npos) << *told;
        EXPECT_TRUE(heldWhileShown) << "the document drew half merged";
        EXPECT_TRUE(Contents(*mDocument) == before) << "the document changed";
        EXPECT_EQ(Read(phone), sent) << "the phone's file changed";
        EXPECT_EQ(mHolds, (std::vector<bool>{true, false})) << "a quit was not held";
        EXPECT_EQ(ShownWindowTitled(mHooks.mTitle), nullptr);
        EXPECT_FALSE(VantPlatform::IsWorkUnfinished());
        mDriver.Pump();
        EXPECT_TRUE(timerFired);
        RemoveEventLoopTimer(timer);
    }
    EXPECT_TRUE(putBack == before) << "the end saved half a merge aside";
}

// Let alone, the merge shows its window, which loses its Stop once the
// merge is kept, and goes when the document has it.
TEST_F(PhoneWorkProgressTest, AMergeLetAloneIsKeptAndItsWindowGoes) {
    mHooks.mTitle = "Syncing \u201C" + mDocument->GetListedName() + "\u201D with the Phone";
    EXPECT_EQ(Merge(PhoneFile("phone.mwsql")), std::nullopt);
    EXPECT_GT(mHooks.mLooksShown, 1);
    EXPECT_TRUE(mHooks.mStopGone) << "Stop was offered when it could no longer stop";
    EXPECT_EQ(static_cast<int>(mDocument->GetDataSet().CountWishes()), kTasks + kPhoneTasks);
    EXPECT_EQ(ShownWindowTitled(mHooks.mTitle), nullptr);
    EXPECT_EQ(mHolds, (std::vector<bool>{true, false}));
    EXPECT_FALSE(mDocument->IsMerging());
}

// The phone's new document stopped: no document is left of it.
TEST_F(PhoneWorkProgressTest, ANewDocumentStoppedLeavesNone) {
    // The phone's copy of a large document.
    const std::filesystem::path copy = PathOf("copy.mwsql");
    {
        SQLiteContext file(copy.c_str(), false);
        file.CopyFrom(mDocument->GetDataSet());
    }
    const std::size_t open = MerrowDocument::AllDocuments().size();
    mHooks.mTitle = "Opening the Phone\u2019s Document";
    mHooks.mAct = [&](WindowRef) { mDriver.QueueKey(0x35, 0x1B); };
    const ReadingTime reading;
    try {
        mDelegate->NewDocument(copy);
        ADD_FAILURE() << "the copy was not stopped";
    } catch (const http::server::WorkStopped& stopped) {
        EXPECT_NE(std::string(stopped.what()).find("no document was made"), std::string::npos)
            << stopped.what();
    }
    EXPECT_GT(mHooks.mLooksShown, 0);
    EXPECT_EQ(MerrowDocument::AllDocuments().size(), open);
    EXPECT_TRUE(mOpened.empty());
}
