// The HotSync sheets driven with real input: the history over a document
// with two partners (a row clicked, Delete pressed, the question answered)
// the reconciliation sheet (a version chosen, then OK or Cancel) and the
// installer (a user's box cleared, then Install, and its message answered).
#include "Mac/Interface/Common/ReconciliationSheet.h"
#include "Mac/Interface/HotSync/InstallPalmSoftwareWindow.h"
#include "Mac/Interface/HotSync/SyncStatusSheet.h"

#include "Engine/SyncInfoRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "planner/Mac/Interface/RealInput/RealInputFixture.h"
#include "planner/support/TestMainWindow.h"
#include "storage/DesktopSyncDatabase.h"

#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/RadioButton.h"
#include "Support/ScratchFolder.h"

#include <Carbon/DataBrowser.h>

#include <vector>

using Vantrell::Merrow::Interface::ReconciliationSheet;
using Vantrell::Merrow::Interface::SyncStatusSheet;

namespace {

using namespace RealInput;
using MacFramework::String;

// The versions chosen, in order.
class Versions : public ReconciliationSheet::Target {
public:
    void Reconcile(ContextID version) override { mChosen.push_back(version); }
    String GetContextString(ContextID version) override {
        // Id 1 stands for the document itself; every other id reads as the handheld, so the pair
        // {1, 10} given to the reconciliation sheet gets two different names.
        return String::UTF8(version == 1 ? "This document" : "Ann's handheld");
    }
    std::vector<ContextID> mChosen;
};

// Each test starts with a visible main window over a new document that has two partners, ids 10
// and 20. The two pointers stay null when the base set-up skips the test, and TearDown relies on
// that.
class HotSyncRealInput : public RealInputFixture {
protected:
    void SetUp() override {
        RealInputFixture::SetUp();
        // A skip in the base set-up only returns from that function, so it has to be asked about
        // here before a window is made.
        if (IsSkipped()) {
            return;
        }
        mDocument = new MerrowDocument(true);
        mWindow = new TestSupport::TestMainWindow(mDocument);
        // A Rect runs top, left, bottom, right: this content is 560 wide and 400 high.
        const Rect content{80, 60, 480, 620};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &content);
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());
        AddPartner(10, "Ann's handheld", 5000);
        AddPartner(20, "Bob's phone", 9000);
    }
    void TearDown() override {
        // GoogleTest runs TearDown for a skipped test too, when there is no window to close.
        if (mWindow != nullptr) {
            mWindow->Close();
        }
        RealInputFixture::TearDown();
    }

    // Looking up an id that the new document doesn't have yet also makes its record: the history
    // test counts two after the two calls in SetUp.
    void AddPartner(ContextID id, const char* description, std::int32_t lastSync) {
        RefcountedReference<SyncInfoRecord> record = mDocument->GetSyncDB().LookupSyncInfo(id);
        record->SetRemoteDescription(String::UTF8(description));
        record->StoreLastSyncTime(Time(lastSync));
    }
    // The records are walked afresh on each call, so a condition that polls this sees a deletion
    // as soon as it happens.
    int Partners() {
        int count = 0;
        for (auto records = mDocument->GetSyncDB().AllSyncInfo(); records->IsValid();
             records->Next()) {
            ++count;
        }
        return count;
    }
    // The global point in the middle of the view.
    static HIPoint Centre(HIViewRef view) {
        // The bounds are in the view's own coordinates, so ToGlobal must be given the same view
        // that was measured.
        HIRect frame;
        HIViewGetBounds(view, &frame);
        return CarbonDriver::ToGlobal(view, CGPointMake(MidX(frame), MidY(frame)));
    }

    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
};

} // namespace

TEST_F(HotSyncRealInput, AHistoryRowIsDeletedAfterTheQuestion) {
    ASSERT_EQ(Partners(), 2);
    auto* sheet = new SyncStatusSheet(*mDocument);
    sheet->ShowSheet(*mWindow);
    WindowRef history = sheet->GetWindowRef();
    ControlRef table = sheet->GetTable().GetControlRef();
    // The first row, under the column headers.
    UInt16 rowHeight = 0;
    GetDataBrowserTableViewRowHeight(table, &rowHeight);
    HIRect frame;
    HIViewGetBounds(table, &frame);
    // With a row height of 20 the click lands at y = 26 in the table. Dividing by 2.0 keeps the
    // half of an odd height: 17 gives 24.5.
    const HIPoint row =
        CarbonDriver::ToGlobal(table, CGPointMake(MidX(frame), 16 + rowHeight / 2.0));
    EXPECT_TRUE(
        Drive({Step(ClickAt(row))}, [&] { return sheet->GetTable().CountSelected() == 1; }));
    Keep(history, "hotsync-history-selected");

    HIViewRef deleteButton = CarbonDriver::FindViewByTitle(history, "Delete");
    ASSERT_NE(deleteButton, nullptr);
    ASSERT_TRUE(IsControlEnabled(deleteButton));
    WindowRef question = nullptr;
    // The main window's sheet may still be the history when this is asked, so both null and the
    // history are refused. The lambda stores what it found in question, which the lines below use.
    EXPECT_TRUE(Drive({Step(ClickAt(Centre(deleteButton)))}, [&] {
        question = Carbon::GetWindowSheet(mWindow->GetWindowRef());
        return question != nullptr && question != history;
    }));
    ASSERT_NE(question, nullptr);
    Keep(question, "hotsync-history-question");
    // Both sheets have a button titled Delete, so the search must start from the question's window
    // and not from the history's.
    HIViewRef confirm = CarbonDriver::FindViewByTitle(question, "Delete");
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(Drive({Step(ClickAt(Centre(confirm)))}, [&] { return Partners() == 1; }));
    Keep(mWindow->GetWindowRef(), "hotsync-history-deleted");
}

TEST_F(HotSyncRealInput, TheReconciliationSheetKeepsTheVersionClicked) {
    Versions target;
    struct Case {
        const char* mName;
        std::size_t mChoice;
        const char* mButton;
        std::vector<ContextID> mChosen;
    };
    // mChoice is an index into the ids {1, 10} given to the sheet: 1 picks id 10 and 0 picks id 1.
    // With Cancel nothing may reach the target, even though a version was clicked first.
    const Case cases[] = {
        {"partner, OK", 1, "OK", {10}},
        {"own, OK", 0, "OK", {1}},
        {"partner, Cancel", 1, "Cancel", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
        // One target serves all the cases; without this the second would compare {10, 1} with {1}.
        target.mChosen.clear();
        auto* sheet = new ReconciliationSheet(*mWindow, target, String::UTF8("task"),
                                              String::UTF8("Buy groceries"), {1, 10});
        WindowRef window = sheet->GetWindowRef();
        MacFramework::RadioButton& choice = sheet->GetChoiceButton(c.mChoice);
        EXPECT_TRUE(Drive({Step(ClickAt(Centre(choice.GetControlRef())))},
                          [&] { return GetControl32BitValue(choice.GetControlRef()) != 0; }));
        Keep(window, "reconciliation-chosen");
        HIViewRef button = CarbonDriver::FindViewByTitle(window, c.mButton);
        ASSERT_NE(button, nullptr);
        // Waiting until the sheet has gone lets the target be compared after the answer, and
        // leaves the window free for the next case's sheet.
        EXPECT_TRUE(Drive({Step(ClickAt(Centre(button)))}, [&] {
            return Carbon::GetWindowSheet(mWindow->GetWindowRef()) == nullptr;
        }));
        EXPECT_EQ(target.mChosen, c.mChosen);
    }
}

TEST_F(HotSyncRealInput, TheInstallerCopiesForTheUsersLeftTicked) {
    namespace fs = std::filesystem;
    // The process id keeps test runs going on at the same time out of each other's folders.
    const fs::path scratch =
        fs::temp_directory_path() / ("merrow-installer-real-input-" + std::to_string(::getpid()));
    fs::remove_all(scratch);
    fs::create_directories(scratch / "app/share/merrow");
    fs::copy_file(fs::path(MERROW_TEST_HANDHELD_APPLICATION),
                  scratch / "app/share/merrow/Merrow.prc");
    // The plug-ins' bundles the conduit box copies.
    for (const char* folder : {"MerrowConduitPalmDesktop", "MerrowConduitMissingSync"}) {
        fs::create_directories(scratch / "app/lib/merrow/Conduits" / folder);
        std::ofstream(scratch / "app/lib/merrow/Conduits" / folder / "Info.plist") << folder;
    }
    fs::create_directories(scratch / "root");
    // Tab-separated fields, the last being the user's folder under root, where the checks at the
    // end look. Bob's line is second, so his box has index 1.
    std::ofstream(scratch / "root/Users") << "1001\tAnn\tann\n2002\tBob\tbob\n";
    ScopedEnvironment library("MERROW_HOTSYNC_LIBRARY", MERROW_TEST_HOTSYNC_LIBRARY);
    ScopedEnvironment root("MERROW_HOTSYNC_ROOT", (scratch / "root").c_str());
    ScopedEnvironment data("XDG_DATA_HOME", (scratch / "data").c_str());
    // The test never creates this folder.
    ScopedEnvironment missingSync("MERROW_MISSING_SYNC_FOLDER", (scratch / "none").c_str());

    Vantrell::InstallPalmSoftwareWindow::Open(false, scratch / "app/lib/merrow");
    auto* installer = Vantrell::InstallPalmSoftwareWindow::GetCurrentWindow();
    ASSERT_NE(installer, nullptr);
    ASSERT_EQ(installer->CountUserBoxes(), 2U);
    MacFramework::CheckBox& bob = installer->GetUserBox(1);
    ASSERT_NE(bob.GetValue(), 0);
    // The window opened a moment ago: the click waits until the screen shows it.
    EXPECT_TRUE(Drive(
        {Step(MoveTo(Centre(bob.GetControlRef())), [] { return Carbon::PresenterShowsLatest(); }),
         Step(ClickAt(Centre(bob.GetControlRef())))},
        [&] { return bob.GetValue() == 0; }));
    Keep(installer->GetWindowRef(), "installer-bob-cleared");
    HIViewRef install = CarbonDriver::FindViewByCommand(installer->GetWindowRef(), kHICommandOK);
    ASSERT_NE(install, nullptr);
    // Then the message that says what was installed, answered with OK.
    HIPoint ok{0, 0};
    // True once the installer window has closed and a visible alert with an OK button is on the
    // screen. It also stores the button's centre in ok, for the click that follows.
    auto told = [&] {
        for (WindowRef window = GetWindowList(); window; window = GetNextWindow(window)) {
            WindowClass windowClass = 0;
            GetWindowClass(window, &windowClass);
            HIViewRef button = windowClass == kMovableAlertWindowClass && IsWindowVisible(window)
                                   ? CarbonDriver::FindViewByTitle(window, "OK")
                                   : nullptr;
            if (button != nullptr && Carbon::PresenterShowsLatest()) {
                ok = Centre(button);
                return Vantrell::InstallPalmSoftwareWindow::GetCurrentWindow() == nullptr;
            }
        }
        return false;
    };
    // The second step is a function because ok is known only after told has run; a plain
    // ClickAt(ok) would be built with 0, 0. The same told, negated, then waits for the message to
    // go.
    EXPECT_TRUE(Drive({Step(ClickAt(Centre(install)), told), Step([&] { return ClickAt(ok); })},
                      [&] { return !told(); }));
    EXPECT_TRUE(fs::exists(scratch / "root/ann/Files to Install/Merrow.prc"));
    EXPECT_FALSE(fs::exists(scratch / "root/bob/Files to Install/Merrow.prc"));
    // A failed EXPECT above doesn't end the test, so the installer may still be open here.
    if (auto* left = Vantrell::InstallPalmSoftwareWindow::GetCurrentWindow()) {
        left->Close();
    }
    fs::remove_all(scratch);
}
