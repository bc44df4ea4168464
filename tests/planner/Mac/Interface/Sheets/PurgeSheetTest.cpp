// The purge sheet: the day count it opens with, Purge storing the horizon
// and archiving without undo, and Return cancelling. The day counts it
// refuses are in NumberFieldRefusalTest.
#include "Mac/Interface/Sheets/PurgeSheet.h"

#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "planner/Mac/Interface/Sheets/SheetsFixture.h"

using Vantrell::Merrow::Interface::PurgeSheet;

namespace {

// Each test opens the sheet through Open and works it with simulated keys and button presses, then
// reads the outcome from the data set, the undo name and the task's record.
class PurgeSheetTest : public SheetsFixture {
protected:
    PurgeSheet* Open() {
        auto* sheet = new PurgeSheet(*mWindow, *mDocument);
        mDriver.Pump();
        return sheet;
    }
    // The sample's finished task, finished eight days before now.
    Wish FinishedLongAgo() {
        // Eight days is 11520 minutes, past both horizons typed below: 7 days (10080) and 1 day
        // (1440).
        Wish task = DataSet().FindWishByName("Install Merrow");
        task->SetWishLastDone(Time::Now() - Minutes(8 * 1440));
        return task;
    }
    void TypeDays(PurgeSheet* sheet, const char* text) {
        // With the opening count selected, the typed text replaces it instead of joining it.
        sheet->GetDaysField().SelectAll();
        mDriver.Type(text);
        mDriver.Pump();
    }
};

TEST_F(PurgeSheetTest, OpensWithTheHorizonInWholeDays) {
    const struct {
        std::int32_t minutes;
        const char* shown;
    } rows[] = {{43200, "30"}, {2000, "1"}, {0, "0"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.shown);
        DataSet().SetPurgeHorizon(Minutes(row.minutes));
        PurgeSheet* sheet = Open();
        EXPECT_EQ(sheet->GetDaysField().GetText().to_utf8(), row.shown);
        EXPECT_TRUE(sheet->GetDaysField().HasKeyboardFocus());
        Press(sheet->GetWindowRef(), "Cancel");
        EXPECT_FALSE(SheetShows());
    }
}

TEST_F(PurgeSheetTest, PurgeStoresWholeDaysArchivesAndEndsUndo) {
    const Wish task = FinishedLongAgo();
    // An undoable edit goes in first; without it the empty undo name at the end would prove
    // nothing.
    DataSet().Perform(MacFramework::String::Constant("Change Section Color"),
                      std::make_unique<SetWishHueAction>(
                          DataSet(), DataSet().FindExistingToplevelWishByIndex(0), 1, true));
    ASSERT_NE(UndoName(), "");
    PurgeSheet* sheet = Open();
    // 7.9 is cut to 7 days, stored as 7 * 1440 = 10080 minutes; rounding up to 8 would store
    // 11520.
    TypeDays(sheet, "7.9");
    Press(sheet->GetWindowRef(), "Purge");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(DataSet().GetPurgeHorizon().GetValue(), 10080);
    EXPECT_EQ(task->GetRecordExistence(), kRecordArchived);
    EXPECT_EQ(UndoName(), "");
    EXPECT_TRUE(mDocument->IsModified());
}

TEST_F(PurgeSheetTest, ReturnCancels) {
    const Wish task = FinishedLongAgo();
    // A horizon of one day would archive the task if Return purged, so a record that still exists
    // shows that it cancelled.
    TypeDays(Open(), "1");
    mDriver.PressKey(kVK_Return, '\r');
    mDriver.Pump();
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(task->GetRecordExistence(), kRecordExists);
}

} // namespace
