#include "Mac/Sources/ICalRecordMapping.h"

#include "Engine/Date.h"
#include "Engine/Time.h"
#include "Engine/WishRecord.h"
#include "Engine/WithDelayedAppointmentChanges.h"
#include "Engine/xCalRecur.h"
#include "Engine/xCalTimeZone.h"
#include "Platform/CFArray.h"
#include "Platform/CFDate.h"
#include "Platform/CalendarDate.h"
#include "Platform/ErrorCodeException.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/TimeZone.h"
#include "STL/AppointmentRecord.h"
#include "STL/CalendarRange.h"
#include "STL/HeldEventValues.h"
#include "STL/LocalSeries.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"
#include "storage/MWNumberTag.h"
#include "storage/MerrowDataDocument.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFCalendarDate.h>
#include <CoreFoundation/CFData.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreFoundation/CFPropertyList.h>
#include <CoreFoundation/CFTimeZone.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace Vantrell::Merrow {

const char* const kRecordEntityNameKey = "com.apple.syncservices.RecordEntityName";

namespace {

constexpr std::array<const char*, 7> kWeekdayNames = {"sunday",   "monday", "tuesday", "wednesday",
                                                      "thursday", "friday", "saturday"};

constexpr double kSecondsPerMinute = 60.0;
// A calendar's instants may carry fractions of a second, which no clock
// shows.
constexpr double kWithinASecond = 0.5;
constexpr double kNoonSeconds = 12.0 * 60.0 * 60.0;

constexpr std::int32_t kMinutesPerDay = 1440;

// The absolute time of a planner time taken as GMT, that is the day at
// 00:00 GMT for a date.
double AsGMT(Time time) {
    return double(time.GetValue() - kCFDateTimeBase.GetValue()) * kSecondsPerMinute;
}

RetainedCFTypeRef<CFDateRef> DateAt(CFAbsoluteTime at) {
    return RetainedCFTypeRef<CFDateRef>(CFDateCreate(nullptr, at));
}

// The instant of a planner time in the default time zone.
RetainedCFTypeRef<CFDateRef> DateOfTime(Time time) {
    return DateAt(time.AsAbsoluteTime());
}

// The day of a planner time at 12:00 GMT, the form all-day dates travel in.
RetainedCFTypeRef<CFDateRef> GMTNoonOfDay(Time time) {
    return DateAt(AsGMT(time.DateOnly()) + kNoonSeconds);
}

constexpr std::array<std::pair<xCal::Recur::Frequency, const char*>, 4> kFrequencyNames = {{
    {xCal::Recur::kDaily, "daily"},
    {xCal::Recur::kWeekly, "weekly"},
    {xCal::Recur::kMonthly, "monthly"},
    {xCal::Recur::kYearly, "yearly"},
}};

// The last second of a rule's UNTIL day, in the default time zone: the
// form the end of a rule travels in.
double UntilOfDay(Time day) {
    return (day.DateOnly() + Minutes(kMinutesPerDay - 1)).AsAbsoluteTime() + 59.0;
}

// Instants this far from 2001 lie centuries outside the planner's years
// either way; they are not held, whatever their zone.
constexpr double kFarthestSeconds = 1e11;

// A date as the calendar gives it: a plain date, or a date with its zone,
// at an instant that is a number.
std::optional<ICalDate> DateValue(CFTypeRef value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    std::optional<ICalDate> date;
    if (CFGetTypeID(value) == CFDateGetTypeID()) {
        date = ICalDate{
            Vantrell::CalendarDate(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)), nullptr),
            false};
    } else if (CFGetTypeID(value) == CFCalendarDateGetTypeID()) {
        const auto zoned = static_cast<CFCalendarDateRef>(value);
        date = ICalDate{Vantrell::CalendarDate(CFCalendarDateGetAbsoluteTime(zoned),
                                               CFCalendarDateGetTimeZone(zoned)),
                        true};
    }
    if (date && !std::isfinite(date->date.GetAbsoluteTime())) {
        return std::nullopt;
    }
    return date;
}

std::optional<ICalDate> DateUnder(const MacFramework::Dictionary& record, const char* key) {
    return DateValue(CFDictionaryGetValue(record, MacFramework::String::UTF8(key).Get()));
}

// The dates of an array (other values are passed over).
std::vector<ICalDate> DatesUnder(const MacFramework::Dictionary& record, const char* key) {
    std::vector<ICalDate> dates;
    Vantrell::CFArray array;
    if (record.Get(key, array)) {
        const CFIndex count = CFArrayGetCount(array);
        for (CFIndex index = 0; index < count; ++index) {
            if (const std::optional<ICalDate> date =
                    DateValue(CFArrayGetValueAtIndex(array, index))) {
                dates.push_back(*date);
            }
        }
    }
    return dates;
}

MacFramework::String ZoneName(const Vantrell::CalendarDate& date) {
    return MacFramework::String::Retain(
        CFTimeZoneGetName(static_cast<CFTimeZoneRef>(date.GetTimeZone())));
}

// The wall clock of the date on the zone's clock (GMT for null).
CFGregorianDate WallClock(const ICalDate& date, CFTimeZoneRef zone) {
    return CFAbsoluteTimeGetGregorianDate(date.date.GetAbsoluteTime(), zone);
}

bool IsFar(const ICalDate& date) {
    return std::abs(date.date.GetAbsoluteTime()) > kFarthestSeconds;
}

// Whether a date is an event's start (or a point in time) or its end, which
// may lie at the end of the calendar's last day.
enum class DateRole { kPoint, kEnd };

std::optional<Time> Held(DateRole role, const xCal::TimeZone& zone, const xCal::Date& date,
                         const xCal::Time& time) {
    return role == DateRole::kEnd ? HeldLocalEnd(zone, date, time)
                                  : HeldLocalTime(zone, date, time);
}

// The time the local clock shows at the date's instant, in whole minutes;
// none outside the range. The instant itself is read, never the date's wall
// clock: a time its own zone shows twice (New York's second 01:30) is the
// instant it is, which another clock shows once.
std::optional<Time> HeldTime(const ICalDate& date, DateRole role = DateRole::kPoint) {
    if (IsFar(date)) {
        return std::nullopt;
    }
    const Time local = Time::AtAbsoluteTime(date.date.GetAbsoluteTime());
    if (local.GetValue() <= 0 ||
        local > (role == DateRole::kEnd ? kCalendarEnd : kLastCalendarMinute)) {
        return std::nullopt;
    }
    return local;
}

// Whether the local time read from a date stands for the date's own
// instant, to the minute (an old offset may hold seconds, which local times
// drop). A local time the local clock shows twice stands for the first of
// the two: an instant at the second has no local time of its own.
bool NamesItsInstant(Time local, const ICalDate& date) {
    return std::abs(local.AsAbsoluteTime() - date.date.GetAbsoluteTime()) < kSecondsPerMinute;
}

// The instant at which an event ends that starts at the instant `startsAt`,
// which the local clock shows as `start`, and ends when that clock shows
// `end`. Of two instants the clock shows the end at (in the hour it repeats
// when it is put back), the first that is not before the start: an event
// that starts at the second pass ends in it too. Where the clock's offset
// held seconds at both ends (as Monrovia's did before 1972), the end keeps
// the seconds of the start's instant, which the planner's minutes drop.
double EndInstant(Time start, Time end, double startsAt) {
    const Vantrell::TimeZone system = Vantrell::TimeZone::System();
    double at = end.AsAbsoluteTime();
    const double phase = startsAt - start.AsAbsoluteTime();
    if (phase > 0 && phase < kSecondsPerMinute &&
        std::fmod(CFTimeZoneGetSecondsFromGMT(system, at), kSecondsPerMinute) ==
            std::fmod(CFTimeZoneGetSecondsFromGMT(system, startsAt), kSecondsPerMinute)) {
        return at + phase;
    }
    if (at < startsAt) {
        const double second = AsGMT(end) - CFTimeZoneGetSecondsFromGMT(system, startsAt);
        if (second >= startsAt && Time::AtAbsoluteTime(second) == end) {
            at = second;
        }
    }
    return at;
}

// The instant the calendar keeps for a date the planner holds as `held`: a
// time travels in whole minutes of the clock it is given on, its zone's or,
// for a plain date, GMT's or the local one's (an offset of the local clock
// that holds seconds, as Monrovia's did before 1972, makes neither a broken
// one). Else it keeps the minute the planner holds, where that stands for
// the date's instant, and else drops the seconds of its own clock.
double KeptAt(const ICalDate& date, Time held) {
    const double at = date.date.GetAbsoluteTime();
    const CFTimeZoneRef zone =
        date.zoned ? static_cast<CFTimeZoneRef>(date.date.GetTimeZone()) : nullptr;
    const double seconds = WallClock(date, zone).second;
    if (seconds == 0) {
        return at;
    }
    const double minute =
        date.zoned ? Time::AtAbsoluteTime(at, zone).AsAbsoluteTime(zone) : held.AsAbsoluteTime();
    return std::abs(minute - at) < kSecondsPerMinute ? minute : at - seconds;
}

// The date's day: a plain date's day in GMT (rounded to the minute, as the
// planner writes days at 12:00 GMT), a zoned one's in its zone.
xCal::Date DayOf(const ICalDate& date) {
    CFGregorianDate wall{};
    if (date.zoned) {
        wall = WallClock(date, static_cast<CFTimeZoneRef>(date.date.GetTimeZone()));
    } else {
        const double minute = std::round(date.date.GetAbsoluteTime() / 60.0) * 60.0;
        wall = CFAbsoluteTimeGetGregorianDate(minute, nullptr);
    }
    return {wall.year, wall.month, wall.day};
}

// The days at whose time of day (seconds into the day) the clock of some
// zone shows the instant: every zone's clock runs a whole number of quarter
// hours off GMT, from 12 hours behind to 14 ahead.
std::vector<xCal::Date> DaysShowing(double at, int secondsIntoDay) {
    constexpr int kQuarterHour = 900;
    std::vector<xCal::Date> days;
    for (int ahead = -12 * 3600; ahead <= 14 * 3600; ahead += kQuarterHour) {
        const CFGregorianDate wall = CFAbsoluteTimeGetGregorianDate(at + ahead, nullptr);
        const xCal::Date day{wall.year, wall.month, wall.day};
        if (wall.hour * 3600 + wall.minute * 60 + static_cast<int>(std::floor(wall.second)) ==
                secondsIntoDay &&
            std::find(days.begin(), days.end(), day) == days.end()) {
            days.push_back(day);
        }
    }
    return days;
}

int SecondsIntoDay(const CFGregorianDate& wall) {
    return wall.hour * 3600 + wall.minute * 60 + static_cast<int>(std::floor(wall.second));
}

xCal::Date DayOfWall(const CFGregorianDate& wall) {
    return {wall.year, wall.month, wall.day};
}

// The last day of a series of days as the calendar gives it: the day of
// the clock it was given on, where that can be told. One given with its
// zone, that zone's day. A plain instant: at midnight or noon GMT, where
// the calendar keeps its days, that day; at the end of a day (23:59:59, as
// the planner sends it) or at noon on the local clock, that local day; at
// the end of a day or at noon on one zone's clock alone, that zone's day.
// Where two clocks show the same time on different days (the end of a day
// 14 hours ahead of GMT and 10 hours behind it), which one the sender ran
// is not known: the day in GMT, and `doubtful` set, so that it is said. Any
// other instant ends on its day in GMT. Not rounded to the minute: an end a
// moment before midnight GMT ends that day.
xCal::Date EndDayOf(const ICalDate& date, bool& doubtful) {
    constexpr int kNoon = 12 * 3600;
    constexpr int kEndOfDay = 24 * 3600 - 1;
    doubtful = false;
    if (date.zoned) {
        return DayOf(date);
    }
    const CFGregorianDate gmt = WallClock(date, nullptr);
    const CFGregorianDate local = WallClock(date, Vantrell::TimeZone::System());
    const int inGMTDay = SecondsIntoDay(gmt);
    const int inLocalDay = SecondsIntoDay(local);
    if (inGMTDay == 0 || inGMTDay == kNoon) {
        // The noon of another day on the planner's own clock.
        doubtful = inLocalDay == kNoon && !(DayOfWall(local) == DayOfWall(gmt));
        return DayOfWall(gmt);
    }
    if (inLocalDay == kEndOfDay || inLocalDay == kNoon) {
        return DayOfWall(local);
    }
    for (const int time : {kEndOfDay, kNoon}) {
        const std::vector<xCal::Date> days = DaysShowing(date.date.GetAbsoluteTime(), time);
        if (days.size() == 1) {
            return days.front();
        }
        if (!days.empty()) {
            doubtful = true;
            break;
        }
    }
    return DayOfWall(gmt);
}

// Local midnight of the date's day; none outside the range.
std::optional<Time> HeldDay(const ICalDate& date, DateRole role = DateRole::kPoint) {
    if (IsFar(date)) {
        return std::nullopt;
    }
    return Held(role, xCal::TimeZone(), DayOf(date), {});
}

std::optional<Time> HeldDate(const ICalDate& date, bool dateOnly,
                             DateRole role = DateRole::kPoint) {
    return dateOnly ? HeldDay(date, role) : HeldTime(date, role);
}

MacFramework::String SystemZoneName() {
    const Vantrell::TimeZone system = Vantrell::TimeZone::System();
    return MacFramework::String::Retain(CFTimeZoneGetName(system));
}

// The name of the zone a date is given in; empty for a plain date, or one in
// the zone the planner runs in.
MacFramework::String ZoneOf(const std::optional<ICalDate>& date) {
    if (!date || !date->zoned) {
        return {};
    }
    const MacFramework::String name = ZoneName(date->date);
    if (name == SystemZoneName()) {
        return {};
    }
    return name;
}

MacFramework::String ZoneOfDate(const MacFramework::Dictionary& record, const char* key) {
    return ZoneOf(DateUnder(record, key));
}

void SetDate(MacFramework::MutableDictionary& record, const char* key, const ICalDate& date) {
    if (date.zoned) {
        record.Set(key, date.date);
    } else {
        record.Set(key, static_cast<CFTypeRef>(DateAt(date.date.GetAbsoluteTime()).Get()));
    }
}

void AppendDates(Vantrell::CFMutableArray& array, const std::vector<ICalDate>& dates) {
    for (const ICalDate& date : dates) {
        if (date.zoned) {
            const RetainedCFTypeRef<CFCalendarDateRef> value(CFCalendarDateCreate(
                nullptr, date.date.GetAbsoluteTime(), date.date.GetTimeZone()));
            CFArrayAppendValue(array, value.Get());
        } else {
            CFArrayAppendValue(array, DateAt(date.date.GetAbsoluteTime()).Get());
        }
    }
}

void SetDates(MacFramework::MutableDictionary& record, const char* key,
              const std::vector<ICalDate>& dates) {
    if (dates.empty()) {
        return;
    }
    Vantrell::CFMutableArray array;
    AppendDates(array, dates);
    record.Set(key, static_cast<CFTypeRef>(static_cast<CFMutableArrayRef>(array)));
}

// A digest (64-bit FNV-1a) of values, to tell whether they changed.
class Digest {
public:
    void Add(std::uint64_t value) {
        for (int byte = 0; byte < 8; ++byte) {
            mValue = (mValue ^ ((value >> (8 * byte)) & 0xFF)) * 0x100000001B3ULL;
        }
    }
    void Add(const std::string& text) {
        Add(text.size());
        for (const char c : text) {
            Add(static_cast<std::uint64_t>(static_cast<unsigned char>(c)));
        }
    }
    void Add(CFTypeRef value);
    // Never 0, which stands for none.
    std::uint64_t Value() const { return mValue == 0 ? 1 : mValue; }

private:
    std::uint64_t mValue = 0xCBF29CE484222325ULL;
};

void Digest::Add(CFTypeRef value) {
    if (value == nullptr) {
        Add(std::uint64_t{0});
        return;
    }
    const CFTypeID type = CFGetTypeID(value);
    Add(static_cast<std::uint64_t>(type));
    if (type == CFStringGetTypeID()) {
        Add(MacFramework::String::Retain(static_cast<CFStringRef>(value)).to_utf8());
    } else if (type == CFNumberGetTypeID()) {
        double number = 0;
        CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberFloat64Type, &number);
        Add(std::bit_cast<std::uint64_t>(number));
    } else if (type == CFArrayGetTypeID()) {
        const auto array = static_cast<CFArrayRef>(value);
        const CFIndex count = CFArrayGetCount(array);
        Add(static_cast<std::uint64_t>(count));
        for (CFIndex index = 0; index < count; ++index) {
            Add(CFArrayGetValueAtIndex(array, index));
        }
    } else if (const std::optional<ICalDate> date = DateValue(value)) {
        Add(std::bit_cast<std::uint64_t>(date->date.GetAbsoluteTime()));
        Add(date->zoned ? ZoneName(date->date).to_utf8() : std::string());
    } else if (type == CFBooleanGetTypeID()) {
        Add(static_cast<std::uint64_t>(CFBooleanGetValue(static_cast<CFBooleanRef>(value))));
    }
}

// The appointment's schedule: with the event's own fields (the length and
// the excluded days), or the rule's alone.
std::uint64_t ScheduleDigest(const AppointmentRecord& appointment, bool event) {
    const AppointmentRepeatRule& schedule = appointment.GetSchedule();
    Digest digest;
    digest.Add(static_cast<std::uint64_t>(schedule.mStart.GetValue()));
    digest.Add(schedule.mSpecificTime);
    digest.Add(schedule.mRepeatType);
    digest.Add(schedule.mRepeatType == kRepeatNone
                   ? 0
                   : static_cast<std::uint64_t>(schedule.mRepeatLastTime.DateOnly().GetValue()));
    digest.Add(schedule.mRepeatFrequency);
    digest.Add(schedule.mRepeatDaysOfWeek);
    digest.Add(schedule.mRepeatStartOfWeek);
    digest.Add(static_cast<std::uint64_t>(schedule.mRepeatOccurrence));
    if (event) {
        digest.Add(static_cast<std::uint64_t>(appointment.GetDuration().GetValue()));
        for (const Time exception : schedule.mExceptions) {
            digest.Add(static_cast<std::uint64_t>(exception.GetValue()));
        }
    }
    return digest.Value();
}

// The task's due date, as the planner has it: its time, and whether it is
// a day.
std::uint64_t DueDigest(const WishRecord& task) {
    Digest digest;
    const bool due = task.GetScheduleType() == kScheduleByDueDate;
    digest.Add(due);
    digest.Add(due ? static_cast<std::uint64_t>(task.GetScheduledTime().GetValue()) : 0);
    digest.Add(task.IsDueDay());
    return digest.Value();
}

constexpr std::array<const char*, 12> kRuleKeys = {
    "frequency",    "interval",  "until",        "bydaydays", "bydayfreq",  "count",
    "weekstartday", "byyearday", "byweeknumber", "bysetpos",  "bymonthday", "bymonth"};

// What a pulled rule is applied to: its values, and its event's start as
// the calendar gives it.
std::uint64_t RuleDigest(const MacFramework::Dictionary& rule, const ICalRecord* event,
                         const AppointmentRecord& appointment) {
    Digest digest;
    for (const char* key : kRuleKeys) {
        digest.Add(CFDictionaryGetValue(rule, MacFramework::String::UTF8(key).Get()));
    }
    digest.Add(appointment.IsSpecificTime());
    if (event != nullptr && event->GetCalendarStart()) {
        const ICalDate& start = *event->GetCalendarStart();
        digest.Add(std::bit_cast<std::uint64_t>(start.date.GetAbsoluteTime()));
        digest.Add(start.zoned ? ZoneName(start.date).to_utf8() : std::string());
        for (const ICalDate& exception : event->GetCalendarExceptions()) {
            digest.Add(std::bit_cast<std::uint64_t>(exception.date.GetAbsoluteTime()));
        }
    } else {
        digest.Add(static_cast<std::uint64_t>(appointment.GetStartTime().GetValue()));
    }
    return digest.Value();
}

// A rule's values as an XML property list, and back: an end given with its
// zone keeps the zone's name beside its instant.
constexpr const char* kUntilZoneKey = "until zone";

std::string RuleText(const MacFramework::Dictionary& rule) {
    const RetainedCFTypeRef<CFMutableDictionaryRef> copy(
        CFDictionaryCreateMutableCopy(nullptr, 0, rule));
    const MacFramework::String until = MacFramework::String::UTF8("until");
    if (const std::optional<ICalDate> date = DateUnder(rule, "until")) {
        CFDictionarySetValue(copy.Get(), until.Get(), DateAt(date->date.GetAbsoluteTime()).Get());
        if (date->zoned) {
            const MacFramework::String zone = ZoneName(date->date);
            CFDictionarySetValue(copy.Get(), MacFramework::String::UTF8(kUntilZoneKey).Get(),
                                 zone.Get());
        }
    } else {
        CFDictionaryRemoveValue(copy.Get(), until.Get());
    }
    const RetainedCFTypeRef<CFDataRef> data(CFPropertyListCreateXMLData(nullptr, copy.Get()));
    if (!data) {
        return {};
    }
    return {reinterpret_cast<const char*>(CFDataGetBytePtr(data.Get())),
            static_cast<std::size_t>(CFDataGetLength(data.Get()))};
}

std::optional<MacFramework::Dictionary> RuleOfText(const std::string& text) {
    const RetainedCFTypeRef<CFDataRef> data(CFDataCreate(
        nullptr, reinterpret_cast<const UInt8*>(text.data()), static_cast<CFIndex>(text.size())));
    const RetainedCFTypeRef<CFPropertyListRef> list(
        CFPropertyListCreateFromXMLData(nullptr, data.Get(), kCFPropertyListImmutable, nullptr));
    if (!list || CFGetTypeID(list.Get()) != CFDictionaryGetTypeID()) {
        return std::nullopt;
    }
    const MacFramework::Dictionary read =
        MacFramework::Dictionary::Retain(static_cast<CFDictionaryRef>(list.Get()));
    MacFramework::String zone;
    Vantrell::CFDate until;
    if (!read.Get(kUntilZoneKey, zone) || !read.Get("until", until)) {
        return read;
    }
    MacFramework::MutableDictionary rule(read);
    const Vantrell::TimeZone named(CFTimeZoneCreateWithName(nullptr, zone.Get(), false));
    rule.Set("until", Vantrell::CalendarDate(CFDateGetAbsoluteTime(until), named));
    return MacFramework::Dictionary(rule);
}

bool SameDate(const std::optional<ICalDate>& a, const std::optional<ICalDate>& b) {
    if (!a || !b) {
        return !a && !b;
    }
    return a->zoned == b->zoned && a->date.GetAbsoluteTime() == b->date.GetAbsoluteTime() &&
           (!a->zoned || ZoneName(a->date) == ZoneName(b->date));
}

bool SameDates(const std::vector<ICalDate>& a, const std::vector<ICalDate>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const ICalDate& x, const ICalDate& y) { return SameDate(x, y); });
}

// The name a record goes by in the sync's log.
MacFramework::String NameOf(const MacFramework::Dictionary& record, const ICalRecord* bookkeeping) {
    MacFramework::String summary;
    if (record.Get("summary", summary) && !summary.empty()) {
        return summary;
    }
    return bookkeeping != nullptr ? bookkeeping->GetRecordID() : MacFramework::String();
}

MacFramework::String NameOf(const AppointmentRecord& appointment) {
    const Wish task = appointment.GetWish();
    return task ? task->GetName() : MacFramework::String();
}

} // namespace

MacFramework::String WeekdayToString(int weekday) {
    if (weekday < 0 || weekday >= static_cast<int>(kWeekdayNames.size())) {
        return {};
    }
    return MacFramework::String::UTF8(kWeekdayNames[static_cast<std::size_t>(weekday)]);
}

int StringToWeekday(const MacFramework::String& name) {
    const std::string text = name.to_utf8();
    for (std::size_t day = 0; day < kWeekdayNames.size(); ++day) {
        if (text == kWeekdayNames[day]) {
            return static_cast<int>(day);
        }
    }
    return 7;
}

void SetDictFromArray(MacFramework::MutableDictionary& dictionary, const char* key,
                      const std::vector<int>& values) {
    if (values.empty()) {
        return;
    }
    Vantrell::CFMutableArray array;
    for (const int value : values) {
        array.push_back(value);
    }
    dictionary.Set(key, static_cast<CFTypeRef>(static_cast<CFMutableArrayRef>(array)));
}

void PushArrayOfInts(const MacFramework::Dictionary& dictionary, const char* key,
                     std::vector<int>& values) {
    Vantrell::CFArray array;
    if (!dictionary.Get(key, array)) {
        return;
    }
    const CFIndex count = CFArrayGetCount(array);
    for (CFIndex index = 0; index < count; ++index) {
        std::int32_t value = 0;
        if (array.Get(static_cast<std::int32_t>(index), value)) {
            values.push_back(value);
        }
    }
}

ICalRecordMapping::ICalRecordMapping(MerrowDataDocument& document)
    : mDocument(document) {}

ICalRecordMapping::~ICalRecordMapping() = default;

ICalCalendarDB& ICalRecordMapping::GetDatabase() const {
    return mDocument.GetICalCalendarDB();
}

MacFramework::Dictionary
ICalRecordMapping::FormatCalendarRecord(const ICalCalendar& calendar) const {
    MacFramework::MutableDictionary record;
    record.Set(kRecordEntityNameKey, ICalCalendarDB::kCalendarEntityName);
    record.Set("title", calendar.GetName());
    record.Set("read only", calendar.IsReadOnly());
    return MacFramework::Dictionary(record);
}

MacFramework::String ICalRecordMapping::MaybeAttachMWNumber(const MacFramework::String& notes,
                                                            std::uint64_t number) const {
    if (!GetDatabase().GetAttachMWNumbers()) {
        return notes;
    }
    return AttachMWNumber(notes, number);
}

MacFramework::Dictionary ICalRecordMapping::FormatTaskRecord(WishRecord* task,
                                                             CFStringRef calendarID) const {
    MacFramework::MutableDictionary record;
    record.Set(kRecordEntityNameKey, ICalCalendarDB::kTaskEntityName);
    record.SetRelation("calendar", calendarID);
    record.Set("summary", task->GetName());
    record.SetStringOrNull("description", MaybeAttachMWNumber(task->GetNotes(), task->GetWishID()));
    if (task->GetScheduleType() == kScheduleByDueDate) {
        // A due date the planner did not change since the calendar had it,
        // or that still stands where the calendar has it, in the same form,
        // goes back as the calendar holds it, its zone and all: an edit that
        // leaves it alone never moves it there, whatever clock the planner
        // runs on now. A day goes as a day, a time as its instant.
        const ICalRecord* held = GetDatabase().FindRecord(task->GetWishID());
        const std::optional<ICalDate> kept =
            held != nullptr ? held->GetCalendarStart() : std::nullopt;
        const bool day = task->IsDueDay();
        const Time due = task->GetScheduledTime();
        if (kept && held->IsDueDay() == day &&
            (held->GetScheduleDigest() == DueDigest(*task) ||
             (day ? HeldDay(*kept) == due.DateOnly() : HeldTime(*kept) == due))) {
            SetDate(record, "due date", *kept);
        } else if (day) {
            // As days travel: the day at 00:00 GMT.
            record.Set("due date", static_cast<CFTypeRef>(DateAt(AsGMT(due.DateOnly())).Get()));
        } else {
            record.Set("due date", static_cast<CFTypeRef>(DateOfTime(due).Get()));
        }
        record.Set("due date is date only", day);
    }
    const bool done = task->IsDone();
    record.Set("status", MacFramework::String::UTF8(done ? "completed" : "none"));
    if (done) {
        record.Set("completion date",
                   static_cast<CFTypeRef>(DateOfTime(task->GetLastDone()).Get()));
    }
    return MacFramework::Dictionary(record);
}

ICalRecordMapping::Read ICalRecordMapping::ReadDate(const MacFramework::Dictionary& record,
                                                    const char* key, bool dateOnly, Time& time,
                                                    std::optional<ICalDate>& kept, bool whole) {
    kept = DateUnder(record, key);
    if (!kept) {
        return Read::kAbsent;
    }
    // An event's end may lie at the end of the calendar's last day.
    const DateRole role = std::string_view(key) == "end date" ? DateRole::kEnd : DateRole::kPoint;
    const std::optional<Time> held = HeldDate(*kept, dateOnly, role);
    if (!held) {
        ReportNotTaken(NameOf(record, nullptr), key,
                       MacFramework::String::Localized("DATE_NOT_HELD"));
        return Read::kNotHeld;
    }
    time = *held;
    // A value the planner keeps in another form goes back as it keeps it:
    // a time in whole minutes, a plain day at 12:00 GMT. A day given with
    // its zone is kept as it is. A time keeps its instant, to the minute:
    // of a time the clock shows twice, the planner's time alone does not
    // tell which instant the calendar has.
    if (dateOnly && kept->zoned) {
        return Read::kHeld;
    }
    // A due day goes back as the calendar gave it: the planner keeps it a
    // day.
    if ((dateOnly && std::string_view(key) == "due date") || (!dateOnly && !whole)) {
        return Read::kHeld;
    }
    const double keptAt = dateOnly ? AsGMT(time) + kNoonSeconds : KeptAt(*kept, time);
    if (keptAt != kept->date.GetAbsoluteTime()) {
        kept->date = Vantrell::CalendarDate(keptAt, kept->date.GetTimeZone());
        if (kept->zoned) {
            FormatRecordProperty(key, kept->date);
        } else {
            FormatRecordProperty(key, DateAt(keptAt).Get());
        }
    }
    return Read::kHeld;
}

bool ICalRecordMapping::GetFormattedTime(const MacFramework::Dictionary& record, const char* key,
                                         Time& time) {
    std::optional<ICalDate> kept;
    return ReadDate(record, key, false, time, kept) == Read::kHeld;
}

bool ICalRecordMapping::GetFormattedGMTDateOnly(const MacFramework::Dictionary& record,
                                                const char* key, Time& time) {
    std::optional<ICalDate> kept;
    return ReadDate(record, key, true, time, kept) == Read::kHeld;
}

bool ICalRecordMapping::GetFormattedTime(const MacFramework::Dictionary& record, const char* key,
                                         Time& time, bool dateOnly) {
    return dateOnly ? GetFormattedGMTDateOnly(record, key, time)
                    : GetFormattedTime(record, key, time);
}

void ICalRecordMapping::ReportNotTaken(const MacFramework::String& record, const char* what,
                                       const MacFramework::String& why) {
    std::fprintf(stderr, "Merrow: the calendar sync did not take the %s of \"%s\": %s\n", what,
                 record.to_utf8().c_str(), why.to_utf8().c_str());
}

void ICalRecordMapping::ReportRounded(const MacFramework::String& record, const char* what,
                                      const MacFramework::String& why) {
    std::fprintf(stderr,
                 "Merrow: the calendar sync took the %s of \"%s\" as near as the planner holds "
                 "it: %s\n",
                 what, record.to_utf8().c_str(), why.to_utf8().c_str());
}

bool ICalRecordMapping::GetFormattedNote(const MacFramework::Dictionary& record, const char* key,
                                         MacFramework::String& notes) {
    MacFramework::String text;
    if (!record.Get(key, text)) {
        return false;
    }
    notes = DeleteMWNumber(text);
    if (!(notes == text)) {
        FormatRecordProperty(key, notes);
    }
    return true;
}

void ICalRecordMapping::UpdateTask(ICalRecord* record, const MacFramework::Dictionary& dictionary,
                                   WishRecord* task) {
    MacFramework::String notes;
    GetFormattedNote(dictionary, "description", notes);
    task->SetNotes(notes);

    bool dateOnly = false;
    dictionary.Get("due date is date only", dateOnly);
    Time due;
    std::optional<ICalDate> kept;
    // A due date the planner cannot hold leaves the task's own. A time keeps
    // its seconds in the calendar: the planner holds its minute, said.
    const Read read = ReadDate(dictionary, "due date", dateOnly, due, kept, false);
    if (read == Read::kHeld) {
        if (dateOnly) {
            // A day, which the task holds as one: at the usual start of an
            // appointment, or where it already stands on that day.
            due = task->IsDueDay() && task->GetScheduledTime().DateOnly() == due
                      ? task->GetScheduledTime()
                      : due + mDocument.GetDefaultAppointmentStartTime();
        } else if (const double dropped = kept->date.GetAbsoluteTime() - due.AsAbsoluteTime();
                   dropped > 0 && dropped < kSecondsPerMinute && NamesItsInstant(due, *kept)) {
            ReportRounded(NameOf(dictionary, record), "due date",
                          MacFramework::String::Localized(
                              "DUE_SECONDS_NOT_HELD",
                              "a task's due time from the calendar given within a minute"));
        }
        task->SetWishScheduleType(kScheduleByDueDate);
        task->SetWishDueDate(due, dateOnly);
    } else if (read == Read::kAbsent && task->GetScheduleType() == kScheduleByDueDate) {
        task->SetWishScheduleType(kScheduleNone);
    }
    // What the calendar now holds of the due date, beside the task's own.
    if (record != nullptr) {
        record->SetCalendarDates(kept, std::nullopt, {});
        record->SetDueDay(dateOnly && kept.has_value());
        record->SetScheduleDigest(DueDigest(*task));
    }

    MacFramework::String status;
    const bool completed =
        dictionary.Get("status", status) && status == MacFramework::String::UTF8("completed");
    if (completed) {
        if (!task->IsDone()) {
            task->ToggleWishDone(mDocument);
        }
        Time completion;
        if (GetFormattedTime(dictionary, "completion date", completion)) {
            task->SetWishLastDone(completion);
        }
    } else if (task->IsDone()) {
        task->ToggleWishDone(mDocument);
    }
}

void ICalRecordMapping::ModifyTask(ICalRecord* record, const MacFramework::Dictionary& dictionary) {
    if (record->GetWishID() == 0) {
        return;
    }
    const Wish task = mDocument.FindWish(record->GetWishID());
    if (!task) {
        return;
    }
    MacFramework::String summary;
    if (dictionary.Get("summary", summary)) {
        task->SetName(summary);
    }
    UpdateTask(record, dictionary, task.Get());
    GetDatabase().MoveWishOnCalendarChange(task.Get(), dictionary);
}

void ICalRecordMapping::AddTaskRecord(ICalRecord* record,
                                      const MacFramework::Dictionary& dictionary) {
    const Wish project = GetDatabase().FindProjectWish(dictionary);
    if (!project) {
        RefuseRecord();
        return;
    }
    // A task that stands for an occurrence or carries a repeat rule stays in
    // the bookkeeping only: its task is the main record's.
    if (dictionary.ContainsKey(MacFramework::String::UTF8("main task").Get()) ||
        dictionary.ContainsKey(MacFramework::String::UTF8("recurrences").Get())) {
        return;
    }
    MacFramework::String summary;
    dictionary.Get("summary", summary);
    const Wish task = mDocument.CreateWish(summary, project, 1);
    mAddedWishes.push_back(task);
    record->SetWishID(task.GetWishID());
    UpdateTask(record, dictionary, task.Get());
}

MacFramework::Dictionary ICalRecordMapping::FormatEventRecord(AppointmentRecord* appointment,
                                                              CFStringRef calendarID) const {
    MacFramework::MutableDictionary record;
    record.Set(kRecordEntityNameKey, ICalCalendarDB::kEventEntityName);
    record.SetRelation("calendar", calendarID);
    const Wish task = appointment->GetWish();
    if (task) {
        record.Set("summary", task->GetName());
    }
    record.SetStringOrNull("description", MaybeAttachMWNumber(appointment->GetNotes(),
                                                              appointment->GetAppointmentID()));
    const bool allDay = !appointment->IsSpecificTime();
    record.Set("all day", allDay);
    const Time start = appointment->GetStartTime();
    const ICalRecord* event =
        GetDatabase().FindRecord(appointment->GetAppointmentID(), kICalEventRecord);
    if (event != nullptr && event->GetCalendarStart() &&
        event->GetScheduleDigest() == ScheduleDigest(*appointment, true)) {
        // The schedule the calendar holds: its dates go back as it holds
        // them, with what the planner did not take of them.
        SetDate(record, "start date", *event->GetCalendarStart());
        if (event->GetCalendarEnd()) {
            SetDate(record, "end date", *event->GetCalendarEnd());
        }
        SetDates(record, "exception dates", event->GetCalendarExceptions());
    } else {
        // A start the planner holds where the calendar has it goes back as the
        // calendar holds it, its zone and all, and the end follows it: an
        // edit that leaves the start alone never moves the event there.
        const std::optional<ICalDate> keptStart =
            event != nullptr ? event->GetCalendarStart() : std::nullopt;
        const bool startKept =
            keptStart && HeldDate(*keptStart, allDay) == (allDay ? start.DateOnly() : start);
        if (allDay) {
            // A day travels as that day at 12:00 GMT, so that it is the same
            // day in every zone; the end is the day after the last day.
            const Minutes length = std::max<std::int32_t>(1, appointment->GetDuration());
            const Time end = start.DateOnly() + length + Minutes(kMinutesPerDay - 1);
            record.Set("start date", static_cast<CFTypeRef>(GMTNoonOfDay(start).Get()));
            record.Set("end date", static_cast<CFTypeRef>(GMTNoonOfDay(end).Get()));
            if (startKept) {
                SetDate(record, "start date", *keptStart);
                const std::optional<ICalDate>& keptEnd = event->GetCalendarEnd();
                if (keptEnd && HeldDate(*keptEnd, true, DateRole::kEnd) == end.DateOnly()) {
                    SetDate(record, "end date", *keptEnd);
                }
            }
        } else if (startKept) {
            // The end the planner shows, given in the start's zone.
            const double end = EndInstant(start, start + appointment->GetDuration(),
                                          keptStart->date.GetAbsoluteTime());
            SetDate(record, "start date", *keptStart);
            SetDate(record, "end date",
                    ICalDate{Vantrell::CalendarDate(end, keptStart->date.GetTimeZone()),
                             keptStart->zoned});
        } else if (const std::optional<Vantrell::TimeZone> zone = SendingZone(*appointment)) {
            // On the clock of the zone the series came in, which its rule
            // runs on.
            record.Set("start date", Vantrell::CalendarDate(start.AsAbsoluteTime(), *zone));
            record.Set("end date",
                       Vantrell::CalendarDate((start + appointment->GetDuration()).AsAbsoluteTime(),
                                              *zone));
        } else {
            record.Set("start date", static_cast<CFTypeRef>(DateOfTime(start).Get()));
            record.Set("end date", static_cast<CFTypeRef>(
                                       DateOfTime(start + appointment->GetDuration()).Get()));
        }
        // So do excluded dates that are the days the planner excludes.
        std::vector<Time> keptDays;
        if (startKept) {
            for (const ICalDate& date : event->GetCalendarExceptions()) {
                const std::optional<Time> held = HeldDate(date, allDay);
                if (held && (allDay || NamesItsInstant(*held, date))) {
                    keptDays.push_back(held->DateOnly());
                }
            }
            std::sort(keptDays.begin(), keptDays.end());
            keptDays.erase(std::unique(keptDays.begin(), keptDays.end()), keptDays.end());
        }
        if (startKept && keptDays == appointment->GetExceptions()) {
            SetDates(record, "exception dates", event->GetCalendarExceptions());
        } else {
            // The planner's own, and the calendar's excluded times at which
            // no occurrence of the planner's series falls (the second of two
            // times the local clock shows, say), or all of them where the
            // planner holds the event once (it refused the series, which
            // stays in the calendar): they exclude nothing here, and go back
            // as the calendar holds them.
            std::vector<ICalDate> nothing;
            if (startKept) {
                const bool once = appointment->GetRepeatType() == kRepeatNone;
                for (const ICalDate& date : event->GetCalendarExceptions()) {
                    const std::optional<Time> held = HeldDate(date, allDay);
                    if (once ||
                        (held && !allDay &&
                         (!NamesItsInstant(*held, date) ||
                          appointment->NextOccurrence(*held - Minutes(1), false) != *held))) {
                        nothing.push_back(date);
                    }
                }
            }
            const Vantrell::CFArray exceptions = ICalExceptions(appointment);
            Vantrell::CFMutableArray sent;
            for (CFIndex i = 0; i < CFArrayGetCount(exceptions); ++i) {
                CFArrayAppendValue(sent, CFArrayGetValueAtIndex(exceptions, i));
            }
            AppendDates(sent, nothing);
            if (CFArrayGetCount(sent) > 0) {
                record.Set("exception dates",
                           static_cast<CFTypeRef>(static_cast<CFMutableArrayRef>(sent)));
            }
        }
    }
    const ICalRecord* rule =
        GetDatabase().FindRecord(appointment->GetAppointmentID(), kICalRecurrenceRecord);
    if (rule) {
        record.SetRelation("recurrences", rule->GetRecordID().Get());
    }
    return MacFramework::Dictionary(record);
}

Vantrell::CFArray ICalRecordMapping::ICalExceptions(AppointmentRecord* appointment) const {
    Vantrell::CFMutableArray dates;
    const bool allDay = !appointment->IsSpecificTime();
    const Minutes timeOfDay = appointment->GetStartTime().TimeOnly();
    const std::optional<Vantrell::TimeZone> zone =
        allDay ? std::nullopt : SendingZone(*appointment);
    for (const Time exception : appointment->GetExceptions()) {
        const double at = allDay ? AsGMT(exception.DateOnly())
                                 : (exception.DateOnly() + timeOfDay).AsAbsoluteTime();
        if (IsExceptionMoved(appointment, Vantrell::CalendarDate(at, nullptr))) {
            continue;
        }
        if (zone) {
            const RetainedCFTypeRef<CFCalendarDateRef> date(
                CFCalendarDateCreate(nullptr, at, *zone));
            CFArrayAppendValue(dates, date.Get());
        } else {
            CFArrayAppendValue(dates, DateAt(at).Get());
        }
    }
    return Vantrell::CFArray(dates);
}

bool ICalRecordMapping::IsExceptionMoved(AppointmentRecord* appointment,
                                         const Vantrell::CalendarDate& date) const {
    const ICalCalendarDB& database = GetDatabase();
    const ICalRecord* event =
        database.FindRecord(appointment->GetAppointmentID(), kICalEventRecord);
    if (!event) {
        return false;
    }
    return std::any_of(event->GetDetachedIDs().begin(), event->GetDetachedIDs().end(),
                       [&](const MacFramework::String& identifier) {
                           const ICalRecord* detached = database.FindRecord(identifier.Get());
                           return detached && detached->GetOriginalDate() == date;
                       });
}

void ICalRecordMapping::UpdateEvent(ICalRecord* record, const MacFramework::Dictionary& dictionary,
                                    AppointmentRecord* appointment) {
    if (!record->GetMainRecordID().to_utf8().empty()) {
        mMovedEvents.insert(record->GetMainRecordID());
    }
    Vantrell::CalendarDate original;
    Vantrell::CFDate originalDate;
    if (dictionary.Get("original date", original)) {
        record->SetOriginalDate(original);
    } else if (dictionary.Get("original date", originalDate) &&
               std::isfinite(CFDateGetAbsoluteTime(originalDate))) {
        record->SetOriginalDate(Vantrell::CalendarDate(originalDate, nullptr));
    }
    if (!appointment) {
        return;
    }

    bool allDay = !appointment->IsSpecificTime();
    const bool allDayGiven = dictionary.Get("all day", allDay);
    // What the event's rule is applied to, before this change.
    const bool wasAllDay = !appointment->IsSpecificTime();
    const std::optional<ICalDate> startBefore = record->GetCalendarStart();
    const std::vector<ICalDate> exceptionsBefore = record->GetCalendarExceptions();
    const MacFramework::String zoneBefore = record->GetStartZone();
    // An event the planner cannot hold at its start is refused whole, as it
    // is: it comes again, and nothing of it is taken meanwhile. A time keeps
    // its seconds in the calendar, which goes on holding it as it gave it.
    Time start;
    std::optional<ICalDate> keptStart;
    const Read startRead = ReadDate(dictionary, "start date", allDay, start, keptStart, false);
    if (startRead == Read::kNotHeld) {
        RefuseRecord();
        return;
    }
    const MacFramework::String name = NameOf(dictionary, record);
    if (allDayGiven) {
        appointment->SetIsSpecificTime(!allDay);
    }
    if (startRead == Read::kHeld) {
        // A rule runs on the clock of the zone the start is kept in.
        record->SetStartZone(allDay ? MacFramework::String()
                                    : ZoneOfDate(dictionary, "start date"));
        if (allDay) {
            if (start != appointment->GetStartTime().DateOnly()) {
                appointment->SetStartTime(start.DateOnly());
            }
        } else {
            appointment->SetStartTime(start);
            // The planner holds whole minutes of its clock: a start the
            // calendar gives within one (to the second, or on a clock whose
            // offset held seconds then) stands at its beginning, said.
            const std::optional<ICalDate> given = DateUnder(dictionary, "start date");
            const double dropped =
                given ? given->date.GetAbsoluteTime() - start.AsAbsoluteTime() : 0;
            if (dropped > 0 && dropped < kSecondsPerMinute) {
                ReportRounded(name, "start date", StartRoundedReason());
            }
        }
    } else {
        keptStart = record->GetCalendarStart();
    }
    // An end the planner cannot hold, or one before the start, is no length,
    // as an imported file's: the event keeps its start without a length, and
    // the calendar keeps its end.
    // A timed end stays in the calendar as it gives it, seconds and all; the
    // planner holds the length to the nearest whole minute from the start it
    // holds, said where that is not the calendar's.
    Time end;
    std::optional<ICalDate> keptEnd;
    const Read endRead = ReadDate(dictionary, "end date", allDay, end, keptEnd, allDay);
    double givenLength = 0;
    if (endRead == Read::kHeld && !allDay) {
        const std::optional<ICalDate> givenStart = DateUnder(dictionary, "start date");
        givenLength =
            givenStart ? keptEnd->date.GetAbsoluteTime() - givenStart->date.GetAbsoluteTime() : 0;
    }
    if (endRead == Read::kNotHeld) {
        appointment->SetDuration(0);
    } else if (endRead == Read::kHeld) {
        const Time current = appointment->GetStartTime();
        bool unchanged = false;
        if (allDay) {
            const std::int32_t duration = appointment->GetDuration();
            const std::int32_t days =
                duration <= 0 ? kMinutesPerDay
                              : (duration + kMinutesPerDay - 1) / kMinutesPerDay * kMinutesPerDay;
            unchanged = end == current.DateOnly() + Minutes(days);
        }
        // The end is the local time whose instant, as the push gives it
        // back (EndInstant), is the calendar's: the event keeps the length
        // the calendar gives from the instant its start stands for. Where no
        // local time is that instant to the second, the nearest, said; an
        // end at the second of two times the local clock shows, after a
        // start that is not in that pass, has no local time of its own: the
        // one it reads as ends the event at another instant.
        bool endsAtItsInstant = true;
        bool exact = true;
        if (!allDay && keptStart && keptEnd) {
            const double startsAt = keptStart->date.GetAbsoluteTime();
            const double endsAt = keptEnd->date.GetAbsoluteTime();
            auto off = [&](Time at) {
                return std::abs(EndInstant(current, at, startsAt) - endsAt);
            };
            if (off(end) >= kWithinASecond) {
                Time nearest = end;
                for (const Time at : {end - Minutes(1), end + Minutes(1)}) {
                    if (off(at) < off(nearest) || (off(at) == off(nearest) && at > nearest)) {
                        nearest = at;
                    }
                }
                endsAtItsInstant = off(nearest) <= kSecondsPerMinute / 2;
                exact = false;
                end = nearest;
            }
            // A length of seconds that are not whole minutes.
            if (givenLength != 0 && std::abs(givenLength - (endsAt - startsAt)) >= kWithinASecond) {
                exact = false;
            }
        }
        if (!endsAtItsInstant) {
            appointment->SetDuration(0);
            ReportNotTaken(name, "end date",
                           MacFramework::String::Localized(
                               "END_SHOWN_TWICE", "an end at the second pass of a repeated hour"));
        } else if (!unchanged) {
            const std::int64_t minutes = std::int64_t(end.GetValue()) - current.GetValue();
            const EventLength verdict = CheckEventLength(current, minutes);
            if (verdict == EventLength::kHeld) {
                if (!exact) {
                    ReportRounded(name, "end date", LengthRoundedReason());
                }
                appointment->SetDuration(Minutes(static_cast<std::int32_t>(minutes)));
            } else {
                appointment->SetDuration(0);
                ReportNotTaken(name, "end date", EventLengthProblem(verdict));
            }
        }
    }
    MacFramework::String notes;
    if (GetFormattedNote(dictionary, "description", notes)) {
        appointment->SetNotes(notes);
    }
    // Each excluded date the planner can hold; of a series, each that is an
    // occurrence (an excluded time at which the series does not occur
    // excludes nothing).
    const std::vector<ICalDate> keptExceptions = DatesUnder(dictionary, "exception dates");
    std::vector<Time> exceptions;
    for (const ICalDate& date : keptExceptions) {
        if (const std::optional<Time> held = HeldDate(date, allDay)) {
            if (allDay || NamesItsInstant(*held, date)) {
                exceptions.push_back(*held);
            }
        } else {
            ReportNotTaken(name, "exception date",
                           MacFramework::String::Localized("DATE_NOT_HELD"));
        }
    }
    appointment->ClearExceptions();
    if (appointment->GetRepeatType() != kRepeatNone) {
        std::erase_if(exceptions, [&](Time at) {
            return appointment->NextOccurrence(at - Minutes(1), false) != at;
        });
    }
    for (Time& at : exceptions) {
        at = at.DateOnly();
    }
    appointment->SetExceptions(exceptions);
    record->SetCalendarDates(keptStart, keptEnd, keptExceptions);
    mMovedEvents.insert(record->GetRecordID());
    MacFramework::String summary;
    const Wish task = appointment->GetWish();
    if (task && dictionary.Get("summary", summary)) {
        task->SetName(summary);
    }
    NoteCalendarSchedule(appointment);
    // The calendar moved its series, or changed its excluded dates, and not
    // its rule: the rule goes on from where the event is now.
    ICalRecord* rule =
        GetDatabase().FindRecord(appointment->GetAppointmentID(), kICalRecurrenceRecord);
    if (rule != nullptr && !rule->GetCalendarRule().empty() &&
        (wasAllDay != allDay || !SameDate(startBefore, keptStart) ||
         !SameDates(exceptionsBefore, keptExceptions) || !(zoneBefore == record->GetStartZone()))) {
        if (const std::optional<MacFramework::Dictionary> values =
                RuleOfText(rule->GetCalendarRule())) {
            ApplyCalendarRule(rule, appointment, *values, false);
        }
    }
}

void ICalRecordMapping::AddEventRecord(ICalRecord* record,
                                       const MacFramework::Dictionary& dictionary) {
    ICalCalendarDB& database = GetDatabase();
    const ICalRecord* rule = nullptr;
    if (!record->GetRecurrenceID().to_utf8().empty()) {
        rule = database.FindRecord(record->GetRecurrenceID().Get());
    }
    if (rule && rule->GetAppointmentID() != 0) {
        const Context::Appointment appointment =
            mDocument.FindAppointment(rule->GetAppointmentID());
        if (appointment) {
            UpdateEvent(record, dictionary, appointment.Get());
            return;
        }
    }
    Wish task = database.FindRelatedWish(record);
    Wish project;
    if (!task) {
        project = database.FindProjectWish(dictionary);
        if (!project) {
            RefuseRecord();
            return;
        }
    }
    bool allDay = false;
    dictionary.Get("all day", allDay);
    Time start;
    std::optional<ICalDate> kept;
    if (ReadDate(dictionary, "start date", allDay, start, kept, false) != Read::kHeld) {
        // An event of no date, or of one the planner cannot hold, cannot be
        // placed; it comes again.
        RefuseRecord();
        return;
    }
    if (!task) {
        MacFramework::String summary;
        dictionary.Get("summary", summary);
        task = mDocument.CreateWish(summary, project, 1);
        mAddedWishes.push_back(task);
    }
    task->SetWishScheduleType(kScheduleByCalendar);
    const Context::Appointment appointment =
        mDocument.CreateAppointment(task.GetWishID(), start, !allDay, mDocument.NewAppointmentID());
    record->SetAppointmentID(appointment->GetAppointmentID());
    UpdateEvent(record, dictionary, appointment.Get());
}

void ICalRecordMapping::ModifyEvent(ICalRecord* record,
                                    const MacFramework::Dictionary& dictionary) {
    Context::Appointment appointment;
    if (record->GetAppointmentID() != 0) {
        appointment = mDocument.FindAppointment(record->GetAppointmentID());
    }
    UpdateEvent(record, dictionary, appointment.Get());
    if (appointment) {
        const Wish task = appointment->GetWish();
        if (task) {
            GetDatabase().MoveWishOnCalendarChange(task.Get(), dictionary);
        }
    }
}

MacFramework::Dictionary
ICalRecordMapping::FormatRecurrenceRecord(AppointmentRecord* appointment) const {
    const ICalCalendarDB& database = GetDatabase();
    // On the clock of the zone the series came in, with its days and end as
    // that clock shows them, so that each occurrence stays where it is.
    AppointmentRepeatRule schedule = appointment->GetSchedule();
    std::optional<xCal::TimeZone> clock;
    if (const std::optional<Vantrell::TimeZone> zone = SendingZone(*appointment)) {
        clock =
            xCal::TimeZone::Named(MacFramework::String::Retain(CFTimeZoneGetName(*zone)).to_utf8());
        if (clock) {
            if (std::optional<AppointmentRepeatRule> there = ZoneSeries(schedule, *clock)) {
                schedule = *there;
            } else {
                clock.reset();
            }
        }
    }
    xCal::Recur recur;
    AppointmentRecord::GetRecurrence(schedule, recur);

    MacFramework::MutableDictionary record;
    record.Set(kRecordEntityNameKey, ICalCalendarDB::kRecurrenceEntityName);
    const ICalRecord* owner =
        database.FindRecord(appointment->GetAppointmentID(), kICalEventRecord);
    if (!owner) {
        owner = database.FindRecord(appointment->GetWishID());
    }
    if (owner) {
        record.SetRelation("owner", owner->GetRecordID().Get());
    }
    bool repeats = false;
    for (const auto& [frequency, name] : kFrequencyNames) {
        if (recur.frequency == frequency) {
            record.Set("frequency", MacFramework::String::UTF8(name));
            repeats = true;
        }
    }
    if (recur.interval >= 0) {
        record.Set("interval", recur.interval);
    }
    SetDictFromArray(record, "byyearday", recur.byYearDay);
    SetDictFromArray(record, "byweeknumber", recur.byWeekNo);
    SetDictFromArray(record, "bysetpos", recur.bySetPos);
    SetDictFromArray(record, "bymonthday", recur.byMonthDay);
    SetDictFromArray(record, "bymonth", recur.byMonth);
    if (recur.count >= 0) {
        record.Set("count", recur.count);
    }
    // Always: without it the calendar's weeks begin on Monday, which moves
    // the weeks of a series repeating every few weeks from Sunday.
    if (repeats) {
        record.Set(
            "weekstartday",
            WeekdayToString(recur.weekStart != xCal::kNoWeekday ? recur.weekStart : xCal::kSunday));
    }
    if (!recur.byDay.empty()) {
        Vantrell::CFMutableArray days;
        Vantrell::CFMutableArray ordinals;
        for (const xCal::Recur::ByDayInfo& entry : recur.byDay) {
            const MacFramework::String name = WeekdayToString(entry.day);
            CFArrayAppendValue(days, static_cast<CFStringRef>(name));
            ordinals.push_back(entry.number);
        }
        record.Set("bydaydays", static_cast<CFTypeRef>(static_cast<CFMutableArrayRef>(days)));
        record.Set("bydayfreq", static_cast<CFTypeRef>(static_cast<CFMutableArrayRef>(ordinals)));
    }
    if (recur.untilDate.day > 0) {
        const Time day =
            Date(recur.untilDate.year, recur.untilDate.month, recur.untilDate.day, 0, 0);
        const double until =
            clock ? clock->AbsoluteTime(day + Minutes(kMinutesPerDay - 1)) + 59.0 : UntilOfDay(day);
        record.Set("until", static_cast<CFTypeRef>(DateAt(until).Get()));
    }
    return MacFramework::Dictionary(record);
}

void ICalRecordMapping::AddRecurrenceRecord(ICalRecord* record,
                                            const MacFramework::Dictionary& dictionary) {
    const Context::Appointment appointment = GetDatabase().FindRelatedAppointment(record);
    if (!appointment) {
        RefuseRecord();
        return;
    }
    record->SetCalendarRule(RuleText(dictionary));
    ApplyCalendarRule(record, appointment.Get(), dictionary, true);
}

void ICalRecordMapping::ApplyCalendarRule(ICalRecord* rule, AppointmentRecord* appointment,
                                          const MacFramework::Dictionary& dictionary, bool pulled) {
    const AppointmentID id = appointment->GetAppointmentID();
    const std::uint64_t digest =
        RuleDigest(dictionary, GetDatabase().FindRecord(id, kICalEventRecord), *appointment);
    // The rule refused before, of the event as it was: both stay as they
    // are, and so does the appointment.
    if (rule->GetRefusedDigest() == digest && rule->GetAppointmentID() == id) {
        if (pulled) {
            RefuseRecord();
        }
        return;
    }
    rule->SetAppointmentID(id);
    const MacFramework::String refusal = UpdateAppointmentFromRecurrence(appointment, dictionary);
    rule->SetRefusedDigest(refusal.empty() ? 0 : digest);
    NoteCalendarSchedule(appointment);
    if (!refusal.empty()) {
        ReportNotTaken(NameOf(*appointment), "repeat rule", refusal);
        if (pulled) {
            RefuseRecord();
        }
    }
}

MacFramework::String
ICalRecordMapping::UpdateAppointmentFromRecurrence(AppointmentRecord* appointment,
                                                   const MacFramework::Dictionary& dictionary) {
    // The rule as the calendar gives it; a weekday it does not name is no
    // rule, as in a rule's text.
    bool valid = true;
    xCal::Recur recur;
    MacFramework::String frequency;
    if (dictionary.Get("frequency", frequency)) {
        const std::string text = frequency.to_utf8();
        for (const auto& [value, name] : kFrequencyNames) {
            if (text == name) {
                recur.frequency = value;
            }
        }
    }
    std::int32_t number = 0;
    if (dictionary.Get("interval", number)) {
        recur.interval = number;
        recur.intervalGiven = true;
    }
    if (dictionary.Get("count", number)) {
        recur.count = number;
        recur.countGiven = true;
    }
    Vantrell::CFArray days;
    if (dictionary.Get("bydaydays", days)) {
        std::vector<int> ordinals;
        PushArrayOfInts(dictionary, "bydayfreq", ordinals);
        const CFIndex count = CFArrayGetCount(days);
        for (CFIndex index = 0; index < count; ++index) {
            MacFramework::String name;
            days.Get(static_cast<std::int32_t>(index), name);
            xCal::Recur::ByDayInfo entry;
            entry.number = static_cast<std::size_t>(index) < ordinals.size()
                               ? ordinals[static_cast<std::size_t>(index)]
                               : 0;
            entry.day = static_cast<xCal::Weekday>(StringToWeekday(name));
            valid = valid && entry.day != xCal::kNoWeekday;
            recur.byDay.push_back(entry);
        }
    }
    MacFramework::String weekStart;
    if (dictionary.Get("weekstartday", weekStart)) {
        recur.weekStart = static_cast<xCal::Weekday>(StringToWeekday(weekStart));
        valid = valid && recur.weekStart != xCal::kNoWeekday;
    }
    PushArrayOfInts(dictionary, "byyearday", recur.byYearDay);
    PushArrayOfInts(dictionary, "byweeknumber", recur.byWeekNo);
    PushArrayOfInts(dictionary, "bysetpos", recur.bySetPos);
    PushArrayOfInts(dictionary, "bymonthday", recur.byMonthDay);
    PushArrayOfInts(dictionary, "bymonth", recur.byMonth);

    // The event as the calendar gives it: its start, the clock of the zone
    // it is given in, its excluded dates.
    const ICalRecord* event =
        GetDatabase().FindRecord(appointment->GetAppointmentID(), kICalEventRecord);
    const bool allDay = !appointment->IsSpecificTime();
    const std::optional<ICalDate> calendarStart =
        event != nullptr ? event->GetCalendarStart() : std::nullopt;
    Time start = appointment->GetStartTime();
    if (calendarStart) {
        start = HeldDate(*calendarStart, allDay).value_or(start);
    }
    if (allDay) {
        start = start.DateOnly();
    }
    std::optional<xCal::TimeZone> zone = xCal::TimeZone();
    if (!allDay && event != nullptr && !event->GetStartZone().empty()) {
        zone = xCal::TimeZone::Named(event->GetStartZone().to_utf8());
    }
    const Time zoneStart = !zone || zone->IsLocal() ? start
                           : calendarStart
                               ? zone->WallClockAt(calendarStart->date.GetAbsoluteTime())
                               : zone->FromLocal(start);
    // The last day: a series of days ends with a day, a timed one at the
    // time its clock shows.
    bool endDoubtful = false;
    if (const std::optional<ICalDate> until = DateUnder(dictionary, "until")) {
        // A series of days ends with a day of the calendar, as its start and
        // excluded days are read. A timed one is an instant, given in UTC: on
        // the series' clock it may fall in an hour that clock shows twice.
        if (allDay) {
            recur.untilDate = EndDayOf(*until, endDoubtful);
        } else {
            const CFGregorianDate wall = WallClock(*until, nullptr);
            recur.untilDate = {wall.year, wall.month, wall.day};
            recur.untilTime = {wall.hour, wall.minute, static_cast<std::int32_t>(wall.second), true,
                               true};
        }
    }
    std::vector<Time> exceptions;
    if (event != nullptr && calendarStart) {
        for (const ICalDate& date : event->GetCalendarExceptions()) {
            // An instant no local time names is no occurrence the planner
            // holds, and excludes nothing.
            const std::optional<Time> held = HeldDate(date, allDay);
            if (held && (allDay || NamesItsInstant(*held, date))) {
                exceptions.push_back(*held);
            }
        }
    } else {
        for (const Time exception : appointment->GetExceptions()) {
            exceptions.push_back(exception.DateOnly() + (allDay ? Minutes(0) : start.TimeOnly()));
        }
    }
    // The occurrences that events detached from the series replace, whether
    // those came before the rule or come after it.
    if (event != nullptr) {
        for (const MacFramework::String& identifier : event->GetDetachedIDs()) {
            const ICalRecord* detached = GetDatabase().FindRecord(identifier.Get());
            if (detached == nullptr || detached->GetOriginalDate().IsNever()) {
                continue;
            }
            const ICalDate original{detached->GetOriginalDate(), false};
            const std::optional<Time> held = HeldDate(original, allDay);
            if (held && (allDay || NamesItsInstant(*held, original))) {
                exceptions.push_back(*held);
            }
        }
    }

    // Applied to the event as it came, single at its start, in one change.
    Vantrell::Merrow::WithDelayedAppointmentChanges scope(appointment);
    appointment->SetRepeatType(kRepeatNone);
    appointment->SetRepeatLastTime(Time());
    appointment->ClearExceptions();
    appointment->SetStartTime(start);
    if (!valid) {
        return MacFramework::String::Localized("The recurrence rule is not valid.");
    }
    if (!zone) {
        return MacFramework::String::Localized("The time zone of this date and time is not known.");
    }
    // A series is laid out on its zone's clock, where a start at the second
    // of two times that clock shows reads as the first, another instant.
    if (!allDay && calendarStart && !zone->IsLocal() &&
        std::abs(zone->AbsoluteTime(zoneStart) - calendarStart->date.GetAbsoluteTime()) >=
            kSecondsPerMinute) {
        return MacFramework::String::Localized(
            "RULE_START_SHOWN_TWICE",
            "calendar sync: a series whose start its own zone's clock shows twice, at the second");
    }
    const MacFramework::String refusal =
        appointment->ApplyForeignRule(recur, false, *zone, start, zoneStart, exceptions,
                                      MacFramework::String::Localized("RULE_NOT_HELD"));
    if (refusal.empty() && endDoubtful && appointment->GetRepeatLastTime().IsSet()) {
        ReportNotTaken(NameOf(*appointment), "last day of the repeat rule",
                       MacFramework::String::Localized(
                           "SERIES_END_DAY_UNSURE",
                           "calendar sync: a series of days whose end falls on one day on some "
                           "clocks and on the next on others; it ends on the day in GMT"));
    }
    return refusal;
}

void ICalRecordMapping::EndRepeat(AppointmentRecord* appointment) {
    const ICalRecord* event =
        GetDatabase().FindRecord(appointment->GetAppointmentID(), kICalEventRecord);
    appointment->SetRepeatType(kRepeatNone);
    if (event != nullptr && event->GetCalendarStart()) {
        const bool allDay = !appointment->IsSpecificTime();
        if (const std::optional<Time> start = HeldDate(*event->GetCalendarStart(), allDay)) {
            appointment->SetStartTime(allDay ? start->DateOnly() : *start);
        }
    }
    NoteCalendarSchedule(appointment);
}

void ICalRecordMapping::AddExceptionsForMovedEvents(AppointmentRecord* appointment) {
    const ICalCalendarDB& database = GetDatabase();
    const ICalRecord* event =
        database.FindRecord(appointment->GetAppointmentID(), kICalEventRecord);
    if (!event) {
        return;
    }
    const bool allDay = !appointment->IsSpecificTime();
    for (const MacFramework::String& identifier : event->GetDetachedIDs()) {
        const ICalRecord* detached = database.FindRecord(identifier.Get());
        if (!detached || detached->GetOriginalDate().IsNever()) {
            continue;
        }
        // A date the planner cannot hold names no occurrence of its own, nor
        // does an instant no local time names (the second of two times the
        // local clock shows): it replaced no occurrence the planner holds.
        const ICalDate original{detached->GetOriginalDate(), false};
        const std::optional<Time> held = HeldDate(original, allDay);
        if (held && (allDay || NamesItsInstant(*held, original))) {
            appointment->AddException(held->DateOnly());
        }
    }
    NoteCalendarSchedule(appointment);
}

void ICalRecordMapping::NoteCalendarSchedule(AppointmentRecord* appointment) {
    ICalCalendarDB& database = GetDatabase();
    const AppointmentID id = appointment->GetAppointmentID();
    if (ICalRecord* event = database.FindRecord(id, kICalEventRecord)) {
        event->SetScheduleDigest(ScheduleDigest(*appointment, true));
    }
    if (ICalRecord* rule = database.FindRecord(id, kICalRecurrenceRecord)) {
        rule->SetScheduleDigest(ScheduleDigest(*appointment, false));
    }
}

void ICalRecordMapping::PlaceEventsInSystemZone() {
    ICalCalendarDB& database = GetDatabase();
    const MacFramework::String zone = SystemZoneName();
    const MacFramework::String placed = database.GetPlacedZone();
    database.SetPlacedZone(zone);
    if (placed.empty() || placed == zone) {
        return;
    }
    const std::optional<xCal::TimeZone> before = xCal::TimeZone::Named(placed.to_utf8());
    for (const ICalRecordReference& record : database.RecordsOfType(kICalEventRecord)) {
        if (record->GetAppointmentID() == 0) {
            continue;
        }
        const Context::Appointment appointment =
            mDocument.FindAppointment(record->GetAppointmentID());
        if (appointment && appointment->IsSpecificTime()) {
            PlaceEventInSystemZone(record.Get(), appointment.Get(), before);
        }
    }
    for (const ICalRecordReference& record : database.RecordsOfType(kICalTaskRecord)) {
        if (record->GetWishID() == 0) {
            continue;
        }
        const Wish task = mDocument.FindWish(record->GetWishID());
        if (task && task->GetScheduleType() == kScheduleByDueDate) {
            PlaceDueDateInSystemZone(record.Get(), task.Get(), before);
        }
    }
}

void ICalRecordMapping::PlaceDueDateInSystemZone(ICalRecord* record, WishRecord* task,
                                                 const std::optional<xCal::TimeZone>& before) {
    const std::optional<ICalDate>& kept = record->GetCalendarStart();
    if (task->IsDueDay()) {
        // A day has no clock: the task stays due on it, on every clock.
        return;
    }
    if (kept && record->GetScheduleDigest() == DueDigest(*task)) {
        // As the calendar holds it.
        if (const std::optional<Time> due = HeldTime(*kept)) {
            task->SetWishScheduledTime(*due);
            record->SetScheduleDigest(DueDigest(*task));
        }
    } else if (before) {
        // Changed since the calendar had it, or not known how the calendar
        // holds it: the same instant on the new clock.
        const Time due = before->ToLocal(task->GetScheduledTime());
        if (due.GetValue() > 0 && due <= kLastCalendarMinute) {
            task->SetWishScheduledTime(due);
        }
    }
}

void ICalRecordMapping::PlaceEventInSystemZone(ICalRecord* record, AppointmentRecord* appointment,
                                               const std::optional<xCal::TimeZone>& before) {
    ICalRecord* rule =
        GetDatabase().FindRecord(appointment->GetAppointmentID(), kICalRecurrenceRecord);
    const std::optional<ICalDate> keptStart = record->GetCalendarStart();
    const bool asSynced = record->GetScheduleDigest() == ScheduleDigest(*appointment, true);
    const std::optional<Time> start =
        asSynced && keptStart ? HeldTime(*keptStart) : std::optional<Time>();
    Vantrell::Merrow::WithDelayedAppointmentChanges scope(appointment);
    if (start && rule != nullptr && !rule->GetCalendarRule().empty()) {
        // The calendar's own rule, laid out again from its start and
        // excluded dates as a pull in this zone lays it out.
        if (const std::optional<MacFramework::Dictionary> values =
                RuleOfText(rule->GetCalendarRule())) {
            record->SetStartZone(ZoneOf(keptStart));
            rule->SetRefusedDigest(0);
            ApplyCalendarRule(rule, appointment, *values, false);
        }
    } else if (start && appointment->GetRepeatType() == kRepeatNone) {
        appointment->SetStartTime(*start);
    } else if (before) {
        // The planner's own series (the calendar holds it as it was sent),
        // or one changed since the last sync: its times moved to the same
        // instants on the new clock, its days and end with its start's date.
        const AppointmentRepeatRule& schedule = appointment->GetSchedule();
        const std::optional<AppointmentRepeatRule> moved =
            ShiftedSeries(schedule, *before, xCal::TimeZone());
        if (!moved) {
            return;
        }
        std::vector<Time> exceptions;
        for (const Time exception : schedule.mExceptions) {
            exceptions.push_back(
                before->ToLocal(exception.DateOnly() + schedule.mStart.TimeOnly()).DateOnly());
        }
        appointment->SetSchedule(*moved);
        appointment->SetExceptions(exceptions);
        if (asSynced && keptStart) {
            record->SetStartZone(ZoneOf(keptStart));
        }
    } else {
        return;
    }
    if (!asSynced) {
        // The change the planner made since goes to the calendar at the
        // next sync, on the new clock.
        return;
    }
    // The length the calendar holds, where it is one.
    if (start && record->GetCalendarEnd()) {
        if (const std::optional<Time> end = HeldTime(*record->GetCalendarEnd(), DateRole::kEnd)) {
            const Time current = appointment->GetStartTime();
            const std::int64_t minutes = std::int64_t(end->GetValue()) - current.GetValue();
            if (CheckEventLength(current, minutes) == EventLength::kHeld) {
                appointment->SetDuration(Minutes(static_cast<std::int32_t>(minutes)));
            }
        }
    }
    // What the calendar holds is what the planner now shows.
    NoteCalendarSchedule(appointment);
}

void ICalRecordMapping::NoteSentEvent(ICalRecord* record, AppointmentRecord* appointment,
                                      const MacFramework::Dictionary& sent) {
    record->SetCalendarDates(DateUnder(sent, "start date"), DateUnder(sent, "end date"),
                             DatesUnder(sent, "exception dates"));
    record->SetStartZone(appointment->IsSpecificTime() ? ZoneOfDate(sent, "start date")
                                                       : MacFramework::String());
    record->SetScheduleDigest(ScheduleDigest(*appointment, true));
}

void ICalRecordMapping::NoteSentTask(ICalRecord* record, const WishRecord& task,
                                     const MacFramework::Dictionary& sent) {
    bool day = false;
    sent.Get("due date is date only", day);
    record->SetCalendarDates(DateUnder(sent, "due date"), std::nullopt, {});
    record->SetDueDay(day && DateUnder(sent, "due date").has_value());
    record->SetScheduleDigest(DueDigest(task));
}

bool ICalRecordMapping::RuleChangedSinceSynced(const ICalRecord& rule,
                                               const AppointmentRecord& appointment) const {
    return rule.GetScheduleDigest() != ScheduleDigest(appointment, false);
}

void ICalRecordMapping::NoteSentRule(ICalRecord* rule, const AppointmentRecord& appointment) {
    rule->SetRefusedDigest(0);
    rule->SetScheduleDigest(ScheduleDigest(appointment, false));
}

std::optional<Vantrell::TimeZone>
ICalRecordMapping::SendingZone(const AppointmentRecord& appointment) const {
    if (!appointment.IsSpecificTime()) {
        return std::nullopt;
    }
    const ICalRecord* event =
        GetDatabase().FindRecord(appointment.GetAppointmentID(), kICalEventRecord);
    if (event == nullptr || event->GetStartZone().empty()) {
        return std::nullopt;
    }
    const std::optional<xCal::TimeZone> zone =
        xCal::TimeZone::Named(event->GetStartZone().to_utf8());
    if (!zone || !ZoneSeries(appointment.GetSchedule(), *zone)) {
        return std::nullopt;
    }
    return Vantrell::TimeZone(
        CFTimeZoneCreateWithName(nullptr, event->GetStartZone().Get(), false));
}

} // namespace Vantrell::Merrow
