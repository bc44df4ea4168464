// The Merrow program as a person meets it. Its options and a missing file
// are checked without a display; under xvfb-run with xdotool the program is
// started on a document in scratch folders and driven with real clicks and
// keys: New Task at once in a new window, edits applied when the keys leave
// a field or the program quits (or saves, once the question of a repeating
// event is answered), the quit's sheet beside the reminders, a
// second start handing its file to the first, Ctrl-Q ending it, a second
// start bringing its document's window forward (with its sheet) with the
// keys, and a start whose display turns it away at first (or for good).
#include "Engine/AppointmentEnumerator.h"
#include "Engine/Date.h"
#include "Engine/ModifyAppointmentAction.h"
#include "Engine/NewWishAction.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/ClockControl.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Calendar/AppointmentList.h"
#include "Mac/Interface/Calendar/MonthPanel.h"
#include "Mac/Interface/Calendar/MonthView.h"
#include "Mac/Interface/Details/AppointmentDetails.h"
#include "Mac/Interface/Details/DetailsPanel.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Interface/Places/PlaceDetails.h"
#include "Mac/Interface/Places/PlaceList.h"
#include "Mac/Interface/Places/PlacesPanel.h"
#include "Mac/Interface/WishList/ToDoListPanel.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "STL/AppointmentRepeatRule.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "Support/SpawnedProgram.h"
#include "planner/Mac/Application/ProgramOnScreen.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Menus.h>
#include <CoreServices/Files.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using Vantrell::Merrow::Interface::AppointmentList;
using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::PlaceList;
using Vantrell::Merrow::Interface::WishList;

extern char** environ;

using namespace ProgramOnScreen;

namespace {

namespace fs = std::filesystem;

std::string Merrow() {
    return MERROW_PROGRAM;
}

class MerrowProgramTest : public ScratchFolder {
protected:
    // Runs the program without a display; its exit status, output and
    // errors.
    struct Run {
        std::optional<int> status;
        std::string output;
        std::string errors;
    };
    Run RunWithoutDisplay(const std::vector<std::string>& arguments) {
        const std::optional<std::string> display = Unset("DISPLAY");
        const std::optional<std::string> platform = Unset("QT_QPA_PLATFORM");
        std::vector<std::string> command{Merrow()};
        command.insert(command.end(), arguments.begin(), arguments.end());
        Run run;
        {
            SpawnedProgram program(command, PathOf("out"), PathOf("err"));
            EXPECT_TRUE(program.Started());
            run.status = program.WaitForExit(std::chrono::seconds(20));
        }
        run.output = Read(PathOf("out"));
        run.errors = Read(PathOf("err"));
        Restore("DISPLAY", display);
        Restore("QT_QPA_PLATFORM", platform);
        return run;
    }

private:
    static std::optional<std::string> Unset(const char* name) {
        const char* value = std::getenv(name);
        std::optional<std::string> old;
        if (value != nullptr) {
            old = value;
        }
        ::unsetenv(name);
        return old;
    }
    static void Restore(const char* name, const std::optional<std::string>& value) {
        if (value) {
            ::setenv(name, value->c_str(), 1);
        }
    }
};

TEST_F(MerrowProgramTest, OptionsAnswerWithoutADisplay) {
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* output;
        const char* errors;
    };
    for (const Case& c : {
             Case{"help", {"--help"}, 0, "Usage: Merrow", ""},
             Case{"help names the log", {"--help"}, 0, "$XDG_STATE_HOME/Merrow/Merrow.log", ""},
             Case{"version", {"--version"}, 0, "Merrow 4.0.0\n", ""},
             Case{"unknown option",
                  {"--frobnicate", "Plans.mwd"},
                  2,
                  "",
                  "unknown option --frobnicate\nUsage: Merrow"},
         }) {
        SCOPED_TRACE(c.name);
        const Run run = RunWithoutDisplay(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_NE(run.output.find(c.output), std::string::npos) << run.output;
        EXPECT_NE(run.errors.find(c.errors), std::string::npos) << run.errors;
    }
}

TEST_F(MerrowProgramTest, AMissingFileIsNamedWithItsReason) {
    const Run run = RunWithoutDisplay({PathOf("Gone.mwd").string()});
    EXPECT_NE(run.errors.find(PathOf("Gone.mwd").string() + ": no such file, not opened"),
              std::string::npos)
        << run.errors;
}

// The program on the virtual screen this test runs under, in folders of
// its own.
using MerrowGuiTest = ProgramOnScreen::ProgramOnScreenTest;

// A document of three undated tasks, saved with its window's frame and the
// To Do List tab in front.
TEST_F(MerrowGuiTest, AClickOnTheFirstCheckBoxAndCtrlSMarkTheTaskDone) {
    Carbon::EnsureGuiApplication();
    CarbonDriver driver;
    const fs::path plans = PathOf("Plans.mwd");
    const fs::path exchange = Write(
        "Plans.mwe", "<?xml version=\"1.0\"?><merrow-exchange "
                     "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
                     "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline>"
                     "<task><name>Errands</name><task><name>Buy stamps</name></task>"
                     "<task><name>Return books</name></task></task></outline></merrow-exchange>");
    const Rect frame{80, 60, 620, 960};
    CGPoint click{};
    std::string firstTask;
    const fs::path snapshot = Picture("gui-snapshot");
    {
        MerrowApplication application;
        MerrowDocument* document = application.GetDocumentOpener().OpenExchangeFile(
            VantPlatform::FileSpecification(exchange));
        auto* window = dynamic_cast<MerrowWindow*>(document->GetWindow());
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(SetWindowBounds(window->GetWindowRef(), kWindowStructureRgn, &frame), noErr);
        window->GetLeftTabs().ShowPage(MerrowWindow::kToDoListPage);
        Write("Plans.mwd", "");
        FSRef ref{};
        ASSERT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(plans.c_str()), &ref, nullptr),
                  noErr);
        document->SaveAs(ref, false);
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();

        // The same window laid out here says where the first row's check
        // box is and what the screen should show.
        application.GetDocumentOpener().OpenFile(plans, false, MacFramework::String());
        ASSERT_EQ(MerrowDocument::AllDocuments().size(), 1u);
        window = dynamic_cast<MerrowWindow*>(MerrowDocument::AllDocuments()[0]->GetWindow());
        ASSERT_NE(window, nullptr);
        driver.Pump();
        ASSERT_TRUE(Carbon::WriteWindowPNG(window->GetWindowRef(), snapshot.c_str()));
        WishList& list = window->GetToDoListPanel().GetWishList();
        CGRect row{};
        const WishID first = list.FindWish(CGPoint{4, 4}, row);
        const Wish wish = window->GetMerrowDocument().FindWish(first);
        ASSERT_TRUE(wish);
        firstTask = wish->GetName().to_utf8();
        CGRect box{};
        ASSERT_TRUE(list.GetWidgetBounds(wish, row, WishList::kCheckBox, box));
        const HIPoint global = CarbonDriver::ToGlobal(
            list.GetControlRef(),
            HIPoint{box.origin.x + box.size.width / 2, box.origin.y + box.size.height / 2});
        click = CGPoint{global.x, global.y};
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    }

    SpawnedProgram program({Merrow(), plans.string()}, PathOf("program.out"),
                           PathOf("program.err"));
    ASSERT_TRUE(program.Started());
    const std::string window = WaitForWindow("Plans.mwd");
    ASSERT_FALSE(window.empty()) << program.Errors();

    // What the screen shows of the window's left pane, with the To Do
    // list, matches the snapshot made here at sampled pixels, once it has
    // painted. (At a first start the conduit installer shows over the
    // middle of the screen.)
    EXPECT_EQ(std::system((std::string(MERROW_SCREEN_MATCHES) + " " + snapshot.string() + " " +
                           std::to_string(frame.left) + " " + std::to_string(frame.top) + " 360 " +
                           Picture("gui-grab").string())
                              .c_str()),
              0);

    const std::string at =
        std::to_string(static_cast<int>(click.x)) + " " + std::to_string(static_cast<int>(click.y));
    ASSERT_EQ(std::system(("xdotool mousemove " + at + " click 1").c_str()), 0);
    ASSERT_TRUE(KeysTo(window, "key ctrl+s"));
    ASSERT_TRUE(KeysTo(window, "key ctrl+q"));
    EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 0) << program.Errors();

    auto* reread = new MerrowDocument(false);
    reread->Open(VantPlatform::FileSpecification(plans));
    // The task of the first row was ticked, and only that one.
    for (const char* name : {"Buy stamps", "Return books"}) {
        const Wish task = reread->FindWishByName(name);
        ASSERT_TRUE(task) << name;
        EXPECT_EQ(task->IsDone(), firstTask == name) << name;
    }
    reread->Close();
}

// A new document takes Ctrl-K at once: the task is named as typed and saved
// with the document.
TEST_F(MerrowGuiTest, ANewDocumentMakesATaskWithCtrlKAtOnce) {
    Carbon::EnsureGuiApplication(); // for the document read back
    SpawnedProgram program({Merrow()}, PathOf("program.out"), PathOf("program.err"));
    ASSERT_TRUE(program.Started());
    const std::string first = WaitForWindow("Untitled 1");
    ASSERT_FALSE(first.empty()) << program.Errors();
    ASSERT_FALSE(WaitForMenuBar().empty()) << program.Errors();
    ASSERT_TRUE(KeysTo(first, "key ctrl+n"));
    const std::string window = WaitForWindow("Untitled 2");
    ASSERT_FALSE(window.empty()) << program.Errors();
    ASSERT_TRUE(KeysTo(window, "key ctrl+k"));
    ASSERT_TRUE(KeysTo(window, "type 'Water the plants'"));
    ASSERT_TRUE(KeysTo(window, "key Return ctrl+s"));
    // The save sheet's name field takes a whole path.
    const std::string sheet = WaitForWindow("^Save$");
    ASSERT_FALSE(sheet.empty()) << program.Errors();
    const fs::path saved = PathOf("Garden.mwd");
    ASSERT_TRUE(KeysTo(sheet, "key ctrl+a"));
    ASSERT_TRUE(KeysTo(sheet, "type '" + saved.string() + "'"));
    ASSERT_TRUE(KeysTo(sheet, "key Return"));
    ASSERT_FALSE(WaitForWindow("Garden.mwd").empty()) << program.Errors();
    ASSERT_TRUE(KeysTo(window, "key ctrl+q"));
    EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 0) << program.Errors();

    auto* reread = new MerrowDocument(false);
    reread->Open(VantPlatform::FileSpecification(saved));
    EXPECT_TRUE(reread->FindWishByName("Water the plants"));
    reread->Close();
}

// Save As with a SQLite document's name typed and the format popup left on
// the document's format (Ctrl-Shift-S, the name, Return) writes a SQLite
// document, which a second start hands to the running program and which
// opens there again.
TEST_F(MerrowGuiTest, SaveAsUnderASQLiteNameWritesADocumentThatOpensAgain) {
    SpawnedProgram program({Merrow()}, PathOf("program.out"), PathOf("program.err"));
    ASSERT_TRUE(program.Started());
    const std::string window = WaitForWindow("Untitled 1");
    ASSERT_FALSE(window.empty()) << program.Errors();
    ASSERT_FALSE(WaitForMenuBar().empty()) << program.Errors();
    ASSERT_TRUE(KeysTo(window, "key ctrl+k"));
    ASSERT_TRUE(KeysTo(window, "type 'Repaint the gate'"));
    ASSERT_TRUE(KeysTo(window, "key Return ctrl+shift+s"));
    const std::string sheet = WaitForWindow("^Save$");
    ASSERT_FALSE(sheet.empty()) << program.Errors();
    const fs::path saved = PathOf("plans.mwsql");
    ASSERT_TRUE(KeysTo(sheet, "key ctrl+a"));
    ASSERT_TRUE(KeysTo(sheet, "type '" + saved.string() + "'"));
    ASSERT_TRUE(KeysTo(sheet, "key Return"));
    // The file appears whole, by a rename.
    for (int attempt = 0; attempt < 400 && !fs::exists(saved); ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(fs::exists(saved)) << program.Errors();
    EXPECT_EQ(CommandOutput("sqlite3 '" + saved.string() +
                            "' \"SELECT name FROM wishes WHERE contextID = 0 AND name = "
                            "'Repaint the gate'\""),
              "Repaint the gate\n");

    SpawnedProgram second({Merrow(), saved.string()}, PathOf("second.out"), PathOf("second.err"));
    ASSERT_TRUE(second.Started());
    EXPECT_EQ(second.WaitForExit(std::chrono::seconds(20)), 0) << second.Errors();
    EXPECT_FALSE(WaitForWindow("Untitled 2").empty()) << program.Errors();
    EXPECT_TRUE(WaitForAlert(20).empty()) << program.Errors();
    // A signal saves the changes aside and ends the program.
    program.Signal(SIGTERM);
    EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 0) << program.Errors();
}

// The reminder window, appearing by itself while a task's name is typed,
// leaves the keys with the document window: every character arrives and
// Ctrl-K makes the next task. A person's first click on the window's check
// box ticks the task.
TEST_F(MerrowGuiTest, TheRemindersAppearingLeaveTheKeysWithTheDocument) {
    Carbon::EnsureGuiApplication();
    const fs::path plans = PathOf("Reminders.mwd");
    HIPoint box{};
    std::string ticked;
    Time lastDone;
    {
        CarbonDriver driver;
        // The sample, whose overdue tasks fall due at the first update, with
        // reminders on and silent.
        auto* document = new MerrowDocument(true);
        document->SetRemindersOn(true);
        document->SetPlaySound(false);
        SaveInto(*document, plans);
        // Where the first reminder's check box is in the window.
        document->UpdateReminders();
        driver.Pump();
        WindowRef reminders = nullptr;
        for (WindowRef w = GetWindowList(); w; w = GetNextWindow(w)) {
            if (Carbon::GetWindowTitle(w) == "Merrow reminders") {
                reminders = w;
            }
        }
        ASSERT_NE(reminders, nullptr);
        HIViewRef check = CarbonDriver::FindViewByCommand(reminders, 'Togl');
        ASSERT_NE(check, nullptr);
        CFStringRef title = nullptr;
        ASSERT_EQ(CopyControlTitleAsCFString(check, &title), noErr);
        ticked = MacFramework::String(title).to_utf8(); // adopts the title
        HIRect frame{};
        HIViewGetFrame(check, &frame);
        box = InWindow(reminders, check, CGPointMake(8, frame.size.height / 2));
        const Wish task = document->FindWishByName(ticked.c_str());
        ASSERT_TRUE(task);
        lastDone = task->GetLastDone();
        document->Close();
        driver.Pump();
    }

    SpawnedProgram program({Merrow(), plans.string()}, PathOf("program.out"),
                           PathOf("program.err"));
    ASSERT_TRUE(program.Started());
    const std::string window = WaitForWindow("Reminders.mwd");
    ASSERT_FALSE(window.empty()) << program.Errors();
    // The keys go where X sends them: to the window that has the focus.
    ASSERT_TRUE(Xdotool("windowactivate --sync " + window +
                        " 2>/dev/null || xdotool "
                        "windowfocus --sync " +
                        window));
    ASSERT_TRUE(Xdotool("key ctrl+k"));
    // Typed steadily, a few characters at a time, until the reminders have
    // come and a little after.
    const std::string words = "Ring the garden centre about compost and a new spade ";
    std::string typed;
    std::string reminders;
    for (std::size_t i = 0, after = 0; after < 3 && typed.size() < 400; ++i) {
        const std::string chunk = words.substr((i * 4) % words.size(), 4);
        ASSERT_TRUE(Xdotool("type '" + chunk + "'"));
        typed += chunk;
        if (reminders.empty()) {
            reminders = WaitForWindow("Merrow reminders", 1);
        } else {
            ++after;
        }
    }
    ASSERT_FALSE(reminders.empty()) << program.Errors();
    ASSERT_TRUE(Xdotool("key Return ctrl+k"));
    ASSERT_TRUE(Xdotool("type 'Second task'"));
    ASSERT_TRUE(Xdotool("key Return"));
    // The document window's title bar clicked, the reminders' check box is
    // a first click on them; then back to the document, saved and ended.
    ASSERT_TRUE(ClickIn(window, HIPoint{120, 8}));
    ASSERT_TRUE(ClickIn(reminders, box));
    ASSERT_TRUE(ClickIn(window, HIPoint{120, 8}));
    ASSERT_TRUE(Xdotool("key ctrl+s"));
    ASSERT_TRUE(Xdotool("key ctrl+q"));
    EXPECT_EQ(program.WaitForExit(std::chrono::seconds(20)), 0) << program.Errors();

    auto* reread = new MerrowDocument(false);
    reread->Open(VantPlatform::FileSpecification(plans));
    std::string trimmed = typed;
    while (!trimmed.empty() && trimmed.back() == ' ') {
        trimmed.pop_back();
    }
    EXPECT_TRUE(reread->FindWishByName(typed.c_str()) || reread->FindWishByName(trimmed.c_str()))
        << "typed: " << typed;
    EXPECT_TRUE(reread->FindWishByName("Second task"));
    const Wish task = reread->FindWishByName(ticked.c_str());
    ASSERT_TRUE(task) << ticked;
    EXPECT_TRUE(task->GetLastDone() != lastDone) << ticked << " was not ticked by the first click";
    reread->Close();
}

// An event's date typed into its field and left with Tab moves the event.
TEST_F(MerrowGuiTest, AnEventsDateLeftWithTabMovesTheEvent) {
    Carbon::EnsureGuiApplication();
    const fs::path events = PathOf("Events.mwd");
    const Rect frame{60, 40, 740, 1000};
    HIPoint eventBox{}, monthField{};
    int month = 0;
    {
        CarbonDriver driver;
        MerrowApplication application;
        // A document of one task with an event today, not repeating.
        MerrowDocument* document = application.GetDocumentOpener().MakeNewDocument(false);
        auto* window = dynamic_cast<MerrowWindow*>(document->GetWindow());
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(SetWindowBounds(window->GetWindowRef(), kWindowStructureRgn, &frame), noErr);
        document->Perform(MacFramework::String::UTF8("New task"),
                          std::make_unique<NewWishAction>(
                              *document, Wish(), MacFramework::String::UTF8("Dentist"), 0));
        const Wish dentist = document->FindWishByName("Dentist");
        ASSERT_TRUE(dentist);
        document->Perform(
            std::make_unique<CreateAppointmentAction>(*document, dentist, Time::Now(), false));
        const std::unique_ptr<AppointmentEnumerator> found =
            document->AppointmentsForWish(dentist.GetWishID());
        ASSERT_TRUE(found->IsValid());
        const Context::Appointment event(found->GetAppointment());
        month = Date(event->GetStartTime()).mMonth == 5 ? 7 : 5;
        document->Deselect();
        SaveInto(*document, events);

        // Where the event's box is in today's list of the month, and the
        // month part of the date field once the event is selected.
        driver.Pump();
        ASSERT_TRUE(Carbon::WriteWindowPNG(window->GetWindowRef(), PathOf("events.png").c_str()));
        AppointmentList& today =
            window->GetMonthPanel().GetMonthView().GetDayList(Date(Time::Now()).mDay);
        ASSERT_FALSE(today.GetLayoutInfos().empty());
        eventBox = InWindow(window->GetWindowRef(), today.GetControlRef(),
                            Middle(today.GetLayoutInfos()[0].mFrame));
        document->Select(event, event->GetStartTime(), false);
        driver.Pump();
        MacFramework::ClockControl& clock =
            window->GetDetailsPanel().GetAppointmentDetails().GetDateClock();
        HIRect clockFrame{};
        HIViewGetFrame(clock.GetControlRef(), &clockFrame);
        monthField = InWindow(window->GetWindowRef(), clock.GetControlRef(),
                              CGPointMake(8, clockFrame.size.height / 2));
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    }

    {
        SpawnedProgram program({Merrow(), events.string()}, PathOf("events.out"),
                               PathOf("events.err"));
        ASSERT_TRUE(program.Started());
        const std::string window = WaitForWindow("Events.mwd");
        ASSERT_FALSE(window.empty()) << program.Errors();
        ASSERT_FALSE(WaitForMenuBar().empty()) << program.Errors();
        ASSERT_TRUE(ClickIn(window, eventBox));
        ASSERT_TRUE(ClickIn(window, monthField));
        ASSERT_TRUE(KeysTo(window, "type " + std::to_string(month)));
        // One Tab leaves the field, from whichever of its parts.
        ASSERT_TRUE(KeysTo(window, "key Tab ctrl+s ctrl+q"));
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 0) << program.Errors();
    }
    auto* reread = new MerrowDocument(false);
    reread->Open(VantPlatform::FileSpecification(events));
    const Wish dentist = reread->FindWishByName("Dentist");
    ASSERT_TRUE(dentist);
    const std::unique_ptr<AppointmentEnumerator> moved =
        reread->AppointmentsForWish(dentist.GetWishID());
    ASSERT_TRUE(moved->IsValid());
    EXPECT_EQ(Date(moved->GetAppointment()->GetStartTime()).mMonth, month);
    reread->Close();
}

// With an occurrence's date half typed, Ctrl-S asks which occurrences the
// change is for, and the answer alone saves: the file's time moves without
// a second Ctrl-S. Ctrl-Q with a date half typed asks too, and the answer
// alone saves the file and ends the run.
//
// A run of its own (its own X server): the case leaves the screen so that
// the place name case, when it comes next on the same screen, now and
// then misses its keys.
using OccurrenceQuestionGuiTest = ProgramOnScreen::ProgramOnScreenTest;
TEST_F(OccurrenceQuestionGuiTest, ASaveOrQuitAskedAboutAnOccurrenceGoesOnOnceAnswered) {
    Carbon::EnsureGuiApplication();
    const fs::path events = PathOf("Series.mwd");
    const Rect frame{60, 40, 740, 1000};
    HIPoint eventBox{}, monthField{};
    // Months of 31 days, neither of them this one.
    const int current = Date(Time::Now()).mMonth;
    const int saved = current == 5 ? 7 : 5;
    const int quit = current == 8 ? 10 : 8;
    {
        CarbonDriver driver;
        MerrowApplication application;
        // A document of one task with an event every day from today.
        MerrowDocument* document = application.GetDocumentOpener().MakeNewDocument(false);
        auto* window = dynamic_cast<MerrowWindow*>(document->GetWindow());
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(SetWindowBounds(window->GetWindowRef(), kWindowStructureRgn, &frame), noErr);
        document->Perform(MacFramework::String::UTF8("New task"),
                          std::make_unique<NewWishAction>(
                              *document, Wish(), MacFramework::String::UTF8("Stretch"), 0));
        const Wish stretch = document->FindWishByName("Stretch");
        ASSERT_TRUE(stretch);
        document->Perform(
            std::make_unique<CreateAppointmentAction>(*document, stretch, Time::Now(), false));
        const std::unique_ptr<AppointmentEnumerator> found =
            document->AppointmentsForWish(stretch.GetWishID());
        ASSERT_TRUE(found->IsValid());
        const Context::Appointment event(found->GetAppointment());
        event->SetRepeatType(kRepeatDaily);
        document->Deselect();
        SaveInto(*document, events);
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();

        // The file opened as the program will open it: where today's
        // occurrence is, and the month part of the date field once it is
        // selected.
        application.GetDocumentOpener().OpenFile(events, false, MacFramework::String());
        ASSERT_EQ(MerrowDocument::AllDocuments().size(), 1u);
        document = MerrowDocument::AllDocuments()[0];
        window = dynamic_cast<MerrowWindow*>(document->GetWindow());
        ASSERT_NE(window, nullptr);
        driver.Pump();
        // Drawn, the lists lay their events out.
        ASSERT_TRUE(Carbon::WriteWindowPNG(window->GetWindowRef(), PathOf("series.png").c_str()));
        AppointmentList& today =
            window->GetMonthPanel().GetMonthView().GetDayList(Date(Time::Now()).mDay);
        ASSERT_FALSE(today.GetLayoutInfos().empty());
        eventBox = InWindow(window->GetWindowRef(), today.GetControlRef(),
                            Middle(today.GetLayoutInfos()[0].mFrame));
        const std::unique_ptr<AppointmentEnumerator> opened =
            document->AppointmentsForWish(document->FindWishByName("Stretch").GetWishID());
        ASSERT_TRUE(opened->IsValid());
        const Context::Appointment series(opened->GetAppointment());
        ASSERT_NE(series->GetRepeatType(), kRepeatNone);
        document->Select(series, series->GetStartTime(), false);
        driver.Pump();
        MacFramework::ClockControl& clock =
            window->GetDetailsPanel().GetAppointmentDetails().GetDateClock();
        HIRect clockFrame{};
        HIViewGetFrame(clock.GetControlRef(), &clockFrame);
        monthField = InWindow(window->GetWindowRef(), clock.GetControlRef(),
                              CGPointMake(8, clockFrame.size.height / 2));
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    }
    const fs::file_time_type written = fs::last_write_time(events);

    {
        SpawnedProgram program({Merrow(), events.string()}, PathOf("series.out"),
                               PathOf("series.err"));
        ASSERT_TRUE(program.Started());
        const std::string window = WaitForWindow("Series.mwd");
        ASSERT_FALSE(window.empty()) << program.Errors();
        ASSERT_FALSE(WaitForMenuBar().empty()) << program.Errors();
        ASSERT_TRUE(ClickIn(window, eventBox));
        ASSERT_TRUE(ClickIn(window, monthField));
        ASSERT_TRUE(KeysTo(window, "type " + std::to_string(saved)));
        ASSERT_TRUE(KeysTo(window, "key ctrl+s"));
        // The question, a sheet of the framework's own (no name of its
        // own), answered with its default button: all occurrences.
        const std::string question = WaitForMenu();
        ASSERT_FALSE(question.empty()) << program.Errors();
        EXPECT_EQ(fs::last_write_time(events), written) << "nothing is saved before the answer";
        ASSERT_TRUE(KeysTo(question, "key Return"));
        bool moved = false;
        for (int attempt = 0; attempt < 200 && !moved; ++attempt) {
            moved = fs::last_write_time(events) != written;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(moved) << "the answer saves the file";

        ASSERT_TRUE(ClickIn(window, monthField));
        ASSERT_TRUE(KeysTo(window, "type " + std::to_string(quit)));
        ASSERT_TRUE(KeysTo(window, "key ctrl+q"));
        const std::string second = WaitForMenu();
        ASSERT_FALSE(second.empty()) << program.Errors();
        // The quit goes on: the file's changes are saved and the run ends.
        ASSERT_TRUE(KeysTo(second, "key Return"));
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 0) << program.Errors();
    }
    auto* reread = new MerrowDocument(false);
    reread->Open(VantPlatform::FileSpecification(events));
    const Wish stretch = reread->FindWishByName("Stretch");
    ASSERT_TRUE(stretch);
    const std::unique_ptr<AppointmentEnumerator> series =
        reread->AppointmentsForWish(stretch.GetWishID());
    ASSERT_TRUE(series->IsValid());
    EXPECT_EQ(Date(series->GetAppointment()->GetStartTime()).mMonth, quit);
    reread->Close();
}

// A place's name typed into its field is kept when Ctrl-Q ends the run with
// the keys still there: the quit applies it, and saves it with the document.
TEST_F(MerrowGuiTest, QuitWithAPlacesNameFocusedKeepsTheName) {
    Carbon::EnsureGuiApplication();
    const fs::path places = PathOf("Places.mwd");
    const Rect frame{60, 40, 740, 1000};
    HIPoint homeRow{}, nameField{};
    {
        CarbonDriver driver;
        MerrowApplication application;
        // The sample with the places in front; where Home's row and the
        // name field of the place details are.
        MerrowDocument* document = application.GetDocumentOpener().MakeNewDocument(true);
        auto* window = dynamic_cast<MerrowWindow*>(document->GetWindow());
        ASSERT_NE(window, nullptr);
        ASSERT_EQ(SetWindowBounds(window->GetWindowRef(), kWindowStructureRgn, &frame), noErr);
        window->GetLeftTabs().ShowPage(MerrowWindow::kPlacesPage);
        SaveInto(*document, places);
        driver.Pump();
        PlaceList& list = window->GetPlacesPanel().GetPlaceList();
        const Place home = document->FindPlace(MacFramework::String::UTF8("Home"));
        ASSERT_TRUE(home);
        homeRow = InWindow(window->GetWindowRef(), list.GetControlRef(),
                           Middle(list.GetPlaceBounds(home)));
        document->Select(home);
        driver.Pump();
        MacFramework::EditText& name = window->GetDetailsPanel().GetPlaceDetails().GetNameField();
        HIRect nameFrame{};
        HIViewGetFrame(name.GetControlRef(), &nameFrame);
        nameField = InWindow(window->GetWindowRef(), name.GetControlRef(),
                             CGPointMake(nameFrame.size.width / 2, nameFrame.size.height / 2));
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    }

    {
        SpawnedProgram program({Merrow(), places.string()}, PathOf("places.out"),
                               PathOf("places.err"));
        ASSERT_TRUE(program.Started());
        const std::string window = WaitForWindow("Places.mwd");
        ASSERT_FALSE(window.empty()) << program.Errors();
        ASSERT_FALSE(WaitForMenuBar().empty()) << program.Errors();
        ASSERT_TRUE(ClickIn(window, homeRow));
        ASSERT_TRUE(ClickIn(window, nameField));
        // The name typed after "Home".
        ASSERT_TRUE(KeysTo(window, "key End"));
        ASSERT_TRUE(KeysTo(window, "type ' office'"));
        ASSERT_TRUE(KeysTo(window, "key ctrl+q"));
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 0) << program.Errors();
    }
    auto* reread = new MerrowDocument(false);
    reread->Open(VantPlatform::FileSpecification(places));
    EXPECT_TRUE(reread->FindPlace(MacFramework::String::UTF8("Home office")));
    reread->Close();
}

// With the reminders showing, Quit asks about the untitled document's
// changes on a sheet that Cancel answers (the run goes on) and Don't Save
// ends.
TEST_F(MerrowGuiTest, TheQuitSheetAnswersWithTheRemindersShowing) {
    Carbon::EnsureGuiApplication();
    const fs::path reminders = PathOf("Reminders.mwsql");
    HIPoint cancel{}, dontSave{}, taskMenu{};
    {
        CarbonDriver driver;
        MerrowApplication application;
        ASSERT_TRUE(application.Initialize()); // its menu bar
        // The sample, whose overdue tasks are due, with reminders on and
        // silent: opened, a copy of it is an untitled document.
        MerrowDocument* sample = application.GetDocumentOpener().MakeNewDocument(true);
        sample->SetRemindersOn(true);
        sample->SetPlaySound(false);
        dynamic_cast<MerrowWindow*>(sample->GetWindow())->ExportSQLiteFile(reminders.string());
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        driver.Pump();

        // Where the Task menu's title is in the menu bar.
        MenuRef menu = nullptr;
        MenuItemIndex item = 0;
        ASSERT_EQ(GetIndMenuItemWithCommandID(nullptr, 'SRem', 1, &menu, &item), noErr);
        const std::vector<MenuRef> menus = GetMenuBarMenus();
        const std::vector<CGRect> titles = Carbon::GetMenuBarTitleBounds();
        for (std::size_t i = 0; i < menus.size() && i < titles.size(); ++i) {
            if (menus[i] == menu) {
                taskMenu = Middle(titles[i]);
            }
        }
        ASSERT_GT(taskMenu.x, 0);

        // Where the save sheet's buttons are when the copy's window asks.
        application.GetDocumentOpener().OpenFile(reminders, false, MacFramework::String());
        driver.Pump();
        auto* window = dynamic_cast<MerrowWindow*>(
            MacFramework::Window::GetWindowObject(FrontNonFloatingWindow()));
        ASSERT_NE(window, nullptr);
        MerrowDocument* copy = &window->GetMerrowDocument();
        copy->Perform(MacFramework::String::UTF8("New task"),
                      std::make_unique<NewWishAction>(
                          *copy, Wish(), MacFramework::String::UTF8("Oil the gate"), 0));
        window->HandleCloseRequest('ask ', nullptr); // as closing asks
        driver.Pump();
        WindowRef sheet = Carbon::GetWindowSheet(window->GetWindowRef());
        ASSERT_NE(sheet, nullptr);
        for (auto [title, point] : {std::pair{"Cancel", &cancel}, {"Don't Save", &dontSave}}) {
            HIViewRef button = CarbonDriver::FindViewByTitle(sheet, title);
            ASSERT_NE(button, nullptr) << title;
            HIRect buttonFrame{};
            HIViewGetFrame(button, &buttonFrame);
            *point = InWindow(sheet, button,
                              CGPointMake(buttonFrame.size.width / 2, buttonFrame.size.height / 2));
        }
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        driver.Pump();
    }

    SpawnedProgram program({Merrow(), reminders.string()}, PathOf("program.out"),
                           PathOf("program.err"));
    ASSERT_TRUE(program.Started());
    const std::string window = WaitForWindow("Untitled 1");
    ASSERT_FALSE(window.empty()) << program.Errors();
    // A change, then Task > Show Reminders, its last item, chosen with the
    // mouse once the menu bar shows.
    ASSERT_TRUE(KeysTo(window, "key ctrl+k"));
    ASSERT_TRUE(KeysTo(window, "type 'Oil the gate'"));
    ASSERT_TRUE(KeysTo(window, "key Return"));
    ASSERT_FALSE(WaitForMenuBar().empty()) << program.Errors();
    ASSERT_TRUE(Xdotool("mousemove " + std::to_string(static_cast<int>(taskMenu.x)) + " " +
                        std::to_string(static_cast<int>(taskMenu.y)) + " click 1"));
    const std::string menu = WaitForMenu();
    ASSERT_FALSE(menu.empty()) << program.Errors();
    const std::string size = CommandOutput("xdotool getwindowgeometry --shell " + menu);
    const int width = std::atoi(size.c_str() + size.find("WIDTH=") + 6);
    const int height = std::atoi(size.c_str() + size.find("HEIGHT=") + 7);
    ASSERT_TRUE(ClickIn(menu, HIPoint{width / 2.0, height - 12.0}));
    ASSERT_FALSE(WaitForWindow("Merrow reminders").empty()) << program.Errors();
    ASSERT_TRUE(KeysTo(window, "key ctrl+q"));
    // The sheet shows, then goes with Cancel: the run goes on.
    std::string sheet = WaitForAlert();
    ASSERT_FALSE(sheet.empty()) << program.Errors();
    ASSERT_TRUE(ClickIn(sheet, cancel));
    EXPECT_FALSE(program.WaitForExit(std::chrono::seconds(1))) << program.Errors();
    EXPECT_TRUE(WaitForAlert(1).empty());
    ASSERT_TRUE(KeysTo(window, "key ctrl+q"));
    sheet = WaitForAlert();
    ASSERT_FALSE(sheet.empty()) << program.Errors();
    ASSERT_TRUE(ClickIn(sheet, dontSave));
    EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 0) << program.Errors();
}

TEST_F(MerrowGuiTest, ASecondStartHandsItsFileToTheFirstAndCtrlQEndsIt) {
    const fs::path plans = SaveSample("Plans.mwd");
    const fs::path other = SaveSample("Other.mwd");
    SpawnedProgram first({Merrow(), plans.string()}, PathOf("first.out"), PathOf("first.err"));
    ASSERT_TRUE(first.Started());
    const std::string window = WaitForWindow("Plans.mwd");
    ASSERT_FALSE(window.empty()) << first.Errors();

    {
        SpawnedProgram second({Merrow(), other.string()}, PathOf("second.out"),
                              PathOf("second.err"));
        EXPECT_EQ(second.WaitForExit(std::chrono::seconds(20)), 0) << second.Errors();
    }
    const std::string handed = WaitForWindow("Other.mwd");
    EXPECT_FALSE(handed.empty()) << first.Errors();

    // The handed document is in front, with the keys.
    ASSERT_TRUE(KeysTo(handed.empty() ? window : handed, "key ctrl+q"));
    EXPECT_EQ(first.WaitForExit(std::chrono::seconds(10)), 0) << first.Errors();
}

// A second start on a document brings its window forward in the running
// copy, with the sheet it shows, and the keys typed next reach it: a document
// handed over, one open behind another, and one open behind another with its
// Save As sheet up.
TEST_F(MerrowGuiTest, ASecondStartBringsItsWindowForwardAndTheKeysReachIt) {
    Carbon::EnsureGuiApplication(); // for the documents read back
    const fs::path plans = SaveSample("Plans.mwd");
    const fs::path other = SaveSample("Other.mwd");
    SpawnedProgram first({Merrow(), plans.string()}, PathOf("first.out"), PathOf("first.err"));
    ASSERT_TRUE(first.Started());
    const std::string plansWindow = WaitForWindow("^Plans.mwd$");
    ASSERT_FALSE(plansWindow.empty()) << first.Errors();
    int starts = 0;
    auto secondStart = [&](const fs::path& document) {
        const std::string name = "second" + std::to_string(++starts);
        SpawnedProgram second({Merrow(), document.string()}, PathOf(name + ".out"),
                              PathOf(name + ".err"));
        EXPECT_EQ(second.WaitForExit(std::chrono::seconds(20)), 0) << second.Errors();
    };
    auto comesToHave = [](const fs::path& file, const char* task) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (HasTask(file, task)) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    };
    // Whether the window comes to have the keys (bounded).
    auto comesForward = [](const std::string& window) {
        for (int attempt = 0; attempt < 400 && !HasFocus(window); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return HasFocus(window);
    };
    auto typeTask = [](const std::string& window, const std::string& task) {
        return KeysTo(window, "key ctrl+k") && KeysTo(window, "type '" + task + "'") &&
               KeysTo(window, "key Return ctrl+s");
    };

    // Handed over, a document not open yet.
    secondStart(other);
    const std::string otherWindow = WaitForWindow("^Other.mwd$");
    ASSERT_FALSE(otherWindow.empty()) << first.Errors();
    ASSERT_TRUE(comesForward(otherWindow)) << first.Errors();
    ASSERT_TRUE(typeTask(otherWindow, "Typed into the handed document"));
    EXPECT_TRUE(comesToHave(other, "Typed into the handed document")) << first.Errors();

    // Open behind the other.
    secondStart(plans);
    ASSERT_TRUE(comesForward(plansWindow)) << first.Errors();
    ASSERT_TRUE(typeTask(plansWindow, "Typed after a second start"));
    EXPECT_TRUE(comesToHave(plans, "Typed after a second start")) << first.Errors();
    EXPECT_FALSE(HasTask(other, "Typed after a second start"));

    // Open behind the other, asking for a name: the name typed goes to its
    // sheet.
    ASSERT_TRUE(KeysTo(plansWindow, "key ctrl+shift+s"));
    const std::string sheet = WaitForWindow("^Save$");
    ASSERT_FALSE(sheet.empty()) << first.Errors();
    secondStart(other);
    ASSERT_TRUE(comesForward(otherWindow)) << first.Errors();
    secondStart(plans);
    ASSERT_TRUE(comesForward(sheet)) << first.Errors();
    const fs::path renamed = PathOf("Renamed.mwd");
    ASSERT_TRUE(KeysTo(sheet, "key ctrl+a"));
    ASSERT_TRUE(KeysTo(sheet, "type '" + renamed.string() + "'"));
    ASSERT_TRUE(KeysTo(sheet, "key Return"));
    EXPECT_TRUE(comesToHave(renamed, "Typed after a second start")) << first.Errors();

    ASSERT_TRUE(KeysTo(plansWindow, "key ctrl+q"));
    EXPECT_EQ(first.WaitForExit(std::chrono::seconds(20)), 0) << first.Errors();
}

// A start either shows its window or says why it cannot. A display that
// turns the first connections away (an X server resetting as its last
// client leaves) is asked again: the window shows. One that never answers
// is named, with the reason, in one line; so is a platform Qt cannot start.
TEST_F(MerrowGuiTest, AStartShowsItsWindowOrSaysWhyNot) {
    const fs::path plans = SaveSample("Plans.mwd");
    {
        const ScopedEnvironment failing("MERROW_FAIL_DISPLAY_PROBES", "1");
        SpawnedProgram program({Merrow(), plans.string()}, PathOf("retried.out"),
                               PathOf("retried.err"));
        ASSERT_TRUE(program.Started());
        const std::string window = WaitForWindow("Plans.mwd");
        ASSERT_FALSE(window.empty()) << program.Errors();
        ASSERT_TRUE(KeysTo(window, "key ctrl+q"));
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(10)), 0) << program.Errors();
    }
    {
        const ScopedEnvironment failing("MERROW_FAIL_DISPLAY_PROBES", "1000");
        SpawnedProgram program({Merrow(), plans.string()}, PathOf("unreached.out"),
                               PathOf("unreached.err"));
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(20)), 1) << program.Errors();
        const std::string errors = program.Errors();
        EXPECT_NE(errors.find("Merrow: The display " + std::string(std::getenv("DISPLAY")) +
                              " cannot be reached: no window can be shown (set DISPLAY, or "
                              "QT_QPA_PLATFORM)\n"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(errors.find("Merrow: :"), std::string::npos) << errors;
    }
    {
        // Wayland asked for where only the X display answers: said so, with
        // what to do.
        const ScopedEnvironment platform("QT_QPA_PLATFORM", "wayland");
        const ScopedEnvironment compositor("WAYLAND_DISPLAY", nullptr);
        SpawnedProgram program({Merrow(), plans.string()}, PathOf("wayland.out"),
                               PathOf("wayland.err"));
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(20)), 1) << program.Errors();
        const std::string errors = program.Errors();
        EXPECT_NE(errors.find("Merrow: The Wayland display wayland-0 cannot be reached "
                              "(QT_QPA_PLATFORM=wayland); the X display " +
                              std::string(std::getenv("DISPLAY")) +
                              " answers: leave QT_QPA_PLATFORM unset, or set it to xcb"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(errors.find("The display " + std::string(std::getenv("DISPLAY"))),
                  std::string::npos)
            << errors;
    }
    {
        // A platform Qt does not have ends the start the same way, not in
        // an abort.
        const ScopedEnvironment bogus("QT_QPA_PLATFORM", "bogus");
        SpawnedProgram program({Merrow(), plans.string()}, PathOf("bogus.out"),
                               PathOf("bogus.err"));
        ASSERT_TRUE(program.Started());
        EXPECT_EQ(program.WaitForExit(std::chrono::seconds(20)), 1) << program.Errors();
        EXPECT_NE(program.Errors().find("Merrow: no window can be shown (set DISPLAY, or "
                                        "QT_QPA_PLATFORM): "),
                  std::string::npos)
            << program.Errors();
    }
}

} // namespace
