// A zone given as a POSIX TZ rule ("CET-1CEST,M3.5.0,M10.5.0/3"), the form
// TZ may take instead of a zone of the database. Read as the C library reads
// it, so that the system zone's clock is the C library's. Private to
// System/CoreFoundation.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace CFRuntime {

class PosixRule {
public:
    // The rule of a TZ value; none for one the C library does not read as a
    // rule (its standard name and offset are needed).
    static std::optional<PosixRule> Parse(const std::string& text);

    // Times are seconds since 1970-01-01 00:00 GMT; offsets seconds east of
    // GMT.
    //
    // The offset at the instant.
    std::int64_t OffsetAt(std::int64_t at) const;
    // The first instant after the given one at which the offset changes;
    // none when it never does.
    std::optional<std::int64_t> NextChange(std::int64_t at) const;
    // The offset a wall-clock time (seconds read as if they were GMT) counts
    // with: a skipped time the offset before the change, a repeated time the
    // first one's.
    std::int64_t OffsetAtWallClock(std::int64_t wallClock) const;

private:
    // When in a year the clocks change: the Julian day n (1 to 365, 29
    // February never counted), the zero-based day of the year n (0 to 365),
    // or the d-th weekday (0 Sunday) of week n (5 the last) of month m;
    // and the time of day of the change on the clock it changes from.
    struct Change {
        enum Kind { kJulian, kDayOfYear, kWeekdayOfMonth } kind = kWeekdayOfMonth;
        int day = 0;
        int week = 0;
        int month = 0;
        std::int64_t time = 2 * 3600;
    };

    // The instant of the change in the year, on the clock of the offset
    // before it.
    static std::int64_t InstantIn(const Change& change, std::int64_t year, std::int64_t offset);
    bool IsSummerTime(std::int64_t at) const;

    std::int64_t mStandard = 0;
    std::optional<std::int64_t> mSummer;
    Change mStart;
    Change mEnd;
};

} // namespace CFRuntime
