// The number fields of the document sheets, given what they cannot take:
// OK says in words what to enter, and the sheet stays as it was, its field
// selected for correcting and its buttons as they were; nothing is stored.
// Then the largest number each field takes is stored.
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/PushButton.h"
#include "Mac/Interface/Sheets/AlarmSettingsSheet.h"
#include "Mac/Interface/Sheets/PreferencesSheet.h"
#include "Mac/Interface/Sheets/PurgeSheet.h"
#include "planner/Mac/Interface/Sheets/SheetsFixture.h"

#include <functional>
#include <vector>

using Vantrell::Merrow::Interface::AlarmSettingsSheet;
using Vantrell::Merrow::Interface::DurationPicker;
using Vantrell::Merrow::Interface::PreferencesSheet;
using Vantrell::Merrow::Interface::PurgeSheet;

namespace {

using MacFramework::String;

// One field of one sheet: how to open the sheet, its field, the button that
// takes it, what the refusal says, the largest number taken and what it
// stores.
struct Field {
    const char* name;
    std::function<MacFramework::SheetWindow*()> open;
    std::function<MacFramework::EditText&(MacFramework::SheetWindow*)> field;
    const char* button;
    const char* refusal;
    const char* largest;
    std::function<std::int32_t(Context&)> stored;
    std::int32_t largestStored;
    // Refused besides what every field refuses.
    std::vector<const char*> alsoRefused = {};
};

class NumberFieldRefusalTest : public SheetsFixture {
protected:
    void SetUp() override {
        SheetsFixture::SetUp();
        mDocument->ClearModifications();
    }
    template <typename Sheet>
    Sheet* Show(Sheet* sheet) {
        sheet->ShowSheet(*mWindow);
        mDriver.Pump();
        return sheet;
    }

    std::vector<Field> Fields() {
        return {
            {"half-life", [this] { return Show(new PreferencesSheet(*mDocument)); },
             [](MacFramework::SheetWindow* sheet) -> MacFramework::EditText& {
                 auto* preferences = static_cast<PreferencesSheet*>(sheet);
                 preferences->GetHalfLifePicker().GetUnitsPopup().SelectMenuItem(
                     DurationPicker::kWeeks);
                 return preferences->GetHalfLifePicker().GetNumberField();
             },
             "OK", "Enter a number of weeks from 0 to 9999.", "9999",
             [](Context& data) { return data.GetCreditHalfLife().GetValue(); }, 9999 * 10080},
            {"look back", [this] { return Show(new AlarmSettingsSheet(*mDocument)); },
             [](MacFramework::SheetWindow* sheet) -> MacFramework::EditText& {
                 auto* alarms = static_cast<AlarmSettingsSheet*>(sheet);
                 alarms->GetLookBackPicker().GetUnitsPopup().SelectMenuItem(DurationPicker::kYears);
                 return alarms->GetLookBackPicker().GetNumberField();
             },
             "OK", "Enter a number of years from 0 to 4085.", "4085",
             [](Context& data) { return data.GetLookBack().GetValue(); }, 4085 * 525600},
            {"repeat count",
             [this] { return Show(new AlarmSettingsSheet(*mDocument)); },
             [](MacFramework::SheetWindow* sheet) -> MacFramework::EditText& {
                 return static_cast<AlarmSettingsSheet*>(sheet)->GetRepeatField();
             },
             "OK",
             "Enter a number of minutes from 1 to 1440.",
             "1440",
             [](Context& data) { return data.GetSoundRepeatInterval().GetValue(); },
             1440,
             {"0"}},
            {"redisplay",
             [this] { return Show(new AlarmSettingsSheet(*mDocument)); },
             [](MacFramework::SheetWindow* sheet) -> MacFramework::EditText& {
                 auto* alarms = static_cast<AlarmSettingsSheet*>(sheet);
                 alarms->GetRedisplayPicker().GetUnitsPopup().SelectMenuItem(
                     DurationPicker::kMinutes);
                 return alarms->GetRedisplayPicker().GetNumberField();
             },
             "OK",
             "Enter a number of minutes from 1 to 9999.",
             "9999",
             [](Context& data) { return data.GetRedisplayInterval().GetValue(); },
             9999,
             {"0"}},
            {"purge days",
             [this] {
                 // It shows itself.
                 auto* sheet = new PurgeSheet(*mWindow, *mDocument);
                 mDriver.Pump();
                 return sheet;
             },
             [](MacFramework::SheetWindow* sheet) -> MacFramework::EditText& {
                 return static_cast<PurgeSheet*>(sheet)->GetDaysField();
             },
             "Purge", "Enter a number of days from 0 to 3650.", "3650",
             [](Context& data) { return data.GetPurgeHorizon().GetValue(); }, 3650 * 1440},
        };
    }
};

// Letters and signs reach the digits-only fields pasted, as SetText puts
// them; eleven digits too, since typing stops at four.
TEST_F(NumberFieldRefusalTest, BadNumbersAreRefusedInWordsAndTheSheetStays) {
    for (const Field& field : Fields()) {
        SCOPED_TRACE(field.name);
        const std::int32_t before = field.stored(DataSet());
        MacFramework::SheetWindow* sheet = field.open();
        MacFramework::EditText& text = field.field(sheet);
        std::vector<const char*> inputs = {"abc", "-5", "12345678901", ""};
        inputs.insert(inputs.end(), field.alsoRefused.begin(), field.alsoRefused.end());
        for (const char* input : inputs) {
            SCOPED_TRACE(input);
            mDriver.ForgetShownAlerts();
            text.SetText(String::UTF8(input));
            Press(sheet->GetWindowRef(), field.button);
            ASSERT_EQ(mDriver.GetShownAlerts().size(), 1U);
            const Carbon::AlertDescription& alert = mDriver.GetShownAlerts()[0].description;
            EXPECT_EQ(alert.type, kAlertCautionAlert);
            EXPECT_EQ(alert.message, field.refusal);
            EXPECT_EQ(alert.explanation,
                      *input ? "\u201C" + std::string(input) + "\u201D cannot be used here."
                             : std::string("The field is empty."));
            EXPECT_TRUE(SheetShows());
            EXPECT_EQ(Carbon::GetWindowSheet(mWindow->GetWindowRef()), sheet->GetWindowRef());
            EXPECT_TRUE(text.HasKeyboardFocus());
            short start = -1;
            short end = -1;
            text.GetSelection(start, end);
            EXPECT_EQ(start, 0);
            EXPECT_EQ(end, static_cast<short>(text.GetText().size()));
            HIViewRef button = CarbonDriver::FindViewByTitle(sheet->GetWindowRef(), field.button);
            EXPECT_TRUE(IsControlActive(button));
            EXPECT_TRUE(IsControlEnabled(button));
            EXPECT_EQ(field.stored(DataSet()), before);
            EXPECT_FALSE(mDocument->IsModified());
        }
        mDriver.ForgetShownAlerts();
        text.SetText(String::UTF8(field.largest));
        Press(sheet->GetWindowRef(), field.button);
        EXPECT_TRUE(mDriver.GetShownAlerts().empty());
        EXPECT_FALSE(SheetShows());
        EXPECT_EQ(field.stored(DataSet()), field.largestStored);
        mDocument->ClearModifications();
    }
}

// Typing stops at the four digits a field takes; a selection typed over
// makes room; letters never come in.
TEST_F(NumberFieldRefusalTest, TypingStopsAtFourDigits) {
    auto* sheet = new PurgeSheet(*mWindow, *mDocument);
    mDriver.Pump();
    mDriver.Type("12345678901");
    mDriver.Pump();
    EXPECT_EQ(sheet->GetDaysField().GetText().to_utf8(), "1234");
    sheet->GetDaysField().SelectAll();
    mDriver.Type("77");
    mDriver.Pump();
    EXPECT_EQ(sheet->GetDaysField().GetText().to_utf8(), "77");
    // Letters are refused as they are typed, with a beep each; a decimal
    // point is a number's.
    sheet->GetDaysField().SelectAll();
    const std::size_t beeps = mDriver.GetBeeps().size();
    mDriver.Type("7x.9d");
    mDriver.Pump();
    EXPECT_EQ(sheet->GetDaysField().GetText().to_utf8(), "7.9");
    EXPECT_EQ(mDriver.GetBeeps().size(), beeps + 2);
    Press(sheet->GetWindowRef(), "Cancel");
}

} // namespace
