#include "Interface/Controls/ClockControl.h"

#include "Platform/Date.h"
#include "Platform/Minutes.h"
#include "Platform/ThrowIfError.h"
#include "Platform/Time.h"

#include <Carbon/Sound.h>

#include <algorithm>
#include <iterator>

namespace MacFramework {
namespace {

const EventTypeSpec kClockEventTypes[] = {
    {kEventClassTextInput, kEventTextInputUnicodeForKeyEvent},
};

} // namespace

ControlRef ClockControl::MakeClock(Control& parent, UInt16 clockType, UInt32 clockFlags) {
    Rect bounds{0, 0, 50, 200};
    ControlRef control = nullptr;
    ThrowIfError(
        CreateClockControl(parent.GetControlWindowRef(), &bounds, clockType, clockFlags, &control));
    return control;
}

ClockControl::ClockControl(Control& parent, UInt16 clockType, UInt32 clockFlags)
    : Control(parent, MakeClock(parent, clockType, clockFlags))
    , mEventTypes(*this, static_cast<UInt32>(std::size(kClockEventTypes)), kClockEventTypes) {}

ClockControl::~ClockControl() {
    mChangeCallback = nullptr;
}

void ClockControl::SetDate(const LongDateRec& date) {
    ThrowIfError(SetControlData(GetControlRef(), kControlNoPart, kControlClockLongDateTag,
                                sizeof(date), &date));
    Invalidate();
    mLastValue = date;
}

void ClockControl::SetDate(Time time) {
    Date date(time);
    LongDateRec record{};
    record.year = static_cast<SInt16>(date.mYear);
    record.month = static_cast<SInt16>(date.mMonth);
    record.day = static_cast<SInt16>(date.mDay);
    record.hour = static_cast<SInt16>(date.mHour);
    record.minute = static_cast<SInt16>(date.mMinute);
    SetDate(record);
}

void ClockControl::SetTime(Minutes minutes) {
    SetDate(static_cast<Time>(Date(2000, 1, 1, 0, 0)) + minutes);
}

void ClockControl::GetDate(LongDateRec& date) {
    // What is being typed is read as leaving the field would read it: a
    // year of two digits near today, not the year 17 held up to 1601.
    EndEdit();
    ControlRef view = GetControlRef();
    ThrowIfError(GetControlData(view, kControlNoPart, kControlClockLongDateTag, sizeof(date), &date,
                                nullptr));
    SInt16 year = std::clamp(date.year, mMinimumYear, mMaximumYear);
    if (year != date.year) {
        date.year = year;
        ThrowIfError(
            SetControlData(view, kControlNoPart, kControlClockLongDateTag, sizeof(date), &date));
        Invalidate();
    }
}

Time ClockControl::GetDate() {
    LongDateRec date{};
    GetDate(date);
    return static_cast<Time>(Date(date.year, date.month, date.day, 0, 0));
}

Minutes ClockControl::GetTime() {
    LongDateRec date{};
    GetDate(date);
    return Minutes(date.hour * 60 + date.minute);
}

bool ClockControl::Equal(const LongDateRec& a, const LongDateRec& b) {
    return a.era == b.era && a.year == b.year && a.month == b.month && a.day == b.day &&
           a.hour == b.hour && a.minute == b.minute && a.second == b.second &&
           a.dayOfWeek == b.dayOfWeek && a.dayOfYear == b.dayOfYear &&
           a.weekOfYear == b.weekOfYear && a.pm == b.pm && a.res1 == b.res1 && a.res2 == b.res2 &&
           a.res3 == b.res3;
}

void ClockControl::ReadValue(LongDateRec& date) const {
    ThrowIfError(GetControlData(GetControlRef(), kControlNoPart, kControlClockLongDateTag,
                                sizeof(date), &date, nullptr));
}

bool ClockControl::EndEdit() {
    // What is being typed counts as if the keys left the clock.
    Boolean refused = false;
    ThrowIfError(Carbon::EndClockEdit(GetControlRef(), &refused));
    LongDateRec value{};
    ReadValue(value);
    // A year typed outside the range is refused: the year last seen comes
    // back, and the day and month typed with it stay. Should the day not be
    // in that year's month (29 February), it is the month's last day.
    const bool seen = mLastValue.year != 0;
    if (seen && !Equal(value, mLastValue) &&
        (value.year < mMinimumYear || value.year > mMaximumYear)) {
        value.year = mLastValue.year;
        value.day = static_cast<SInt16>(
            std::min<int>(value.day, Date::DaysInMonth(value.year, value.month)));
        ThrowIfError(SetControlData(GetControlRef(), kControlNoPart, kControlClockLongDateTag,
                                    sizeof(value), &value));
        Invalidate();
        SysBeep(1);
        return false;
    }
    return !refused;
}

void ClockControl::SendCommandIfValueChanged() {
    // The field is left or committed: a part refused there has come back
    // alone, with a beep, and what stays (the rest of what was typed) is
    // what the field stands for from now on.
    EndEdit();
    LongDateRec value{};
    ReadValue(value);
    if (Equal(value, mLastValue)) {
        return;
    }
    GetDate(value);
    if (Equal(value, mLastValue)) {
        return;
    }
    mLastValue = value;
    if (mChangeCallback) {
        mChangeCallback();
    }
}

OSStatus ClockControl::HandleKeyDown(EventHandlerCallRef callRef, EventRef event,
                                     const std::u16string& text, UInt32) {
    OSStatus status = CallNextEventHandler(callRef, event);
    if (text.find_first_of(u"\r\x03") != std::u16string::npos) {
        // Return and Enter end the edit as a sheet's default button does:
        // what they would confirm is read first. A year refused there keeps
        // the key from the default button, so that nothing acts on a date
        // the person did not choose.
        if (EndEdit()) {
            SendCommandIfValueChanged();
        } else {
            status = noErr;
        }
    }
    return status;
}

void ClockControl::LostKeyboardFocus(Control* focused) {
    if (focused == this) {
        SendCommandIfValueChanged();
    }
}

void ClockControl::CommitFieldChanges(Control* field) {
    if (field == this) {
        SendCommandIfValueChanged();
    }
    Control::CommitFieldChanges(field);
}

bool ClockControl::HasUncommittedEdit() {
    // Read as it is: holding the year here would write into a value the
    // user is still typing.
    LongDateRec value{};
    ReadValue(value);
    return !Equal(value, mLastValue);
}

void ClockControl::ComputeGeometry() {
    Control::ComputeGeometry();
    mGeometry.IncreaseFullMargins(8, 8, 8, 8);
}

void ClockControl::GetOptimalBounds(CGRect* bounds, float* baselineOffset) {
    CGRect optimal = CGRectMake(0, 0, 0, 0);
    float offset = 0;
    Control::GetOptimalBounds(&optimal, &offset);
    if (offset < -static_cast<float>(optimal.size.height)) {
        offset = -6.0f;
    }
    if (bounds) {
        *bounds = optimal;
    }
    if (baselineOffset) {
        *baselineOffset = offset;
    }
}

float ClockControl::AdjustBaseline(float baseline) {
    if (baseline != Geometry::kNoBaseline && baseline >= 4 &&
        baseline < mGeometry.mIdealHeight - 4) {
        return baseline;
    }
    return 16.0f;
}

} // namespace MacFramework
