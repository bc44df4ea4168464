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
