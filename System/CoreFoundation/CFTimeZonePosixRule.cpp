#include "CFTimeZonePosixRule.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace CFRuntime {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

bool IsLeapYear(std::int64_t year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// The Gregorian year of an instant, in GMT.
std::int64_t YearAt(std::int64_t at) {
    std::int64_t days = at / kSecondsPerDay - (at % kSecondsPerDay < 0 ? 1 : 0);
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const std::int64_t dayOfEra = days - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    return yearOfEra + era * 400 + (monthIndex >= 10 ? 1 : 0);
}

// A run of digits as a number; false when there is none.
bool Number(const char*& p, std::int64_t& value) {
    if (!std::isdigit(static_cast<unsigned char>(*p))) {
        return false;
    }
    value = 0;
    while (std::isdigit(static_cast<unsigned char>(*p))) {
        value = std::min<std::int64_t>(value * 10 + (*p++ - '0'), 1000000);
    }
    return true;
}

// hh[:mm[:ss]]; the C library takes at most 24 hours for an offset and 59
// for minutes and seconds.
bool Clock(const char*& p, std::int64_t& seconds, bool isOffset) {
    std::int64_t hours = 0, minutes = 0, secs = 0;
    if (!Number(p, hours)) {
        return false;
    }
    if (*p == ':' && std::isdigit(static_cast<unsigned char>(p[1]))) {
        ++p;
        Number(p, minutes);
        if (*p == ':' && std::isdigit(static_cast<unsigned char>(p[1]))) {
            ++p;
            Number(p, secs);
        }
    }
    if (isOffset) {
        hours = std::min<std::int64_t>(hours, 24);
        minutes = std::min<std::int64_t>(minutes, 59);
        secs = std::min<std::int64_t>(secs, 59);
    }
    seconds = hours * 3600 + minutes * 60 + secs;
    return true;
}

// A zone abbreviation: three or more letters, or three or more letters,
// digits and signs between "<" and ">".
bool Name(const char*& p) {
    const char* start = p;
    while (std::isalpha(static_cast<unsigned char>(*p))) {
        ++p;
    }
    if (p - start >= 3) {
        return true;
    }
    p = start;
    if (*p != '<') {
        return false;
    }
    const char* inside = ++p;
    while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '+' || *p == '-') {
        ++p;
    }
    if (*p != '>' || p - inside < 3) {
        p = start;
        return false;
    }
    ++p;
    return true;
}

// A POSIX offset, positive west of Greenwich, as seconds east of it.
bool Offset(const char*& p, std::int64_t& east) {
    bool west = true;
    if (*p == '+' || *p == '-') {
        west = *p++ == '+';
    }
    std::int64_t seconds = 0;
    if (!Clock(p, seconds, true)) {
        return false;
    }
    east = west ? -seconds : seconds;
    return true;
}

} // namespace

std::optional<PosixRule> PosixRule::Parse(const std::string& text) {
    PosixRule rule;
    const char* p = text.c_str();
    if (!Name(p) || !Offset(p, rule.mStandard)) {
        return std::nullopt;
    }
    if (*p == 0 || !Name(p)) {
        // Standard time all year; what follows a standard name and offset
        // that is no summer name is not read.
        return rule;
    }
    std::int64_t summer = rule.mStandard + 3600;
    if (*p != ',' && *p != 0) {
        if (!Offset(p, summer)) {
            return rule;
        }
    }
    rule.mSummer = summer;
    if (*p == 0 || (p[0] == ',' && p[1] == 0)) {
        // No rule of its own: the United States' rule of today, the C
        // library's default.
        rule.mStart = {Change::kWeekdayOfMonth, 0, 2, 3, 2 * 3600};
        rule.mEnd = {Change::kWeekdayOfMonth, 0, 1, 11, 2 * 3600};
        return rule;
    }
    for (Change* change : {&rule.mStart, &rule.mEnd}) {
        if (*p == ',') {
            ++p;
        }
        std::int64_t number = 0;
        if (*p == 'J') {
            ++p;
            if (!Number(p, number) || number < 1 || number > 365) {
                rule.mSummer.reset();
                return rule;
            }
            *change = {Change::kJulian, static_cast<int>(number), 0, 0, 2 * 3600};
        } else if (*p == 'M') {
            ++p;
            std::int64_t month = 0, week = 0, day = 0;
            if (!Number(p, month) || *p++ != '.' || !Number(p, week) || *p++ != '.' ||
                !Number(p, day) || month < 1 || month > 12 || week < 1 || week > 5 || day > 6) {
                rule.mSummer.reset();
                return rule;
            }
            *change = {Change::kWeekdayOfMonth, static_cast<int>(day), static_cast<int>(week),
                       static_cast<int>(month), 2 * 3600};
        } else if (Number(p, number) && number <= 365) {
            *change = {Change::kDayOfYear, static_cast<int>(number), 0, 0, 2 * 3600};
        } else {
            rule.mSummer.reset();
            return rule;
        }
        if (*p == '/') {
            ++p;
            const bool negative = *p == '-';
            p += negative || *p == '+' ? 1 : 0;
            std::int64_t seconds = 0;
            if (!Clock(p, seconds, false)) {
                rule.mSummer.reset();
                return rule;
            }
            change->time = negative ? -seconds : seconds;
        }
    }
    return rule;
}

std::int64_t PosixRule::InstantIn(const Change& change, std::int64_t year, std::int64_t offset) {
    std::int64_t day = DaysFromCivil(year, 1, 1);
    switch (change.kind) {
    case Change::kJulian:
        day += change.day - 1 + (change.day >= 60 && IsLeapYear(year) ? 1 : 0);
        break;
    case Change::kDayOfYear:
        day += change.day;
        break;
    case Change::kWeekdayOfMonth: {
        const std::int64_t first = DaysFromCivil(year, change.month, 1);
        // 1970-01-01 was a Thursday.
        const std::int64_t weekday = ((first + 4) % 7 + 7) % 7;
        std::int64_t date = (change.day - weekday + 7) % 7;
        static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30,
                                                      31, 31, 30, 31, 30, 31};
        const int length = kDays[static_cast<std::size_t>(change.month - 1)] +
                           (change.month == 2 && IsLeapYear(year) ? 1 : 0);
        for (int week = 1; week < change.week && date + 7 < length; ++week) {
            date += 7;
        }
        day = first + date;
        break;
    }
    }
    return day * kSecondsPerDay + change.time - offset;
}

// As the C library decides it: by the changes of the instant's year in
// GMT, summer time from the start to the end, or, where the end comes first
// (south of the equator), outside the end to the start.
bool PosixRule::IsSummerTime(std::int64_t at) const {
    if (!mSummer) {
        return false;
    }
    const std::int64_t year = YearAt(at);
    const std::int64_t start = InstantIn(mStart, year, mStandard);
    const std::int64_t end = InstantIn(mEnd, year, *mSummer);
    return start > end ? (at < end || at >= start) : (at >= start && at < end);
}

std::int64_t PosixRule::OffsetAt(std::int64_t at) const {
    return IsSummerTime(at) ? *mSummer : mStandard;
}

std::optional<std::int64_t> PosixRule::NextChange(std::int64_t at) const {
    if (!mSummer || *mSummer == mStandard) {
        return std::nullopt;
    }
    // The changes of the years about the instant, and the new years in GMT,
    // where the C library passes from one year's changes to the next's.
    const std::int64_t year = YearAt(at);
    std::vector<std::int64_t> candidates;
    for (std::int64_t y = year - 1; y <= year + 2; ++y) {
        candidates.push_back(InstantIn(mStart, y, mStandard));
        candidates.push_back(InstantIn(mEnd, y, *mSummer));
        candidates.push_back(DaysFromCivil(y, 1, 1) * kSecondsPerDay);
    }
    std::sort(candidates.begin(), candidates.end());
    for (const std::int64_t candidate : candidates) {
        if (candidate > at && OffsetAt(candidate) != OffsetAt(candidate - 1)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::int64_t PosixRule::OffsetAtWallClock(std::int64_t wallClock) const {
    if (!mSummer) {
        return mStandard;
    }
    const std::int64_t ahead = std::max(mStandard, *mSummer);
    const std::int64_t behind = std::min(mStandard, *mSummer);
    // Of two instants that show the time the first is the one of the clock
    // further ahead; a time neither shows lies in a gap, which the clock
    // behind reaches before it changes.
    return OffsetAt(wallClock - ahead) == ahead ? ahead : behind;
}

} // namespace CFRuntime
