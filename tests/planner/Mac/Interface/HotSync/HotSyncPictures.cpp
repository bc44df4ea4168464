// Pictures of the HotSync windows as a person sees them, written when
// MERROW_PICTURES names a folder (for looking at, not for comparing): the
// history with three partners, the reconciliation sheet, the installer and
// the HotSync menu with two users, over the sample document.
#include "Conduit/Settings/HotSyncSettingsSheet.h"
#include "Mac/Interface/Common/ReconciliationSheet.h"
#include "Mac/Interface/HotSync/HotSyncMenu.h"
#include "Mac/Interface/HotSync/InstallPalmSoftwareWindow.h"
#include "Mac/Interface/HotSync/SyncStatusSheet.h"
#include "System/Carbon/Qt/GuiApplication.h"

#include "Engine/SyncInfoRecord.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/CheckBox.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Support/CarbonDriver.h"
#include "Support/ScratchFolder.h"
#include "Support/TestPictures.h"
#include "planner/support/TestMainWindow.h"
#include "storage/DesktopSyncDatabase.h"

#include <Carbon/Compositing.h>
#include <Carbon/DataBrowser.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/Menus.h>
#include <CoreFoundation/CFBundle.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <list>
#include <string>

using Vantrell::Merrow::Interface::ReconciliationSheet;
using Vantrell::Merrow::Interface::SyncStatusSheet;

namespace fs = std::filesystem;
using MacFramework::String;

namespace {

// Draws the HotSync windows and menu over a sample document and writes each as a PNG, or skips the
// test in SetUp when no folder was asked for. The fixture makes the users file, the document and a
// main window for the sheets to hang on; Keep then pumps pending events before it writes a window.
// Names only supplies the captions of the reconciliation sheet and ignores the choice. The menu
// takes another path: a timer captures it while the mouse is being tracked.
class Names : public ReconciliationSheet::Target {
public:
    void Reconcile(ContextID) override {}
    String GetContextString(ContextID version) override {
        return String::UTF8(version == 1 ? "This document (changed Monday 9:12)"
                                         : "Ann's handheld (changed Tuesday 18:40)");
    }
};

class HotSyncPicturesTest : public ScratchFolder {
protected:
    void SetUp() override {
        if (!TestPictures::Asked()) {
            GTEST_SKIP() << "MERROW_PICTURES names no folder";
        }
        mPictures = TestPictures::Folder();
        ScratchFolder::SetUp();
        EnsureGuiApplication();
        Carbon::EnsureGuiApplication();
        ::setenv("MERROW_HOTSYNC_LIBRARY", MERROW_TEST_HOTSYNC_LIBRARY, 1);
        fs::create_directories(PathOf("root"));
        Write("root/Users", "1001\tAnn Lindqvist\tann\n2002\tBob's Palm\tbob\n");
        mEnvironment.emplace_back("MERROW_HOTSYNC_ROOT", PathOf("root").c_str());
        mDocument = new MerrowDocument(true);
        mWindow = new TestSupport::TestMainWindow(mDocument);
        mWindow->InitialDisplay(0, false);
    }
    void TearDown() override {
        // TearDown runs after a skipped SetUp too. The window is then still null and mPictures
        // still empty, so both are tested, and ScratchFolder::TearDown runs only if its SetUp did.
        if (mWindow) {
            mWindow->Close();
        }
        mEnvironment.clear();
        if (!mPictures.empty()) {
            ScratchFolder::TearDown();
        }
    }

    void Keep(WindowRef window, const char* name) {
        mDriver.Pump();
        const fs::path path = mPictures / (std::string(name) + ".png");
        // A picture that cannot be written is an EXPECT failure, so the caller still goes on to
        // close its sheet or window.
        EXPECT_TRUE(Carbon::WriteWindowPNG(window, path.c_str())) << path;
    }

    fs::path mPictures;
    CarbonDriver mDriver;
    std::list<ScopedEnvironment> mEnvironment;
    MerrowDocument* mDocument = nullptr;
    // Not deleted by the fixture: closing the window takes the document with it.
    TestSupport::TestMainWindow* mWindow = nullptr;
};

TEST_F(HotSyncPicturesTest, HistoryWithThreePartners) {
    struct Partner {
        ContextID id;
        const char* description;
        // The literals below lie 365 days before the dates named above, and the added term makes
        // up the difference: 3848373000 + 31536000 = 3879909000, which is 44906 days and 30600
        // seconds (8:30) after the start of 1904.
        long long longDateTime;
    };
    // Seconds since 1904: 2026-12-12 08:30, 2026-12-13 11:05, 2026-11-02 12:00.
    const Partner partners[] = {
        {10, "Ann Lindqvist's Tungsten", 3848373000LL + 365 * 86400LL},
        {20, "Merrow for iPhone", 3848468700LL + 365 * 86400LL},
        {30, "WebDAV: dav.example.org/plan.mwd", 3844929600LL + 365 * 86400LL}};
    for (const Partner& partner : partners) {
        // The lookup makes a record when the ContextID has none, so this is also how a partner is
        // added.
        auto record = mDocument->GetSyncDB().LookupSyncInfo(partner.id);
        record->SetRemoteDescription(String::UTF8(partner.description));
        record->StoreLastSyncTime(Time(partner.longDateTime));
    }
    auto* sheet = new SyncStatusSheet(*mDocument);
    sheet->ShowSheet(*mWindow);
    // Items are numbered from 1 in ContextID order, so 2 is the partner with id 20, wherever the
    // sort puts its row. With a row selected the Delete button is drawn enabled.
    const DataBrowserItemID second = 2;
    SetDataBrowserSelectedItems(sheet->GetTable().GetControlRef(), 1, &second,
                                kDataBrowserItemsAssign);
    Keep(sheet->GetWindowRef(), "hotsync-history");
    sheet->ProcessCommand(HICommand{0, kHICommandCancel, {}}, 0);
}

TEST_F(HotSyncPicturesTest, Reconciliation) {
    Names names;
    auto wishes = mDocument->AllWishes();
    ASSERT_TRUE(wishes->IsValid());
    // The 1 and 2 at the end are the versions that Names::GetContextString turns into captions: 1
    // is the document, 2 the handheld.
    auto* sheet = new ReconciliationSheet(*mWindow, names, String::UTF8("task"),
                                          wishes->GetWish()->GetName(), {1, 2});
    Keep(sheet->GetWindowRef(), "reconciliation");
}

TEST_F(HotSyncPicturesTest, InstallerInBothForms) {
    fs::create_directories(PathOf("app/lib/merrow"));
    for (bool outOfDate : {false, true}) {
        Vantrell::InstallPalmSoftwareWindow::Open(outOfDate, PathOf("app/lib/merrow"));
        auto* installer = Vantrell::InstallPalmSoftwareWindow::GetCurrentWindow();
        ASSERT_NE(installer, nullptr);
        Keep(installer->GetWindowRef(), outOfDate ? "installer-update" : "installer");
        // Without this the next Open would hand back the window already showing, and the second
        // picture would show the first form again.
        installer->Close();
    }
}

TEST_F(HotSyncPicturesTest, SettingsInBothForms) {
    fs::create_directories(PathOf("root/ann"));
    auto* application = new HotSyncSettingsSheet(
        Vantrell::Palm::User(String::UTF8("Ann Lindqvist")),
        VantPlatform::FileSystemAlias(
            VantPlatform::FileSpecification(Write("Plan.mwd", "")).GetFSRef()));
    application->ResizeToIdealSize();
    application->ShowSheet(*mWindow);
    Keep(application->GetWindowRef(), "settings-application");
    application->ProcessCommand(HICommand{0, kHICommandCancel, {}}, 0);

    CSyncPreference preference{};
    // strncpy adds no zero when it fills the buffer. The struct starts zeroed and the last byte is
    // left out of the copy, so the path stays terminated and a longer one is cut.
    std::strncpy(preference.m_UserDirFSSpec.path, PathOf("root/ann").c_str(),
                 sizeof preference.m_UserDirFSSpec.path - 1);
    auto* conduit = new HotSyncSettingsSheet(CFBundleGetMainBundle(), preference);
    conduit->ResizeToIdealSize();
    conduit->ShowSheet(*mWindow);
    Keep(conduit->GetWindowRef(), "settings-conduit");
    conduit->Close();
}

// Carries the path into the timer callback and the result back out. It lives on the test's stack,
// so the timer has to fire before the test returns; written stays false if it does not fire or
// finds no menu open.
struct CapturedMenu {
    fs::path path;
    bool written = false;
};

void CaptureOpenMenu(EventLoopTimerRef, void* data) {
    auto* captured = static_cast<CapturedMenu*>(data);
    const std::vector<WindowRef> open = Carbon::GetOpenMenuWindows();
    captured->written = !open.empty() && Carbon::WriteWindowPNG(open[0], captured->path.c_str());
}

TEST_F(HotSyncPicturesTest, MenuWithTwoUsers) {
    Vantrell::Merrow::HotSyncMenu menu;
    menu.AppendToMenuBar();
    Carbon::ShowMenuBar(true);
    CapturedMenu captured{mPictures / "hotsync-menu.png"};
    EventLoopTimerRef timer = nullptr;
    // An interval of 0 makes the timer fire once. The press at (30, 11) opens the menu and the
    // drag keeps it open; the clock then moves past 0.5 with the button still down, so the capture
    // runs during tracking. The release at (600, 600) comes last and lies away from the menu, so
    // it picks no item. Releasing before the clock moves would close the menu too early.
    InstallEventLoopTimer(GetMainEventLoop(), 0.5, 0, CaptureOpenMenu, &captured, &timer);
    mDriver.QueueMouse(kEventMouseDown, CGPointMake(30, 11));
    mDriver.QueueMouse(kEventMouseDragged, CGPointMake(50, 30));
    mDriver.QueueAdvanceClock(1);
    mDriver.QueueMouse(kEventMouseUp, CGPointMake(600, 600));
    mDriver.Pump();
    EXPECT_TRUE(captured.written);
    // The menu bar belongs to the whole process, so the menu is taken out again for the tests that
    // follow.
    DeleteMenu(GetMenuID(menu.GetMenuRef()));
    Carbon::ShowMenuBar(false);
}

} // namespace
