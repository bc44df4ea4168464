// The completed-task hook against real script programs: a shell script in
// place of "Actions.scpt" receives the call as its arguments, and what it
// reports decides whether the user sees a sheet.
#include "Mac/Interface/WishList/CompletedTaskHook.h"

#include "Engine/WishRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/GuiApplication.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace CompletedTaskHook = Vantrell::Merrow::Interface::CompletedTaskHook;

namespace {

// Gives each test a scratch folder as the data home, a real document in a window and one task. A
// test puts a shell program where the hook looks for its script, calls Run with the task and the
// window, and then reads what the script wrote or which sheets the driver recorded.
class CompletedTaskHookTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::EnsureGuiApplication();
        mData.emplace("XDG_DATA_HOME", mFolder.c_str());
        mDocument = new MerrowDocument(false);
        mWindow = new TestSupport::TestMainWindow(mDocument);
        mWish = mDocument->CreateWish(MacFramework::String::UTF8("Water the plants"), Wish(), 0);
    }
    void TearDown() override {
        // The task handle is let go before the window closes, and the pump runs what the close has
        // queued while the folder and the environment still stand.
        mWish = Wish();
        mWindow->Close();
        mDriver.Pump();
        mData.reset();
        ScratchFolder::TearDown();
    }

    // Installs the script: a shell program with the body.
    void InstallScript(const std::string& body) {
        // An existing folder is no error here, so a test may install one script after another.
        std::filesystem::create_directories(PathOf("Merrow"));
        const auto path = Write("Merrow/Actions.scpt", "#!/bin/sh\n" + body + "\n");
        // A written file is not executable by itself; the owner's execute bit lets the hook run
        // it.
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }

    CarbonDriver mDriver;
    // Optional because the folder's path is known only in SetUp, and so that TearDown can end the
    // override before the folder goes.
    std::optional<ScopedEnvironment> mData;
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
    Wish mWish;
};

} // namespace

TEST_F(CompletedTaskHookTest, TheScriptGetsTheHandlerAndTheTaskID) {
    // The script appends its arguments to a file beside itself, so two runs leave two lines; for a
    // task with ID 7, "completedtask 7" twice.
    InstallScript("echo \"$@\" >> \"$(dirname \"$0\")/calls\"");
    CompletedTaskHook::Run(mWish, mWindow->GetWindowRef());
    CompletedTaskHook::Run(mWish, mWindow->GetWindowRef());
    const std::string call = "completedtask " + std::to_string(mWish.GetWishID()) + "\n";
    // Read straight after Run without pumping, so this holds only if Run returns after the script
    // has ended.
    EXPECT_EQ(Read(PathOf("Merrow/calls")), call + call);
    EXPECT_TRUE(mDriver.GetShownSheets().empty());
}

// Only an error the script raises with a message reaches the user; the
// rest ends the hook quietly.
TEST_F(CompletedTaskHookTest, OnlyAScriptsOwnMessageShowsASheet) {
    struct Case {
        const char* name;
        const char* script; // null: no script at all
        bool executable;
        const char* explanation; // null: no sheet
    };
    // The two failing scripts differ in what they write to standard error, not just in their exit
    // codes: "exit 3" writes nothing and must stay quiet.
    const Case cases[] = {
        {"no script", nullptr, true, nullptr},
        {"not executable", "", false, nullptr},
        {"fails silently", "exit 3", true, nullptr},
        {"fails with a message", "echo 'No such list' >&2; exit 1", true, "No such list\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's script and its permissions; a missing folder is no error.
        std::filesystem::remove_all(PathOf("Merrow"));
        if (c.script != nullptr) {
            InstallScript(c.script);
        }
        if (!c.executable) {
            // Replaces the permissions InstallScript set, which takes the execute bit away again.
            std::filesystem::permissions(PathOf("Merrow/Actions.scpt"),
                                         std::filesystem::perms::owner_read |
                                             std::filesystem::perms::owner_write);
        }
        // The driver's list grows over the cases, so each case compares with the count before its
        // own run.
        const std::size_t before = mDriver.GetShownSheets().size();
        CompletedTaskHook::Run(mWish, mWindow->GetWindowRef());
        const auto& sheets = mDriver.GetShownSheets();
        if (c.explanation == nullptr) {
            EXPECT_EQ(sheets.size(), before);
            continue;
        }
        ASSERT_EQ(sheets.size(), before + 1);
        EXPECT_EQ(sheets.back().type, kAlertStopAlert);
        EXPECT_EQ(sheets.back().message, "Your script for ticked tasks reported an error.");
        // The newline that echo adds stays in the message; with the one that follows, it leaves a
        // blank line before "The task stays ticked."
        EXPECT_EQ(sheets.back().explanation,
                  "The script \u201C" + PathOf("Merrow/Actions.scpt").string() +
                      "\u201D, which Merrow runs whenever a task is ticked, ended with this "
                      "message:\n\n" +
                      c.explanation +
                      "\nThe task stays ticked. Change the script, or remove it, to stop this "
                      "message.");
        EXPECT_TRUE(mDriver.AnswerSheet(mWindow->GetWindowRef(), kAlertStdAlertOKButton));
    }
}
