// The sheet that asks until when the selected task is postponed, and
// postpones it as one undoable step.
#pragma once

#include "Engine/Wish.h"
#include "Interface/Controls/CheckBox.h"
#include "Interface/Controls/ClockControl.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/StaticText.h"
#include "Interface/Layouts/GridLayout.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Mac/Interface/Sheets/OKCancelSheet.h"

class ActionQueue;

namespace Vantrell::Merrow::Interface {

class PostponeSheet : public OKCancelSheet {
public:
    static constexpr UInt32 kSpecificTimeCommand = 'IsST';

    // Builds and fills the sheet and shows it on the parent. Made on the
    // heap; the sheet deletes itself when answered.
    PostponeSheet(MacFramework::Window& parent, Wish wish, ActionQueue& queue);

    // 'IsST' follows the "Time:" box; OK and Cancel as every such sheet.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;

    MacFramework::ClockControl& GetDateClock() { return mDate; }
    MacFramework::ClockControl& GetTimeClock() { return mTime; }
    MacFramework::CheckBox& GetSpecificTimeBox() { return mSpecificTimeBox; }
    bool IsByCalendar() const { return mByCalendar; }

protected:
    ~PostponeSheet() override;
    // Postpones the task.
    bool Confirm() override;

private:
    Wish mWish;
    ActionQueue& mQueue;
    bool mByCalendar = false;
    MacFramework::VerticalLayout mLayout;
    MacFramework::StaticText mIntroduction;
    MacFramework::GridLayout mGrid;
    MacFramework::StaticText mDateLabel;
    MacFramework::ClockControl mDate;
    MacFramework::StaticText mTimeLabel;
    MacFramework::CheckBox mSpecificTimeBox;
    MacFramework::ClockControl mTime;
    MacFramework::PushButtonRowLayout mButtons;
    MacFramework::PushButton mCancel;
    MacFramework::PushButton mPostpone;
};

} // namespace Vantrell::Merrow::Interface
