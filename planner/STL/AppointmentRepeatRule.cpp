#include "STL/AppointmentRepeatRule.h"

#include "Engine/Date.h"
#include "STL/CalendarRange.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace {
constexpr std::int64_t kDay = 1440;
constexpr std::int64_t kWeek = 7 * kDay;
constexpr std::int64_t kTimeMax = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kTimeMin = std::numeric_limits<std::int32_t>::min();

Time ClampedTime(std::int64_t minutes) {
    return Time(static_cast<std::int32_t>(std::clamp(minutes, kTimeMin, kTimeMax)));
}

std::int64_t DateOnly(std::int64_t t) {
    return t - FloorMod(t, kDay);
}

std::int64_t TimeOnly(std::int64_t t) {
    return FloorMod(t, kDay);
}

int DayOfWeek(std::int64_t t) {
    return static_cast<int>(FloorMod(FloorDiv(t, kDay) + 1, 7));
}

int LowestBit(std::uint8_t bits) {
    return std::countr_zero(static_cast<unsigned>(bits));
}

int HighestBit(std::uint8_t bits) {
    return 31 - std::countl_zero(static_cast<unsigned>(bits));
}

std::int64_t CeilDiv(std::int64_t a, std::int64_t b) {
    return -FloorDiv(-a, b);
}

// Months counted from year 0, so that month steps need no carrying.
std::int64_t MonthIndex(const Date& date) {
    return std::int64_t(date.mYear) * 12 + (date.mMonth - 1);
}

// The minutes of a day and time in a month given by its index, in 64 bits.
std::int64_t MinutesAt(std::int64_t monthIndex, std::int32_t day, std::int64_t minuteOfDay) {
    const auto year = static_cast<std::int32_t>(FloorDiv(monthIndex, 12));
    const auto month = static_cast<std::int32_t>(FloorMod(monthIndex, 12)) + 1;
    const std::int32_t* offsets =
        Date::IsLeapYear(year) ? Date::kLeapMonthOffsets : Date::kMonthOffsets;
    const std::int64_t days = Date::YearStartInDays(year) + offsets[month - 1] + day - 1;
    return days * kDay + minuteOfDay;
}

// The base's day and time of day in another month, the day limited to that
// month's length: a series on the 31st falls on the 30th in April.
std::int64_t SameDayInMonth(const Date& base, std::int64_t monthIndex) {
    const auto year = static_cast<std::int32_t>(FloorDiv(monthIndex, 12));
    const auto month = static_cast<std::int32_t>(FloorMod(monthIndex, 12)) + 1;
    const std::int32_t day = std::min(base.mDay, Date::DaysInMonth(year, month));
    return MinutesAt(monthIndex, day, std::int64_t(base.mHour) * 60 + base.mMinute);
}

// The 00:00 that begins the week-of-month window of a month.
std::int64_t WindowStart(std::int64_t monthIndex, std::int8_t occurrence) {
    if (occurrence == -1) {
        return MinutesAt(monthIndex + 1, 1, 0) - kWeek;
    }
    return MinutesAt(monthIndex, 1, 0) + std::int64_t(occurrence) * kWeek;
}

// The month a monthly-by-week series counts from: the start's own, also
// where the week-of-month setter moved the start into the next month (the
// fifth week runs into it). Every walk steps from this month, so they agree
// on the series.
std::int64_t SeriesBaseMonth(std::int64_t b) {
    return MonthIndex(Date(Time(static_cast<std::int32_t>(b))));
}

// Stored rules may hold values the setters never produce; the computations
// read them as the nearest sound rule.
std::int64_t Frequency(const AppointmentRepeatRule& rule) {
    return std::max<std::int64_t>(rule.mRepeatFrequency, 1);
}

int StartOfWeek(const AppointmentRepeatRule& rule) {
    return rule.mRepeatStartOfWeek > 6 ? 0 : rule.mRepeatStartOfWeek;
}

std::int8_t Occurrence(const AppointmentRepeatRule& rule) {
    return std::clamp<std::int8_t>(rule.mRepeatOccurrence, -1, 4);
}

// An empty day mask means the start's weekday, as normalisation would make it.
std::uint8_t DayMask(const AppointmentRepeatRule& rule) {
    const std::uint8_t mask = rule.mRepeatDaysOfWeek & 0x7F;
    return mask ? mask : static_cast<std::uint8_t>(1 << rule.mStart.DayOfWeek());
}

// Keeps the day positions from p on; position p itself only when the
// occurrence's time of day lies after the given time's.
std::uint8_t PositionsAfter(std::uint8_t bits, int p, bool keepP) {
    bits &= static_cast<std::uint8_t>(0x7F << p);
    if (!keepP) {
        bits &= static_cast<std::uint8_t>(~(1 << p));
    }
    return bits;
}

// Keeps the day positions below p, and p itself when the occurrence's time of
// day lies before the given time's.
std::uint8_t PositionsBefore(std::uint8_t bits, int p, bool keepP) {
    return bits & static_cast<std::uint8_t>((1 << (keepP ? p + 1 : p)) - 1);
}

// The first occurrence of the rule after a (a >= b), ignoring exceptions and
// the end; 0 when none.
std::int64_t NextCandidate(const AppointmentRepeatRule& rule, std::int64_t a, std::int64_t b) {
    const std::int64_t f = Frequency(rule);
    switch (rule.mRepeatType) {
    case kRepeatDaily: {
        const std::int64_t step = f * kDay;
        return b + (FloorDiv(a - b, step) + 1) * step;
    }
    case kRepeatWeekly: {
        const int startOfWeek = StartOfWeek(rule);
        const std::uint8_t days =
            AppointmentRepeatRule::RelativeDaysOfWeek(DayMask(rule), startOfWeek);
        const std::int64_t weekStart = DateOnly(b) - ((DayOfWeek(b) - startOfWeek + 7) % 7) * kDay;
        std::int64_t k = FloorDiv(a - weekStart, kWeek);
        std::uint8_t available = days;
        if (FloorMod(k, f) != 0) {
            k += f - FloorMod(k, f);
        } else {
            const int p = (DayOfWeek(a) - startOfWeek + 7) % 7;
            available = PositionsAfter(days, p, TimeOnly(b) > TimeOnly(a));
            if (available == 0) {
                k += f;
                available = days;
            }
        }
        return weekStart + (7 * k + LowestBit(available)) * kDay + TimeOnly(b);
    }
    case kRepeatMonthlyByWeek: {
        // The earliest month of the series whose window may still hold a day
        // after a: the window of the fifth week runs into the next month.
        const std::int8_t occurrence = Occurrence(rule);
        const std::uint8_t mask = DayMask(rule);
        const std::int64_t baseMonth = SeriesBaseMonth(b);
        const std::int64_t afterMonth = MonthIndex(Date(Time(static_cast<std::int32_t>(a))));
        std::int64_t month =
            baseMonth + f * CeilDiv(std::max<std::int64_t>(afterMonth - 1 - baseMonth, 0), f);
        for (;;) {
            const std::int64_t windowStart = WindowStart(month, occurrence);
            if (windowStart > kTimeMax) {
                return 0;
            }
            if (a >= windowStart + kWeek) {
                month += f;
                continue;
            }
            std::uint8_t days =
                AppointmentRepeatRule::RelativeDaysOfWeek(mask, DayOfWeek(windowStart));
            if (a >= windowStart) {
                const int p = (DayOfWeek(a) - DayOfWeek(windowStart) + 7) % 7;
                days = PositionsAfter(days, p, TimeOnly(b) > TimeOnly(a));
            }
            if (days == 0) {
                month += f;
                continue;
            }
            return windowStart + LowestBit(days) * kDay + TimeOnly(b);
        }
    }
    case kRepeatMonthlyByDate: {
        const Date base(Time(static_cast<std::int32_t>(b)));
        const std::int64_t m =
            MonthIndex(Date(Time(static_cast<std::int32_t>(a)))) - MonthIndex(base);
        const std::int64_t n = f * CeilDiv(m, f);
        const std::int64_t c = SameDayInMonth(base, MonthIndex(base) + n);
        return c > a ? c : SameDayInMonth(base, MonthIndex(base) + n + f);
    }
    case kRepeatYearly: {
        const Date base(Time(static_cast<std::int32_t>(b)));
        const std::int64_t y = Date(Time(static_cast<std::int32_t>(a))).mYear - base.mYear;
        const std::int64_t n = f * CeilDiv(y, f);
        const std::int64_t c = SameDayInMonth(base, MonthIndex(base) + 12 * n);
        return c > a ? c : SameDayInMonth(base, MonthIndex(base) + 12 * (n + f));
    }
    default:
        return 0;
    }
}

// The last occurrence of the rule before z (z > b), ignoring exceptions and
// the end; may lie before b, which the caller rejects.
std::int64_t PrevCandidate(const AppointmentRepeatRule& rule, std::int64_t z, std::int64_t b) {
    const std::int64_t f = Frequency(rule);
    switch (rule.mRepeatType) {
    case kRepeatDaily: {
        const std::int64_t step = f * kDay;
        return b + FloorDiv(z - b - 1, step) * step;
    }
    case kRepeatWeekly: {
        const int startOfWeek = StartOfWeek(rule);
        const std::uint8_t days =
            AppointmentRepeatRule::RelativeDaysOfWeek(DayMask(rule), startOfWeek);
        const std::int64_t weekStart = DateOnly(b) - ((DayOfWeek(b) - startOfWeek + 7) % 7) * kDay;
        std::int64_t k = FloorDiv(z - weekStart, kWeek);
        std::uint8_t available = days;
        if (FloorMod(k, f) != 0) {
            k -= FloorMod(k, f);
        } else {
            const int p = (DayOfWeek(z) - startOfWeek + 7) % 7;
            available = PositionsBefore(days, p, TimeOnly(b) < TimeOnly(z));
            if (available == 0) {
                k -= f;
                available = days;
            }
        }
        return weekStart + (7 * k + HighestBit(available)) * kDay + TimeOnly(b);
    }
    case kRepeatMonthlyByWeek: {
        const std::int8_t occurrence = Occurrence(rule);
        const std::uint8_t mask = DayMask(rule);
        const std::int64_t baseMonth = SeriesBaseMonth(b);
        const std::int64_t beforeMonth = MonthIndex(Date(Time(static_cast<std::int32_t>(z - 1))));
        // The last day of the month's window before z, or 0.
        const auto lastInWindow = [&](std::int64_t month) -> std::int64_t {
            const std::int64_t windowStart = WindowStart(month, occurrence);
            if (z <= windowStart) {
                return 0;
            }
            std::uint8_t days =
                AppointmentRepeatRule::RelativeDaysOfWeek(mask, DayOfWeek(windowStart));
            if (z < windowStart + kWeek) {
                const int p = (DayOfWeek(z) - DayOfWeek(windowStart) + 7) % 7;
                days = PositionsBefore(days, p, TimeOnly(b) < TimeOnly(z));
            }
            return days != 0 ? windowStart + HighestBit(days) * kDay + TimeOnly(b) : 0;
        };
        for (std::int64_t month = baseMonth + f * FloorDiv(beforeMonth - baseMonth, f);
             month >= baseMonth; month -= f) {
            if (const std::int64_t c = lastInWindow(month); c != 0) {
                return c;
            }
        }
        return 0;
    }
    case kRepeatMonthlyByDate: {
        const Date base(Time(static_cast<std::int32_t>(b)));
        const std::int64_t m =
            MonthIndex(Date(Time(static_cast<std::int32_t>(z - 1)))) - MonthIndex(base);
        std::int64_t n = f * FloorDiv(m, f);
        if (SameDayInMonth(base, MonthIndex(base) + n) >= z) {
            n -= f;
        }
        return n < 0 ? 0 : SameDayInMonth(base, MonthIndex(base) + n);
    }
    case kRepeatYearly: {
        const Date base(Time(static_cast<std::int32_t>(b)));
        const std::int64_t y = Date(Time(static_cast<std::int32_t>(z - 1))).mYear - base.mYear;
        std::int64_t n = f * FloorDiv(y, f);
        if (SameDayInMonth(base, MonthIndex(base) + 12 * n) >= z) {
            n -= f;
        }
        return n < 0 ? 0 : SameDayInMonth(base, MonthIndex(base) + 12 * n);
    }
    default:
        return 0;
    }
}

bool IsKnownRepeat(AppointmentRepeatType type) {
    return type >= kRepeatDaily && type <= kRepeatYearly;
}
} // namespace

Time AppointmentRepeatRule::GetEffectiveStartTime(Minutes defaultStartTime) const {
    return mSpecificTime ? mStart : mStart.DateOnly() + defaultStartTime;
}

Time AppointmentRepeatRule::GetEffectiveRepeatLastTime(Minutes defaultStartTime) const {
    if (!mRepeatLastTime.IsSet()) {
        return Time();
    }
    return mRepeatLastTime.DateOnly() + GetEffectiveStartTime(defaultStartTime).TimeOnly();
}

bool AppointmentRepeatRule::IsException(Time time) const {
    // A binary search: the walk over a series asks at each step, and a
    // series can exclude a hundred thousand days.
    return std::binary_search(mExceptions.begin(), mExceptions.end(), time.DateOnly());
}

Time AppointmentRepeatRule::NextOccurrence(Time after, bool effective,
                                           Minutes defaultStartTime) const {
    if (!mStart.IsSet()) {
        return Time();
    }
    Time base = GetEffectiveStartTime(defaultStartTime);
    if (!effective) {
        base = mSpecificTime ? mStart : mStart.DateOnly();
    }
    const std::int64_t b = base.GetValue();
    std::int64_t a = after.GetValue();
    if (!IsKnownRepeat(mRepeatType)) {
        return (a == 0 || a < b) ? base : Time();
    }
    const std::int64_t last = GetEffectiveRepeatLastTime(defaultStartTime).GetValue();
    if (last != 0 && last <= a) {
        return Time();
    }
    // Each turn either ends or steps past one exception, so the loop ends.
    for (;;) {
        std::int64_t c;
        if (a == 0 || a < b) {
            c = b;
        } else {
            if (a >= kTimeMax) {
                return Time();
            }
            c = NextCandidate(*this, a, b);
            // A series ends with the calendar's last day: the days after
            // it are none a person can see or pick.
            if (c <= a || c > kLastCalendarMinute.GetValue()) {
                return Time();
            }
        }
        if (c == 0 || c > kTimeMax || (last != 0 && c > last)) {
            return Time();
        }
        const Time candidate(static_cast<std::int32_t>(c));
        if (!IsException(candidate)) {
            return candidate;
        }
        a = c;
    }
}

Time AppointmentRepeatRule::PrevOccurrence(Time before, Minutes defaultStartTime) const {
    if (!mStart.IsSet()) {
        return Time();
    }
    const Time base = GetEffectiveStartTime(defaultStartTime);
    const std::int64_t b = base.GetValue();
    std::int64_t z = before.GetValue();
    if (mRepeatType == kRepeatNone) {
        return (z == 0 || z > b) ? base : Time();
    }
    if (!IsKnownRepeat(mRepeatType)) {
        return Time();
    }
    const std::int64_t last = GetEffectiveRepeatLastTime(defaultStartTime).GetValue();
    if (last != 0 && (z == 0 || z > last)) {
        z = last + 1;
    }
    // Nothing follows the calendar's last day but a start stored past it.
    const std::int64_t end = std::max<std::int64_t>(kLastCalendarMinute.GetValue(), b) + 1;
    if (z > end) {
        z = end;
    }
    for (;;) {
        if (z == 0 || z <= b) {
            return Time();
        }
        // The start is always the first occurrence, as the walk forward
        // and OccursAt count it, even where a stored rule's days or week
        // of the month do not hold it: before the rule's first own
        // occurrence lies the start.
        std::int64_t c = PrevCandidate(*this, z, b);
        if (c == 0 || c < b) {
            c = b;
        }
        if (c >= z) {
            return Time();
        }
        const Time candidate(static_cast<std::int32_t>(c));
        if (!IsException(candidate) && (last == 0 || c <= last)) {
            return candidate;
        }
        z = c;
    }
}

bool AppointmentRepeatRule::OccursAt(Time time, Minutes defaultStartTime) const {
    if (mSpecificTime) {
        const Time next = NextOccurrence(time - Minutes(1), true, defaultStartTime);
        return next.IsSet() && next == time;
    }
    const Time day = time.DateOnly();
    const Time next = NextOccurrence(day - Minutes(1), true, defaultStartTime);
    return next.IsSet() && next.DateOnly() == day;
}

bool AppointmentRepeatRule::OccursBetween(Time from, Time to, Minutes duration,
                                          Minutes defaultStartTime) const {
    const std::int64_t length = std::max<std::int32_t>(duration, 1);
    const Time next = NextOccurrence(ClampedTime(from.GetValue() - length), true, defaultStartTime);
    return next.IsSet() && next.GetValue() + length > from.GetValue() && next < to;
}

void AppointmentRepeatRule::NormalizeRepeatDetails() {
    if (mRepeatFrequency == 0) {
        mRepeatFrequency = 1;
    }
    if (mRepeatStartOfWeek > 6) {
        mRepeatStartOfWeek = 0;
    }
    const int weekday = mStart.DayOfWeek();
    if (mRepeatType == kRepeatWeekly && !(mRepeatDaysOfWeek & (1 << weekday))) {
        mRepeatDaysOfWeek = static_cast<std::uint8_t>(1 << weekday);
    } else if (mRepeatType == kRepeatMonthlyByWeek) {
        mRepeatDaysOfWeek = static_cast<std::uint8_t>(1 << weekday);
        if (!RepeatHitsStartTime(mRepeatType, mStart, mRepeatDaysOfWeek, mRepeatOccurrence)) {
            const Date date(mStart);
            const std::int32_t length = Date::DaysInMonth(date.mYear, date.mMonth);
            mRepeatOccurrence =
                static_cast<std::int8_t>(date.mDay <= length - 7 ? (date.mDay - 1) / 7 : -1);
        }
    }
}

bool AppointmentRepeatRule::AdjustStartForDaysOfWeek() {
    if (mRepeatType != kRepeatWeekly && mRepeatType != kRepeatMonthlyByWeek) {
        return false;
    }
    const int weekday = mStart.DayOfWeek();
    const std::uint8_t mask = mRepeatDaysOfWeek & 0x7F;
    if (mask == 0) {
        mRepeatDaysOfWeek = static_cast<std::uint8_t>(1 << weekday);
        return false;
    }
    if (mRepeatType == kRepeatWeekly) {
        if (mask & (1 << weekday)) {
            return false;
        }
        const int i = LowestBit(RelativeDaysOfWeek(mask, (weekday + 1) % 7));
        mStart = mStart + Minutes((i + 1) * 1440);
        return true;
    }
    const std::int8_t occurrence = Occurrence(*this);
    if (RepeatHitsStartTime(mRepeatType, mStart, mask, occurrence)) {
        return false;
    }
    const Time windowStart = StartOfWeekInMonthByTime(mStart, occurrence);
    const int i = LowestBit(RelativeDaysOfWeek(mask, windowStart.DayOfWeek()));
    mStart = windowStart + Minutes(i * 1440) + mStart.TimeOnly();
    return true;
}

bool AppointmentRepeatRule::AdjustStartForOccurrence() {
    // The week of the month means something to monthly-by-week series only,
    // and an empty mask names no day to move to.
    const std::uint8_t mask = mRepeatDaysOfWeek & 0x7F;
    if (mRepeatType != kRepeatMonthlyByWeek || mask == 0) {
        return false;
    }
    const std::int8_t occurrence = Occurrence(*this);
    if (RepeatHitsStartTime(mRepeatType, mStart, mask, occurrence)) {
        return false;
    }
    const Time windowStart = StartOfWeekInMonthByTime(mStart, occurrence);
    const int i = LowestBit(RelativeDaysOfWeek(mask, windowStart.DayOfWeek()));
    mStart = windowStart + Minutes(i * 1440) + mStart.TimeOnly();
    return true;
}

std::uint8_t AppointmentRepeatRule::RelativeDaysOfWeek(std::uint8_t mask, int n) {
    const unsigned bits = mask & 0x7F;
    n = static_cast<int>(FloorMod(n, 7));
    return static_cast<std::uint8_t>(((bits >> n) | (bits << (7 - n))) & 0x7F);
}

Time AppointmentRepeatRule::StartOfWeekInMonth(const Date& date, std::int8_t occurrence) {
    const std::int64_t first = MinutesAt(MonthIndex(date), date.mDay, 0);
    return ClampedTime(occurrence == -1 ? first - kWeek : first + std::int64_t(occurrence) * kWeek);
}

Time AppointmentRepeatRule::StartOfWeekInMonthByTime(Time time, std::int8_t occurrence) {
    return ClampedTime(WindowStart(MonthIndex(Date(time)), occurrence));
}

bool AppointmentRepeatRule::RepeatHitsStartTime(AppointmentRepeatType type, Time start, int mask,
                                                std::int8_t occurrence) {
    if (type == kRepeatWeekly) {
        return (mask >> start.DayOfWeek()) & 1;
    }
    if (type != kRepeatMonthlyByWeek) {
        return true;
    }
    const std::int64_t windowStart = WindowStart(MonthIndex(Date(start)), occurrence);
    const std::int64_t days = FloorDiv(DateOnly(start.GetValue()) - windowStart, kDay);
    if (days < 0 || days > 6) {
        return false;
    }
    const std::uint8_t relative =
        RelativeDaysOfWeek(static_cast<std::uint8_t>(mask), DayOfWeek(windowStart));
    return (relative >> days) & 1;
}
