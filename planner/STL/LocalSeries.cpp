#include "STL/LocalSeries.h"

#include "Engine/Date.h"
#include "Engine/xCalTimeZone.h"
#include "STL/CalendarRange.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr std::int32_t kMinutesPerDay = 1440;
constexpr double kSecondsPerMinute = 60.0;

// An all-day series has no clock; only timed occurrences are compared, so
// the default start time of all-day series never counts.
constexpr Minutes kNoDefaultStart{0};

constexpr std::int32_t kYearsCompared = 28;
constexpr std::size_t kMostCompared = 2000;

// The weekdays of the calendar's dates, and with them the days the clocks
// change on, come round every 28 years; a series of every few days, weeks,
// months or years comes round with them only after 28 years times its
// interval, divided by what its interval shares with those 28 years
// (10,227 days, 1,461 weeks, 336 months): a yearly series of every five
// years meets each year of the cycle only in 140 years.
std::int32_t YearsCompared(const AppointmentRepeatRule& rule) {
    const std::int64_t frequency = std::max<std::int64_t>(rule.mRepeatFrequency, 1);
    std::int64_t cycle = 0;
    switch (rule.mRepeatType) {
    case kRepeatDaily:
        cycle = 10227;
        break;
    case kRepeatWeekly:
        cycle = 1461;
        break;
    case kRepeatMonthlyByWeek:
    case kRepeatMonthlyByDate:
        cycle = 336;
        break;
    case kRepeatYearly:
        cycle = kYearsCompared;
        break;
    default:
        return kYearsCompared;
    }
    const std::int64_t years = kYearsCompared * frequency / std::gcd(cycle, frequency);
    return static_cast<std::int32_t>(std::min<std::int64_t>(years, kLastCalendarYear));
}

// How far before the first occurrence the changes of clocks are looked
// for: no change reaches further (a clock runs at most 16 hours from GMT,
// and the two series lie at most 32 hours apart).
constexpr double kFarthestReach = 4.0 * kMinutesPerDay * kSecondsPerMinute;

// The changes of one clock from an instant on, each with the offset from
// GMT after it, read from the zone as they are first asked for and kept:
// the series of one file come from few zones, and each asks for the
// changes of the same years.
class ClockHistory {
public:
    struct Change {
        CFAbsoluteTime at;
        // The offset from then on.
        double after;
    };

    ClockHistory(const xCal::TimeZone& zone, CFAbsoluteTime start)
        : mZone(zone) {
        Restart(start);
    }

    const xCal::TimeZone& GetZone() const { return mZone; }

    // Holds the changes from the instant on: begun again when it lies
    // before the first instant held.
    void Cover(CFAbsoluteTime start) {
        if (start < mStart) {
            Restart(start);
        }
    }

    // The change at the position (0: the first after the first instant
    // held); null past the last one.
    const Change* At(std::size_t position) {
        while (mChanges.size() <= position && !mEnded) {
            const CFAbsoluteTime after = mChanges.empty() ? mStart : mChanges.back().at;
            const std::optional<CFAbsoluteTime> at = mZone.NextChange(after);
            if (!at) {
                mEnded = true;
                break;
            }
            mChanges.push_back({*at, mZone.SecondsFromGMT(*at)});
        }
        return position < mChanges.size() ? &mChanges[position] : nullptr;
    }

    // The position of the first change after the instant, which must not
    // lie before the first instant held.
    std::size_t After(CFAbsoluteTime at) {
        std::size_t position = 0;
        while (const Change* change = At(position)) {
            if (change->at > at) {
                break;
            }
            // Far ahead, a step through what is held.
            const auto later = std::upper_bound(
                mChanges.begin() + static_cast<std::ptrdiff_t>(position), mChanges.end(), at,
                [](CFAbsoluteTime value, const Change& c) { return value < c.at; });
            position = static_cast<std::size_t>(later - mChanges.begin());
        }
        return position;
    }

    // The offset from GMT at the instant, which must not lie before the
    // first instant held.
    double OffsetAt(CFAbsoluteTime at) {
        const std::size_t next = After(at);
        return next == 0 ? mStartOffset : mChanges[next - 1].after;
    }

private:
    void Restart(CFAbsoluteTime start) {
        mStart = start;
        mStartOffset = mZone.SecondsFromGMT(start);
        mChanges.clear();
        mEnded = false;
    }

    const xCal::TimeZone mZone;
    CFAbsoluteTime mStart = 0;
    double mStartOffset = 0;
    std::vector<Change> mChanges;
    bool mEnded = false;
};

// The history of the zone's clock held for this thread (the import and the
// calendar sync each keep their own), covering the instant on. The last
// used are kept, so the one asked for just before stays.
ClockHistory& HistoryOf(const xCal::TimeZone& zone, CFAbsoluteTime start) {
    constexpr std::size_t kZonesKept = 16;
    thread_local std::vector<std::unique_ptr<ClockHistory>> histories;
    auto found = std::find_if(histories.begin(), histories.end(), [&](const auto& history) {
        return history->GetZone().IsSameClock(zone);
    });
    if (found != histories.end()) {
        std::rotate(found, found + 1, histories.end());
        histories.back()->Cover(start);
    } else {
        if (histories.size() >= kZonesKept) {
            histories.erase(histories.begin());
        }
        histories.push_back(std::make_unique<ClockHistory>(zone, start));
    }
    return *histories.back();
}

// The stretches of the first clock's times near a change of either clock,
// in order, each as the first and the last time of it: only there can the
// comparison of an occurrence differ from that of its neighbours. Found as
// the comparison reaches them, from the zones' histories.
class ClockChanges {
public:
    // `shift`: how far the second series lies from the first.
    ClockChanges(const xCal::TimeZone& from, const xCal::TimeZone& to, Minutes shift, Time first)
        : mShift(kSecondsPerMinute * shift.GetValue()) {
        const CFAbsoluteTime start = from.AbsoluteTime(first) - kFarthestReach;
        mFrom = &HistoryOf(from, start);
        mTo = &HistoryOf(to, start);
        mNextFrom = mFrom->After(start);
        mNextTo = mTo->After(start);
    }

    struct Stretch {
        Time first;
        Time last;
    };

    // The first stretch that does not end before the time; none when no
    // change of either clock follows.
    std::optional<Stretch> Around(Time time) {
        if (!mStarted) {
            mStarted = true;
            mCurrent = Merged();
        }
        while (mCurrent && mCurrent->last < time) {
            mCurrent = Merged();
        }
        return mCurrent;
    }

private:
    // The next change of either clock, as the stretch of the first clock's
    // times about it; none when no change follows. Its reach: the first
    // clock's times it skips or repeats; those at whose instants the second
    // clock changes; and those whose counterparts in the other series are
    // times the second clock skips or repeats, or change their instants.
    std::optional<Stretch> Next() {
        const ClockHistory::Change* fromChange = mFrom->At(mNextFrom);
        const ClockHistory::Change* toChange = mTo->At(mNextTo);
        if (!fromChange && !toChange) {
            return std::nullopt;
        }
        const CFAbsoluteTime at = !toChange                                      ? fromChange->at
                                  : !fromChange || toChange->at < fromChange->at ? toChange->at
                                                                                 : fromChange->at;
        // Both clocks may change at once (zones under one rule).
        if (fromChange && fromChange->at == at) {
            ++mNextFrom;
        }
        if (toChange && toChange->at == at) {
            ++mNextTo;
        }
        const double fromBefore = mFrom->OffsetAt(at - 1);
        const double fromAfter = mFrom->OffsetAt(at);
        const double toBefore = mTo->OffsetAt(at - 1);
        const double toAfter = mTo->OffsetAt(at);
        double reach = std::max(std::abs(fromAfter - fromBefore), std::abs(toAfter - toBefore));
        for (const double to : {toBefore, toAfter}) {
            for (const double from : {fromBefore, fromAfter}) {
                reach = std::max(reach, std::abs(to - mShift - from));
            }
        }
        // Whole minutes, with one more each way for the seconds an offset
        // may hold.
        const Minutes margin(static_cast<std::int32_t>(std::ceil(reach / kSecondsPerMinute)) + 2);
        const Time wallClock(
            kCFDateTimeBase.GetValue() +
            static_cast<std::int32_t>(std::floor((at + fromAfter) / kSecondsPerMinute)));
        return Stretch{wallClock - margin, wallClock + margin};
    }

    // The next stretch, joined with those that overlap it.
    std::optional<Stretch> Merged() {
        std::optional<Stretch> merged = mPending ? mPending : Next();
        mPending.reset();
        if (!merged) {
            return std::nullopt;
        }
        for (std::optional<Stretch> next = Next(); next; next = Next()) {
            if (next->first > merged->last) {
                mPending = next;
                break;
            }
            merged->first = std::min(merged->first, next->first);
            merged->last = std::max(merged->last, next->last);
        }
        return merged;
    }

    ClockHistory* mFrom = nullptr;
    ClockHistory* mTo = nullptr;
    const double mShift;
    std::size_t mNextFrom = 0;
    std::size_t mNextTo = 0;
    std::optional<Stretch> mCurrent;
    std::optional<Stretch> mPending;
    bool mStarted = false;
};

// A series that repeats the same occurrences every period: a daily or a
// weekly one, whose day and week counts never meet a month's length.
struct Period {
    std::int32_t minutes = 0;
    std::int32_t occurrences = 0;
};

std::optional<Period> PeriodOf(const AppointmentRepeatRule& rule) {
    const std::int32_t frequency = std::max<std::int32_t>(rule.mRepeatFrequency, 1);
    if (!rule.mExceptions.empty()) {
        return std::nullopt;
    }
    switch (rule.mRepeatType) {
    case kRepeatDaily:
        return Period{frequency * kMinutesPerDay, 1};
    case kRepeatWeekly: {
        const int days = std::popcount(static_cast<unsigned>(rule.mRepeatDaysOfWeek & 0x7F));
        if (days == 0) {
            return std::nullopt;
        }
        return Period{frequency * 7 * kMinutesPerDay, days};
    }
    default:
        return std::nullopt;
    }
}

// How many occurrences of the periodic series follow `from` up to `to`, both
// occurrences; none when the series does not reach `to` from there.
std::optional<std::int64_t> StepsBetween(const AppointmentRepeatRule& rule, const Period& period,
                                         Time from, Time to) {
    const std::int64_t periods = (to - from).GetValue() / period.minutes;
    Time at = from + Minutes(static_cast<std::int32_t>(periods * period.minutes));
    std::int64_t steps = periods * period.occurrences;
    while (at < to) {
        at = rule.NextOccurrence(at, false, kNoDefaultStart);
        if (!at.IsSet() || at > to) {
            return std::nullopt;
        }
        ++steps;
    }
    return at == to ? std::optional<std::int64_t>(steps) : std::nullopt;
}

// The occurrence of the periodic series `steps` occurrences after `from`,
// which the caller knows the series reaches.
Time StepsAfter(const AppointmentRepeatRule& rule, const Period& period, Time from,
                std::int64_t steps) {
    Time at =
        from + Minutes(static_cast<std::int32_t>(steps / period.occurrences * period.minutes));
    for (std::int64_t i = 0; i < steps % period.occurrences; ++i) {
        at = rule.NextOccurrence(at, false, kNoDefaultStart);
    }
    return at;
}

} // namespace

// Far from any change of clocks both clocks keep their offsets, so an
// occurrence falls at the same instant exactly when it lies as far from its
// counterpart as the clocks lie apart there: one conversion per stretch
// between changes tells it for the whole stretch. Near a change, each
// occurrence is converted as it is. A daily or weekly series on one clock
// is the other's moved by the shift of its start, occurrence for
// occurrence, so a stretch where the clocks lie apart by that shift holds
// all its occurrences and is stepped over at once.
bool SameInstants(const AppointmentRepeatRule& there, const AppointmentRepeatRule& here,
                  const xCal::TimeZone& fromZone, const xCal::TimeZone& toZone) {
    const xCal::TimeZone from = fromZone.Pinned();
    const xCal::TimeZone to = toZone.Pinned();
    auto moved = [&](Time wallClock) {
        const Date wall(wallClock);
        return from.ToZone(to, xCal::Date{wall.mYear, wall.mMonth, wall.mDay},
                           xCal::Time{wall.mHour, wall.mMinute, 0, true, false});
    };
    // The planner reads a time its clock shows twice as the first, and one
    // it skips with the offset before the change, as a calendar reads the
    // zone's: the two must be one instant, to the minute (an offset may hold
    // seconds). A time shown twice that is the zone's second is another.
    auto same = [&](Time theirs, Time ours) {
        return std::abs(from.AbsoluteTime(theirs) - to.AbsoluteTime(ours)) < kSecondsPerMinute;
    };
    const Minutes shift = here.mStart - there.mStart;
    const std::optional<Period> period = PeriodOf(there);
    const bool stepsOver = period && PeriodOf(here) && here.mRepeatType == there.mRepeatType &&
                           here.mRepeatFrequency == there.mRepeatFrequency;

    const Date first(there.mStart);
    const Time horizon = Date(std::min(first.mYear + YearsCompared(there), kLastCalendarYear + 1),
                              first.mMonth, 1, 0, 0);
    Time theirs = there.NextOccurrence(Time(), false, kNoDefaultStart);
    Time ours = here.NextOccurrence(Time(), false, kNoDefaultStart);
    ClockChanges changes(from, to, shift, theirs.IsSet() ? theirs : there.mStart);
    // The stretch the comparison is in: near a change, or between changes,
    // where the clocks lie the same apart throughout.
    bool located = false;
    bool nearChange = false;
    Time stretchEnd;
    // How far apart the clocks lie in the stretch, once known.
    Minutes apart;
    bool apartKnown = false;
    bool steppedOver = false;
    for (std::size_t checked = 0; theirs.IsSet() && theirs < horizon && checked < kMostCompared;
         ++checked) {
        if (!ours.IsSet()) {
            return false;
        }
        if (!located || theirs > stretchEnd) {
            located = true;
            const std::optional<ClockChanges::Stretch> stretch = changes.Around(theirs);
            nearChange = stretch && stretch->first <= theirs;
            stretchEnd = !stretch     ? horizon
                         : nearChange ? stretch->last
                                      : stretch->first - Minutes(1);
            apartKnown = false;
            steppedOver = false;
        }
        if (nearChange) {
            if (!same(theirs, ours)) {
                return false;
            }
        } else {
            if (!apartKnown) {
                apart = moved(theirs) - theirs;
                apartKnown = true;
            }
            if (ours - theirs != apart) {
                return false;
            }
            if (stepsOver && !steppedOver && apart == shift) {
                // The rest of the stretch, in one step.
                steppedOver = true;
                const Time last = there.PrevOccurrence(std::min(stretchEnd + Minutes(1), horizon),
                                                       kNoDefaultStart);
                const std::optional<std::int64_t> steps =
                    last > theirs ? StepsBetween(there, *period, theirs, last) : std::nullopt;
                if (steps) {
                    const std::int64_t most =
                        static_cast<std::int64_t>(kMostCompared - 1 - checked);
                    const std::int64_t taken = std::min(*steps, most);
                    const Time theirsThen = StepsAfter(there, *period, theirs, taken);
                    const Time oursThen = here.NextOccurrence(theirsThen + shift - Minutes(1),
                                                              false, kNoDefaultStart);
                    // Where the other series ends meanwhile, the occurrences
                    // are compared one by one up to the first it lacks.
                    if (oursThen == theirsThen + shift &&
                        StepsBetween(here, *PeriodOf(here), ours, oursThen) == taken) {
                        theirs = theirsThen;
                        ours = oursThen;
                        checked += static_cast<std::size_t>(taken);
                    }
                }
            }
        }
        theirs = there.NextOccurrence(theirs, false, kNoDefaultStart);
        ours = here.NextOccurrence(ours, false, kNoDefaultStart);
    }
    // A series that ends has no occurrence more on the other clock.
    return !(!theirs.IsSet() && ours.IsSet());
}

std::optional<AppointmentRepeatRule> ShiftedSeries(const AppointmentRepeatRule& there,
                                                   const xCal::TimeZone& from,
                                                   const xCal::TimeZone& to) {
    auto moved = [&](Time wallClock) {
        const Date wall(wallClock);
        return from.ToZone(to, xCal::Date{wall.mYear, wall.mMonth, wall.mDay},
                           xCal::Time{wall.mHour, wall.mMinute, 0, true, false});
    };
    const Time start = moved(there.mStart);
    if (start.GetValue() <= 0 || start > kLastCalendarMinute) {
        return std::nullopt;
    }

    // The series on the other clock: the start where the first one falls,
    // the days of the rule moved by as many days as the date moved.
    AppointmentRepeatRule here = there;
    here.mStart = start;
    const auto days =
        static_cast<int>((start.DateOnly() - there.mStart.DateOnly()).GetValue() / kMinutesPerDay);
    switch (there.mRepeatType) {
    case kRepeatWeekly:
        // The week begins a day later too, so that each day keeps its week.
        here.mRepeatDaysOfWeek =
            AppointmentRepeatRule::RelativeDaysOfWeek(there.mRepeatDaysOfWeek, -days);
        here.mRepeatStartOfWeek =
            static_cast<std::uint8_t>(((there.mRepeatStartOfWeek % 7 + days) % 7 + 7) % 7);
        break;
    case kRepeatMonthlyByWeek:
        // The start's weekday, in the start's week of the month where the
        // first clock's week no longer holds it.
        here.mRepeatDaysOfWeek = static_cast<std::uint8_t>(1 << start.DayOfWeek());
        break;
    default:
        break;
    }
    here.mRepeatLastTime = Time();
    if (there.mRepeatLastTime.IsSet()) {
        const Time last = there.PrevOccurrence(Time(), kNoDefaultStart);
        if (!last.IsSet()) {
            return std::nullopt;
        }
        const Date end(moved(last));
        here.mRepeatLastTime = Date(end.mYear, end.mMonth, end.mDay, 9, 0);
    }
    here.NormalizeRepeatDetails();
    return here;
}

namespace {

// The series laid out on one clock as a series on another, where each of
// its occurrences falls at the same instant.
std::optional<AppointmentRepeatRule> MovedSeries(const AppointmentRepeatRule& own,
                                                 const xCal::TimeZone& from,
                                                 const xCal::TimeZone& to) {
    AppointmentRepeatRule there = own;
    there.mExceptions.clear();
    const std::optional<AppointmentRepeatRule> here = ShiftedSeries(there, from, to);
    if (!here || !SameInstants(there, *here, from, to)) {
        return std::nullopt;
    }
    return here;
}

} // namespace

std::optional<AppointmentRepeatRule> LocalSeries(const AppointmentRepeatRule& own,
                                                 const xCal::TimeZone& zone) {
    return MovedSeries(own, zone, xCal::TimeZone());
}

std::optional<AppointmentRepeatRule> ZoneSeries(const AppointmentRepeatRule& local,
                                                const xCal::TimeZone& zone) {
    return MovedSeries(local, xCal::TimeZone(), zone);
}
