// The Hours tab of the place details: the hours summarised in words above
// the grid, and buttons that open or close the whole week.
#pragma once

#include "Engine/Hours.h"
#include "Interface/Controls/PushButton.h"
#include "Interface/Controls/VariableText.h"
#include "Interface/Layouts/PushButtonRowLayout.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Mac/Interface/Places/HoursGadget.h"

namespace Vantrell::Merrow::Interface {

class HoursPanel : public MacFramework::VerticalLayout, public HoursGadget::Client {
public:
    static constexpr UInt32 kAlwaysOpenCommand = 'AllO';
    static constexpr UInt32 kAlwaysClosedCommand = 'AllC';

    explicit HoursPanel(MacFramework::Control& parent);
    ~HoursPanel() override;

    void SetHours(const Hours& hours);
    const Hours& GetHours() const { return mGrid.GetHours(); }
    HoursGadget& GetGrid() { return mGrid; }
    const MacFramework::String& GetSummary() const { return mSummary.GetText(); }

    // 'AllO' and 'AllC' set the whole week and send 'Hour'; 'Hour' updates
    // the summary and goes on to the owner, which stores the hours.
    OSStatus ProcessCommand(const HICommand& command, UInt32 modifiers) override;
    void Dragging(int day1, int day2, int slot1, int slot2, bool open) override;

    // The hours in words, in the user's locale. Slots are half hours from
    // midnight; slot 48 is the following midnight. Days run from 0
    // (Sunday); a day mask has bit d for day d.
    // "Open Mon-Tue: 9:00 AM-10:00 AM": whether the slots are open, the
    // days, and the time from the first slot's start to the last one's end.
    static MacFramework::String SlotsToText(bool open, int day1, int day2, int slot1, int slot2);
    static MacFramework::String TimeSlotToText(int slot);
    static MacFramework::String TimeRangeToText(int slot1, int slot2);
    static MacFramework::String DayRangeToText(int day1, int day2);
    static MacFramework::String DaysToText(int dayMask);
    static MacFramework::String DayHoursToText(const Hours& hours, int day);
    static MacFramework::String HoursToText(const Hours& hours);

private:
    MacFramework::VariableText mSummary;
    HoursGadget mGrid;
    MacFramework::PushButtonRowLayout mButtons;
    MacFramework::PushButton mAlwaysOpen;
    MacFramework::PushButton mAlwaysClosed;
};

} // namespace Vantrell::Merrow::Interface
