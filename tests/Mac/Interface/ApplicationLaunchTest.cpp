// Starting the application with a command line: the files named there are
// the first Apple event it handles, and a second copy of a program hands
// its files to the copy that runs and ends.
#include "Interface/Application/Application.h"
#include "Support/ChildProgram.h"
#include "Support/ScratchFolder.h"

#include <CoreServices/AEInteraction.h>
#include <CoreServices/AppleEvents.h>
#include <CoreServices/Files.h>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using MacFramework::Application;

// Records the open events it handles, with the names that were no file,
// and ends the loop at the first.
class RecordingApplication : public Application {
public:
    OSErr OpenApplication(const AppleEvent* event, AppleEvent*) override {
        events.push_back("oapp");
        unopened = GetUnopenedFiles(event);
        QuitApplication();
        return noErr;
    }
    OSErr OpenDocuments(const AppleEvent* event, AppleEvent*) override {
        std::string line = "odoc";
        SInt32 count = 0;
        AEDescList files{typeNull, nullptr};
        AEGetParamDesc(event, keyDirectObject, typeAEList, &files);
        AECountItems(&files, &count);
        for (SInt32 i = 1; i <= count; ++i) {
            FSRef file{};
            UInt8 path[4096] = {};
            AEGetNthPtr(&files, i, typeFSRef, nullptr, nullptr, &file, sizeof file, nullptr);
            FSRefMakePath(&file, path, sizeof path);
            line += " " + std::string(reinterpret_cast<const char*>(path));
        }
        AEDisposeDesc(&files);
        events.push_back(line);
        unopened = GetUnopenedFiles(event);
        QuitApplication();
        return noErr;
    }

    std::vector<std::string> events;
    std::vector<std::string> unopened;
};

// A copy of the launch test program, started in a folder with arguments,
// its standard output on a pipe.
class Copy : public ChildProgram {
public:
    bool Start(const fs::path& folder, const std::vector<std::string>& arguments) {
        return ChildProgram::Start(MERROW_LAUNCH_TEST_PROGRAM, arguments, folder);
    }
};

class ApplicationLaunch : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        fs::create_directory(PathOf("run"));
        mRuntime.emplace("XDG_RUNTIME_DIR", PathOf("run").c_str());
    }
    void TearDown() override {
        mRuntime.reset();
        Application::CancelQuit();
        ScratchFolder::TearDown();
    }

    std::optional<ScopedEnvironment> mRuntime;
};

TEST_F(ApplicationLaunch, TheCommandLinesFilesAreTheFirstEvent) {
    const std::string plan = Write("plan.mwd", "x").string();
    const std::string missing = PathOf("missing.mwd").string();
    struct Row {
        const char* name;
        std::vector<std::string> arguments;
        std::string event;
        std::vector<std::string> unopened;
    };
    // A name that is no file is left out of the files, and the event names
    // it among those that were not opened.
    const Row rows[] = {
        {"no files: open application", {}, "oapp", {}},
        {"a name that is no file is left out", {missing}, "oapp", {missing}},
        {"the files that exist", {plan, missing, plan}, "odoc " + plan + " " + plan, {missing}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<const char*> argv = {"Merrow"};
        for (const std::string& argument : row.arguments) {
            argv.push_back(argument.c_str());
        }
        RecordingApplication application;
        application.Main(static_cast<int>(argv.size()), argv.data());
        EXPECT_EQ(application.events, std::vector<std::string>{row.event});
        EXPECT_EQ(application.unopened, row.unopened);
    }
}

TEST_F(ApplicationLaunch, ASecondCopyHandsItsFilesToTheFirstAndEnds) {
    const fs::path first = Write("first.mwd", "1");
    fs::create_directory(PathOf("elsewhere"));
    Write("elsewhere/second.mwd", "2");

    Copy running;
    ASSERT_TRUE(running.Start(mFolder, {"first.mwd"}));
    ASSERT_EQ(running.ReadLine(), "odoc " + first.string());

    // Started in another folder with a relative name: the running copy gets
    // the file's full path.
    Copy second;
    ASSERT_TRUE(second.Start(PathOf("elsewhere"), {"second.mwd"}));
    EXPECT_EQ(second.ReadLine(), "ended");
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(running.ReadLine(), "odoc " + PathOf("elsewhere/second.mwd").string());

    // A copy without files asks the running one to reopen, not to open.
    Copy third;
    ASSERT_TRUE(third.Start(mFolder, {}));
    EXPECT_EQ(third.ReadLine(), "ended");
    EXPECT_EQ(third.Wait(), 0);
    EXPECT_EQ(running.ReadLine(), "rapp");

    // The names of a copy that are no file are told by the running copy,
    // whether the copy hands it files or only asks it to reopen.
    Copy fourth;
    ASSERT_TRUE(fourth.Start(PathOf("elsewhere"), {"gone.mwd", "second.mwd"}));
    EXPECT_EQ(fourth.ReadLine(), "ended");
    EXPECT_EQ(fourth.Wait(), 0);
    EXPECT_EQ(running.ReadLine(), "odoc " + PathOf("elsewhere/second.mwd").string() + " unopened " +
                                      PathOf("elsewhere/gone.mwd").string());
    Copy fifth;
    ASSERT_TRUE(fifth.Start(PathOf("elsewhere"), {"gone.mwd"}));
    EXPECT_EQ(fifth.ReadLine(), "ended");
    EXPECT_EQ(fifth.Wait(), 0);
    EXPECT_EQ(running.ReadLine(), "rapp unopened " + PathOf("elsewhere/gone.mwd").string());

    // The running copy listens under the program's own identifier.
    const std::string identifier = "com.vantrell.LaunchTestProgram";
    AEAddressDesc address{typeNull, nullptr};
    AppleEvent quit{typeNull, nullptr};
    AppleEvent reply{typeNull, nullptr};
    AECreateDesc(typeApplicationBundleID, identifier.data(), static_cast<Size>(identifier.size()),
                 &address);
    AECreateAppleEvent(kCoreEventClass, 'quit', &address, kAutoGenerateReturnID, kAnyTransactionID,
                       &quit);
    EXPECT_EQ(AESend(&quit, &reply, kAENoReply | kAENeverInteract, kAENormalPriority,
                     kAEDefaultTimeout, nullptr, nullptr),
              noErr);
    AEDisposeDesc(&reply);
    AEDisposeDesc(&quit);
    AEDisposeDesc(&address);
    EXPECT_EQ(running.ReadLine(), "ended");
    EXPECT_EQ(running.Wait(), 0);
}

} // namespace
