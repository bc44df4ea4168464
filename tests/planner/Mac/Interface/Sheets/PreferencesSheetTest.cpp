// The preferences sheet: OK untouched, the weight slider at both ends, a
// typed fraction of a unit, and Cancel.
#include "Mac/Interface/Sheets/PreferencesSheet.h"

#include "Engine/SetWishPropertyAction.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/Slider.h"
#include "planner/Mac/Interface/Sheets/SheetsFixture.h"

using Vantrell::Merrow::Interface::PreferencesSheet;

namespace {

class PreferencesSheetTest : public SheetsFixture {
protected:
    void SetUp() override {
        SheetsFixture::SetUp();
        const std::uint32_t stamp = DataSet().GetCurrentModificationStamp();
        DataSet().SetCreditHalfLife(Minutes(180), stamp);
        // A weight no slider step lands on shows whether it was rewritten.
        DataSet().SetRebalanceWeight(0.4321, stamp);
        // An edit to undo before the sheet opens.
        DataSet().Perform(MacFramework::String::Constant("Change Section Color"),
                          std::make_unique<SetWishHueAction>(
                              DataSet(), DataSet().FindExistingToplevelWishByIndex(0), 1, true));
        mDocument->ClearModifications();
    }
    PreferencesSheet* Open() {
        auto* sheet = new PreferencesSheet(*mDocument);
        sheet->ShowSheet(*mWindow);
        mDriver.Pump();
        return sheet;
    }
    // Drags the thumb from the middle of the slider to a point.
    void DragWeight(PreferencesSheet* sheet, CGFloat x) {
        HIViewRef slider = sheet->GetWeightSlider().GetSlider().GetControlRef();
        HIRect frame;
        HIViewGetBounds(slider, &frame);
        // The thumb's centre runs from half a thumb in at either end.
        const CGFloat start =
            8 + (frame.size.width - 16) * sheet->GetWeightSlider().GetFuzzyNumber();
        mDriver.Drag(slider, {{start, 7}, {(start + x) / 2, 7}, {x, 7}});
        mDriver.Pump();
    }
};

TEST_F(PreferencesSheetTest, UntouchedOKRewritesTheHalfLifeAndEndsUndo) {
    PreferencesSheet* sheet = Open();
    EXPECT_EQ(sheet->GetHalfLifePicker().GetDuration().GetValue(), 180);
    Press(sheet->GetWindowRef(), "OK");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(DataSet().GetCreditHalfLife().GetValue(), 180);
    EXPECT_EQ(DataSet().GetRebalanceWeight(), 0.4321);
    EXPECT_TRUE(mDocument->IsModified());
    EXPECT_EQ(UndoName(), "");
}

TEST_F(PreferencesSheetTest, TheSliderAtEitherEndStoresItsFraction) {
    const struct {
        const char* name;
        CGFloat x;
        double weight;
    } rows[] = {{"far right", 2000, 1.0}, {"far left", -2000, 0.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PreferencesSheet* sheet = Open();
        DragWeight(sheet, row.x);
        Press(sheet->GetWindowRef(), "OK");
        EXPECT_EQ(DataSet().GetRebalanceWeight(), row.weight);
    }
}

TEST_F(PreferencesSheetTest, AFractionOfAUnitIsTruncated) {
    PreferencesSheet* sheet = Open();
    MacFramework::EditText& number = sheet->GetHalfLifePicker().GetNumberField();
    // The field's key filter takes digits only; a fraction comes in pasted.
    number.SetText(MacFramework::String::Constant("2.9"));
    Press(sheet->GetWindowRef(), "OK");
    EXPECT_EQ(DataSet().GetCreditHalfLife().GetValue(), 120);
}

TEST_F(PreferencesSheetTest, CancelChangesNothing) {
    PreferencesSheet* sheet = Open();
    DragWeight(sheet, 2000);
    Press(sheet->GetWindowRef(), "Cancel");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(DataSet().GetRebalanceWeight(), 0.4321);
    EXPECT_FALSE(mDocument->IsModified());
    EXPECT_EQ(UndoName(), "Change Section Color");
}

} // namespace
