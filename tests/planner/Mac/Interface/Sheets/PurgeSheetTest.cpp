// The purge sheet: the day count it opens with, Purge storing the horizon
// and archiving without undo, day counts it refuses, and Return cancelling.
#include "Mac/Interface/Sheets/PurgeSheet.h"

#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "planner/Mac/Interface/Sheets/SheetsFixture.h"

namespace {

class PurgeSheetTest : public SheetsFixture {
protected:
    PurgeSheet* Open() {
        auto* sheet = new PurgeSheet(*mWindow, *mDocument);
        mDriver.Pump();
        return sheet;
    }
    // The sample's finished task, finished eight days before now.
    Wish FinishedLongAgo() {
        Wish task = DataSet().FindWishByName("Install Merrow");
        task->SetWishLastDone(Time::Now() - Minutes(8 * 1440));
        return task;
    }
    void TypeDays(PurgeSheet* sheet, const char* text) {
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
    DataSet().Perform(MacFramework::String::Constant("Change Section Color"),
                      std::make_unique<SetWishHueAction>(
                          DataSet(), DataSet().FindExistingToplevelWishByIndex(0), 1, true));
    ASSERT_NE(UndoName(), "");
    PurgeSheet* sheet = Open();
    TypeDays(sheet, "7.9");
    Press(sheet->GetWindowRef(), "Purge");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(DataSet().GetPurgeHorizon().GetValue(), 10080);
    EXPECT_EQ(task->GetRecordExistence(), kRecordArchived);
    EXPECT_EQ(UndoName(), "");
    EXPECT_TRUE(mDocument->IsModified());
}

// Letters, a negative count (tasks finished in the future) and a count
// whose minutes overflow 32 bits are refused alike: one alert, the sheet
// stays, nothing is stored or purged.
TEST_F(PurgeSheetTest, UnusableDayCountsAreRefused) {
    const Wish task = FinishedLongAgo();
    DataSet().SetPurgeHorizon(Minutes(43200));
    PurgeSheet* sheet = Open();
    for (const char* text : {"abc", "-3", "1491309", ""}) {
        SCOPED_TRACE(text);
        mDriver.ForgetShownAlerts();
        TypeDays(sheet, text);
        Press(sheet->GetWindowRef(), "Purge");
        EXPECT_EQ(mDriver.GetShownAlerts().size(), 1U);
        EXPECT_TRUE(SheetShows());
        EXPECT_EQ(DataSet().GetPurgeHorizon().GetValue(), 43200);
        EXPECT_EQ(task->GetRecordExistence(), kRecordExists);
    }
    // The largest count that fits is taken.
    TypeDays(sheet, "1491308");
    Press(sheet->GetWindowRef(), "Purge");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(DataSet().GetPurgeHorizon().GetValue(), 1491308 * 1440);
}

TEST_F(PurgeSheetTest, ReturnCancels) {
    const Wish task = FinishedLongAgo();
    TypeDays(Open(), "1");
    mDriver.PressKey(kVK_Return, '\r');
    mDriver.Pump();
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(task->GetRecordExistence(), kRecordExists);
}

} // namespace
