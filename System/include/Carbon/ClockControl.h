// The clock control: a date or a time as fields (hour and minute; month,
// day and year in the current locale's order, with its separator), each one
// focus part. Digits typed into the focused field replace its value; a
// number the field cannot hold is refused with a beep and the field keeps
// its value. The locale's separator (and / . - for a date, : . for a time)
// and the left and right arrows move between the fields, the up and down
// arrows and the little arrows beside them step the focused field, Paste
// takes a whole date or time and Copy gives it. Tab and Shift-Tab move the
// keys into the first field and out of the control. A day its month does
// not have, left with the keys or Return, takes the whole date back to what
// it was, with a beep. The value is the control data 'date', a LongDateRec;
// the time shows on a 24-hour clock.
#pragma once

#include <Carbon/Controls.h>
#include <Carbon/MacWindows.h>

using ControlClockType = UInt16;
using ControlClockFlags = UInt32;
enum : ControlClockType {
    kControlClockTypeHourMinute = 0,
    kControlClockTypeHourMinuteSecond = 1,
    kControlClockTypeMonthDayYear = 2,
    kControlClockTypeMonthYear = 3,
};
enum : ControlClockFlags {
    kControlClockNoFlags = 0,
    kControlClockFlagStandard = 0,
    kControlClockFlagDisplayOnly = 1,
    kControlClockFlagLive = 2,
};
// The fields' parts; the little arrows are the up and down button parts.
enum : ControlPartCode {
    kControlClockPart = 8,
    kControlClockHourDayPart = 9,
    kControlClockMinuteMonthPart = 10,
    kControlClockSecondYearPart = 11,
    kControlClockAMPMPart = 12,
};
enum : ResType { kControlClockLongDateTag = 'date' };

struct LongDateRec {
    SInt16 era;
    SInt16 year;
    SInt16 month;
    SInt16 day;
    SInt16 hour;
    SInt16 minute;
    SInt16 second;
    SInt16 dayOfWeek;
    SInt16 dayOfYear;
    SInt16 weekOfYear;
    SInt16 pm;
    SInt16 res1;
    SInt16 res2;
    SInt16 res3;
};
static_assert(sizeof(LongDateRec) == 28);

// A new clock (outside any tree) showing 1 January 2000, 00:00. Only the
// hour-minute and month-day-year types are offered (paramErr otherwise).
OSStatus CreateClockControl(WindowRef window, const Rect* bounds, ControlClockType clockType,
                            ControlClockFlags clockFlags, ControlRef* outControl);

namespace Carbon {
// Ends the edit being typed into the clock as the keys leaving it would
// (the field being typed in takes its number, a two-digit year is read near
// now, a day its month does not have goes back alone), for a commit that
// does not move the keys (Save) and for reading the value while the keys
// are still in the clock. outRefused (may be null) tells whether what was
// typed was refused, with a beep, and the refused part came back: now, or
// when an edit last ended (the keys left, Return) since the last call.
// paramErr for a view that is no clock.
OSStatus EndClockEdit(ControlRef clock, Boolean* outRefused = nullptr);
} // namespace Carbon
