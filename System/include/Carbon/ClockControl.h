// The clock control: a date or a time as fields (hour and minute; month,
// day and year), each one focus part, edited by typing digits into the
// focused field or with the up and down arrows (left and right move between
// the fields; Tab moves on through the parts and then out of the control)
// and by the little arrows beside them. The value is the control data 'date',
// a LongDateRec; the time shows on a 24-hour clock.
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
