// The installer against real folders: the handheld application copied into
// the chosen users' install folders, the plug-in of the sync software found
// copied into the user's conduit folder and said in words once done, and
// every failure listed once the window has closed, with the old copies left
// whole.
#include "Mac/Interface/HotSync/InstallPalmSoftwareWindow.h"

#include "Interface/Controls/CheckBox.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Vantrell::InstallPalmSoftwareWindow;

namespace {

// Works the installer window over a scratch tree and checks the files it leaves and the alert it
// shows. SetUp lays out the program's files and the users, and points the HotSync root, the data
// folder and the other sync software's folder into the tree through environment variables. A test
// then goes from Open through clicks on the boxes to Press, and looks for the copies with
// Installed and Conduit. The installer reads those folders while it opens and while it installs,
// so tests change them between the two to cause failures.
const char* const kPalmDesktop = "Merrow conduit for Palm Desktop.plugin";
const char* const kMissingSync = "Merrow conduit for Missing Sync.plugin";

class InstallPalmSoftwareWindowTest : public ScratchFolder {
protected:
    void SetUp() override {
        ScratchFolder::SetUp();
        Carbon::EnsureGuiApplication();
        ::setenv("MERROW_HOTSYNC_LIBRARY", MERROW_TEST_HOTSYNC_LIBRARY, 1);
        // The program's files: the handheld application among the data in
        // share/merrow, the plug-ins' bundles in lib/merrow/Conduits.
        fs::create_directories(PathOf("app/share/merrow"));
        fs::copy_file(fs::path(MERROW_TEST_HANDHELD_APPLICATION),
                      PathOf("app/share/merrow/Merrow.prc"));
        for (const char* folder : {"MerrowConduitPalmDesktop", "MerrowConduitMissingSync"}) {
            fs::create_directories(PathOf("app/lib/merrow/Conduits") / folder);
            // The plist holds just the name of its folder, which is enough to tell afterwards
            // which bundle a copy came from.
            Write("app/lib/merrow/Conduits/" + std::string(folder) + "/Info.plist", folder);
        }
        fs::create_directories(PathOf("root"));
        // The columns are id, shown name and folder, separated by tabs: Ann's files go under
        // root/ann.
        Write("root/Users", "1001\tAnn\tann\n2002\tBob\tbob\n");
        fs::create_directories(PathOf("data"));
        mEnvironment.emplace_back("MERROW_HOTSYNC_ROOT", PathOf("root").c_str());
        mEnvironment.emplace_back("XDG_DATA_HOME", PathOf("data").c_str());
        // This folder is named but not made. A test that wants the other sync software to be found
        // creates it.
        mEnvironment.emplace_back("MERROW_MISSING_SYNC_FOLDER", PathOf("missing-sync").c_str());
    }
    void TearDown() override {
        // A test that stops at a fatal assertion can leave its window open. It is closed first,
        // while the folders and variables it was opened with are still in place.
        if (InstallPalmSoftwareWindow* window = InstallPalmSoftwareWindow::GetCurrentWindow()) {
            window->Close();
        }
        mEnvironment.clear();
        ScratchFolder::TearDown();
    }

    // Dereferences the current window, so it is only for openings that succeed. If a window is
    // already showing, the reference is to that one, whatever outOfDate says.
    InstallPalmSoftwareWindow& Open(bool outOfDate = false) {
        InstallPalmSoftwareWindow::Open(outOfDate, PathOf("app/lib/merrow"));
        return *InstallPalmSoftwareWindow::GetCurrentWindow();
    }
    // OK and Cancel close the window, so the reference is spent once this returns.
    void Press(InstallPalmSoftwareWindow& window, UInt32 command) {
        mDriver.Click(CarbonDriver::FindViewByCommand(window.GetWindowRef(), command),
                      CGPointMake(5, 5));
    }
    // The user here is the folder from the third column of root/Users ("ann"), not the shown name
    // ("Ann").
    fs::path Installed(const std::string& user) const {
        return PathOf("root") / user / "Files to Install" / "Merrow.prc";
    }
    fs::path Conduit(const char* name) const {
        return PathOf("data/Palm HotSync/Conduits") / name / "Info.plist";
    }

    CarbonDriver mDriver;
    std::list<ScopedEnvironment> mEnvironment;
};

TEST_F(InstallPalmSoftwareWindowTest, InstallsWhatIsTicked) {
    struct Row {
        const char* name;
        bool missingSync;
        bool conduitBox;
        bool userBoxes;
        bool prcExpected;
        const char* conduitExpected; // null: none
        const char* told;            // what the message after it says
    };
    constexpr const char* kConduitTold =
        "The Merrow conduit is in place: the HotSync software uses it from its next HotSync on.";
    constexpr const char* kHandheldsTold = "Merrow for Palm OS goes onto the handhelds of "
                                           "\u201CAnn\u201D, \u201CBob\u201D at their next "
                                           "HotSync.";
    // The rows keep c_str() of this string, so it has to be declared before them and stay
    // unchanged while they are read.
    const std::string both = std::string(kConduitTold) + " " + kHandheldsTold;
    const Row rows[] = {
        {"Palm Desktop, everything", false, true, true, true, kPalmDesktop, both.c_str()},
        {"Missing Sync installed", true, true, true, true, kMissingSync, both.c_str()},
        {"conduit box off", false, false, true, true, nullptr, kHandheldsTold},
        {"user boxes off", false, true, false, false, kPalmDesktop, kConduitTold},
    };
    for (const Row& row : rows) {
        // Copies from the row before would satisfy the exists checks below, so they go first.
        // root/Users stays, and the installer has to make the missing folders itself.
        fs::remove_all(PathOf("data"));
        fs::remove_all(PathOf("root/ann"));
        fs::remove_all(PathOf("root/bob"));
        fs::remove_all(PathOf("missing-sync"));
        if (row.missingSync) {
            fs::create_directories(PathOf("missing-sync"));
        }
        mDriver.ForgetShownAlerts();
        InstallPalmSoftwareWindow& window = Open();
        ASSERT_EQ(window.CountUserBoxes(), 2U) << row.name;
        // The boxes start ticked, as the first row shows by installing everything without a click;
        // a click therefore clears one.
        if (!row.conduitBox) {
            mDriver.Click(window.GetConduitBox().GetControlRef(), CGPointMake(5, 5));
        }
        if (!row.userBoxes) {
            mDriver.Click(window.GetUserBox(0).GetControlRef(), CGPointMake(5, 5));
            mDriver.Click(window.GetUserBox(1).GetControlRef(), CGPointMake(5, 5));
        }
        Press(window, kHICommandOK);
        EXPECT_EQ(InstallPalmSoftwareWindow::GetCurrentWindow(), nullptr) << row.name;
        EXPECT_EQ(fs::exists(Installed("ann")), row.prcExpected) << row.name;
        EXPECT_EQ(fs::exists(Installed("bob")), row.prcExpected) << row.name;
        if (row.prcExpected) {
            EXPECT_EQ(Read(Installed("bob")), Read(PathOf("app/share/merrow/Merrow.prc")))
                << row.name;
        }
        // This compares pointers, not text. It works because the rows hold the two constants
        // themselves, and null equals neither, so a row without a conduit expects both to be
        // missing.
        EXPECT_EQ(fs::exists(Conduit(kPalmDesktop)), row.conduitExpected == kPalmDesktop)
            << row.name;
        EXPECT_EQ(fs::exists(Conduit(kMissingSync)), row.conduitExpected == kMissingSync)
            << row.name;
        // Exactly one message per row, even when both the conduit and the handheld application
        // were installed: their sentences are joined in the explanation.
        ASSERT_EQ(mDriver.GetShownAlerts().size(), 1U) << row.name;
        EXPECT_EQ(mDriver.GetShownAlerts()[0].description.type, kAlertNoteAlert) << row.name;
        EXPECT_EQ(mDriver.GetShownAlerts()[0].description.message,
                  "The Palm software is installed.")
            << row.name;
        EXPECT_EQ(mDriver.GetShownAlerts()[0].description.explanation, row.told) << row.name;
    }
    // With nothing ticked nothing is installed, and nothing is said.
    mDriver.ForgetShownAlerts();
    InstallPalmSoftwareWindow& window = Open();
    mDriver.Click(window.GetConduitBox().GetControlRef(), CGPointMake(5, 5));
    mDriver.Click(window.GetUserBox(0).GetControlRef(), CGPointMake(5, 5));
    mDriver.Click(window.GetUserBox(1).GetControlRef(), CGPointMake(5, 5));
    Press(window, kHICommandOK);
    EXPECT_EQ(InstallPalmSoftwareWindow::GetCurrentWindow(), nullptr);
    EXPECT_TRUE(mDriver.GetShownAlerts().empty());
}

TEST_F(InstallPalmSoftwareWindowTest, OldCopiesAreReplacedWhole) {
    fs::create_directories(Installed("ann").parent_path());
    Write("root/ann/Files to Install/Merrow.prc", "old application");
    fs::create_directories(Conduit(kPalmDesktop).parent_path());
    Write("data/Palm HotSync/Conduits/" + std::string(kPalmDesktop) + "/Info.plist", "old");
    Write("data/Palm HotSync/Conduits/" + std::string(kPalmDesktop) + "/stale.so", "old");
    Press(Open(), kHICommandOK);
    EXPECT_EQ(Read(Installed("ann")), Read(PathOf("app/share/merrow/Merrow.prc")));
    EXPECT_EQ(Read(Conduit(kPalmDesktop)), "MerrowConduitPalmDesktop");
    // stale.so is in the old bundle only. Copying the new files over the old folder would leave it
    // there, so its absence shows that the folder was replaced, not merged into.
    EXPECT_FALSE(fs::exists(Conduit(kPalmDesktop).parent_path() / "stale.so"));
    // No temporary copy is left behind.
    EXPECT_EQ(Listing(PathOf("data/Palm HotSync/Conduits")), kPalmDesktop);
    EXPECT_EQ(Listing(Installed("ann").parent_path()), "Merrow.prc");
}

TEST_F(InstallPalmSoftwareWindowTest, FailuresAreListedAfterTheWindowClosesAndKeepTheOldCopies) {
    fs::create_directories(Installed("ann").parent_path());
    Write("root/ann/Files to Install/Merrow.prc", "old application");
    // The window is built while both users and all files are there, so it has a box for Bob and
    // finds the conduit. What changes below is met only when OK is pressed.
    InstallPalmSoftwareWindow& window = Open();
    // Bob goes from the HotSync software, and the program's files go bad,
    // while the window shows.
    Write("root/Users", "1001\tAnn\tann\n");
    fs::remove(PathOf("app/share/merrow/Merrow.prc"));
    fs::remove_all(PathOf("app/lib/merrow/Conduits/MerrowConduitPalmDesktop"));
    // Queued before the press, because the alert comes up while the click is still being handled.
    mDriver.AnswerNextAlert(kAlertStdAlertOKButton);
    Press(window, kHICommandOK);
    EXPECT_EQ(InstallPalmSoftwareWindow::GetCurrentWindow(), nullptr);
    ASSERT_EQ(mDriver.GetShownAlerts().size(), 1U);
    const std::string list = mDriver.GetShownAlerts()[0].description.explanation;
    // Three separate failures share one alert: Ann's copy has no source, Bob is no longer listed,
    // and the plug-in's bundle is gone. One failure must not stop the others from being tried and
    // told.
    EXPECT_NE(list.find("“Ann”"), std::string::npos) << list;
    EXPECT_NE(list.find("“Bob”: no longer a HotSync user"), std::string::npos) << list;
    EXPECT_NE(list.find(kPalmDesktop), std::string::npos) << list;
    EXPECT_EQ(Read(Installed("ann")), "old application");
    // A failed copy must not leave a partial or temporary file beside the old one.
    EXPECT_EQ(Listing(Installed("ann").parent_path()), "Merrow.prc");
}

// A user library that cannot list its users makes the window fail as it is
// built: the failure goes to the caller, and nothing of the window stays
// (under the address sanitizer, nothing of it is freed twice).
TEST_F(InstallPalmSoftwareWindowTest, AFailingUserLibraryLeavesNoWindow) {
    Write("root/Users", "not a list of users\n");
    // Windows are counted before and after instead of expecting none, so the test holds whatever
    // else is open in the process.
    int windows = 0;
    for (WindowRef w = GetWindowList(); w != nullptr; w = GetNextWindow(w)) {
        ++windows;
    }
    // Calls the class directly, since the fixture's Open would dereference a null window here.
    EXPECT_ANY_THROW(InstallPalmSoftwareWindow::Open(true, PathOf("app/lib/merrow")));
    EXPECT_EQ(InstallPalmSoftwareWindow::GetCurrentWindow(), nullptr);
    int left = 0;
    for (WindowRef w = GetWindowList(); w != nullptr; w = GetNextWindow(w)) {
        ++left;
    }
    EXPECT_EQ(left, windows);
}

TEST_F(InstallPalmSoftwareWindowTest, OneWindowAtATime) {
    InstallPalmSoftwareWindow& first = Open(true);
    // The second call asks for the other form and still gets the first window back.
    EXPECT_EQ(&Open(false), &first);
    Press(first, kHICommandCancel);
    EXPECT_EQ(InstallPalmSoftwareWindow::GetCurrentWindow(), nullptr);
    EXPECT_FALSE(fs::exists(Installed("ann")));
    // Users that share a name keep their own boxes.
    Write("root/Users", "1001\tAnn\tann\n2002\tAnn\tann2\n");
    InstallPalmSoftwareWindow& second = Open();
    // Box 0 is id 1001 in folder ann, box 1 is id 2002 in ann2. Clearing the first must spare ann
    // and still install for ann2, which would go wrong if a box found its user by the name both
    // share.
    mDriver.Click(second.GetUserBox(0).GetControlRef(), CGPointMake(5, 5));
    Press(second, kHICommandOK);
    EXPECT_FALSE(fs::exists(Installed("ann")));
    EXPECT_TRUE(fs::exists(Installed("ann2")));
}

} // namespace
