// The Merrow program interrupted while it waits for the person, on the
// virtual screen under a window manager with real keys and clicks. The
// start's question whether to recover the last session's changes keeps what
// it asks about until it is answered: a signal ends the program and the
// next start asks again; Ctrl-Q and a second start's document wait for
// the answer, Ctrl-W does nothing and the window manager's close answers
// as Escape does; whatever is answered then is what happens. A signal while a menu
// is open, a button is held over the outline or a task is dragged out of
// the window is answered at once: the changes are saved aside and the next
// start offers them. A damaged document's question answered with Cancel
// leaves the program answering too: its window opens, another document
// opens in it, and a signal ends it. A signal in the middle of the undo of
// a large import ends the program too, with the import whole saved aside.
#include "Engine/NewWishAction.h"
#include "Engine/WishRecord.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Interface/Outline/Outline.h"
#include "Mac/Interface/Outline/OutlinePanel.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/SpawnedProgram.h"
#include "planner/Mac/Application/ProgramOnScreen.h"
#include "planner/support/LinkRings.h"
#include "storage/MWUserPrefs.h"
#include "storage/OpenDocumentInfo.h"

#include <Carbon/DialogAlertPresenter.h>
#include <Carbon/Dialogs.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::Outline;

namespace {

namespace fs = std::filesystem;

using namespace ProgramOnScreen;

constexpr const char* kChange = "Oat milk";

FSRef RefOf(const fs::path& path) {
    FSRef ref{};
    EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr), noErr);
    return ref;
}

std::string At(HIPoint point) {
    return std::to_string(static_cast<int>(point.x)) + " " +
           std::to_string(static_cast<int>(point.y));
}

using InterruptionGuiTest = ProgramOnScreenTest;

// Where the start's question about a saved document shows its Revert
// button, from the alert window's bottom right corner.
HIPoint RevertFromBottomRight() {
    Carbon::AlertDescription d;
    d.type = kAlertCautionAlert;
    d.message = "Recover auto-save file?";
    d.okText = "Recover";
    d.cancelText = "Revert";
    d.otherText = "Cancel";
    d.defaultButton = kAlertStdAlertOKButton;
    d.cancelButton = kAlertStdAlertOtherButton;
    return AlertButtonFromBottomRight(d, kAlertStdAlertCancelButton);
}

// A previous session's changes waiting to be recovered: the sample data
// with one task more, saved aside, and the record that points to the copy
// (and, for a saved document, to the document without the task). Written
// as the program writes them when it is ended by a signal.
void LeaveChangesAside(const fs::path& copy, const fs::path* document) {
    auto* changed = new MerrowDocument(true);
    changed->Perform(
        MacFramework::String::UTF8("New task"),
        std::make_unique<NewWishAction>(*changed, Wish(), MacFramework::String::UTF8(kChange), 0));
    std::ofstream(copy) << "";
    changed->SaveAs(RefOf(copy), false);
    changed->Close();
    MWUserPrefs prefs;
    prefs.FreeAllPreviousOpenDocumentInfo();
    OpenDocumentInfo* record = prefs.AllocateOpenDocumentInfo();
    if (document != nullptr) {
        record->SetDocumentAlias(VantPlatform::FileSystemAlias(RefOf(*document)));
    }
    record->SetAutoSaveAlias(VantPlatform::FileSystemAlias(RefOf(copy)));
    prefs.Save();
}

TEST_F(InterruptionGuiTest, TheStartsQuestionKeepsWhatItAsksAboutUntilAnswered) {
    Carbon::EnsureGuiApplication();
    const HIPoint revert = RevertFromBottomRight();

    enum class Interruption { kSignal, kCtrlQ, kCtrlW, kClose, kHandOver };
    enum class Answer { kRecover, kRevert, kCancel, kDiscard, kByTheCloseKey };
    struct Case {
        const char* name;
        bool saved; // a saved document's changes, else an untitled one's
        Interruption interruption;
        int signal;
        Answer answer;
        bool changeKept; // in the document, or in the untitled one saved
        bool copyKept;
    };
    const Case cases[] = {
        // A signal ends the program; the next start asks again and Recover
        // brings the change back.
        {"saved, SIGTERM", true, Interruption::kSignal, SIGTERM, Answer::kRecover, true, false},
        {"saved, SIGHUP", true, Interruption::kSignal, SIGHUP, Answer::kRecover, true, false},
        {"untitled, SIGTERM", false, Interruption::kSignal, SIGTERM, Answer::kRecover, true, false},
        {"untitled, SIGINT", false, Interruption::kSignal, SIGINT, Answer::kRecover, true, false},
        // Ctrl-Q waits for the answer, then quits as usual: the recovered
        // change of a saved document is saved with it, an untitled one's is
        // asked about.
        {"saved, Ctrl-Q, Recover", true, Interruption::kCtrlQ, 0, Answer::kRecover, true, false},
        {"saved, Ctrl-Q, Revert", true, Interruption::kCtrlQ, 0, Answer::kRevert, false, false},
        {"saved, Ctrl-Q, Cancel", true, Interruption::kCtrlQ, 0, Answer::kCancel, false, true},
        {"untitled, Ctrl-Q, Recover", false, Interruption::kCtrlQ, 0, Answer::kRecover, true,
         false},
        {"untitled, Ctrl-Q, Discard", false, Interruption::kCtrlQ, 0, Answer::kDiscard, false,
         true},
        // The window manager's close key (Alt-F4) answers as Escape does:
        // Cancel for a saved document (it opens as saved, the changes stay
        // aside on disk), Discard for an untitled one, whose copy stays on
        // disk.
        {"saved, Alt-F4", true, Interruption::kClose, 0, Answer::kByTheCloseKey, false, true},
        {"untitled, Alt-F4", false, Interruption::kClose, 0, Answer::kByTheCloseKey, false, true},
        // Ctrl-W closes nothing; the answer then works as without it.
        // A second start hands the document over: it opens once the
        // question is answered, asked once, in one window.
        {"saved, handed over, Recover", true, Interruption::kHandOver, 0, Answer::kRecover, true,
         false},
        {"saved, Ctrl-W, Recover", true, Interruption::kCtrlW, 0, Answer::kRecover, true, false},
        {"saved, Ctrl-W, Revert", true, Interruption::kCtrlW, 0, Answer::kRevert, false, false},
        {"saved, Ctrl-W, Cancel", true, Interruption::kCtrlW, 0, Answer::kCancel, false, true},
        {"untitled, Ctrl-W, Recover", false, Interruption::kCtrlW, 0, Answer::kRecover, true,
         false},
        {"untitled, Ctrl-W, Discard", false, Interruption::kCtrlW, 0, Answer::kDiscard, false,
         true},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = "case" + std::to_string(++number);
        const fs::path document = PathOf(prefix + ".mwd");
        const fs::path copy = PathOf(prefix + "-copy.mwd");
        // Where an untitled document's recovered changes are saved.
        const fs::path untitledSaved = PathOf(prefix + "-untitled.mwd");
        if (c.saved) {
            SaveSample(document.filename().string());
            LeaveChangesAside(copy, &document);
        } else {
            LeaveChangesAside(copy, nullptr);
        }
        const std::string title = c.saved ? document.filename().string() : "Untitled";
        const std::string untitledTitle = untitledSaved.filename().string();
        int start = 0;

        // A start that shows the question, which takes the keys.
        std::unique_ptr<SpawnedProgram> program;
        std::string alert;
        const auto startAndAsk = [&] {
            ++start;
            program = std::make_unique<SpawnedProgram>(
                std::vector<std::string>{MERROW_PROGRAM},
                PathOf(prefix + "-" + std::to_string(start) + ".out"),
                PathOf(prefix + "-" + std::to_string(start) + ".err"));
            alert = program->Started() ? WaitForMenu() : std::string();
            if (!alert.empty()) {
                Xdotool("keyup Control_L Control_R q w");
                Xdotool("windowfocus --sync " + alert);
            }
        };
        // The untitled document's changes saved under a name typed into
        // the save dialog that shows.
        const auto saveUntitled = [&] {
            const std::string dialog = WaitForWindow("^Save$");
            fs::path typed = untitledSaved;
            typed.replace_extension();
            return !dialog.empty() && KeysTo(dialog, "type '" + typed.string() + "'") &&
                   KeysTo(dialog, "key Return");
        };

        startAndAsk();
        ASSERT_FALSE(alert.empty()) << program->Errors();
        switch (c.interruption) {
        case Interruption::kSignal:
            program->Signal(c.signal);
            EXPECT_EQ(program->WaitForExit(std::chrono::seconds(20)), 0) << program->Errors();
            EXPECT_TRUE(fs::exists(copy)) << "the copy stays";
            EXPECT_FALSE(c.saved && HasTask(document, kChange));
            // The next start asks again.
            startAndAsk();
            ASSERT_FALSE(alert.empty()) << program->Errors();
            break;
        case Interruption::kCtrlQ:
            ASSERT_TRUE(KeysTo(alert, "key ctrl+q"));
            break;
        case Interruption::kCtrlW:
            ASSERT_TRUE(KeysTo(alert, "key ctrl+w"));
            break;
        case Interruption::kClose:
            ASSERT_TRUE(KeysTo(alert, "key alt+F4"));
            break;
        case Interruption::kHandOver: {
            SpawnedProgram second({MERROW_PROGRAM, document.string()},
                                  PathOf(prefix + "-second.out"), PathOf(prefix + "-second.err"));
            EXPECT_EQ(second.WaitForExit(std::chrono::seconds(20)), 0) << second.Errors();
            break;
        }
        }
        switch (c.answer) {
        case Answer::kRecover:
            ASSERT_TRUE(KeysTo(alert, "key Return"));
            break;
        case Answer::kCancel:
        case Answer::kDiscard:
            ASSERT_TRUE(KeysTo(alert, "key Escape"));
            break;
        case Answer::kRevert: {
            const HIPoint size = WindowSize(alert);
            ASSERT_TRUE(ClickIn(alert, HIPoint{size.x - revert.x, size.y - revert.y}));
            break;
        }
        case Answer::kByTheCloseKey:
            break;
        }
        if (c.interruption == Interruption::kCtrlQ) {
            // The quit goes on once the answer is carried out: an untitled
            // document's recovered changes are asked about (Save, then a
            // name); nothing else asks.
            if (c.answer == Answer::kRecover && !c.saved) {
                const std::string sheet = WaitForAlert();
                ASSERT_FALSE(sheet.empty()) << program->Errors();
                ASSERT_TRUE(KeysTo(sheet, "key Return"));
                ASSERT_TRUE(saveUntitled()) << program->Errors();
            }
        } else if (c.answer == Answer::kRecover) {
            // The change is back in a window: saved, then Ctrl-Q.
            const std::string window = WaitForWindow(title);
            ASSERT_FALSE(window.empty()) << program->Errors();
            ASSERT_TRUE(KeysTo(window, "key ctrl+s"));
            if (!c.saved) {
                ASSERT_TRUE(saveUntitled()) << program->Errors();
            }
            const std::string named = WaitForWindow(c.saved ? title : untitledTitle);
            ASSERT_FALSE(named.empty()) << program->Errors();
            ASSERT_TRUE(KeysTo(named, "key ctrl+q"));
        } else {
            // The saved document (Revert, and Cancel or the close key on a
            // saved document's question), or the sample when nothing opened.
            const std::string window = WaitForWindow(
                c.answer == Answer::kRevert || (c.saved && c.answer != Answer::kRecover)
                    ? title
                    : "Untitled");
            ASSERT_FALSE(window.empty()) << program->Errors();
            ASSERT_TRUE(KeysTo(window, "key ctrl+q"));
        }
        EXPECT_EQ(program->WaitForExit(std::chrono::seconds(20)), 0) << program->Errors();

        if (c.saved) {
            EXPECT_EQ(HasTask(document, kChange), c.changeKept);
        } else {
            EXPECT_EQ(HasTask(untitledSaved, kChange), c.changeKept);
        }
        EXPECT_EQ(fs::exists(copy), c.copyKept);
    }
}

// A change waits to be saved while the person holds something: a menu
// opened with a click, the button held down on a task's name, a task
// dragged by its bullet out of the window. A signal is answered at once
// all the same: the change is saved aside, the program ends, and the next
// start offers it; Recover brings it back.
TEST_F(InterruptionGuiTest, ASignalIsAnsweredWhileAMenuIsOpenOrAButtonIsHeld) {
    Carbon::EnsureGuiApplication();
    const Rect frame{60, 40, 740, 1000};
    HIPoint fileMenu{};
    HIPoint name{};
    HIPoint bullet{};
    // A document for each case, each with the window's frame.
    const fs::path documents[] = {PathOf("Menu.mwd"), PathOf("Held.mwd"), PathOf("Dragged.mwd")};
    {
        // The sample saved with its window's frame; the same window laid
        // out here says where a task's name and bullet are.
        CarbonDriver driver;
        MerrowApplication application;
        ASSERT_TRUE(application.Initialize());
        const std::vector<MenuRef> menus = GetMenuBarMenus();
        const std::vector<CGRect> titles = Carbon::GetMenuBarTitleBounds();
        for (std::size_t i = 0; i < menus.size() && i < titles.size(); ++i) {
            if (GetMenuID(menus[i]) == 131) {
                fileMenu = Middle(titles[i]);
            }
        }
        ASSERT_GT(fileMenu.x, 0) << "the File menu's title";
        MerrowDocument* sample = application.GetDocumentOpener().MakeNewDocument(true);
        auto* window = dynamic_cast<MerrowWindow*>(sample->GetWindow());
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(SetWindowBounds(window->GetWindowRef(), kWindowStructureRgn, &frame), noErr);
        driver.Pump();
        for (const fs::path& document : documents) {
            SaveInto(*sample, document);
        }
        Outline& outline = window->GetOutlinePanel().GetOutline();
        CGRect row{};
        const Wish wish = sample->FindWishByName("Wash dishes");
        ASSERT_TRUE(wish);
        CGRect bounds{};
        HIViewGetBounds(outline.GetControlRef(), &bounds);
        for (CGFloat y = 2; y < bounds.size.height; y += 4) {
            if (outline.FindWish(CGPointMake(bounds.size.width / 2, y), row) == wish->GetWishID()) {
                break;
            }
        }
        CGRect box{};
        ASSERT_TRUE(outline.GetWidgetBounds(wish, row, Outline::kSubclassWidget, box));
        bullet = CarbonDriver::ToGlobal(outline.GetControlRef(), Middle(box));
        name = CarbonDriver::ToGlobal(outline.GetControlRef(),
                                      HIPoint{CGRectGetMaxX(box) + 40, Middle(box).y});
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    }

    // What the person holds, and what shows that the program holds it too.
    const HIPoint titleBar{(frame.left + frame.right) / 2.0, frame.top + 10.0};
    const struct {
        const char* name;
        std::string held;
        std::function<bool(const std::string& window)> holding;
    } cases[] = {
        {"a menu open", "mousemove " + At(fileMenu) + " click 1",
         [](const std::string&) { return !WaitForMenu().empty(); }},
        {"the button held on the title bar, moving the window",
         "mousemove " + At(titleBar) + " mousedown 1 sleep 0.2 mousemove " +
             At(HIPoint{titleBar.x + 30, titleBar.y + 20}),
         [frame](const std::string& window) {
             for (int attempt = 0; attempt < 200; ++attempt) {
                 if (WindowOrigin(window).y > frame.top + 10) {
                     return true;
                 }
                 std::this_thread::sleep_for(std::chrono::milliseconds(50));
             }
             return false;
         }},
        {"a task dragged out of the window by its bullet",
         "mousemove " + At(bullet) + " mousedown 1 sleep 0.2 mousemove " +
             At(HIPoint{bullet.x + 10, bullet.y + 10}) + " sleep 0.2 mousemove " +
             At(HIPoint{frame.right + 100.0, bullet.y}) + " sleep 0.2 mousemove " +
             At(HIPoint{frame.right + 120.0, bullet.y + 20}),
         // The windowing system's drag shows its own small window.
         [](const std::string&) { return !WaitForProgramWindow("[ \"$WIDTH\" -le 4 ]").empty(); }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const fs::path& document = documents[i];
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(HasTask(document, kChange));
        {
            SpawnedProgram program({MERROW_PROGRAM, document.string()},
                                   PathOf(std::string(c.name) + ".out"),
                                   PathOf(std::string(c.name) + ".err"));
            ASSERT_TRUE(program.Started());
            const std::string window = WaitForWindow(document.filename().string());
            ASSERT_FALSE(window.empty()) << program.Errors();
            ASSERT_FALSE(WaitForMenuBar().empty()) << program.Errors();
            Xdotool("keyup Control_L Control_R q");
            ASSERT_TRUE(Xdotool("windowfocus --sync " + window));
            ASSERT_TRUE(Xdotool("key ctrl+k"));
            ASSERT_TRUE(Xdotool("type '" + std::string(kChange) + "'"));
            ASSERT_TRUE(Xdotool("key Return"));
            ASSERT_TRUE(Xdotool(c.held));
            // Shown once the program took the keys and the mouse before it.
            ASSERT_TRUE(c.holding(window)) << program.Errors();
            program.Signal(SIGTERM);
            // Bounded only so that a program that never answers fails the
            // test rather than hanging it.
            EXPECT_EQ(program.WaitForExit(std::chrono::seconds(15)), 0) << program.Errors();
            Xdotool("mouseup 1");
        }
        EXPECT_FALSE(HasTask(document, kChange)) << "the document itself was not saved";
        {
            SpawnedProgram program({MERROW_PROGRAM}, PathOf(std::string(c.name) + "-next.out"),
                                   PathOf(std::string(c.name) + "-next.err"));
            ASSERT_TRUE(program.Started());
            const std::string alert = WaitForMenu();
            ASSERT_FALSE(alert.empty()) << program.Errors();
            ASSERT_TRUE(KeysTo(alert, "key Return"));
            const std::string window = WaitForWindow(document.filename().string());
            ASSERT_FALSE(window.empty()) << program.Errors();
            ASSERT_TRUE(KeysTo(window, "key ctrl+s"));
            ASSERT_TRUE(KeysTo(window, "key ctrl+q"));
            EXPECT_EQ(program.WaitForExit(std::chrono::seconds(20)), 0) << program.Errors();
        }
        EXPECT_TRUE(HasTask(document, kChange));
    }
}

// A SQLite document whose tasks name each other as parent, opened from the
// command line: Escape answers "Damaged data file" with Cancel, as a person
// would. The document opens all the same, untitled, and the program goes
// on answering: a second start's document opens in it, and a signal ends
// it, the unsaved document saved aside.
TEST_F(InterruptionGuiTest, CancelOnADamagedDocumentLeavesTheProgramAnswering) {
    const fs::path damaged = PathOf("Ring.mwsql");
    TestSupport::WriteDocumentWithRing(damaged, TestSupport::LinkRings().front());
    const fs::path other = SaveSample("Other.mwd");
    SpawnedProgram program({MERROW_PROGRAM, damaged.string()}, PathOf("ring.out"),
                           PathOf("ring.err"));
    ASSERT_TRUE(program.Started());
    const std::string alert = WaitForMenu();
    ASSERT_FALSE(alert.empty()) << program.Errors();
    Xdotool("keyup Control_L Control_R q");
    ASSERT_TRUE(Xdotool("windowfocus --sync " + alert));
    ASSERT_TRUE(KeysTo(alert, "key Escape"));
    EXPECT_FALSE(WaitForWindow("Untitled").empty()) << program.Errors();
    {
        SpawnedProgram second({MERROW_PROGRAM, other.string()}, PathOf("other.out"),
                              PathOf("other.err"));
        EXPECT_EQ(second.WaitForExit(std::chrono::seconds(20)), 0) << second.Errors();
    }
    EXPECT_FALSE(WaitForWindow("Other.mwd").empty()) << program.Errors();
    program.Signal(SIGTERM);
    // Bounded only so that a program that never answers fails the test
    // rather than hanging it.
    EXPECT_EQ(program.WaitForExit(std::chrono::seconds(15)), 0) << program.Errors();
    std::ifstream alerts(PathOf("alerts.txt"));
    const std::string shown{std::istreambuf_iterator<char>(alerts), {}};
    EXPECT_NE(shown.find("Damaged data file | The file you just opened is readable, but contains "
                         "data that is not self-consistent."),
              std::string::npos)
        << shown;
}

// A saved document takes in many tasks, each with a daily event, by File >
// Import, then its Undo is chosen; the program is sent SIGTERM while the
// undo runs: the undo, half done, waits for it there (the program's test
// hold, MERROW_HOLD_IMPORT_UNDO, says so on standard error), however fast
// the build. The program ends within the bound, as at any other moment,
// and what it saved aside is the document as the person last saw it, with
// the import whole: the next start offers it, and Recover brings it back.
TEST_F(InterruptionGuiTest, ASignalDuringTheUndoOfALargeImportSavesTheImportAside) {
    Carbon::EnsureGuiApplication();
    constexpr int kTasks = 30000;
    HIPoint fileMenu{};
    float importItem = 0; // from the top of the File menu's window
    {
        // The program's menus, laid out here as the program lays them out:
        // items 20 points high, separators 10, under a margin of 4.
        CarbonDriver driver;
        MerrowApplication application;
        ASSERT_TRUE(application.Initialize());
        const std::vector<MenuRef> menus = GetMenuBarMenus();
        const std::vector<CGRect> titles = Carbon::GetMenuBarTitleBounds();
        for (std::size_t i = 0; i < menus.size() && i < titles.size(); ++i) {
            if (GetMenuID(menus[i]) != 131) {
                continue;
            }
            fileMenu = Middle(titles[i]);
            float top = 4;
            for (MenuItemIndex item = 1; item <= CountMenuItems(menus[i]); ++item) {
                MenuItemAttributes attributes = 0;
                GetMenuItemAttributes(menus[i], item, &attributes);
                const float height = (attributes & kMenuItemAttrSeparator) ? 10 : 20;
                MenuCommand command = 0;
                GetMenuItemCommandID(menus[i], item, &command);
                if (command == 'ImEx') {
                    importItem = top + height / 2;
                }
                top += height;
            }
        }
        ASSERT_GT(fileMenu.x, 0) << "the File menu's title";
        ASSERT_GT(importItem, 0) << "the File menu's Import item";
    }
    const fs::path document = SaveSample("Imported.mwd");
    const fs::path file = PathOf("daily.mwe");
    {
        std::ofstream out(file);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<merrow-exchange "
               "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
               "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline>\n";
        for (int i = 0; i < kTasks; ++i) {
            out << "<task><name>Imported " << i
                << "</name><byCalendar><xcal:vevent><xcal:dtstart>20250101T0" << 7 + i % 3
                << "0000</xcal:dtstart><xcal:duration>PT30M</xcal:duration><xcal:rrule>"
                   "FREQ=DAILY</xcal:rrule></xcal:vevent></byCalendar></task>\n";
        }
        out << "</outline></merrow-exchange>\n";
    }
    {
        const ScopedEnvironment hold("MERROW_HOLD_IMPORT_UNDO", "1");
        SpawnedProgram program({MERROW_PROGRAM, document.string()}, PathOf("undo.out"),
                               PathOf("undo.err"));
        ASSERT_TRUE(program.Started());
        const std::string window = WaitForWindow(document.filename().string());
        ASSERT_FALSE(window.empty()) << program.Errors();
        ASSERT_FALSE(WaitForMenuBar().empty()) << program.Errors();
        Xdotool("keyup Control_L Control_R q z");
        ASSERT_TRUE(Xdotool("windowfocus --sync " + window));
        ASSERT_TRUE(Xdotool("mousemove " + At(fileMenu) + " click 1"));
        const std::string menu = WaitForMenu();
        ASSERT_FALSE(menu.empty()) << program.Errors();
        const HIPoint origin = WindowOrigin(menu);
        ASSERT_TRUE(
            Xdotool("mousemove " + At(HIPoint{origin.x + 40, origin.y + importItem}) + " click 1"));
        const std::string dialog = WaitForWindow("Choose a File");
        ASSERT_FALSE(dialog.empty()) << program.Errors();
        ASSERT_TRUE(KeysTo(dialog, "type '" + file.string() + "'"));
        ASSERT_TRUE(KeysTo(dialog, "key Return"));
        // A long import shows how far it is while it reads (a fast one
        // never does); once its window went, the lists and the calendar
        // catch up.
        for (int attempt = 0; attempt < 6000 && !WaitForWindow("Importing", 1).empty(); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(Settles(program.GetPid())) << program.Errors();

        ASSERT_TRUE(KeysTo(window, "key ctrl+z"));
        // Bounded only so that an undo that never comes fails the test.
        ASSERT_TRUE(WaitForLine(PathOf("undo.err"),
                                "MERROW_HOLD_IMPORT_UNDO: the undo of an import",
                                std::chrono::minutes(5)))
            << program.Errors();
        program.Signal(SIGTERM);
        // Bounded only so that a program that never answers fails the test
        // rather than hanging it.
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(20)), 0) << program.Errors();
    }
    EXPECT_FALSE(HasTask(document, "Imported 0")) << "the document itself was not saved";
    {
        SpawnedProgram program({MERROW_PROGRAM}, PathOf("undo-next.out"), PathOf("undo-next.err"));
        ASSERT_TRUE(program.Started());
        const std::string alert = WaitForMenu();
        ASSERT_FALSE(alert.empty()) << program.Errors();
        ASSERT_TRUE(KeysTo(alert, "key Return"));
        const std::string window = WaitForWindow(document.filename().string());
        ASSERT_FALSE(window.empty()) << program.Errors();
        ASSERT_TRUE(KeysTo(window, "key ctrl+s"));
        ASSERT_TRUE(KeysTo(window, "key ctrl+q"));
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(120)), 0) << program.Errors();
    }
    std::ifstream alerts(PathOf("alerts.txt"));
    const std::string shown{std::istreambuf_iterator<char>(alerts), {}};
    EXPECT_NE(shown.find("Recover auto-save file?"), std::string::npos) << shown;
    auto* recovered = new MerrowDocument(false);
    recovered->Open(VantPlatform::FileSpecification(document));
    auto* sample = new MerrowDocument(true);
    EXPECT_EQ(recovered->CountExistingWishes(), sample->CountExistingWishes() + kTasks);
    EXPECT_TRUE(recovered->FindWishByName("Imported 0"));
    EXPECT_TRUE(recovered->FindWishByName(("Imported " + std::to_string(kTasks - 1)).c_str()));
    sample->Close();
    recovered->Close();
}

} // namespace
