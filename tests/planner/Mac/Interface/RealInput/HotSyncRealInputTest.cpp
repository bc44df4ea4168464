// The HotSync sheets driven with real input: the history over a document
// with two partners (a row clicked, Delete pressed, the question answered)
// and the reconciliation sheet (a version chosen, then OK or Cancel).
#include "Mac/Interface/HotSync/ReconciliationSheet.h"
#include "Mac/Interface/HotSync/SyncStatusSheet.h"

#include "Engine/SyncInfoRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "planner/Mac/Interface/RealInput/RealInputFixture.h"
#include "planner/support/TestMainWindow.h"
#include "storage/DesktopSyncDatabase.h"

#include "Interface/RadioButton.h"

#include <Carbon/DataBrowser.h>

#include <vector>

namespace {

using namespace RealInput;
using MacFramework::String;

// The versions chosen, in order.
class Versions : public ReconciliationSheet::Target {
public:
    void Reconcile(ContextID version) override { mChosen.push_back(version); }
    String GetContextString(ContextID version) override {
        return String::UTF8(version == 1 ? "This document" : "Ann's handheld");
    }
    std::vector<ContextID> mChosen;
};

class HotSyncRealInput : public RealInputFixture {
protected:
    void SetUp() override {
        RealInputFixture::SetUp();
        if (IsSkipped()) {
            return;
        }
        mDocument = new MerrowDocument(true);
        mWindow = new TestSupport::TestMainWindow(mDocument);
        const Rect content{80, 60, 480, 620};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &content);
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());
        AddPartner(10, "Ann's handheld", 5000);
        AddPartner(20, "Bob's phone", 9000);
    }
    void TearDown() override {
        if (mWindow != nullptr) {
            mWindow->Close();
        }
        RealInputFixture::TearDown();
    }

    void AddPartner(ContextID id, const char* description, std::int32_t lastSync) {
        RefcountedReference<SyncInfoRecord> record = mDocument->GetSyncDB().LookupSyncInfo(id);
        record->SetRemoteDescription(String::UTF8(description));
        record->StoreLastSyncTime(Time(lastSync));
    }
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
    const HIPoint row =
        CarbonDriver::ToGlobal(table, CGPointMake(MidX(frame), 16 + rowHeight / 2.0));
    EXPECT_TRUE(
        Drive({Step(ClickAt(row))}, [&] { return sheet->GetTable().CountSelected() == 1; }));
    Keep(history, "hotsync-history-selected");

    HIViewRef deleteButton = CarbonDriver::FindViewByTitle(history, "Delete");
    ASSERT_NE(deleteButton, nullptr);
    ASSERT_TRUE(IsControlEnabled(deleteButton));
    WindowRef question = nullptr;
    EXPECT_TRUE(Drive({Step(ClickAt(Centre(deleteButton)))}, [&] {
        question = Carbon::GetWindowSheet(mWindow->GetWindowRef());
        return question != nullptr && question != history;
    }));
    ASSERT_NE(question, nullptr);
    Keep(question, "hotsync-history-question");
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
    const Case cases[] = {
        {"partner, OK", 1, "OK", {10}},
        {"own, OK", 0, "OK", {1}},
        {"partner, Cancel", 1, "Cancel", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mName);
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
        EXPECT_TRUE(Drive({Step(ClickAt(Centre(button)))}, [&] {
            return Carbon::GetWindowSheet(mWindow->GetWindowRef()) == nullptr;
        }));
        EXPECT_EQ(target.mChosen, c.mChosen);
    }
}
