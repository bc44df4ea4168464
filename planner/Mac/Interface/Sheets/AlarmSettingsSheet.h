// The sheet of a document's reminder settings: whether reminders are on,
// how far back and ahead they look, how often they show again, which tasks
// qualify, and how they sound. OK applies all of them at once.
#pragma once

#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/CheckGroupBox.h"
#include "Interface/Controls/ClockControl.h"
#include "Interface/Controls/EditText.h"
#include "Interface/Controls/PopupButton.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/RangeSlider.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Controls/TitledSeparator.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/IndentedLayout.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Menus/SoundMenu.h"
#include "Mac/Interface/Details/DurationPicker.h"
#include "Mac/Interface/Places/PlacesPopupButton.h"
#include "Mac/Interface/Sheets/OKCancelSheet.h"
#include "Platform/ActionQueue.h"

class MerrowDocument;

namespace MacFramework {
class NumericFormat;
}

namespace Vantrell::Merrow::Interface {

class AlarmSettingsSheet : public OKCancelSheet {
public:
    static constexpr UInt32 kSoundChosenCommand = 'Ascg';
    // Repeat counts taken: a count under 1 would replay the sound on every
    // pass of the reminder window's loop.
    static constexpr std::int32_t kMinimumRepeat = 1;
    static constexpr std::int32_t kMaximumRepeat = 1440;

    // Builds the sheet, not yet shown. Made on the heap; the sheet deletes
    // itself when answered.
    explicit AlarmSettingsSheet(MerrowDocument& document);

    // Fills the controls from the settings and shows the sheet.
    void ShowSheet(MacFramework::Window& parent) override;
    // Copies the controls into the settings (a window showing reminders
    // hears of it) and switches the document's reminders. A duration or a
    // repeat count (1...1440) that its field refuses, in words, stores
    // nothing and answers false.
    bool SavePreferences();
    // 'Ascg' plays the chosen sound; OK and Cancel as every such sheet.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

    // The shared "#######0" format of the repeat field.
    static const MacFramework::NumericFormat& GetNumericFormat();

    MacFramework::CheckGroupBox& GetRemindersBox() { return mRemindersBox; }
    DurationPicker& GetLookBackPicker() { return mLookBack; }
    DurationPicker& GetLookAheadPicker() { return mLookAhead; }
    DurationPicker& GetRedisplayPicker() { return mRedisplay; }
    MacFramework::RangeSlider& GetPrioritySlider() { return mPriority; }
    PlacesPopupButton& GetPlacePopup() { return mPlace; }
    MacFramework::CheckBox& GetPlaySoundBox() { return mPlaySound; }
    MacFramework::PopupButton& GetSoundPopup() { return mSound; }
    MacFramework::SoundMenu& GetSoundMenu() { return mSoundMenu; }
    MacFramework::EditText& GetRepeatField() { return mRepeat; }
    MacFramework::CheckBox& GetQuietHoursBox() { return mQuietHours; }
    MacFramework::ClockControl& GetQuietStartClock() { return mQuietStart; }
    MacFramework::ClockControl& GetQuietEndClock() { return mQuietEnd; }

protected:
    ~AlarmSettingsSheet() override;
    // Saves and ends the document's undo history.
    bool Confirm() override;

private:
    void ShowSoundItem();
    // Without sounds there is no item to store: the stored sound stays.
    bool HasSounds() const;

    MerrowDocument& mDocument;
    // Typing in the sheet is undone inside the sheet, not in the document.
    ActionQueue mTypingQueue{10};
    MacFramework::SoundMenu mSoundMenu;
    MacFramework::VerticalLayout mLayout;
    MacFramework::CheckGroupBox mRemindersBox;
    MacFramework::VerticalLayout mSections;

    MacFramework::IndentedLayout mTiming;
    MacFramework::TitledSeparator mTimingTitle;
    MacFramework::HorizontalLayout mLookBackRow;
    MacFramework::StaticText mLookBackLabel;
    DurationPicker mLookBack;
    MacFramework::StaticText mLookBackTail;
    MacFramework::HorizontalLayout mLookAheadRow;
    MacFramework::StaticText mLookAheadLabel;
    DurationPicker mLookAhead;
    MacFramework::StaticText mLookAheadTail;
    MacFramework::HorizontalLayout mRedisplayRow;
    MacFramework::StaticText mRedisplayLabel;
    DurationPicker mRedisplay;
    MacFramework::StaticText mRedisplayTail;

    MacFramework::IndentedLayout mFilters;
    MacFramework::TitledSeparator mFiltersTitle;
    MacFramework::StaticText mPriorityLabel;
    MacFramework::RangeSlider mPriority;
    MacFramework::IndentedLayout mPlaceSection;
    MacFramework::StaticText mPlaceLabel;
    PlacesPopupButton mPlace;

    MacFramework::IndentedLayout mNotification;
    MacFramework::TitledSeparator mNotificationTitle;
    MacFramework::IndentedLayout mSoundSection;
    MacFramework::CheckBox mPlaySound;
    MacFramework::PopupButton mSound;
    MacFramework::HorizontalLayout mRepeatRow;
    MacFramework::StaticText mRepeatLabel;
    MacFramework::EditText mRepeat;
    MacFramework::StaticText mRepeatTail;
    MacFramework::HorizontalLayout mQuietRow;
    MacFramework::CheckBox mQuietHours;
    MacFramework::ClockControl mQuietStart;
    MacFramework::StaticText mQuietOr;
    MacFramework::ClockControl mQuietEnd;

    MacFramework::PushButtonRowLayout mButtons;
    MacFramework::PushButton mCancel;
    MacFramework::PushButton mOK;
};

} // namespace Vantrell::Merrow::Interface
