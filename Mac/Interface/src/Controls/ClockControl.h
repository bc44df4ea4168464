// MacFramework::ClockControl: a date or time field (the clock control) that
// converts between the control's LongDateRec and Time or Minutes, keeps the
// year within 1601 to 5000 (refusing a year typed outside it), and tells its owner of a changed
// value only when the user ends an edit: on Return, when the field loses the keyboard focus and
// when the window commits its field (a click elsewhere, saving, closing, quitting), never on each
// keystroke and never for values the program set.
#pragma once

#include "Interface/Controls/Control.h"

#include <Carbon/ClockControl.h>

#include <functional>

class Minutes;
class Time;

namespace MacFramework {

class ClockControl : public Control {
public:
    ClockControl(Control& parent, UInt16 clockType, UInt32 clockFlags);
    ~ClockControl() override;

    void SetDate(const LongDateRec& date);
    void SetDate(Time time);
    // 1 January 2000 at midnight plus the minutes, for a time-only clock.
    void SetTime(Minutes minutes);
    // Ends the edit being typed as the keys leaving the clock would: the
    // field typed in takes its number, a year of one or two digits is the
    // one of that ending nearest today (from 80 years back to 19 ahead). A
    // year typed outside 1601...5000 is refused with a beep and the year it
    // had comes back, keeping the day and month typed; a number the clock
    // cannot hold, or a day its month does not have, is refused as the
    // clock refuses it: that part alone comes back. False then, also when
    // the clock refused it as the keys left it or Return ended it since.
    bool EndEdit();
    // The control's value, what is being typed read as EndEdit reads it,
    // with the year held to 1601...5000 (the held value is written back).
    void GetDate(LongDateRec& date);
    // Midnight of the control's day.
    Time GetDate();
    // Minutes since midnight.
    Minutes GetTime();
    static bool Equal(const LongDateRec& a, const LongDateRec& b);
    // Ends the edit as EndEdit does (a refused part comes back alone, with
    // a beep, and the rest typed stays), then calls the change callback
    // when the value differs from the one last seen: the field is being
    // left or committed, and what it shows is what it stands for.
    void SendCommandIfValueChanged();
    // Return and Enter end the edit before a window's default button sees
    // them; a refused edit keeps them from it and tells the owner nothing
    // yet, so that the person sees what came back before anything acts.
    OSStatus HandleKeyDown(EventHandlerCallRef callRef, EventRef event, const std::u16string& text,
                           UInt32 modifiers) override;

    void SetChangeCallback(std::function<void()> callback) {
        mChangeCallback = std::move(callback);
    }

    void ComputeGeometry() override;
    void LostKeyboardFocus(Control* focused) override;
    void CommitFieldChanges(Control* field) override;
    bool HasUncommittedEdit() override;
    float AdjustBaseline(float baseline) override;
    void GetOptimalBounds(CGRect* bounds, float* baselineOffset) override;

private:
    static ControlRef MakeClock(Control& parent, UInt16 clockType, UInt32 clockFlags);
    // The control's value as it is, its year unheld.
    void ReadValue(LongDateRec& date) const;

    EventTypes mEventTypes;
    LongDateRec mLastValue{};
    std::function<void()> mChangeCallback;
    SInt16 mMinimumYear = 1601;
    SInt16 mMaximumYear = 5000;
};

} // namespace MacFramework
