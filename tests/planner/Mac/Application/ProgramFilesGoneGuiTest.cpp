// The Merrow program, installed in a folder of its own, whose files go while
// it runs (its package removed): on the virtual screen under a window
// manager, with real keys. File > New, Preferences and the quit's start of
// the reminder monitor each say in words that the program's files are
// missing, and so does a second start naming a document; the program goes
// on, and the task typed before is saved. Asked for its version or its
// usage, it answers on the terminal alone.
#include "Mac/Sources/MerrowDocument.h"
#include "Support/SpawnedProgram.h"
#include "planner/Mac/Application/ProgramOnScreen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

using namespace ProgramOnScreen;

using ProgramFilesGoneGuiTest = ProgramOnScreenTest;

// The program's file, linked where possible (it is large), else copied.
void Place(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    std::error_code error;
    fs::create_hard_link(from, to, error);
    if (error) {
        fs::copy_file(from, to);
    }
}

// The lines of the alerts the program showed.
std::vector<std::string> AlertLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The next alert the program shows, its line once written (bounded).
std::string NextAlert(const fs::path& file, std::size_t before) {
    for (int attempt = 0; attempt < 400; ++attempt) {
        const std::vector<std::string> lines = AlertLines(file);
        if (lines.size() > before) {
            return lines[before];
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return {};
}

TEST_F(ProgramFilesGoneGuiTest, EachFailureSaysTheFilesAreMissingAndTheWorkIsKept) {
    // The program laid out as an install is: bin, lib/merrow, share/merrow.
    const fs::path build = fs::path(MERROW_PROGRAM).parent_path().parent_path();
    const fs::path app = PathOf("app");
    Place(MERROW_PROGRAM, app / "bin/Merrow");
    Place(build / "lib/merrow/MerrowReminderMonitor", app / "lib/merrow/MerrowReminderMonitor");
    fs::create_directories(app / "share");
    fs::copy(fs::canonical(build / "share/merrow/Resources"), app / "share/merrow",
             fs::copy_options::recursive);
    const fs::path plan = SaveSample("Plan.mwd");

    SpawnedProgram program({(app / "bin/Merrow").string(), plan.string()}, PathOf("out"),
                           PathOf("err"));
    ASSERT_TRUE(program.Started());
    const std::string window = WaitForWindow("^Plan.mwd$");
    ASSERT_FALSE(window.empty()) << program.Errors();
    ASSERT_TRUE(KeysTo(window, "key ctrl+k"));
    ASSERT_TRUE(KeysTo(window, "type 'Typed before they went'"));
    ASSERT_TRUE(KeysTo(window, "key Return"));

    fs::remove_all(app / "share");
    fs::remove_all(app / "lib");
    const fs::path alerts = PathOf("alerts.txt");
    struct Step {
        const char* name;
        const char* keys;
        const char* says;
    };
    for (const Step& step : {
             Step{"File > New", "key ctrl+n", "its own files"},
             Step{"Preferences", "key ctrl+comma", "its own files"},
         }) {
        SCOPED_TRACE(step.name);
        const std::size_t before = AlertLines(alerts).size();
        ASSERT_TRUE(KeysTo(window, step.keys));
        const std::string said = NextAlert(alerts, before);
        EXPECT_NE(said.find(step.says), std::string::npos) << said << program.Errors();
        EXPECT_NE(said.find("install it again"), std::string::npos) << said;
        const std::string alert = WaitForMenu(); // an alert: untitled, below the menu bar
        ASSERT_FALSE(alert.empty()) << program.Errors();
        ASSERT_TRUE(KeysTo(alert, "key Return"));
        ASSERT_FALSE(program.WaitForExit(std::chrono::seconds(0)).has_value())
            << "the program ended: " << program.Errors();
    }

    {
        // A second start naming the document, as the file manager's
        // double-click does, cannot hand it over without its files: it says
        // so on the screen too, where the person looks, and ends.
        const std::size_t before = AlertLines(alerts).size();
        SpawnedProgram second({(app / "bin/Merrow").string(), plan.string()}, PathOf("second.out"),
                              PathOf("second.err"));
        ASSERT_TRUE(second.Started());
        const std::string said = NextAlert(alerts, before);
        EXPECT_NE(said.find("its own files are missing"), std::string::npos)
            << said << second.Errors();
        EXPECT_NE(said.find("Install Merrow again"), std::string::npos) << said;
        const std::string alert = WaitForMenu(); // an alert: untitled, below the menu bar
        ASSERT_FALSE(alert.empty()) << second.Errors();
        ASSERT_TRUE(KeysTo(alert, "key Return"));
        EXPECT_EQ(second.WaitForExit(std::chrono::seconds(20)), 1) << second.Errors();
    }

    // The work is saved, and the quit says that reminders will not come.
    ASSERT_TRUE(KeysTo(window, "key ctrl+s"));
    bool saved = false;
    for (int attempt = 0; attempt < 200 && !saved; ++attempt) {
        saved = HasTask(plan, "Typed before they went");
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(saved) << program.Errors();
    const std::size_t before = AlertLines(alerts).size();
    ASSERT_TRUE(KeysTo(window, "key ctrl+q"));
    const std::string said = NextAlert(alerts, before);
    EXPECT_NE(said.find("reminder monitor"), std::string::npos) << said << program.Errors();
    EXPECT_NE(said.find("no longer where Merrow was installed"), std::string::npos) << said;
    const std::string alert = WaitForMenu(); // an alert: untitled, below the menu bar
    ASSERT_FALSE(alert.empty()) << program.Errors();
    ASSERT_TRUE(KeysTo(alert, "key Return"));
    EXPECT_EQ(program.WaitForExit(std::chrono::seconds(30)), 0) << program.Errors();
}

// Asked on the command line, with its files gone and a screen there, the
// program answers on the terminal and ends at once: no alert waits for a
// click. A start that would show windows says it on the screen too (above).
TEST_F(ProgramFilesGoneGuiTest, CommandLineQuestionsAreAnsweredOnTheTerminalAlone) {
    const fs::path program = PathOf("app/bin/Merrow");
    Place(MERROW_PROGRAM, program);
    struct Case {
        const char* option;
        int status;
        const char* output;
        const char* errors;
    };
    for (const Case& c : {
             Case{"--version", 1, "", "its own files are missing"},
             Case{"--help", 0, "Usage: Merrow", ""},
             Case{"--frobnicate", 2, "", "unknown option --frobnicate"},
         }) {
        SCOPED_TRACE(c.option);
        SpawnedProgram run({program.string(), c.option}, PathOf("out"), PathOf("err"));
        ASSERT_TRUE(run.Started());
        EXPECT_EQ(run.WaitForExit(std::chrono::seconds(20)), c.status) << run.Errors();
        EXPECT_NE(Read(PathOf("out")).find(c.output), std::string::npos) << Read(PathOf("out"));
        EXPECT_NE(run.Errors().find(c.errors), std::string::npos) << run.Errors();
        EXPECT_TRUE(AlertLines(PathOf("alerts.txt")).empty())
            << AlertLines(PathOf("alerts.txt"))[0];
    }
}

} // namespace
