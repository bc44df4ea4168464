// The HotSync history: the partners listed (never the document itself),
// newest first; the question before deleting; and what deleting takes away.
#include "Mac/Interface/HotSync/SyncStatusSheet.h"

#include "Engine/SyncInfoRecord.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "planner/support/TestAction.h"
#include "planner/support/TestMainWindow.h"
#include "storage/DesktopSyncDatabase.h"

#include <Carbon/DataBrowser.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::SyncStatusSheet;
using Vantrell::Merrow::Interface::SyncStatusTable;

using MacFramework::String;

namespace {

// Runs the HotSync history sheet over a document and checks its rows, the question before deleting
// and what is gone afterwards. Partners go into the sync database first; Open then shows the
// sheet, rows are selected by item id and buttons are pressed by command. Delete hides the sheet
// and puts its question on the same main window, so tests answer it through mWindow and not
// through the sheet. Item ids are given out when the sheet opens and stay with their partners
// however the rows are sorted.
struct Partner {
    ContextID id;
    const char* description;
    std::int32_t lastSync; // minutes
};

class SyncStatusSheetTest : public ::testing::Test {
protected:
    void SetUp() override {
        Carbon::EnsureGuiApplication();
        mDocument = new MerrowDocument(true);
        mWindow = new TestSupport::TestMainWindow(mDocument);
        mWindow->InitialDisplay(0, false);
    }
    // The window takes the document with it.
    void TearDown() override { mWindow->Close(); }

    void AddPartner(const Partner& partner) {
        RefcountedReference<SyncInfoRecord> record =
            mDocument->GetSyncDB().LookupSyncInfo(partner.id);
        record->SetRemoteDescription(String::UTF8(partner.description));
        record->StoreLastSyncTime(Time(partner.lastSync));
        // Nonzero stamps set this record apart from a fresh one, whose local stamp is 0. The
        // delete test relies on that to see that a partner starts over.
        record->UpdateStamps(5, 6);
        record->StoreLastSyncTime(Time(partner.lastSync));
    }
    // Ann 10, Bob 20, Cleo 30: items 1, 2, 3 in ContextID order.
    void AddThreePartners() {
        AddPartner({10, "Ann's handheld", 5000});
        AddPartner({20, "Bob's phone", 9000});
        AddPartner({30, "Cleo's copy", 7000});
    }
    // No test deletes the sheet: pressing Cancel ends it, and the pointer is not used after that.
    SyncStatusSheet* Open() {
        auto* sheet = new SyncStatusSheet(*mDocument);
        sheet->ShowSheet(*mWindow);
        return sheet;
    }
    // The descriptions of the rows, top to bottom.
    std::vector<std::string> Rows(SyncStatusSheet& sheet) {
        // Indexed by item id. Ids start at 1, hence the empty first entry, and the names fit only
        // a sheet opened on the partners of AddThreePartners.
        const char* names[] = {"", "Ann's handheld", "Bob's phone", "Cleo's copy", "Dan's new one"};
        std::vector<std::string> rows;
        UInt32 count = 0;
        GetDataBrowserItemCount(sheet.GetTable().GetControlRef(), kDataBrowserNoItem, false, 0,
                                &count);
        for (UInt32 row = 0; row < count; ++row) {
            DataBrowserItemID item = 0;
            // Asks for the item at a displayed position, so the result follows the current sort
            // order while the ids stay as they are.
            GetDataBrowserTableViewItemID(sheet.GetTable().GetControlRef(), row, &item);
            rows.push_back(names[item]);
        }
        return rows;
    }
    // Assign replaces the selection there was; an item left out of the list ends up unselected.
    void Select(SyncStatusSheet& sheet, std::vector<DataBrowserItemID> items) {
        SetDataBrowserSelectedItems(sheet.GetTable().GetControlRef(), items.size(), items.data(),
                                    kDataBrowserItemsAssign);
    }
    // False for a missing button as well as for a disabled one, so only a true result shows that
    // the button is there.
    bool DeleteEnabled(SyncStatusSheet& sheet) {
        HIViewRef button = CarbonDriver::FindViewByCommand(sheet.GetWindowRef(), 'clea');
        return button && IsControlEnabled(button);
    }
    void Press(SyncStatusSheet& sheet, UInt32 command) {
        mDriver.Click(CarbonDriver::FindViewByCommand(sheet.GetWindowRef(), command),
                      CGPointMake(5, 5));
    }
    // Walks the records instead of calling LookupSyncInfo, which would make the very record it was
    // asked about.
    bool HasPartner(ContextID id) {
        auto records = mDocument->GetSyncDB().AllSyncInfo();
        for (; records->IsValid(); records->Next()) {
            if (records->GetSyncInfo()->GetRemoteContextID() == id) {
                return true;
            }
        }
        return false;
    }

    CarbonDriver mDriver;
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
};

TEST_F(SyncStatusSheetTest, TheDocumentsOwnRecordIsNeverListed) {
    // The lookup makes a record under the document's own ContextID, so the database is not empty
    // although the list must be.
    mDocument->GetSyncDB().LookupSyncInfo(mDocument->GetContextID());
    SyncStatusSheet* sheet = Open();
    EXPECT_TRUE(Rows(*sheet).empty());
    EXPECT_FALSE(DeleteEnabled(*sheet));
    Press(*sheet, kHICommandCancel);
}

TEST_F(SyncStatusSheetTest, ListsNewestFirstAndSortsByDescriptionOnRequest) {
    AddThreePartners();
    SyncStatusSheet* sheet = Open();
    // Newest first by minutes: Bob 9000, Cleo 7000, Ann 5000.
    EXPECT_EQ(Rows(*sheet),
              (std::vector<std::string>{"Bob's phone", "Cleo's copy", "Ann's handheld"}));
    sheet->GetTable().Sort(SyncStatusTable::kDescriptionProperty, kDataBrowserOrderIncreasing);
    EXPECT_EQ(Rows(*sheet),
              (std::vector<std::string>{"Ann's handheld", "Bob's phone", "Cleo's copy"}));
    // An unknown property puts nothing before anything.
    EXPECT_FALSE(sheet->GetTable().Compare(1, 2, 9999));
    EXPECT_FALSE(sheet->GetTable().Compare(2, 1, 9999));
    Press(*sheet, kHICommandCancel);
}

TEST_F(SyncStatusSheetTest, TheQuestionCountsTheSelection) {
    struct Row {
        const char* name;
        std::vector<DataBrowserItemID> selection;
        const char* question;
        const char* explanation;
    };
    const Row rows[] = {
        {"one partner",
         {2},
         "Delete Sync record?",
         "Delete the selected HotSync record? This cannot be undone."},
        {"two partners",
         {1, 3},
         "Delete Sync records?",
         "Delete the 2 selected HotSync records? This cannot be undone."},
    };
    AddThreePartners();
    for (const Row& row : rows) {
        SyncStatusSheet* sheet = Open();
        Select(*sheet, row.selection);
        ASSERT_TRUE(DeleteEnabled(*sheet)) << row.name;
        // The driver's list of shown sheets grows from row to row, so only the step by one tells
        // that the question came up.
        const std::size_t before = mDriver.GetShownSheets().size();
        Press(*sheet, SyncStatusSheet::kDeleteCommand);
        ASSERT_EQ(mDriver.GetShownSheets().size(), before + 1) << row.name;
        EXPECT_EQ(mDriver.GetShownSheets().back().message, row.question) << row.name;
        EXPECT_EQ(mDriver.GetShownSheets().back().explanation, row.explanation) << row.name;
        EXPECT_EQ(mDriver.GetShownSheets().back().defaultButton, kAlertStdAlertCancelButton);
        // The history makes way while the question shows and comes back after Cancel.
        EXPECT_FALSE(IsWindowVisible(sheet->GetWindowRef())) << row.name;
        // Cancel: back in the history with the same selection.
        ASSERT_TRUE(mDriver.AnswerSheet(mWindow->GetWindowRef(), kAlertStdAlertCancelButton));
        EXPECT_TRUE(IsWindowVisible(sheet->GetWindowRef())) << row.name;
        for (DataBrowserItemID item : row.selection) {
            EXPECT_TRUE(IsDataBrowserItemSelected(sheet->GetTable().GetControlRef(), item));
        }
        EXPECT_TRUE(HasPartner(10) && HasPartner(20) && HasPartner(30)) << row.name;
        Press(*sheet, kHICommandCancel);
    }
}

TEST_F(SyncStatusSheetTest, DeletingForgetsThePartnerAndItsVersions) {
    AddThreePartners();
    // A version of a task kept for Bob.
    auto wishes = mDocument->AllWishes();
    ASSERT_TRUE(wishes->IsValid());
    Wish wish = wishes->GetWish();
    mDocument->AddAnnotation(wish.Get(), 20);
    ASSERT_TRUE(mDocument->FindAnnotation(wish->GetWishID(), 20));
    // The action does nothing; it is there so that an undo exists, whose loss can be seen after
    // the delete.
    mDocument->Perform(String::UTF8("Edit"), std::make_unique<TestSupport::TestAction>([] {}));
    String undo;
    ASSERT_TRUE(mDocument->GetActionQueue().CurrentUndoActionName(undo));
    SyncStatusSheet* sheet = Open();
    // Item 2 is Bob, ContextID 20.
    Select(*sheet, {2});
    // A partner added by another sync meanwhile shifts nothing.
    AddPartner({15, "Dan's new one", 9500});
    // Dan's ContextID 15 falls between 10 and 20. Numbered afresh, item 2 would now be Dan and Bob
    // would be 3, so the delete has to go by the partner that item 2 stood for when the sheet
    // opened.
    Press(*sheet, SyncStatusSheet::kDeleteCommand);
    ASSERT_TRUE(mDriver.AnswerSheet(mWindow->GetWindowRef(), kAlertStdAlertOKButton));
    EXPECT_FALSE(HasPartner(20));
    EXPECT_TRUE(HasPartner(10) && HasPartner(15) && HasPartner(30));
    EXPECT_FALSE(mDocument->FindAnnotation(wish->GetWishID(), 20));
    // Deleting also drops the undo that was there before it.
    EXPECT_FALSE(mDocument->GetActionQueue().CurrentUndoActionName(undo));
    // The next sync with Bob starts from scratch.
    RefcountedReference<SyncInfoRecord> fresh = mDocument->GetSyncDB().LookupSyncInfo(20);
    EXPECT_EQ(fresh->GetLocalStamp(), 0U);
    EXPECT_FALSE(fresh->GetLastSyncTime().IsSet());
}

TEST_F(SyncStatusSheetTest, APartnerThatWentIsSkipped) {
    AddThreePartners();
    SyncStatusSheet* sheet = Open();
    Select(*sheet, {1, 2});
    // Another sync forgets Ann while the list shows.
    mDocument->GetSyncDB().Destroy(mDocument->GetSyncDB().LookupSyncInfo(10));
    Press(*sheet, SyncStatusSheet::kDeleteCommand);
    ASSERT_TRUE(mDriver.AnswerSheet(mWindow->GetWindowRef(), kAlertStdAlertOKButton));
    EXPECT_FALSE(HasPartner(20));
    EXPECT_TRUE(HasPartner(30));
}

TEST_F(SyncStatusSheetTest, ASyncHoldingTheDocumentRefusesDelete) {
    AddThreePartners();
    SyncStatusSheet* sheet = Open();
    Select(*sheet, {1});
    // The question is put up before the hold begins, so the refusal comes from answering OK and
    // not from pressing Delete.
    Press(*sheet, SyncStatusSheet::kDeleteCommand);
    {
        // The hold lasts to the end of this block, which covers the answer and the refusal.
        Vantrell::Merrow::MerrowDataDocument::SyncHold hold(*mDocument);
        mDriver.AnswerNextAlert(kAlertStdAlertOKButton); // the refusal
        ASSERT_TRUE(mDriver.AnswerSheet(mWindow->GetWindowRef(), kAlertStdAlertOKButton));
    }
    EXPECT_TRUE(HasPartner(10));
    // A refused delete brings the history back as Cancel does, with Ann's record still in place.
    EXPECT_TRUE(IsWindowVisible(sheet->GetWindowRef()));
    Press(*sheet, kHICommandCancel);
}

} // namespace
