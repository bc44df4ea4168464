// An iCalendar recurrence rule (RRULE value), parsed from and formatted to
// its text.
#pragma once

#include "Engine/xCalValues.h"

#include <cstdint>
#include <vector>

namespace xCal {

class Recur {
public:
    enum Frequency : std::int32_t {
        kSecondly = 0,
        kMinutely,
        kHourly,
        kDaily,
        kWeekly,
        kMonthly,
        kYearly,
        kUnset,
        // A single event; never part of a text.
        kOnce,
    };

    struct ByDayInfo {
        // 0 for none, else the n-th (negative: from the end).
        std::int32_t number = 0;
        Weekday day = kNoWeekday;
        bool operator==(const ByDayInfo&) const = default;
    };

    static bool ScanWeekDayNum(Position& p, ByDayInfo& info);
    static bool ScanByDayList(Position& p, std::vector<ByDayInfo>& list);
    static Text FormatByDayList(const std::vector<ByDayInfo>& list);

    // Into a freshly constructed rule. A text that does not begin with
    // "FREQ=" succeeds and leaves the frequency unset.
    bool Parse(Position text);
    bool Parse(const Text& text);
    // Throws ErrorCodeException for an unset or once-only frequency.
    Text Format() const;

    Frequency frequency = kUnset;
    Date untilDate;
    Time untilTime;
    std::int32_t count = -1;
    std::int32_t interval = -1;
    // Whether the text gave them: -1 given is not the same as none.
    bool countGiven = false;
    bool intervalGiven = false;
    std::vector<std::int32_t> bySecond;
    std::vector<std::int32_t> byMinute;
    std::vector<std::int32_t> byHour;
    std::vector<ByDayInfo> byDay;
    std::vector<std::int32_t> byMonthDay;
    std::vector<std::int32_t> byYearDay;
    std::vector<std::int32_t> byWeekNo;
    std::vector<std::int32_t> byMonth;
    std::vector<std::int32_t> bySetPos;
    Weekday weekStart = kNoWeekday;
};

} // namespace xCal
