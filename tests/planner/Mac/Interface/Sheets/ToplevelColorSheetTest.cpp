// The section colour sheet: the choice it opens with, picking a hue, OK as
// one undoable step, Cancel, and a section that went meanwhile.
#include "Mac/Interface/Sheets/ToplevelColorSheet.h"

#include "Engine/MoveTaskAction.h"
#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "planner/Mac/Interface/Sheets/SheetsFixture.h"

#include <functional>

using Vantrell::Merrow::Interface::ToplevelColorSheet;

namespace {

// The tests read the section's hue and its user-defined flag from the document, and the undo
// queue's name and serial number, to tell what a sheet did. Sheets are made with new and end
// through their own OK or Cancel button, so a test must press one before it opens the next.
class ToplevelColorSheetTest : public SheetsFixture {
protected:
    ToplevelColorSheet* Open(const Wish& section) {
        auto* sheet = new ToplevelColorSheet(*mDocument, section);
        sheet->ShowSheet(*mWindow);
        mDriver.Pump();
        return sheet;
    }
    Wish Section() { return DataSet().FindExistingToplevelWishByIndex(0); }
    // Goes through the undo queue like a person's change, so it leaves a step of its own beneath
    // any step the sheet adds later.
    void ChooseHue(std::uint16_t hue) {
        DataSet().Perform(std::make_unique<SetWishHueAction>(DataSet(), Section(), hue, true));
    }
};

TEST_F(ToplevelColorSheetTest, OpensWithTheSectionsChoice) {
    const Wish section = Section();
    ASSERT_TRUE(section);
    // The sample section has to start out automatic, or the first half would not show the
    // automatic case.
    ASSERT_FALSE(section->GetHueIsUserDefined());
    ToplevelColorSheet* sheet = Open(section);
    EXPECT_EQ(sheet->GetChoice(), ToplevelColorSheet::kAutomaticColor);
    EXPECT_EQ(sheet->GetHuePicker().GetHue(), section->GetHue());
    Press(sheet->GetWindowRef(), "Cancel");

    // The same section now has a hue of its own, and the second sheet must open with that hue and
    // the other choice.
    ChooseHue(12345);
    sheet = Open(section);
    EXPECT_EQ(sheet->GetChoice(), ToplevelColorSheet::kChosenColor);
    EXPECT_EQ(sheet->GetHuePicker().GetHue(), 12345);
    Press(sheet->GetWindowRef(), "Cancel");
}

TEST_F(ToplevelColorSheetTest, PickingAHueChoosesItAndOKIsOneUndoStep) {
    const Wish section = Section();
    const std::uint16_t automatic = section->GetHue();
    ToplevelColorSheet* sheet = Open(section);
    // The bottom of the ring is a quarter of the way round.
    HIViewRef picker = sheet->GetHuePicker().GetControlRef();
    HIRect frame;
    HIViewGetBounds(picker, &frame);
    // The bounds are in the picker's own coordinates, so the point is at mid width, 2 above the
    // bottom edge: in a 100 by 100 picker it is (50, 98).
    mDriver.Click(picker, CGPointMake(frame.size.width / 2, frame.size.height - 2));
    mDriver.Pump();
    EXPECT_EQ(sheet->GetChoice(), ToplevelColorSheet::kChosenColor);
    // Read while the sheet is still up, to compare with the section once OK has closed it.
    const std::uint16_t picked = sheet->GetHuePicker().GetHue();
    // A hue fills 16 bits, so a full turn is 65536 and a quarter is 16384. The tolerance of 400 is
    // about 2.2 degrees, room for the click not being exactly on the axis.
    EXPECT_NEAR(picked, 16384, 400);

    Press(sheet->GetWindowRef(), "OK");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(section->GetHue(), picked);
    EXPECT_TRUE(section->GetHueIsUserDefined());
    EXPECT_EQ(UndoName(), "Change Section Color");
    // A single Undo has to bring back both the old hue and the cleared flag, which shows that OK
    // stored them as one step.
    DataSet().GetActionQueue().Undo();
    EXPECT_EQ(section->GetHue(), automatic);
    EXPECT_FALSE(section->GetHueIsUserDefined());
}

TEST_F(ToplevelColorSheetTest, OKWithTheAutomaticChoiceClearsTheFlagAndUndoRestoresIt) {
    ChooseHue(40000);
    const Wish section = Section();
    ToplevelColorSheet* sheet = Open(section);
    Press(sheet->GetWindowRef(), "Let Merrow choose a color automatically");
    EXPECT_EQ(sheet->GetChoice(), ToplevelColorSheet::kAutomaticColor);
    Press(sheet->GetWindowRef(), "OK");
    EXPECT_FALSE(section->GetHueIsUserDefined());
    // The queue holds two steps here, ChooseHue's and the sheet's. One Undo takes back only the
    // sheet's, so 40000 and its flag return.
    DataSet().GetActionQueue().Undo();
    EXPECT_EQ(section->GetHue(), 40000);
    EXPECT_TRUE(section->GetHueIsUserDefined());
}

TEST_F(ToplevelColorSheetTest, CancelAddsNoStep) {
    const Wish section = Section();
    const std::uint16_t hue = section->GetHue();
    const std::uint32_t serial = Serial();
    ToplevelColorSheet* sheet = Open(section);
    // The cast wraps past 65535, so the picker's hue differs from the section's whatever that is:
    // 50000 + 20000 = 70000 becomes 4464.
    sheet->GetHuePicker().SetHue(static_cast<std::uint16_t>(hue + 20000));
    Press(sheet->GetWindowRef(), "Cancel");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(section->GetHue(), hue);
    EXPECT_EQ(Serial(), serial);
    // No step was made before the sheet opened, so an empty name means the queue is still empty.
    EXPECT_EQ(UndoName(), "");
}

// A sync deletes the section, or moves it into another, while the sheet
// shows: OK only closes.
TEST_F(ToplevelColorSheetTest, SectionGoneMeanwhileMakesOKOnlyClose) {
    const struct {
        const char* name;
        std::function<void(Wish&)> change;
    } rows[] = {
        {"deleted", [](Wish& section) { section->SetRecordExistence(kRecordDeleted); }},
        {"moved into the section above it",
         [this](Wish& section) {
             ASSERT_TRUE(MoveTaskRightAction::CanDo(section));
             DataSet().Perform(std::make_unique<MoveTaskRightAction>(section));
             ASSERT_FALSE(section->IsToplevel());
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Looked up anew for each row, because the row before has deleted its section. Index 1 is
        // used since moving right needs a section above to move into.
        Wish section = DataSet().FindExistingToplevelWishByIndex(1);
        ASSERT_TRUE(section);
        ToplevelColorSheet* sheet = Open(section);
        HIViewRef picker = sheet->GetHuePicker().GetControlRef();
        HIRect frame;
        HIViewGetBounds(picker, &frame);
        mDriver.Click(picker, CGPointMake(frame.size.width / 2, frame.size.height - 2));
        mDriver.Pump();
        // With a hue picked, OK would have something to store if the section were still there;
        // without this the row would prove nothing.
        ASSERT_EQ(sheet->GetChoice(), ToplevelColorSheet::kChosenColor);
        row.change(section);
        // Taken after the change, because the move is itself an undoable action and raises the
        // number.
        const std::uint32_t serial = Serial();
        Press(sheet->GetWindowRef(), "OK");
        EXPECT_FALSE(SheetShows());
        EXPECT_EQ(Serial(), serial);
        EXPECT_FALSE(section->GetHueIsUserDefined());
    }
}

} // namespace
