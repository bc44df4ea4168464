/*
 * Asks for a date and a time and turns them into one PostponeAction performed on the queue handed
 * in. The constructor fills both clocks from PostponeAction::InitialTime and shows the sheet
 * itself. mByCalendar, settled in the constructor, decides whether the time row starts with a
 * check box or a plain label, and later whether Confirm heeds that box. OK reaches Confirm through
 * the base class, which closes the sheet once Confirm returns true.
 */
#include "Mac/Interface/Sheets/PostponeSheet.h"

#include "Engine/PostponeAction.h"
#include "Engine/Time.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Text/TextFit.h"
#include "Interface/Text/TextFontStyle.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"

#include <Carbon/MacWindows.h>

namespace Vantrell::Merrow::Interface {

namespace {

using MacFramework::String;
using MacFramework::TextFontStyle;

// A Rect lists top, left, bottom, right, so this is 300 wide and 200 high, until ResizeToIdealSize
// fits the window to its controls.
constexpr Rect kInitialBounds{0, 0, 200, 300};
constexpr float kIntroductionWidth = 400;
constexpr short kLayoutGap = 12;
constexpr short kRightJustified = -1;

TextFontStyle SystemStyle() {
    return TextFontStyle(kThemeSystemFont, kThemeTextColorBlack);
}

String Introduction(const Wish& wish) {
    // A null wish puts an empty name into the sentence.
    return String::Format(
        String::Localized("POSTPONE_UNTIL_INTRO", "introduction of the postpone sheet"),
        wish ? MacFramework::ShortenedText(wish->GetName()) : String());
}

} // namespace

// The introduction is built from mWish, not from the parameter, which has been moved from by then;
// mWish must therefore stay declared ahead of mIntroduction.
PostponeSheet::PostponeSheet(MacFramework::Window& parent, Wish wish, ActionQueue& queue)
    : OKCancelSheet(kWindowStandardHandlerAttribute, &kInitialBounds)
    , mWish(std::move(wish))
    , mQueue(queue)
    , mLayout(GetRootControl(), kLayoutGap)
    , mIntroduction(mLayout, Introduction(mWish), SystemStyle(), 0)
    , mGrid(mLayout, 2, 2)
    , mDateLabel(mGrid, String::Localized("Date:", "label of the postpone date"), SystemStyle(),
                 kRightJustified)
    , mDate(mGrid, kControlClockTypeMonthDayYear, kControlClockFlagStandard)
    , mTimeLabel(mGrid, String::Localized("Time:", "label of the postpone time"), SystemStyle(),
                 kRightJustified)
    , mSpecificTimeBox(mGrid, String::Localized("Time:", "label of the postpone time").Get(), 0,
                       true)
    , mTime(mGrid, kControlClockTypeHourMinute, kControlClockFlagStandard)
    , mButtons(mLayout)
    , mCancel(mButtons, String::Localized("Cancel", "Cancel button").Get(), kHICommandCancel, false)
    , mPostpone(mButtons, String::Localized("Postpone", "Postpone button").Get(), kHICommandOK,
                true) {
    mLayout.SetMinimumMargins(20, 14, 20, 20);
    mIntroduction.SetIdealWrappingWidth(kIntroductionWidth);
    mGrid.PlaceSubControl(mDateLabel, 0, 0);
    mGrid.PlaceSubControl(mDate, 0, 1);
    mGrid.PlaceSubControl(mTimeLabel, 1, 0);
    // The label and the check box share this cell; one of the two is hidden below, depending on
    // mByCalendar.
    mGrid.PlaceSubControl(mSpecificTimeBox, 1, 0);
    mGrid.PlaceSubControl(mTime, 1, 1);
    mDateLabel.mAlignment = MacFramework::Control::kAlignControlRight;
    mTimeLabel.mAlignment = MacFramework::Control::kAlignControlRight;
    mSpecificTimeBox.mAlignment = MacFramework::Control::kAlignControlRight;
    mSpecificTimeBox.SetCommandID(kSpecificTimeCommand);

    bool specificTime = true;
    const Time proposed = PostponeAction::InitialTime(mWish, mByCalendar, specificTime);
    mDate.SetDate(proposed);
    // The proposal is split over the two clocks, and Confirm adds them together again: a proposed
    // 14:30 shows here as 14:30 beside its date.
    mTime.SetTime(proposed.TimeOnly());
    if (mByCalendar) {
        mTimeLabel.SetVisibility(false);
        mSpecificTimeBox.SetValue(specificTime ? 1 : 0);
        if (!specificTime) {
            mTime.Disable();
        }
    } else {
        mSpecificTimeBox.SetVisibility(false);
    }
    // Sized only after the unused label or box is hidden, and before the sheet appears.
    ResizeToIdealSize();
    ShowSheet(parent);
}

PostponeSheet::~PostponeSheet() = default;

OSStatus PostponeSheet::ProcessCommand(const HICommand& command, UInt32 modifiers) {
    switch (command.commandID) {
    case kSpecificTimeCommand:
        if (mSpecificTimeBox.GetValue() != 0) {
            mTime.Enable();
        } else {
            mTime.Disable();
        }
        return OKCancelSheet::ProcessCommand(command, modifiers);
    default:
        return OKCancelSheet::ProcessCommand(command, modifiers);
    }
}

bool PostponeSheet::Confirm() {
    // A date or time refused as it was typed (a year outside 1601 to 5000,
    // a day its month does not have) has come back as it was, with a beep:
    // the sheet stays, so that nothing is postponed to a date not chosen.
    const bool dateStands = mDate.EndEdit();
    // Both edits are ended before either result is tested; a short-circuited test would leave the
    // time field's edit open when the date is refused.
    const bool timeStands = mTime.EndEdit();
    if (!dateStands || !timeStands) {
        return false;
    }
    // A sync may have completed, deleted or rescheduled the task while the
    // sheet showed; then there is nothing left to postpone.
    if (mWish && mWish->GetRecordExistence() == kRecordExists &&
        PostponeAction::CanPostpone(mWish)) {
        const Time target = mDate.GetDate() + mTime.GetTime();
        // Without mByCalendar the box is hidden and was never set from the proposal, so its value
        // is ignored and the time counts as specific.
        const bool specificTime = mByCalendar ? mSpecificTimeBox.GetValue() != 0 : true;
        mQueue.Perform(String::Localized("Postpone Task", "name of Postpone Until... action"),
                       std::make_unique<PostponeAction>(mWish, target, specificTime));
    }
    // Also reached when the task can no longer be postponed, so the sheet closes without
    // performing an action.
    return true;
}

} // namespace Vantrell::Merrow::Interface
