// Pictures of the phone sync window and the update window as a person sees
// them, written when MERROW_PICTURES names a folder (for looking at, not for
// comparing): the phone window listening, with and without Advanced, and
// after a failed start; the window of a newer release.
#include "Mac/Interface/MainWindow/SoftwareUpdate.h"
#include "Mac/Interface/MainWindow/UpdateAvailableWindow.h"
#include "Mac/Interface/Sync/PhoneSyncWindow.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include "Engine/SampleData.h"
#include "Interface/Controls/DisclosureTriangle.h"
#include "Mac/Sources/MacDocumentDelegate.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Mac/Sources/PhoneSyncControl.h"
#include "Platform/Preferences.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "Support/TestPictures.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using Vantrell::PhoneSyncWindow;
using Vantrell::Merrow::PhoneSyncControl;

namespace {

// Puts real windows into chosen states and writes each to a PNG file, with no comparison against
// earlier pictures. SetUp builds a main window with sample data and a PhoneSyncControl, a test
// brings up the window it wants, and Keep writes it. Without a folder in MERROW_PICTURES the tests
// are skipped, and mPictures, set only past that check, tells TearDown whether there is anything
// to take down.
class SyncPicturesTest : public ScratchFolder {
protected:
    void SetUp() override {
        // The skip returns from SetUp before anything is built. GoogleTest then leaves out the
        // test body but still calls TearDown.
        if (!TestPictures::Asked()) {
            GTEST_SKIP() << "MERROW_PICTURES names no folder";
        }
        mPictures = TestPictures::Folder();
        ScratchFolder::SetUp();
        EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
        mConfig = std::make_unique<ScopedEnvironment>("XDG_CONFIG_HOME", PathOf("config").c_str());
        mDocument = new MerrowDocument(false);
        Vantrell::Merrow::CreateSampleData(mDocument->GetDataSet());
        mWindow = new TestSupport::TestMainWindow(mDocument);
        mWindow->InitialDisplay(0, false);
        // The last argument, where the window's own test passes ShowFailureAlert, is null: the
        // failed start is pictured in the window, not in an alert.
        mControl = std::make_unique<PhoneSyncControl>(
            CFSTR("com.vantrell.test.SyncPictures"),
            [] {
                return std::make_shared<http::server::MacDocumentDelegate>(
                    []() -> Vantrell::Merrow::SyncedDocument& {
                        throw std::logic_error("no document is sent here");
                    });
            },
            nullptr);
        mControl->SetPortSetting("");
        // The test of the failed start stores 1 here. Left in place, it would make the other test
        // begin with Advanced open, and its click would close it.
        mControl->GetPreferences().Set(PhoneSyncWindow::kAdvancedKey, std::int32_t{0});
    }
    void TearDown() override {
        // An empty path means SetUp was skipped: mWindow is still null and the scratch folder was
        // never set up.
        if (mPictures.empty()) {
            return;
        }
        if (PhoneSyncWindow* window = PhoneSyncWindow::GetCurrentWindow()) {
            window->Close();
        }
        // Destroyed after the sync window that refers to it and before the main window closes.
        mControl.reset();
        mWindow->Close();
        mDriver.Pump();
        mConfig.reset();
        ScratchFolder::TearDown();
    }

    void Keep(WindowRef window, const char* name) {
        // Lets pending events and drawing finish, so the picture shows the window's present state.
        mDriver.Pump();
        const fs::path path = mPictures / (std::string(name) + ".png");
        // A failed write is recorded without ending the test, so later pictures are still
        // attempted.
        EXPECT_TRUE(Carbon::WriteWindowPNG(window, path.c_str())) << path;
    }

    fs::path mPictures;
    CarbonDriver mDriver;
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
    std::unique_ptr<PhoneSyncControl> mControl;

private:
    std::unique_ptr<ScopedEnvironment> mConfig;
};

} // namespace

TEST_F(SyncPicturesTest, PhoneSyncListeningWithAndWithoutAdvanced) {
    mControl->SetEnabled(true);
    // Started before the window opens, so the first picture already shows it listening.
    mControl->RestartSyncServer();
    PhoneSyncWindow::Open(*mControl);
    PhoneSyncWindow& window = *PhoneSyncWindow::GetCurrentWindow();
    Keep(window.GetWindowRef(), "phone-sync");
    mDriver.Click(window.GetAdvancedTriangle().GetControlRef(), CGPointMake(4, 4));
    Keep(window.GetWindowRef(), "phone-sync-advanced");
}

TEST_F(SyncPicturesTest, PhoneSyncAfterAFailedStart) {
    // Another server holds the port on both address families.
    mControl->SetEnabled(true);
    // Uses the same preferences identifier as mControl, so it shares the enabled setting stored
    // just above. It lives until the end of the test and so holds its port while the picture is
    // taken.
    PhoneSyncControl other(
        CFSTR("com.vantrell.test.SyncPictures"),
        [] {
            return std::make_shared<http::server::MacDocumentDelegate>(
                []() -> Vantrell::Merrow::SyncedDocument& {
                    throw std::logic_error("no document is sent here");
                });
        },
        nullptr);
    other.RestartSyncServer();
    // Has to follow the start of the other server, which shares this setting and chose the port
    // that is now stored for mControl to collide with.
    mControl->SetPortSetting(std::to_string(other.GetPort()));
    mControl->RestartSyncServer();
    // Stored before the window opens, so the picture includes the row with the port.
    mControl->GetPreferences().Set(PhoneSyncWindow::kAdvancedKey, std::int32_t{1});
    PhoneSyncWindow::Open(*mControl);
    Keep(PhoneSyncWindow::GetCurrentWindow()->GetWindowRef(), "phone-sync-failed");
}

TEST_F(SyncPicturesTest, ANewerRelease) {
    // The release is given by hand, so the picture does not depend on a lookup.
    Vantrell::UpdateAvailableWindow::Open(
        {"4.1", "https://merrow.example/download/4.1",
         "Merrow 4.1 lists tasks by place faster, keeps the To Do list's scroll position "
         "when a task is completed, and syncs with the phone over IPv6 as well."});
    auto* window = Vantrell::UpdateAvailableWindow::GetCurrentWindow();
    ASSERT_NE(window, nullptr);
    Keep(window->GetWindowRef(), "update-available");
    // TearDown closes only the phone sync window and the main window, so this one is closed here.
    window->Close();
}
