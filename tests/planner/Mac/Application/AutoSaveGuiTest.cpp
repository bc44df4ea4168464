// The auto-save of the Merrow program as a person meets it, on the virtual
// screen with real clicks and keys: a task's note typed and not yet left
// is in the copy saved aside, a kill then loses none of it, and Recover at
// the next start brings it back into the document. The program saves aside
// every two seconds here (MERROW_AUTOSAVE_INTERVAL).
#include "Engine/NewWishAction.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/TabsControl.h"
#include "Interface/Controls/TextView.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Details/DetailsPanel.h"
#include "Mac/Interface/Details/TaskDetails.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "Support/SpawnedProgram.h"
#include "planner/Mac/Application/ProgramOnScreen.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::TaskDetails;

namespace {

namespace fs = std::filesystem;

using namespace ProgramOnScreen;

// The task's note in the document file; empty when the file cannot be read.
std::string NoteIn(const fs::path& file, const char* task) {
    auto* document = new MerrowDocument(false);
    std::string note;
    try {
        document->Open(VantPlatform::FileSpecification(file));
        if (const Wish wish = document->FindWishByName(task)) {
            note = wish->GetNotes().to_utf8();
        }
    } catch (const std::exception&) {
    }
    document->Close();
    return note;
}

// The program saves aside every two seconds.
class AutoSaveGuiTest : public ProgramOnScreenTest {
protected:
    void SetUp() override {
        ProgramOnScreenTest::SetUp();
        ::setenv("MERROW_AUTOSAVE_INTERVAL", "2", 1);
    }
    void TearDown() override {
        ::unsetenv("MERROW_AUTOSAVE_INTERVAL");
        ProgramOnScreenTest::TearDown();
    }
};

TEST_F(AutoSaveGuiTest, ANoteBeingTypedSurvivesAKillAndIsRecovered) {
    Carbon::EnsureGuiApplication();
    const fs::path shopping = PathOf("Shopping.mwd");
    const Rect frame{60, 40, 740, 1000};
    HIPoint noteView{};
    {
        // A document of one task, selected with its note on view, saved; the
        // same window laid out here says where the note is.
        CarbonDriver driver;
        MerrowApplication application;
        MerrowDocument* document = application.GetDocumentOpener().MakeNewDocument(false);
        auto* window = dynamic_cast<MerrowWindow*>(document->GetWindow());
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(SetWindowBounds(window->GetWindowRef(), kWindowStructureRgn, &frame), noErr);
        document->Perform(MacFramework::String::UTF8("New task"),
                          std::make_unique<NewWishAction>(
                              *document, Wish(), MacFramework::String::UTF8("Groceries"), 0));
        document->Select(document->FindWishByName("Groceries"));
        TaskDetails& details = window->GetDetailsPanel().GetTaskDetails();
        details.GetTabs().ShowPage(TaskDetails::kNoteTab);
        driver.Pump();
        SaveInto(*document, shopping);
        HIRect note{};
        HIViewGetBounds(details.GetNotesView().GetControlRef(), &note);
        noteView = InWindow(window->GetWindowRef(), details.GetNotesView().GetControlRef(),
                            CGPointMake(20, note.size.height / 2));
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    }

    const std::string typed = "Oat milk and two lemons";
    const fs::path aside = PathOf("Shopping-1.mwd");
    {
        SpawnedProgram program({MERROW_PROGRAM, shopping.string()}, PathOf("first.out"),
                               PathOf("first.err"));
        ASSERT_TRUE(program.Started());
        const std::string window = WaitForWindow("Shopping.mwd");
        ASSERT_FALSE(window.empty()) << program.Errors();
        // A key an earlier program was sent while it ended may still be
        // down on the server, repeating into whatever has the focus.
        Xdotool("keyup Control_L Control_R q");
        // Without a window manager the keys go to the window that last had
        // the focus, one an earlier program may have closed.
        Xdotool("windowfocus --sync " + window);
        ASSERT_TRUE(ClickIn(window, noteView));
        ASSERT_TRUE(Xdotool("type --window " + window + " '" + typed + "'"));
        // The caret stays in the note: the copy saved aside holds the note
        // all the same, within a few of the program's auto-saves.
        bool saved = false;
        for (int attempt = 0; attempt < 100 && !saved; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            saved = fs::exists(aside) && NoteIn(aside, "Groceries") == typed;
        }
        EXPECT_TRUE(saved) << "saved aside: \"" << NoteIn(aside, "Groceries") << "\"\n"
                           << program.Errors();
        program.Signal(SIGKILL);
        program.WaitForExit(std::chrono::seconds(5));
    }
    EXPECT_EQ(NoteIn(shopping, "Groceries"), "") << "the document itself was not saved";

    // The next start offers to recover the changes; Recover (the default
    // button) opens them over the document, which Ctrl-S then saves.
    {
        SpawnedProgram program({MERROW_PROGRAM}, PathOf("second.out"), PathOf("second.err"));
        ASSERT_TRUE(program.Started());
        const std::string alert = WaitForMenu(); // the alert, untitled
        ASSERT_FALSE(alert.empty()) << program.Errors();
        ASSERT_TRUE(Xdotool("key --window " + alert + " Return"));
        const std::string window = WaitForWindow("Shopping.mwd");
        ASSERT_FALSE(window.empty()) << program.Errors();
        ASSERT_TRUE(Xdotool("key --window " + window + " ctrl+s ctrl+q"));
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 0) << program.Errors();
    }
    EXPECT_EQ(NoteIn(shopping, "Groceries"), typed);
    EXPECT_FALSE(fs::exists(aside)) << "the save deleted the copy";
}

} // namespace
