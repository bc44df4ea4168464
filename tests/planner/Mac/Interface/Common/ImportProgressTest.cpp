// The progress of a long import, driven by the Carbon driver: the window
// that says how far the reading is shows after a moment, modal to the
// program, and each way a person stops the reading (Escape, Stop, the close
// box) is heard at the next look; through both doors a file is read by
// (opened as a new document, and imported into a shown document), the
// reading stops partway and keeps what it read.
#include "Mac/Interface/Common/ImportProgress.h"

#include "Engine/Context.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Interface/Controls/ScrollBar.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Interface/Windows/Window.h"
#include "Mac/Interface/Application/DocumentOpener.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Outline/Outline.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/ReadingClock.h"
#include "Support/ScratchFolder.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

using MacFramework::String;
using Vantrell::Merrow::Interface::ImportProgress;
using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::Outline;

namespace {

constexpr UInt32 kEscapeKey = 0x35;

struct Quiet : InsertExchangeFileErrorHandler {
    void XCalError(const String&, const String&, const String&, const String&) override {}
};

std::string TitleOf(WindowRef window) {
    CFStringRef title = nullptr;
    CopyWindowTitleAsCFString(window, &title);
    return String::AlreadyRetained(title).to_utf8();
}

// Whether the window is among the program's windows.
bool Listed(WindowRef window) {
    for (WindowRef listed = GetWindowList(); listed != nullptr; listed = GetNextWindow(listed)) {
        if (listed == window) {
            return true;
        }
    }
    return false;
}

// The middle of a rectangle of the screen.
HIPoint Middle(const Rect& r) {
    return HIPoint{(r.left + r.right) / 2.0, (r.top + r.bottom) / 2.0};
}

class ImportProgressTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::EnsureGuiApplication();
    }

    // A file of the tasks, each with a weekly event.
    std::filesystem::path TasksFile(int tasks) {
        std::string text = "<?xml version=\"1.0\"?><merrow-exchange "
                           "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
                           "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline>";
        for (int i = 0; i < tasks; ++i) {
            text += "<task><name>Task " + std::to_string(i) +
                    "</name><byCalendar><xcal:vevent><xcal:dtstart>20250106T090000"
                    "</xcal:dtstart><xcal:rrule>FREQ=WEEKLY</xcal:rrule></xcal:vevent>"
                    "</byCalendar></task>";
        }
        return Write("Tasks.mwe", text + "</outline></merrow-exchange>");
    }

    CarbonDriver mDriver;
};

} // namespace

TEST_F(ImportProgressTest, ShowsHowFarAfterAMomentAndHearsEachWayToStop) {
    struct Case {
        const char* name;
        std::function<void(WindowRef)> stop;
    };
    const Case cases[] = {
        {"Escape", [&](WindowRef) { mDriver.PressKey(kEscapeKey, 0x1B); }},
        {"Stop",
         [&](WindowRef window) {
             ControlRef stop = nullptr;
             ASSERT_EQ(GetWindowCancelButton(window, &stop), noErr);
             HIRect frame{};
             HIViewGetFrame(stop, &frame);
             mDriver.Click(stop, CGPointMake(frame.size.width / 2, frame.size.height / 2));
         }},
        {"close box",
         [&](WindowRef window) {
             Rect box{};
             ASSERT_EQ(GetWindowBounds(window, kWindowCloseBoxRgn, &box), noErr);
             mDriver.ClickAt(Middle(box));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Quiet quiet;
        std::optional<ImportProgress> progress;
        progress.emplace(quiet, String::UTF8("Opening \u201CWeek.mwe\u201D"));
        progress->ReadingFile(1000);
        // A moment of reading shows nothing.
        for (int task = 0; task < 4; ++task) {
            mDriver.AdvanceClock(0.1);
            progress->TaskRead(100);
        }
        EXPECT_EQ(progress->GetWindow(), nullptr);
        mDriver.AdvanceClock(0.2);
        progress->TaskRead(250);
        ASSERT_NE(progress->GetWindow(), nullptr);
        WindowRef window = progress->GetWindow()->GetWindowRef();
        EXPECT_TRUE(IsWindowVisible(window));
        EXPECT_EQ(TitleOf(window), "Opening \u201CWeek.mwe\u201D");
        WindowModality modality = kWindowModalityNone;
        GetWindowModality(window, &modality, nullptr);
        EXPECT_EQ(modality, kWindowModalityAppModal);
        // Read on until the person stops it, which the next look hears.
        mDriver.AdvanceClock(0.2);
        progress->TaskRead(300);
        c.stop(window);
        EXPECT_FALSE(progress->WasStopped());
        mDriver.AdvanceClock(0.2);
        EXPECT_THROW(progress->TaskRead(400), StopInsertingExchangeFile);
        EXPECT_TRUE(progress->WasStopped());
        EXPECT_FALSE(progress->StoppedForQuit());
        EXPECT_EQ(progress->CountTasksRead(), 7u);
        progress.reset();
        EXPECT_FALSE(Listed(window));
    }
}

// Every door a file is read by through the program: opened (from the
// command line, the open panel, the recent files or another start, all of
// which open it as a new document), and imported into a shown document. An
// Escape waits among the input for the window, which takes it when it
// shows: the reading stops there, and what was read stays (an import's as
// one step of undo).
TEST_F(ImportProgressTest, EveryDoorStopsPartwayAndKeepsWhatItRead) {
    constexpr int kTasks = 400;
    const std::filesystem::path file = TasksFile(kTasks);
    auto stopsPartway = [&](Context& data) {
        const auto read = static_cast<int>(data.CountExistingWishes());
        EXPECT_GT(read, 0);
        EXPECT_LT(read, kTasks);
    };
    {
        SCOPED_TRACE("opened");
        MerrowApplication application;
        mDriver.QueueKey(kEscapeKey, 0x1B);
        {
            const ReadingTime reading;
            application.GetDocumentOpener().OpenFile(file, false, String());
        }
        ASSERT_EQ(MerrowDocument::AllDocuments().size(), 1u);
        MerrowDocument* document = MerrowDocument::AllDocuments()[0];
        ASSERT_NE(document->GetWindow(), nullptr);
        stopsPartway(*document);
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    }
    {
        SCOPED_TRACE("imported");
        auto* document = new MerrowDocument(false);
        bool gone = false;
        auto* window = new TestSupport::TestMainWindow(document, &gone);
        auto& bar = window->AddView<MacFramework::ScrollBar>(nullptr);
        bar.SetBounds(CGRectMake(300, 0, 15, 200));
        auto& outline = window->AddView<Outline>(*document, bar);
        outline.SetBounds(CGRectMake(0, 0, 300, 200));
        ShowWindow(window->GetWindowRef());
        SelectWindow(window->GetWindowRef());
        mDriver.Pump();
        mDriver.QueueKey(kEscapeKey, 0x1B);
        {
            const ReadingTime reading;
            outline.InsertFiles({file});
        }
        stopsPartway(*document);
        document->GetActionQueue().Undo();
        EXPECT_EQ(document->CountExistingWishes(), 0u);
        if (!gone) {
            window->Close();
        }
    }
}
