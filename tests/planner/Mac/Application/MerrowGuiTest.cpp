// The Merrow program as a person meets it. Its options and a missing file
// are checked without a display; under xvfb-run with xdotool the program is
// started on a document in scratch folders, a second start hands its file to
// the first, and Ctrl-Q ends it.
#include "Engine/WishRecord.h"
#include "Interface/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Interface/WishList/ToDoListPanel.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "Support/SpawnedProgram.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreServices/Files.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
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

extern char** environ;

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
class MerrowGuiTest : public ScratchFolder {
protected:
    void SetUp() override {
        if (std::getenv("DISPLAY") == nullptr || CommandOutput("command -v xdotool").empty()) {
            GTEST_SKIP() << "needs xvfb-run and xdotool";
        }
        ScratchFolder::SetUp();
        for (const char* folder : {"config", "data", "runtime", "tmp"}) {
            fs::create_directories(PathOf(folder));
        }
        fs::permissions(PathOf("runtime"), fs::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", PathOf("config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", PathOf("data").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", PathOf("runtime").c_str(), 1);
        ::setenv("TMPDIR", PathOf("tmp").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        // The programs started here write down every alert they show.
        ::setenv("MERROW_RECORD_ALERTS", PathOf("alerts.txt").c_str(), 1);
    }
    // What a person read in them is in words: no source file, exception
    // class or bare error code.
    void TearDown() override {
        std::ifstream alerts(PathOf("alerts.txt"));
        std::string line;
        while (std::getline(alerts, line)) {
            EXPECT_FALSE(std::regex_search(line, std::regex(R"(\.cpp|Exception|error -?\d)")))
                << line;
        }
        ::unsetenv("MERROW_RECORD_ALERTS");
        ScratchFolder::TearDown();
    }

    // A document of the sample data saved under the name.
    fs::path SaveSample(const std::string& name) {
        Carbon::EnsureGuiApplication();
        const fs::path path = Write(name, "");
        FSRef ref{};
        EXPECT_EQ(FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr),
                  noErr);
        auto* document = new MerrowDocument(true);
        document->SaveAs(ref, false);
        document->Close();
        return path;
    }

    // Where a picture goes: $MERROW_PICTURES, when set, for a person to
    // look at; else the scratch folder.
    fs::path Picture(const std::string& name) const {
        const char* pictures = std::getenv("MERROW_PICTURES");
        if (pictures == nullptr || *pictures == '\0') {
            return PathOf(name + ".png");
        }
        fs::create_directories(pictures);
        return fs::path(pictures) / (name + ".png");
    }

    // The X window whose title contains the text, waited for (bounded).
    static std::string WaitForWindow(const std::string& title) {
        for (int attempt = 0; attempt < 400; ++attempt) {
            const std::string found =
                CommandOutput("xdotool search --onlyvisible --name '" + title + "' 2>/dev/null");
            if (!found.empty()) {
                return found.substr(0, found.find('\n'));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return {};
    }
};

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
        MerrowDocument* document =
            application.OpenExchangeFile(VantPlatform::FileSpecification(exchange));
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
        application.OpenFile(plans, false, MacFramework::String());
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
    ASSERT_EQ(std::system(("xdotool key --window " + window + " ctrl+s").c_str()), 0);
    ASSERT_EQ(std::system(("xdotool key --window " + window + " ctrl+q").c_str()), 0);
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
    EXPECT_FALSE(WaitForWindow("Other.mwd").empty()) << first.Errors();

    ASSERT_EQ(std::system(("xdotool key --window " + window + " ctrl+q").c_str()), 0);
    EXPECT_EQ(first.WaitForExit(std::chrono::seconds(10)), 0) << first.Errors();
}

} // namespace
