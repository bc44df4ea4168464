// When an appointment happens: its start, whether it keeps a time of day,
// its repeat rule and the dates cut out of the series. Occurrences are always
// computed from these fields, never stored one by one.
#pragma once

#include "Engine/Time.h"
#include "Platform/Minutes.h"

#include <cstdint>
#include <vector>

class Date;

enum AppointmentRepeatType : std::uint32_t {
    kRepeatNone = 0,
    kRepeatDaily = 1,
    kRepeatWeekly = 2,
    // A weekday in a given week of the month.
    kRepeatMonthlyByWeek = 3,
    // The start's day of the month.
    kRepeatMonthlyByDate = 4,
    // The start's day and month.
    kRepeatYearly = 5,
};

// The schedule fields of an appointment record. Stored data may hold values
// the record's setters never produce (a frequency of 0, an empty day mask, a
// week of the month outside -1..4, an unknown repeat type): the computations
// read them as the nearest sound rule and always end. Candidate times are
// computed in 64 bits; a series ends with the calendar's last day, 31
// December 5000.
struct AppointmentRepeatRule {
    Time mStart;
    bool mSpecificTime = false;
    AppointmentRepeatType mRepeatType = kRepeatNone;
    // Only the date counts: the last day on which an occurrence may fall.
    Time mRepeatLastTime;
    std::uint16_t mRepeatFrequency = 1;
    // Bit n = weekday n (0 Sunday ... 6 Saturday); bit 7 unused.
    std::uint8_t mRepeatDaysOfWeek = 0;
    std::uint8_t mRepeatStartOfWeek = 0;
    // Week of the month: 0 first (days 1-7) ... 4 fifth (days 29-35, running
    // into the next month), -1 the last seven days.
    std::int8_t mRepeatOccurrence = 0;
    // Midnights, ascending, without duplicates: the setters and the readers
    // keep them so, and the lookup relies on it.
    std::vector<Time> mExceptions;

    bool operator==(const AppointmentRepeatRule&) const = default;

    bool Repeats() const { return mRepeatType != kRepeatNone; }
    // A series whose last day comes before its start's: it never occurs.
    bool EndsBeforeItStarts() const {
        return Repeats() && mRepeatLastTime.IsSet() &&
               mStart.DateOnly() > mRepeatLastTime.DateOnly();
    }

    // The start; for an all-day appointment its date at the default start
    // time of day. Repeats are laid out from this time.
    Time GetEffectiveStartTime(Minutes defaultStartTime) const;
    // 0 without an end, else the end's date at the effective start's time.
    Time GetEffectiveRepeatLastTime(Minutes defaultStartTime) const;
    bool IsException(Time time) const;

    // The first occurrence strictly after `after` (0: the first of all) that
    // is not an exception and not past the end; 0 when there is none. With
    // `effective` false an all-day series gives midnights.
    Time NextOccurrence(Time after, bool effective, Minutes defaultStartTime) const;
    // The last occurrence strictly before `before` (0: the last of a series
    // that ends); 0 when there is none.
    Time PrevOccurrence(Time before, Minutes defaultStartTime) const;
    bool OccursAt(Time time, Minutes defaultStartTime) const;
    // Whether an occurrence overlaps [from, to); a duration below one minute
    // counts as one minute.
    bool OccursBetween(Time from, Time to, Minutes duration, Minutes defaultStartTime) const;

    // Brings the repeat fields in line with the start: a frequency of at
    // least 1, a start of week in 0..6, and for weekly and monthly-by-week
    // series a day mask that holds the start's weekday.
    void NormalizeRepeatDetails();
    // After a new day mask: an empty mask becomes the start's weekday; a
    // start that the mask no longer hits moves to the next chosen day.
    // Returns whether the start moved.
    bool AdjustStartForDaysOfWeek();
    // After a new week of the month: a start outside the chosen week moves
    // into it. Returns whether the start moved.
    bool AdjustStartForOccurrence();

    // The mask rotated so that bit i is weekday (i + n) mod 7: day positions
    // counted from a day whose weekday is n.
    static std::uint8_t RelativeDaysOfWeek(std::uint8_t mask, int n);
    // The 00:00 that begins a week-of-month window. For occurrence -1 the
    // date is the first of the following month, else the first of the month.
    static Time StartOfWeekInMonth(const Date& date, std::int8_t occurrence);
    // The same for the month that holds the time.
    static Time StartOfWeekInMonthByTime(Time time, std::int8_t occurrence);
    // Whether the start itself is an occurrence of the rule.
    static bool RepeatHitsStartTime(AppointmentRepeatType type, Time start, int mask,
                                    std::int8_t occurrence);
};
