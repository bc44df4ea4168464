// The auto-save of the Merrow program as a person meets it, on the virtual
// screen with real clicks and keys: a task's note typed and not yet left
// is in the copy saved aside, a kill then loses none of it, and Recover at
// the next start brings it back into the document. The program saves aside
// every two seconds here (MERROW_AUTOSAVE_INTERVAL). A logout, a shutdown, a
// signal or the display going away saves the changes aside the same way
// before the program ends.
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
#include "Support/XServer.h"
#include "planner/Mac/Application/ProgramOnScreen.h"
#include "storage/SQLiteContext.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include <unistd.h>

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

// The names of the private copies of SQLite documents in the folder,
// joined by blanks.
std::string PrivateCopiesIn(const fs::path& folder) {
    std::string names;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error); !error && entry != fs::directory_iterator();
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.starts_with("mwsqlcopy")) {
            names += (names.empty() ? "" : " ") + name;
        }
    }
    return names;
}

// Until no window's title is the text (bounded).
bool WaitUntilGone(const std::string& title) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        if (WaitForWindow(title, 1).empty()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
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
        ASSERT_TRUE(KeysTo(window, "type '" + typed + "'"));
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
        ASSERT_TRUE(KeysTo(alert, "key Return"));
        const std::string window = WaitForWindow("Shopping.mwd");
        ASSERT_FALSE(window.empty()) << program.Errors();
        ASSERT_TRUE(KeysTo(window, "key ctrl+s ctrl+q"));
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 0) << program.Errors();
    }
    EXPECT_EQ(NoteIn(shopping, "Groceries"), typed);
    EXPECT_FALSE(fs::exists(aside)) << "the save deleted the copy";
}

// A logout or a shutdown (SIGTERM) while a change waits to be saved: with
// nothing else on the screen, with the Find sheet over the window, and in
// the question about a damaged file being opened (a modal alert, its
// document read from a private copy). Each time the change is saved aside
// and the program ends at once, the private copy gone; the next start
// offers to recover the change, and Recover brings it back. The start also
// removes a private copy that a killed program left.
TEST_F(AutoSaveGuiTest, ASignalSavesTheChangesAsideWhateverShows) {
    // Only the signal saves the changes aside.
    ::unsetenv("MERROW_AUTOSAVE_INTERVAL");
    Carbon::EnsureGuiApplication();
    const fs::path damaged = PathOf("Damaged.mwsql");
    {
        // The outline's links go round.
        SQLiteContext file(damaged.c_str(), true);
        file.GetDatabase().Execute(
            ("UPDATE wishes SET nextID = " +
             std::to_string(static_cast<std::int64_t>(file.GetFirstWishID())) +
             " WHERE wishID = " + std::to_string(static_cast<std::int64_t>(file.GetLastWishID())))
                .c_str());
    }
    const fs::path copies = PathOf("tmp") / ("merrow-" + std::to_string(::getuid()));

    enum class InTheWay { kNothing, kFindSheet, kDamagedFileQuestion };
    const struct {
        const char* name;
        InTheWay way;
    } cases[] = {
        {"Nothing", InTheWay::kNothing},
        {"Sheet", InTheWay::kFindSheet},
        {"Question", InTheWay::kDamagedFileQuestion},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".mwd";
        const fs::path document = SaveSample(name);
        fs::create_directories(copies);
        std::ofstream(copies / "mwsqlcopyLeft01") << "a copy a killed program left";
        std::ofstream(copies / "mwsqlcopyLeft01-journal") << "its journal";
        {
            SpawnedProgram program({MERROW_PROGRAM, document.string()},
                                   PathOf(std::string(c.name) + ".out"),
                                   PathOf(std::string(c.name) + ".err"));
            ASSERT_TRUE(program.Started());
            const std::string window = WaitForWindow(name);
            ASSERT_FALSE(window.empty()) << program.Errors();
            EXPECT_EQ(PrivateCopiesIn(copies), "") << "the left copy goes at the start";
            ASSERT_FALSE(WaitForMenuBar().empty()) << program.Errors();
            Xdotool("keyup Control_L Control_R q");
            // The keys come from the keyboard (XTEST), into the focused
            // window, in order: once the Find sheet shows, the task is
            // there.
            ASSERT_TRUE(Xdotool("windowfocus --sync " + window));
            ASSERT_TRUE(Xdotool("key ctrl+k"));
            ASSERT_TRUE(Xdotool("type 'Oat milk'"));
            ASSERT_TRUE(Xdotool("key Return ctrl+f"));
            const std::string sheet = WaitForWindow("^Find$");
            ASSERT_FALSE(sheet.empty()) << program.Errors();
            switch (c.way) {
            case InTheWay::kNothing:
                ASSERT_TRUE(Xdotool("key Escape"));
                ASSERT_TRUE(WaitUntilGone("^Find$")) << program.Errors();
                break;
            case InTheWay::kFindSheet:
                break;
            case InTheWay::kDamagedFileQuestion: {
                ASSERT_TRUE(Xdotool("key Escape"));
                ASSERT_TRUE(WaitUntilGone("^Find$")) << program.Errors();
                // Opened from a second start, which hands it over.
                SpawnedProgram second({MERROW_PROGRAM, damaged.string()}, PathOf("second.out"),
                                      PathOf("second.err"));
                EXPECT_EQ(second.WaitForExit(std::chrono::seconds(20)), 0) << second.Errors();
                ASSERT_FALSE(WaitForMenu().empty()) << program.Errors();
                EXPECT_NE(PrivateCopiesIn(copies), "") << "the question's document is read "
                                                          "from a private copy";
                break;
            }
            }
            program.Signal(SIGTERM);
            EXPECT_EQ(program.WaitForExit(std::chrono::seconds(20)), 0) << program.Errors();
        }
        EXPECT_EQ(PrivateCopiesIn(copies), "");
        EXPECT_FALSE(HasTask(document, "Oat milk")) << "the document itself was not saved";

        // The next start offers to recover the change; Recover (the
        // default button) opens it over the document, which Ctrl-S saves.
        {
            SpawnedProgram program({MERROW_PROGRAM}, PathOf(std::string(c.name) + "-next.out"),
                                   PathOf(std::string(c.name) + "-next.err"));
            ASSERT_TRUE(program.Started());
            const std::string alert = WaitForMenu();
            ASSERT_FALSE(alert.empty()) << program.Errors();
            ASSERT_TRUE(Xdotool("windowfocus --sync " + alert));
            ASSERT_TRUE(Xdotool("key Return"));
            const std::string window = WaitForWindow(name);
            ASSERT_FALSE(window.empty()) << program.Errors();
            ASSERT_TRUE(Xdotool("windowfocus --sync " + window));
            ASSERT_TRUE(Xdotool("key ctrl+s ctrl+q"));
            EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 0) << program.Errors();
        }
        EXPECT_TRUE(HasTask(document, "Oat milk"));
    }
}

// The recovery question of a saved document left with Escape or the window
// manager's close key, which answer Cancel: the document the person asked
// for opens as last saved, and the copy of the changes stays beside it,
// named on standard error and in the log a person can open.
TEST_F(AutoSaveGuiTest, CancelOfTheRecoveryOpensTheDocumentAndNamesTheCopyKept) {
    const fs::path plan = SaveSample("Plan.mwd");
    const fs::path aside = PathOf("Plan-1.mwd");
    const fs::path log = PathOf("state/Merrow/Merrow.log");
    // The close key is the window manager's: without one, Alt+F4 is only a
    // key the alert does not take.
    const char* manager = std::getenv("MERROW_WINDOW_MANAGER");
    const bool managed = manager != nullptr && *manager != '\0';
    for (const char* key : {"Escape", "alt+F4"}) {
        SCOPED_TRACE(key);
        if (!managed && std::string(key) == "alt+F4") {
            continue;
        }
        std::filesystem::remove(aside);
        {
            SpawnedProgram program({MERROW_PROGRAM, plan.string()},
                                   PathOf(std::string(key) + ".out"),
                                   PathOf(std::string(key) + ".err"));
            ASSERT_TRUE(program.Started());
            const std::string window = WaitForWindow("^Plan.mwd$");
            ASSERT_FALSE(window.empty()) << program.Errors();
            Xdotool("keyup Control_L Control_R q");
            ASSERT_TRUE(KeysTo(window, "key ctrl+k"));
            ASSERT_TRUE(KeysTo(window, "type 'Kept aside'"));
            ASSERT_TRUE(KeysTo(window, "key Return"));
            bool saved = false;
            for (int attempt = 0; attempt < 100 && !saved; ++attempt) {
                std::this_thread::sleep_for(std::chrono::milliseconds(200));
                saved = fs::exists(aside) && HasTask(aside, "Kept aside");
            }
            ASSERT_TRUE(saved) << program.Errors();
            program.Signal(SIGKILL);
            program.WaitForExit(std::chrono::seconds(5));
        }
        SpawnedProgram program({MERROW_PROGRAM}, PathOf(std::string(key) + "-next.out"),
                               PathOf(std::string(key) + "-next.err"));
        ASSERT_TRUE(program.Started());
        const std::string alert = WaitForMenu(); // the question, untitled
        ASSERT_FALSE(alert.empty()) << program.Errors();
        ASSERT_TRUE(KeysTo(alert, std::string("key ") + key));
        const std::string window = WaitForWindow("^Plan.mwd$");
        ASSERT_FALSE(window.empty()) << program.Errors();
        EXPECT_TRUE(HasTask(aside, "Kept aside")) << "the copy stays";
        EXPECT_FALSE(HasTask(plan, "Kept aside")) << "the document opens as saved";
        ASSERT_TRUE(KeysTo(window, "key ctrl+q"));
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(30)), 0) << program.Errors();
        EXPECT_NE(program.Errors().find(aside.string()), std::string::npos) << program.Errors();
        EXPECT_NE(Read(log).find(aside.string()), std::string::npos) << Read(log);
    }
}

// Every way the program is asked to end from outside, with a task typed and
// not saved: SIGTERM, SIGHUP, the display going away (its X server ends, as
// at a logout that ends the server first, or a remote display lost), and a
// logout that sends SIGTERM, waits, then kills. The program runs on an X
// screen of its own: each time it ends by itself within seconds, the
// document as last saved, its lock file gone; the next start, on another
// screen, offers the changes, and Recover brings the task back. The time
// each took to end is printed.
TEST_F(AutoSaveGuiTest, EveryWayOfEndingSavesTheTypedTaskAsideAndTheNextStartOffersIt) {
    ::unsetenv("MERROW_AUTOSAVE_INTERVAL");
    if (CommandOutput("command -v Xvfb").empty()) {
        GTEST_SKIP() << "needs Xvfb";
    }
    enum class Ending { kTerm, kHangUp, kDisplayGone, kLogout };
    const struct {
        const char* name;
        Ending ending;
    } cases[] = {
        {"SIGTERM", Ending::kTerm},
        {"SIGHUP", Ending::kHangUp},
        {"DisplayGone", Ending::kDisplayGone},
        {"Logout", Ending::kLogout},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = std::string(c.name) + ".mwd";
        const std::string typed = std::string("Typed before ") + c.name;
        const fs::path document = SaveSample(name);
        double seconds = 0;
        bool killed = false;
        {
            XServer screen;
            ASSERT_FALSE(screen.Display().empty()) << "no X screen of the test's own";
            const ScopedEnvironment display("DISPLAY", screen.Display().c_str());
            SpawnedProgram program({MERROW_PROGRAM, document.string()},
                                   PathOf(std::string(c.name) + ".out"),
                                   PathOf(std::string(c.name) + ".err"));
            ASSERT_TRUE(program.Started());
            const std::string window = WaitForWindow(name);
            ASSERT_FALSE(window.empty()) << program.Errors();
            ASSERT_FALSE(WaitForMenuBar().empty()) << program.Errors();
            EXPECT_TRUE(fs::exists(PathOf("." + name + ".lock"))) << "the document is held";
            // Once the Find sheet shows, the keys before it were taken.
            ASSERT_TRUE(Xdotool("windowfocus --sync " + window));
            ASSERT_TRUE(Xdotool("key ctrl+k"));
            ASSERT_TRUE(Xdotool("type '" + typed + "'"));
            ASSERT_TRUE(Xdotool("key Return ctrl+f"));
            ASSERT_FALSE(WaitForWindow("^Find$").empty()) << program.Errors();
            ASSERT_TRUE(Xdotool("key Escape"));
            ASSERT_TRUE(WaitUntilGone("^Find$")) << program.Errors();

            const auto asked = std::chrono::steady_clock::now();
            std::optional<int> status;
            switch (c.ending) {
            case Ending::kTerm:
            case Ending::kLogout:
                program.Signal(SIGTERM);
                break;
            case Ending::kHangUp:
                program.Signal(SIGHUP);
                break;
            case Ending::kDisplayGone:
                screen.End();
                break;
            }
            // A desktop's logout waits for longer before it kills.
            status = program.WaitForExit(std::chrono::seconds(20));
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
            if (!status && c.ending == Ending::kLogout) {
                killed = true;
                program.Signal(SIGKILL);
                program.WaitForExit(std::chrono::seconds(5));
            }
            EXPECT_EQ(status, 0) << program.Errors();
            EXPECT_NE(program.Errors().find("saving the changes aside and ending"),
                      std::string::npos)
                << program.Errors();
        }
        EXPECT_FALSE(killed) << "the logout had to kill the program";
        EXPECT_FALSE(HasTask(document, typed.c_str())) << "the document itself was not saved";
        EXPECT_FALSE(fs::exists(PathOf("." + name + ".lock"))) << "the lock file was left";
        const bool aside = HasTask(PathOf(std::string(c.name) + "-1.mwd"), typed.c_str());
        EXPECT_TRUE(aside) << "the task was not saved aside";

        // The next start, on the test's own screen, offers the changes;
        // Recover (the default button) opens them, and Ctrl-S saves them.
        bool offered = false;
        {
            SpawnedProgram program({MERROW_PROGRAM}, PathOf(std::string(c.name) + "-next.out"),
                                   PathOf(std::string(c.name) + "-next.err"));
            ASSERT_TRUE(program.Started());
            const std::string alert = WaitForMenu();
            ASSERT_FALSE(alert.empty()) << program.Errors();
            ASSERT_TRUE(KeysTo(alert, "key Return"));
            const std::string window = WaitForWindow(name);
            ASSERT_FALSE(window.empty()) << program.Errors();
            ASSERT_TRUE(KeysTo(window, "key ctrl+s ctrl+q"));
            EXPECT_EQ(program.WaitForExit(std::chrono::seconds(30)), 0) << program.Errors();
            offered = HasTask(document, typed.c_str());
        }
        EXPECT_TRUE(offered) << "the next start did not bring the task back";
        std::printf("row: %s: ended in %.2f s%s, saved aside: %s, offered at the next start: %s\n",
                    c.name, seconds, killed ? " (killed)" : "", aside ? "yes" : "no",
                    offered ? "yes" : "no");
    }
}

} // namespace
