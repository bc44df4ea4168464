// The reminder settings sheet: a new document's settings, OK switching the
// reminder timer and ending undo, a sound played when picked, a repeat
// count truncated, and a machine without sounds.
#include "Mac/Interface/Sheets/AlarmSettingsSheet.h"

#include "Engine/SetWishPropertyAction.h"
#include "Interface/Application/SingleSoundPlayer.h"
#include "Mac/Sources/ReminderWindow.h"
#include "planner/Mac/Interface/Sheets/SheetsFixture.h"

#include <Carbon/Sound.h>

#include <cstdlib>
#include <optional>

using Vantrell::Merrow::Interface::AlarmSettingsSheet;

namespace {

using MacFramework::String;

// Plays nothing; notes what would play. Decodes the given types.
class RecordingEngine : public Carbon::SoundEngine {
public:
    std::vector<std::string> FileTypes() const override { return mTypes; }
    void Play(const void*, const std::string& path) override { mPlayed.push_back(path); }
    void Stop(const void*) override {}
    std::vector<std::string> mTypes{"wav"};
    std::vector<std::string> mPlayed;
};

class AlarmSettingsSheetTest : public SheetsFixture {
protected:
    void SetUp() override {
        // Only the program's own sounds: the machine's vary.
        if (const char* dirs = std::getenv("XDG_DATA_DIRS")) {
            mOldDataDirs = dirs;
        }
        setenv("XDG_DATA_DIRS", "/nonexistent-sounds", 1);
        Carbon::SetSoundEngine(&mEngine);
        SheetsFixture::SetUp();
        // An edit to undo before the sheet opens.
        DataSet().Perform(String::Constant("Change Section Color"),
                          std::make_unique<SetWishHueAction>(
                              DataSet(), DataSet().FindExistingToplevelWishByIndex(0), 1, true));
        mDocument->ClearModifications();
    }
    void TearDown() override {
        SheetsFixture::TearDown();
        MacFramework::SingleSoundPlayer::Get().Release();
        Carbon::SetSoundEngine(nullptr);
        if (mOldDataDirs) {
            setenv("XDG_DATA_DIRS", mOldDataDirs->c_str(), 1);
        } else {
            unsetenv("XDG_DATA_DIRS");
        }
    }
    AlarmSettingsSheet* Open() {
        auto* sheet = new AlarmSettingsSheet(*mDocument);
        sheet->ShowSheet(*mWindow);
        mDriver.Pump();
        return sheet;
    }
    // Clicks the box in the group's title.
    void ToggleReminders(AlarmSettingsSheet* sheet) {
        mDriver.Click(sheet->GetRemindersBox().GetControlRef(), CGPointMake(15, 8));
        mDriver.Pump();
    }

    RecordingEngine mEngine;
    std::optional<std::string> mOldDataDirs;
};

TEST_F(AlarmSettingsSheetTest, ANewDocumentShowsTheDefaults) {
    AlarmSettingsSheet* sheet = Open();
    EXPECT_EQ(sheet->GetRemindersBox().GetValue(), 0);
    EXPECT_EQ(sheet->GetLookBackPicker().GetDuration().GetValue(), 60);
    EXPECT_EQ(sheet->GetLookAheadPicker().GetDuration().GetValue(), 120);
    EXPECT_EQ(sheet->GetRedisplayPicker().GetDuration().GetValue(), 30);
    EXPECT_EQ(sheet->GetPrioritySlider().GetFuzzyNumber(), 0.5);
    EXPECT_EQ(sheet->GetPlacePopup().GetPlaceID(), 1U);
    EXPECT_EQ(sheet->GetPlaySoundBox().GetValue(), 1);
    EXPECT_EQ(sheet->GetRepeatField().GetText().to_utf8(), "5");
    EXPECT_EQ(sheet->GetQuietHoursBox().GetValue(), 1);
    EXPECT_EQ(sheet->GetQuietStartClock().GetTime().GetValue(), 420);
    EXPECT_EQ(sheet->GetQuietEndClock().GetTime().GetValue(), 1200);
    EXPECT_EQ(sheet->GetSoundPopup().SelectedMenuItemIndex(), 1);
    // Reminders off: everything inside the group is dimmed.
    EXPECT_FALSE(sheet->GetLookBackPicker().IsEnabled());
    Press(sheet->GetWindowRef(), "Cancel");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(UndoName(), "Change Section Color");
    EXPECT_FALSE(mDocument->IsModified());
}

TEST_F(AlarmSettingsSheetTest, OKSwitchesTheReminderTimerAndEndsUndo) {
    AlarmSettingsSheet* sheet = Open();
    ToggleReminders(sheet);
    ASSERT_EQ(sheet->GetRemindersBox().GetValue(), 1);
    Press(sheet->GetWindowRef(), "OK");
    EXPECT_FALSE(SheetShows());
    EXPECT_TRUE(DataSet().GetRemindersOn());
    EXPECT_TRUE(mDocument->RemindersTimerIsRunning());
    EXPECT_EQ(UndoName(), "");
    EXPECT_TRUE(mDocument->IsModified());

    sheet = Open();
    ToggleReminders(sheet);
    Press(sheet->GetWindowRef(), "OK");
    EXPECT_FALSE(DataSet().GetRemindersOn());
    EXPECT_FALSE(mDocument->RemindersTimerIsRunning());
}

TEST_F(AlarmSettingsSheetTest, PickingASoundPlaysItAndOKKeepsIt) {
    AlarmSettingsSheet* sheet = Open();
    ToggleReminders(sheet);
    MacFramework::PopupButton& popup = sheet->GetSoundPopup();
    ASSERT_TRUE(popup.IsEnabled());
    ASSERT_GE(CountMenuItems(popup.GetMenu()), 2);
    ChoosePopupItem(mDriver, popup, 2);
    mDriver.Pump();
    const std::string second = sheet->GetSoundMenu().GetSoundPath(2).to_utf8();
    ASSERT_EQ(mEngine.mPlayed.size(), 1U);
    EXPECT_EQ(mEngine.mPlayed[0], second);
    Press(sheet->GetWindowRef(), "OK");
    EXPECT_EQ(DataSet().GetSoundAlias().GetUnicodeName().to_utf8(),
              std::filesystem::path(second).filename().string());

    sheet = Open();
    EXPECT_EQ(sheet->GetSoundPopup().SelectedMenuItemIndex(), 2);
    Press(sheet->GetWindowRef(), "Cancel");
}

// A count typed with a fraction is truncated; the counts refused are in
// NumberFieldRefusalTest.
TEST_F(AlarmSettingsSheetTest, ARepeatCountIsTruncated) {
    AlarmSettingsSheet* sheet = Open();
    sheet->GetRepeatField().SetText(String::Constant("7.8"));
    Press(sheet->GetWindowRef(), "OK");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(DataSet().GetSoundRepeatInterval().GetValue(), 7);
}

TEST_F(AlarmSettingsSheetTest, WithoutSoundsThePopupIsOffAndTheStoredSoundStays) {
    // First a sound is stored...
    AlarmSettingsSheet* sheet = Open();
    Press(sheet->GetWindowRef(), "OK");
    ASSERT_TRUE(DataSet().GetSoundAlias().HasAlias());
    const std::string stored = DataSet().GetSoundAlias().GetUnicodeName().to_utf8();
    // ...then the machine has none the engine plays.
    mEngine.mTypes = {"none"};
    sheet = Open();
    EXPECT_EQ(CountMenuItems(sheet->GetSoundPopup().GetMenu()), 0);
    EXPECT_FALSE(sheet->GetSoundPopup().IsEnabled());
    Press(sheet->GetWindowRef(), "OK");
    EXPECT_FALSE(SheetShows());
    EXPECT_EQ(DataSet().GetSoundAlias().GetUnicodeName().to_utf8(), stored);
}

// OK reaches a reminder window that shows: with "Play the sound:" cleared
// its sound stops at once.
TEST_F(AlarmSettingsSheetTest, AnOpenReminderWindowFallsSilent) {
    DataSet().SetQuietHoursOn(false);
    DataSet().SetRemindersOn(true);
    mDocument->ShowReminderWindow();
    mDriver.Pump();
    Vantrell::Merrow::ReminderWindow* reminders = mDocument->GetReminderWindow();
    ASSERT_NE(reminders, nullptr);
    ASSERT_TRUE(reminders->IsSoundTimerRunning());
    AlarmSettingsSheet* sheet = Open();
    // The reminder window floats over the sheet: the box is cleared as a
    // script would.
    sheet->GetPlaySoundBox().SetValue(0);
    sheet->ProcessCommand(HICommand{0, kHICommandOK, {}}, 0);
    mDriver.Pump();
    ASSERT_EQ(mDocument->GetReminderWindow(), reminders);
    EXPECT_FALSE(reminders->IsSoundTimerRunning());
    reminders->Close();
}

} // namespace
