// A long import opened as a person opens it, on the virtual screen under a
// window manager with real keys and clicks: named on the command line, or
// handed over by a second start. While the file is read, before the
// document's window exists, the screen shows the menu bar and a window
// that says how far the reading is; the person is heard meanwhile. Escape,
// the window's Stop button and its close box stop the reading and open
// what was read; Ctrl-Q stops it and ends the program without a window;
// a signal ends the program at once.
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Interface/Windows/Window.h"
#include "Mac/Interface/Common/ImportProgress.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/SpawnedProgram.h"
#include "planner/Mac/Application/ProgramOnScreen.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>

using MacFramework::String;
using Vantrell::Merrow::Interface::ImportProgress;

namespace {

namespace fs = std::filesystem;

using namespace ProgramOnScreen;

// Far more than the program reads before the person acts.
constexpr int kTasks = 100000;

// Where the progress window shows its Stop button, from its bottom right
// corner, and its close box, from its top left corner: as the window lays
// them out here.
struct ProgressLayout {
    HIPoint stopFromBottomRight;
    HIPoint closeBox;
};

ProgressLayout LayOutProgress() {
    struct Quiet : InsertExchangeFileErrorHandler {
        void XCalError(const String&, const String&, const String&, const String&) override {}
    } quiet;
    CarbonDriver driver;
    ImportProgress progress(quiet, String::UTF8("Opening \u201Ctasks.mwe\u201D"));
    driver.AdvanceClock(ImportProgress::kShownAfter + ImportProgress::kLooksEvery);
    progress.TaskRead(0);
    ProgressLayout layout{};
    if (progress.GetWindow() == nullptr) {
        ADD_FAILURE() << "the progress window did not show";
        return layout;
    }
    WindowRef window = progress.GetWindow()->GetWindowRef();
    Rect frame{};
    GetWindowBounds(window, kWindowStructureRgn, &frame);
    ControlRef stop = nullptr;
    EXPECT_EQ(GetWindowCancelButton(window, &stop), noErr);
    HIRect button{};
    HIViewGetFrame(stop, &button);
    const HIPoint middle =
        CarbonDriver::ToGlobal(stop, CGPointMake(button.size.width / 2, button.size.height / 2));
    layout.stopFromBottomRight = HIPoint{frame.right - middle.x, frame.bottom - middle.y};
    Rect box{};
    EXPECT_EQ(GetWindowBounds(window, kWindowCloseBoxRgn, &box), noErr);
    layout.closeBox = HIPoint{(box.left + box.right) / 2.0 - frame.left,
                              (box.top + box.bottom) / 2.0 - frame.top};
    return layout;
}

// The tasks the program read before it stopped, as it says on standard
// error; -1 when it says nothing of it.
int TasksReadBeforeStop(const std::string& errors, bool toQuit) {
    std::smatch found;
    if (!std::regex_search(errors, found,
                           std::regex(toQuit ? R"(stopped after (\d+) tasks, to quit)"
                                             : R"(stopped after (\d+) tasks\n)"))) {
        return -1;
    }
    return std::stoi(found[1]);
}

using ImportProgressGuiTest = ProgramOnScreenTest;

} // namespace

TEST_F(ImportProgressGuiTest, ALongOpenShowsItsProgressAndHearsThePerson) {
    Carbon::EnsureGuiApplication();
    const ProgressLayout layout = LayOutProgress();
    const fs::path file = PathOf("tasks.mwe");
    {
        std::ofstream out(file);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<merrow-exchange "
               "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
               "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline>\n";
        for (int i = 0; i < kTasks; ++i) {
            out << "<task><name>Task " << i
                << "</name><byCalendar><xcal:vevent><xcal:dtstart>20250106T0900"
                   "00</xcal:dtstart><xcal:rrule>FREQ=DAILY</xcal:rrule></xcal:vevent>"
                   "</byCalendar></task>\n";
        }
        out << "</outline></merrow-exchange>\n";
    }

    enum class Door { kCommandLine, kHandedOver };
    enum class Answer { kEscape, kStop, kCloseBox, kCtrlQ, kSignal };
    struct Case {
        const char* name;
        Door door;
        Answer answer;
    };
    // The signal last: the program it ends leaves its changes aside, which
    // the next start would offer first.
    const Case cases[] = {
        {"command line, Escape", Door::kCommandLine, Answer::kEscape},
        {"command line, Stop", Door::kCommandLine, Answer::kStop},
        {"command line, close box", Door::kCommandLine, Answer::kCloseBox},
        {"command line, Ctrl-Q", Door::kCommandLine, Answer::kCtrlQ},
        {"handed over, Escape", Door::kHandedOver, Answer::kEscape},
        {"handed over, Ctrl-Q", Door::kHandedOver, Answer::kCtrlQ},
        {"command line, SIGTERM", Door::kCommandLine, Answer::kSignal},
    };
    int number = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string prefix = "case" + std::to_string(++number);
        std::unique_ptr<SpawnedProgram> program;
        if (c.door == Door::kCommandLine) {
            program = std::make_unique<SpawnedProgram>(
                std::vector<std::string>{MERROW_PROGRAM, file.string()}, PathOf(prefix + ".out"),
                PathOf(prefix + ".err"));
        } else {
            // The first start opens the sample, untitled; the second hands
            // the file over and ends.
            program =
                std::make_unique<SpawnedProgram>(std::vector<std::string>{MERROW_PROGRAM},
                                                 PathOf(prefix + ".out"), PathOf(prefix + ".err"));
            ASSERT_FALSE(WaitForWindow("Untitled 1").empty()) << program->Errors();
            SpawnedProgram second({MERROW_PROGRAM, file.string()}, PathOf(prefix + "-second.out"),
                                  PathOf(prefix + "-second.err"));
            EXPECT_EQ(second.WaitForExit(std::chrono::seconds(20)), 0) << second.Errors();
        }
        ASSERT_TRUE(program->Started());
        const std::string document = c.door == Door::kCommandLine ? "Untitled 1" : "Untitled 2";

        // While the file is read: the menu bar and the window of the
        // reading, and no document window yet.
        const std::string progress = WaitForWindow("Opening \u201Ctasks.mwe\u201D");
        ASSERT_FALSE(progress.empty()) << program->Errors();
        EXPECT_FALSE(WaitForMenuBar().empty());
        EXPECT_TRUE(WaitForWindow(document, 1).empty());
        if (number == 1) {
            const std::string grab = std::string("\"") + MERROW_SCREEN_GRAB_PROGRAM + "\" 0 \"" +
                                     Picture("import-progress").string() + "\"";
            EXPECT_EQ(std::system(grab.c_str()), 0);
        }

        switch (c.answer) {
        case Answer::kEscape:
            ASSERT_TRUE(KeysTo(progress, "key Escape"));
            break;
        case Answer::kStop: {
            const HIPoint size = WindowSize(progress);
            ASSERT_TRUE(ClickIn(progress, HIPoint{size.x - layout.stopFromBottomRight.x,
                                                  size.y - layout.stopFromBottomRight.y}));
            break;
        }
        case Answer::kCloseBox:
            ASSERT_TRUE(ClickIn(progress, layout.closeBox));
            break;
        case Answer::kCtrlQ:
            ASSERT_TRUE(KeysTo(progress, "key ctrl+q"));
            break;
        case Answer::kSignal:
            program->Signal(SIGTERM);
            break;
        }

        switch (c.answer) {
        case Answer::kEscape:
        case Answer::kStop:
        case Answer::kCloseBox: {
            // What was read opens, far short of the file.
            ASSERT_FALSE(WaitForWindow(document).empty()) << program->Errors();
            const int read = TasksReadBeforeStop(program->Errors(), false);
            EXPECT_GT(read, 0) << program->Errors();
            EXPECT_LT(read, kTasks);
            // Ended without a trace for the next case to meet.
            program.reset();
            break;
        }
        case Answer::kCtrlQ: {
            EXPECT_EQ(program->WaitForExit(std::chrono::seconds(20)), 0) << program->Errors();
            const int read = TasksReadBeforeStop(program->Errors(), true);
            EXPECT_GT(read, 0) << program->Errors();
            EXPECT_LT(read, kTasks);
            break;
        }
        case Answer::kSignal:
            EXPECT_EQ(program->WaitForExit(std::chrono::seconds(20)), 0) << program->Errors();
            EXPECT_NE(program->Errors().find("asked to end"), std::string::npos)
                << program->Errors();
            break;
        }
    }
}
