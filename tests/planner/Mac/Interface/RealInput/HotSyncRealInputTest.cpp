// The HotSync history over a document with two partners, driven with real
// input: a row clicked, Delete pressed, and the question answered on the
// screen.
#include "Mac/Interface/HotSync/SyncStatusSheet.h"

#include "Engine/SyncInfoRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "planner/Mac/Interface/RealInput/RealInputFixture.h"
#include "planner/support/TestMainWindow.h"
#include "storage/DesktopSyncDatabase.h"

#include <Carbon/DataBrowser.h>

namespace {

using namespace RealInput;
using MacFramework::String;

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
