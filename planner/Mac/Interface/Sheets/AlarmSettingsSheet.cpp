/*
 * Shows a document's reminder settings in a sheet and writes them back when the user confirms.
 * ShowSheet copies the stored settings into the controls; nothing reaches the document again until
 * Confirm calls SavePreferences. That method first reads the fields that can refuse their input
 * and stores only when they all accept, so a refusal leaves the settings as they were. Choosing a
 * sound plays it at once without storing it.
 */
#include "Mac/Interface/Sheets/AlarmSettingsSheet.h"

#include "Interface/Application/SingleSoundPlayer.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/FileSpecification.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/NumericFormat.h"
#include "Platform/String.h"

#include <CoreServices/Files.h>

#include <Carbon/MacWindows.h>

#include <exception>
#include <optional>
#include <string>

namespace Vantrell::Merrow::Interface {

namespace {

using MacFramework::String;
using MacFramework::TextFontStyle;

// A Rect lists top, left, bottom, right, so this is 200 high and 300 wide. It only serves to
// create the window; the constructor ends by fitting the sheet to its contents.
constexpr Rect kInitialBounds{0, 0, 200, 300};
constexpr short kLayoutGap = 8;
constexpr float kTimingGap = 0;
constexpr float kFiltersGap = 20;
constexpr float kNotificationGap = 8;
constexpr float kNotificationIndent = 20;
constexpr short kRepeatFieldWidth = 5; // four digits and the caret

TextFontStyle SystemStyle() {
    return TextFontStyle(kThemeSystemFont, kThemeTextColorBlack);
}

String Text(const char* key, const char* comment) {
    return String::Localized(key, comment);
}

} // namespace

// Each container is passed as parent to what it holds, so it has to be constructed before its
// contents. The reminders box holds the timing, filter and notification sections; the buttons sit
// outside it, directly in the main layout. The duration fields and the repeat field share one
// typing queue, which the sheet uses as well.
AlarmSettingsSheet::AlarmSettingsSheet(MerrowDocument& document)
    : OKCancelSheet(kWindowStandardHandlerAttribute, &kInitialBounds)
    , mDocument(document)
    , mLayout(GetRootControl(), kLayoutGap)
    , mRemindersBox(mLayout, Text("Remind me of scheduled tasks", "reminder settings group"), 0,
                    true, true)
    , mSections(mRemindersBox, kLayoutGap)
    , mTiming(mSections, kTimingGap)
    , mTimingTitle(mTiming, Text("Timing", "reminder settings section"), false)
    , mLookBackRow(mTiming)
    , mLookBackLabel(mLookBackRow, Text("Look", "reminder look back or ahead"), SystemStyle(), 0)
    , mLookBack(mLookBackRow, mTypingQueue)
    , mLookBackTail(mLookBackRow, Text("into the past", "reminder look back"), SystemStyle(), 0)
    , mLookAheadRow(mTiming)
    , mLookAheadLabel(mLookAheadRow, Text("Look", "reminder look back or ahead"), SystemStyle(), 0)
    , mLookAhead(mLookAheadRow, mTypingQueue)
    , mLookAheadTail(mLookAheadRow, Text("into the future", "reminder look ahead"), SystemStyle(),
                     0)
    , mRedisplayRow(mTiming)
    , mRedisplayLabel(mRedisplayRow,
                      Text("Redisplay reminders every", "reminder redisplay interval"),
                      SystemStyle(), 0)
    , mRedisplay(mRedisplayRow, mTypingQueue)
    , mRedisplayTail(mRedisplayRow, Text("", "after the reminder redisplay interval"),
                     SystemStyle(), 0)
    , mFilters(mSections, kFiltersGap)
    , mFiltersTitle(mFilters, Text("Filters", "reminder settings section"), false)
    , mPriorityLabel(mFilters,
                     Text("Only remind me of tasks whose overall priority is at least:",
                          "reminder priority filter"),
                     SystemStyle(), 0)
    , mPriority(mFilters, 0, 0)
    , mPlaceSection(mFilters, kLayoutGap)
    , mPlaceLabel(mPlaceSection,
                  Text("Only remind me of tasks in the place:", "reminder place filter"),
                  SystemStyle(), 0)
    , mPlace(mPlaceSection, document,
             PlacesPopupButton::kAllPlacesEntry | PlacesPopupButton::kAnywhereEntry, CFSTR(""), 0)
    , mNotification(mSections, kNotificationGap)
    , mNotificationTitle(mNotification, Text("Notification", "reminder settings section"), false)
    , mSoundSection(mNotification, kLayoutGap)
    , mPlaySound(mSoundSection, Text("Play the sound:", "reminder sound check box").Get(), 1, true)
    , mSound(mSoundSection, mSoundMenu.GetMenuRef(), true, nullptr, 0, 0, 0, false)
    , mRepeatRow(mSoundSection)
    , mRepeatLabel(mRepeatRow, Text("Repeat sound every", "reminder sound repeat"), SystemStyle(),
                   0)
    , mRepeat(mRepeatRow, mTypingQueue, TextFontStyle(kThemeApplicationFont, kThemeTextColorBlack),
              kRepeatFieldWidth)
    , mRepeatTail(mRepeatRow,
                  Text("minutes until acknowledged.", "after the reminder sound repeat"),
                  SystemStyle(), 0)
    , mQuietRow(mSoundSection)
    , mQuietHours(mQuietRow, Text("No sounds before", "reminder quiet hours check box").Get(), 1,
                  true)
    , mQuietStart(mQuietRow, kControlClockTypeHourMinute, kControlClockFlagStandard)
    , mQuietOr(mQuietRow, Text("or after", "reminder quiet hours"), SystemStyle(), 0)
    , mQuietEnd(mQuietRow, kControlClockTypeHourMinute, kControlClockFlagStandard)
    , mButtons(mLayout)
    , mCancel(mButtons, Text("Cancel", "Cancel button").Get(), kHICommandCancel, false)
    , mOK(mButtons, Text("OK", "OK button").Get(), kHICommandOK, true) {
    // Undo and Redo in the fields act on their own typing.
    SetTypingQueue(&mTypingQueue);
    mLayout.SetMinimumMargins(20, 14, 20, 20);
    // The names are added in order, from the lowest range of the priority to the highest.
    for (const char* name : {"none", "not very", "somewhat", "rather", "essential"}) {
        mPriority.AddRangeName(Text(name, "range of the reminder priority filter"));
    }
    mSoundSection.SetTopMargin(0);
    mNotification.SetLeftIndent(kNotificationIndent);
    // Gives the sound menu its own command, so that a choice arrives in ProcessCommand and can be
    // played.
    mSound.SetCommandID(kSoundChosenCommand);
    // The filter and the length limit act only on typing. An empty field or a number out of range
    // is still possible, so SavePreferences checks the value again.
    mRepeat.UseNumericKeyFilter();
    mRepeat.SetMaximumLength(4);
    // Comes last because the range names, margins and indent set above affect the size needed.
    ResizeToIdealSize();
}

AlarmSettingsSheet::~AlarmSettingsSheet() = default;

// The repeat field is written and read with this one format, created on first use. It shows whole
// numbers without grouping, so 1200 appears as 1200 and zero as 0.
const MacFramework::NumericFormat& AlarmSettingsSheet::GetNumericFormat() {
    static const MacFramework::NumericFormat format(CFSTR("#######0"));
    return format;
}

void AlarmSettingsSheet::ShowSheet(MacFramework::Window& parent) {
    // The document is itself the preferences object; the const reference keeps loading read-only.
    const MerrowPrefs& prefs = mDocument;
    mRemindersBox.SetValue(prefs.GetRemindersOn() ? 1 : 0);
    mQuietHours.SetValue(prefs.GetQuietHoursOn() ? 1 : 0);
    mLookBack.SetDuration(prefs.GetLookBack());
    mLookAhead.SetDuration(prefs.GetLookAhead());
    mRedisplay.SetDuration(prefs.GetRedisplayInterval());
    mQuietStart.SetTime(prefs.GetNoSoundsBefore());
    mQuietEnd.SetTime(prefs.GetNoSoundsAfter());
    mPriority.SetFuzzyNumber(prefs.GetMinimumReminderPriority());
    // Both fixed entries are in this menu, so IDs 0 and 1 have items too. An ID without an item is
    // still kept by the button and is stored again unless the user picks another place.
    mPlace.SetPlaceID(prefs.GetReminderPlace());
    mPlaySound.SetValue(prefs.GetPlaySound() ? 1 : 0);
    ShowSoundItem();
    mRepeat.SetText(
        String(static_cast<double>(prefs.GetSoundRepeatInterval().GetValue()), GetNumericFormat()));
    // The sheet appears only after its controls are filled, so earlier values do not show.
    SheetWindow::ShowSheet(parent);
}

// Selects the stored sound in the menu, comparing by file path. Item 1 is the fallback, both when
// the alias cannot be resolved and when its file is not among the menu's sounds.
void AlarmSettingsSheet::ShowSoundItem() {
    if (!HasSounds()) {
        // Nothing to choose: the stored sound stays as it is.
        mSound.Disable();
        return;
    }
    MenuItemIndex item = 1;
    // Resolving happens without user interface, so opening the sheet does not stop to ask for a
    // missing volume. A failure arrives as an exception and must not keep the sheet from opening.
    try {
        const VantPlatform::FileSpecification file = VantPlatform::FileSpecification::ResolveAlias(
            mDocument.GetSoundAlias().GetAlias(),
            VantPlatform::FileSpecification::kNoUserInterface);
        if (const unsigned short found = mSoundMenu.FindSoundPath(file.GetPosixPath())) {
            item = found;
        }
    } catch (const std::exception&) {
        // No sound stored, or its file is gone: the first sound shows.
    }
    mSound.SelectMenuItem(item);
}

// Guards both the selection of a sound and its reading back, since an empty menu has no valid
// item.
bool AlarmSettingsSheet::HasSounds() const {
    return CountMenuItems(mSoundMenu.GetMenuRef()) > 0;
}

// Returns false at the first refused field, before any setter has run. An empty optional means a
// refusal, so a valid 0 is not mistaken for one.
bool AlarmSettingsSheet::SavePreferences() {
    // Everything that can be refused is read, in the order the sheet shows
    // it, before anything is stored.
    const std::optional<Minutes> lookBack = mLookBack.ReadDuration();
    if (!lookBack) {
        return false;
    }
    const std::optional<Minutes> lookAhead = mLookAhead.ReadDuration();
    if (!lookAhead) {
        return false;
    }
    // Redisplaying every 0 minutes would bring the reminders back at every
    // check, as if they were never closed.
    const std::optional<Minutes> redisplay = mRedisplay.ReadDuration(1);
    if (!redisplay) {
        return false;
    }
    // The limits go in twice: as the range to check and as the numbers in the message shown for a
    // refused entry.
    const std::optional<double> repeat = mRepeat.ReadNumber(
        GetNumericFormat(), kMinimumRepeat, kMaximumRepeat,
        String::Format(String::Localized("Enter a number of minutes from %d to %d.",
                                         "a repeat count refused: the smallest, the largest"),
                       kMinimumRepeat, kMaximumRepeat));
    if (!repeat) {
        return false;
    }
    // Starts from the stored sound and replaces it only when the chosen path is not empty and
    // leads to an existing file. Otherwise the same alias is stored again.
    VantPlatform::FileSystemAlias sound = mDocument.GetSoundAlias();
    if (HasSounds()) {
        const std::string path = mSoundMenu.GetSoundPath(mSound.SelectedMenuItemIndex()).to_utf8();
        FSRef ref;
        if (!path.empty() &&
            FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr) == noErr) {
            sound = ref;
        }
    }

    // The setters tell a reminder window that shows, so that it stops or
    // reschedules its sound at once.
    mDocument.SetRemindersOn(mRemindersBox.GetValue() != 0);
    mDocument.SetLookBack(*lookBack);
    mDocument.SetLookAhead(*lookAhead);
    mDocument.SetRedisplayInterval(*redisplay);
    mDocument.SetQuietHoursOn(mQuietHours.GetValue() != 0);
    mDocument.SetNoSoundsBefore(mQuietStart.GetTime());
    mDocument.SetNoSoundsAfter(mQuietEnd.GetTime());
    mDocument.SetMinimumReminderPriority(mPriority.GetFuzzyNumber());
    mDocument.SetReminderPlace(mPlace.GetPlaceID());
    // The cast drops any fraction, so 12.5 would become 12; the range was checked before anything
    // was stored.
    mDocument.SetSoundRepeatInterval(Minutes(static_cast<std::int32_t>(*repeat)));
    mDocument.SetSoundAlias(sound);
    mDocument.SetPlaySound(mPlaySound.GetValue() != 0);
    // Switching the reminders on or off follows the setters, so it takes place with the new
    // intervals, filters and sound already stored.
    if (mDocument.GetRemindersOn()) {
        mDocument.EnableReminders();
    } else {
        mDocument.DisableReminders();
    }
    return true;
}

OSStatus AlarmSettingsSheet::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kSoundChosenCommand: {
        // Plays the chosen sound as a sample. An item without a path plays nothing, and the
        // document's alias changes only in SavePreferences.
        const String path = mSoundMenu.GetSoundPath(mSound.SelectedMenuItemIndex());
        if (!path.to_utf8().empty()) {
            MacFramework::SingleSoundPlayer& player = MacFramework::SingleSoundPlayer::Get();
            player.Load(path.Get());
            player.Play();
        }
        // Reports the command as not handled even after playing, so that its normal processing can
        // go on.
        return eventNotHandledErr;
    }
    // OK and Cancel arrive here and are left to the base class.
    default:
        return OKCancelSheet::ProcessCommand(command, modifiers);
    }
}

bool AlarmSettingsSheet::Confirm() {
    // A refused entry also leaves the document's undo history alone, because the call below is
    // reached only after a successful save.
    if (!SavePreferences()) {
        return false;
    }
    // The settings have no undo: the document's history ends here and the
    // document counts as modified.
    mDocument.GetActionQueue().Unimplemented();
    return true;
}

} // namespace Vantrell::Merrow::Interface
