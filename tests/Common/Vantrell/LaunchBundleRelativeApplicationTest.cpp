// Starting a program that travels with Merrow: the table from the bundle's
// paths to installed programs, and a detached start.
#include "Vantrell/LaunchBundleRelativeApplication.h"

#include "Support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {
class Launching : public ScratchFolder {};
} // namespace

TEST(BundleRelativeProgram, MapsOnlyTheBundlesApplications) {
    // From the build tree, the build tree's helper folder.
    EXPECT_EQ(Vantrell::BundleRelativeProgram("Contents/SharedSupport/Merrow Reminder Monitor.app"),
              fs::path(MERROW_TEST_HELPER_FOLDER) / "MerrowReminderMonitor");
    for (const char* unknown : {"", "Contents/SharedSupport/../../../../bin/sh", "/bin/sh",
                                "Contents/SharedSupport/Merrow Reminder Monitor.app/"}) {
        SCOPED_TRACE(unknown);
        EXPECT_TRUE(Vantrell::BundleRelativeProgram(unknown).empty());
        EXPECT_FALSE(Vantrell::LaunchBundleRelativeApplication(unknown, false, true));
    }
    EXPECT_TRUE(Vantrell::BundleRelativeProgram(nullptr).empty());
}

TEST_F(Launching, StartsTheProgramOnItsOwn) {
    // The program reports its working folder, whether it leads a session of
    // its own, its standard input and an inherited variable.
    const fs::path report = PathOf("report");
    const fs::path program = Write("program", "#!/bin/sh\n"
                                              "set -- $(cat /proc/$$/stat)\n"
                                              "[ \"$1\" = \"$6\" ] && leader=yes || leader=no\n"
                                              "printf '%s %s %s %s\\n' \"$(pwd)\" $leader "
                                              "\"$(readlink /proc/$$/fd/0)\" \"$LAUNCH_MARK\" "
                                              "> \"$LAUNCH_REPORT.tmp\"\n"
                                              "mv \"$LAUNCH_REPORT.tmp\" \"$LAUNCH_REPORT\"\n");
    fs::permissions(program, fs::perms::owner_all);
    ScopedEnvironment where("LAUNCH_REPORT", report.c_str());
    ScopedEnvironment mark("LAUNCH_MARK", "inherited");

    ASSERT_TRUE(Vantrell::LaunchDetached(program));
    for (int tries = 0; tries < 1000 && !fs::exists(report); ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(Read(report), "/ yes /dev/null inherited\n");

    testing::internal::CaptureStderr();
    EXPECT_FALSE(Vantrell::LaunchDetached(PathOf("missing")));
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Unable to run"), std::string::npos);
}

// A program started to report its start: true once it says it runs (also
// when it goes on running silently past the wait), false when it ends
// without saying so, whatever it wrote instead.
TEST_F(Launching, AStartThatEndsBeforeItsReportIsAFailure) {
    const fs::path released = PathOf("released");
    struct Row {
        const char* name;
        const char* script;
        bool started;
        // The wait: long where the program ends or reports by itself.
        std::chrono::milliseconds limit = std::chrono::minutes(1);
    };
    for (const Row& row : {
             Row{"reports", "[ \"$MERROW_START_REPORT\" = 3 ] && printf 'started\\n' >&3\n", true},
             Row{"ends at once", "exit 1\n", false},
             Row{"says something else", "printf 'no files\\n' >&3\nexit 1\n", false},
             Row{"still silent at the limit",
                 "while [ ! -e \"$LAUNCH_RELEASED\" ] && [ -d \"${LAUNCH_RELEASED%/*}\" ]; do\n"
                 "  sleep 0.05\n"
                 "done\n",
                 true, std::chrono::milliseconds(300)},
         }) {
        SCOPED_TRACE(row.name);
        fs::remove(released);
        const fs::path program =
            Write(std::string("program ") + row.name, std::string("#!/bin/sh\n") + row.script);
        fs::permissions(program, fs::perms::owner_all);
        ScopedEnvironment where("LAUNCH_RELEASED", released.c_str());
        testing::internal::CaptureStderr();
        EXPECT_EQ(Vantrell::LaunchDetachedAndAwaitStart(program, row.limit), row.started);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(said.find("ended before it started") != std::string::npos, !row.started) << said;
        Write("released", "");
    }
}
