// An appointment as an xCal "vevent" element and as a recurrence rule.
#include "STL/AppointmentRecord.h"

#include "Engine/Context.h"
#include "Engine/Date.h"
#include "Engine/ExchangeNamespaces.h"
#include "Engine/ExchangeReading.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/WishRecord.h"
#include "Engine/WithDelayedAppointmentChanges.h"
#include "Engine/XMLOutputFlags.h"
#include "Engine/xCalRecur.h"
#include "Engine/xCalTimeZone.h"
#include "Platform/ErrorCodeException.h"
#include "STL/CalendarRange.h"
#include "STL/HeldEventValues.h"
#include "STL/LocalSeries.h"

#include <VantXML/XMLReader.h>
#include <VantXML/XMLWriter.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

using namespace Vantrell::Merrow;

namespace {

constexpr std::int32_t kLargestFrequency = std::numeric_limits<std::uint16_t>::max();

// How far a series without an end is followed to see that each of its
// occurrences falls where its rule says: the patterns that go wrong (a
// short month, a fifth week) come round with the calendar's, every 400
// years (a series of every fourth 29 February meets 2100, which has none).
constexpr std::int32_t kYearsChecked = 400;
constexpr std::size_t kMostOccurrencesChecked = 100000;

constexpr const char* kDateNotHeld = "DATE_NOT_HELD";

// A day and a minute: no clock is put back further than a day, so an
// occurrence later on a clock than this past an instant's reading there
// falls after that instant.
constexpr std::int32_t kMinutesPerDayPlusOne = 1441;

// A duration's minutes, in full: the scanner holds its total to 32 bits.
std::int64_t TotalMinutes(const xCal::Duration& duration, bool negative) {
    const std::int64_t total = std::int64_t(duration.days) * 1440 +
                               std::int64_t(duration.hours) * 60 + std::int64_t(duration.minutes) +
                               std::int64_t(duration.weeks) * 10080;
    return negative ? -total : total;
}

// An event's length on the local clock, in minutes, and whether it is the
// length the file gives, to the second. None where the end falls at the
// second of two times the local clock shows (in the hour it repeats when it
// goes back): no local end names it.
struct LocalLength {
    std::optional<std::int64_t> minutes;
    bool exact = true;
};

// The length on the local clock of an event that starts at `start` and ends
// `seconds` after the instant that start stands for: the event keeps the
// length the file gives from where the planner holds its start (a start
// whose seconds the planner drops takes its end with it), and its end is
// the time the local clock shows then, never a difference of two local
// readings. Where that is not a whole minute of the clock, the nearest.
LocalLength LengthFrom(Time start, double seconds) {
    const std::optional<LocalEnd> end = LocalEndAt(start.AsAbsoluteTime() + seconds);
    if (!end) {
        return {std::nullopt, true};
    }
    return {std::int64_t(end->time.GetValue()) - start.GetValue(), end->exact};
}

// The length on the local clock of an event that lasts the duration from
// its start, given on a zone's clock (the local one for a floating start):
// its weeks and days are the calendar's, the same clock time so many days
// on; its hours, minutes and seconds are time that passes, so that eight
// hours across the night the clocks go forward end an hour later on the
// clock. A date has no clock: all of its duration is the calendar's.
LocalLength LengthOf(const xCal::Duration& duration, bool negative, Time start, bool timed,
                     const xCal::TimeZone& zone, Time zoneStart) {
    if (!timed) {
        return {TotalMinutes(duration, negative)};
    }
    const std::int64_t sign = negative ? -1 : 1;
    const std::int64_t days = zoneStart.GetValue() + sign * (std::int64_t(duration.days) * 1440 +
                                                             std::int64_t(duration.weeks) * 10080);
    if (days <= 0 || days > kLastCalendarMinute.GetValue()) {
        // Beyond the calendar's days either way: no clock to read there.
        return {TotalMinutes(duration, negative)};
    }
    const double passed =
        60.0 * (std::int64_t(duration.hours) * 60 + std::int64_t(duration.minutes)) +
        duration.seconds;
    return LengthFrom(start, zone.AbsoluteTime(Time(static_cast<std::int32_t>(days))) -
                                 zone.AbsoluteTime(zoneStart) + double(sign) * passed);
}

// The duration written for a length on the local clock: its whole days as
// days, the same clock time so many days on, and the rest as the time that
// passes on the local clock to its end, to the second, so that a reader
// lands on the same end where the clocks change in between (an offset of
// old that held seconds makes seconds of it). A date has no clock, and a
// length that cannot be written so (one below 0, or one whose rest would
// run backwards out of a skipped hour) keeps its plain form.
xCal::Duration WrittenDuration(Time start, Minutes length, bool timed) {
    const xCal::Duration plain(length);
    if (!timed || length.GetValue() <= 0 ||
        std::int64_t(start.GetValue()) + length.GetValue() > kCalendarEnd.GetValue()) {
        return plain;
    }
    const std::int32_t days = length.GetValue() / 1440;
    const double passed =
        (start + length).AsAbsoluteTime() - (start + Minutes(days * 1440)).AsAbsoluteTime();
    if (passed < 0) {
        return plain;
    }
    const auto seconds = static_cast<std::int64_t>(std::llround(passed));
    const std::int64_t minutes = seconds / 60;
    xCal::Duration written;
    written.days = days;
    written.hours = static_cast<std::int32_t>(minutes / 60);
    written.minutes = static_cast<std::int32_t>(minutes % 60);
    written.seconds = static_cast<std::int32_t>(seconds % 60);
    written.total = static_cast<std::int32_t>(std::min<std::int64_t>(
        std::int64_t(days) * 1440 + minutes, std::numeric_limits<std::int32_t>::max()));
    return written;
}

void WriteXCalElement(VantXML::XMLWriter& writer, const char* name, const xCal::Text& text) {
    writer.StartElement(kXCalPrefix, name, nullptr);
    writer.WriteString(text);
    writer.EndElement();
}

xCal::Time TimeOf(const Date& date, bool hasTime) {
    return xCal::Time{date.mHour, date.mMinute, 0, hasTime, false};
}

// A date or date-and-time value of the standard xCal form (2024-01-15,
// 2024-01-15T09:00:00Z) in the basic form the scanners read.
VantXML::UnicodeString BasicDateForm(VantXML::UnicodeString text) {
    std::erase_if(text, [](unsigned short c) { return c == '-' || c == ':'; });
    return text;
}

bool IsStandardElement(const VantXML::XMLReader& reader, const char* localName) {
    return IsElement(reader, kICalendarNamespace, localName);
}

// A "recur" value of the standard form as the rule text: each part element
// becomes NAME=value, a repeated part one comma-separated list, FREQ first
// (the rule text must begin with it) and the others in the order given.
VantXML::UnicodeString ReadStandardRecur(VantXML::XMLReader& reader) {
    std::vector<std::pair<VantXML::UnicodeString, VantXML::UnicodeString>> parts;
    if (reader.IsNotEmptyElementRead()) {
        while (reader.MoveToSubElement()) {
            if (!VantXML::XMLReader::Equals(reader.GetName().namespaceURI, kICalendarNamespace)) {
                reader.Skip();
                continue;
            }
            VantXML::UnicodeString name = reader.GetName().localName;
            const bool isUntil = IsStandardElement(reader, "until");
            VantXML::UnicodeString value = ReadElementText(reader);
            if (isUntil) {
                value = BasicDateForm(value);
            }
            for (auto& c : name) {
                c = c >= 'a' && c <= 'z' ? static_cast<unsigned short>(c - 'a' + 'A') : c;
            }
            auto same = std::find_if(parts.begin(), parts.end(),
                                     [&](const auto& part) { return part.first == name; });
            if (same != parts.end()) {
                same->second += ',';
                same->second += value;
            } else if (VantXML::XMLReader::Equals(name, "FREQ")) {
                parts.insert(parts.begin(), {name, value});
            } else {
                parts.emplace_back(name, value);
            }
        }
    }
    VantXML::UnicodeString text;
    for (const auto& [name, value] : parts) {
        if (!text.empty()) {
            text += ';';
        }
        text += name;
        text += '=';
        text += value;
    }
    return text;
}

// A "period" value of the standard form in the text form of iCalendar: its
// start, "/", and its end or its duration.
VantXML::UnicodeString ReadStandardPeriod(VantXML::XMLReader& reader) {
    VantXML::UnicodeString start, rest;
    if (reader.IsNotEmptyElementRead()) {
        while (reader.MoveToSubElement()) {
            if (IsStandardElement(reader, "start")) {
                start = BasicDateForm(ReadElementText(reader));
            } else if (IsStandardElement(reader, "end")) {
                rest = BasicDateForm(ReadElementText(reader));
            } else if (IsStandardElement(reader, "duration")) {
                rest = ReadElementText(reader);
            } else {
                reader.Skip();
            }
        }
    }
    start += '/';
    start += rest;
    return start;
}

VantXML::UnicodeString ReadStandardValue(VantXML::XMLReader& reader,
                                         std::optional<std::string>& zone,
                                         std::optional<std::string>* range = nullptr);

// The TZID of a "parameters" element of the standard form, which the
// reader stands on: none when it names no zone, else the name as written
// (empty when the parameter holds none), from its "text" value element or
// from its own text where a writer left it bare. The RANGE parameter the
// same way, where it is asked for.
std::optional<std::string> ReadStandardTimeZone(VantXML::XMLReader& reader,
                                                std::optional<std::string>* range) {
    std::optional<std::string> zone;
    if (!reader.IsNotEmptyElementRead()) {
        return zone;
    }
    while (reader.MoveToSubElement()) {
        std::optional<std::string> unused;
        if (IsStandardElement(reader, "tzid")) {
            zone = ToString(ReadStandardValue(reader, unused)).to_utf8();
        } else if (range != nullptr && IsStandardElement(reader, "range")) {
            *range = ToString(ReadStandardValue(reader, unused)).to_utf8();
        } else {
            reader.Skip();
        }
    }
    return zone;
}

// The value of a property of the standard form: the typed value elements
// it holds (several of them, as in an EXDATE list, joined by commas), or
// its own text when a writer left the value bare; and the zone its TZID
// parameter names, and its RANGE where asked. Other parameters are passed
// over.
VantXML::UnicodeString ReadStandardValue(VantXML::XMLReader& reader,
                                         std::optional<std::string>& zone,
                                         std::optional<std::string>* range) {
    if (!reader.IsNotEmptyElementRead()) {
        return {};
    }
    // Text before the first child only: on an element, the reader's string
    // reading would go into that element.
    const std::int32_t kind = reader.GetNodeType();
    VantXML::UnicodeString text;
    if (kind == VantXML::XMLReader::kNodeText || kind == VantXML::XMLReader::kNodeCDATA) {
        text = reader.ReadString();
    }
    while (reader.MoveToSubElement()) {
        VantXML::UnicodeString value;
        if (IsStandardElement(reader, "parameters")) {
            zone = ReadStandardTimeZone(reader, range);
            continue;
        }
        if (IsStandardElement(reader, "recur")) {
            value = ReadStandardRecur(reader);
        } else if (IsStandardElement(reader, "period")) {
            value = ReadStandardPeriod(reader);
        } else if (IsStandardElement(reader, "date") || IsStandardElement(reader, "date-time")) {
            value = BasicDateForm(ReadElementText(reader));
        } else if (VantXML::XMLReader::Equals(reader.GetName().namespaceURI, kICalendarNamespace)) {
            value = ReadElementText(reader);
        } else {
            reader.Skip();
            continue;
        }
        if (!text.empty()) {
            text += ',';
        }
        text += value;
    }
    return text;
}

// The week a BYDAY number names, as the record holds it: 0 to 4 from the
// start of the month, -1 for the last week. Numbers beyond are taken as the
// nearest week the record can hold.
std::int8_t OccurrenceOf(std::int32_t number) {
    if (number < 0) {
        return -1;
    }
    return static_cast<std::int8_t>(std::min(number, 5) - 1);
}

// Whether the repeat fields can hold the rule's pattern of days at all:
// one weekday of one week of the month, the weekdays of a week, the
// start's day of the month or of the year. How far the series goes, and
// whether each of its occurrences falls where the rule says, is checked
// once the record holds it.
bool HoldsPattern(const xCal::Recur& recur, const Date& start) {
    if (!recur.bySecond.empty() || !recur.byMinute.empty() || !recur.byHour.empty() ||
        !recur.byYearDay.empty() || !recur.byWeekNo.empty() || !recur.bySetPos.empty()) {
        return false;
    }
    const bool yearly = recur.frequency == xCal::Recur::kYearly;
    if (!recur.byMonth.empty() &&
        (!yearly || recur.byMonth.size() != 1 || recur.byMonth[0] != start.mMonth)) {
        return false;
    }
    // The start's own day of the month, as a series by date repeats it.
    if (!recur.byMonthDay.empty() &&
        (recur.byMonthDay.size() != 1 || recur.byMonthDay[0] != start.mDay ||
         !recur.byDay.empty() || (!yearly && recur.frequency != xCal::Recur::kMonthly))) {
        return false;
    }
    switch (recur.frequency) {
    case xCal::Recur::kDaily:
        return recur.byDay.empty();
    case xCal::Recur::kWeekly:
        return std::all_of(recur.byDay.begin(), recur.byDay.end(),
                           [](const auto& entry) { return entry.number == 0; });
    case xCal::Recur::kMonthly:
    case xCal::Recur::kYearly: {
        if (recur.byDay.empty()) {
            return true;
        }
        // One weekday in the first to fifth or the last week of the month.
        const std::int32_t number = recur.byDay[0].number;
        if (recur.byDay.size() > 1 || number == 0 || number < -1 || number > 5) {
            return false;
        }
        // Without a month, a yearly rule counts the weeks of the year: its
        // first five weeks are January's, its last one is December's.
        return !yearly || !recur.byMonth.empty() || start.mMonth == (number > 0 ? 1 : 12);
    }
    default:
        return true;
    }
}

// Whether a rule's one day of the month is the last (-1), from a start on
// a last day that the repeat fields step to each month's last day: the 31st
// in a monthly rule, or in a yearly one without a month (every month of its
// years); in a yearly one of the start's month, that month's last day, but
// for 28 February, which would stay the 28th in leap years.
bool IsLastDayOfMonth(const xCal::Recur& recur, const Date& start) {
    if (recur.byMonthDay.size() != 1 || recur.byMonthDay[0] != -1 || !recur.byDay.empty()) {
        return false;
    }
    switch (recur.frequency) {
    case xCal::Recur::kMonthly:
        return start.mDay == 31;
    case xCal::Recur::kYearly:
        if (recur.byMonth.empty()) {
            return start.mDay == 31;
        }
        return recur.byMonth.size() == 1 && recur.byMonth[0] == start.mMonth &&
               start.mDay == Date::DaysInMonth(start.mYear, start.mMonth) &&
               !(start.mMonth == 2 && start.mDay == 28);
    default:
        return false;
    }
}

// Whether the text is a rule as this program writes it: the formatter's
// parts in its order, always an interval, no count, weekdays Sunday first
// and an end of day as the only time of UNTIL. Only there does a missing
// WKST mean Sunday, as this program meant it; another program's rule means
// Monday, as the standard says.
bool IsOwnRuleText(const xCal::Recur& recur, const VantXML::UnicodeString& text) {
    if (recur.interval < 1 || recur.count >= 0 || !recur.byMonthDay.empty() ||
        !recur.byMonth.empty() ||
        (recur.untilTime.hasTime && !(recur.untilTime == xCal::Time{23, 59, 59, true, false}))) {
        return false;
    }
    for (std::size_t i = 1; i < recur.byDay.size(); ++i) {
        if (recur.byDay[i].day <= recur.byDay[i - 1].day) {
            return false;
        }
    }
    try {
        return recur.Format() == text;
    } catch (const ErrorCodeException&) {
        return false;
    }
}

// The day mask of a weekly rule: the weekdays of its BYDAY entries without
// a number.
std::uint8_t WeeklyDays(const xCal::Recur& recur) {
    std::uint8_t mask = 0;
    for (const auto& entry : recur.byDay) {
        if (entry.number == 0 && entry.day <= xCal::kSaturday) {
            mask |= static_cast<std::uint8_t>(1 << entry.day);
        }
    }
    return mask;
}

// The rule's first weekday with an ordinal (the 2nd Tuesday), which a
// monthly rule by weekday repeats on; null when none has one.
const xCal::Recur::ByDayInfo* FirstNumberedDay(const xCal::Recur& recur) {
    for (const auto& entry : recur.byDay) {
        if (entry.number != 0 && entry.day <= xCal::kSaturday) {
            return &entry;
        }
    }
    return nullptr;
}

// The schedule as SetRecurrence leaves it, worked out on a copy: the
// setters' changes in their order, the start moved as they move it, and the
// normalisation at the end of the change scope.
AppointmentRepeatRule RuleAfter(AppointmentRepeatRule rule, const xCal::Recur& recur,
                                AppointmentRepeatType type, std::uint16_t frequency,
                                const xCal::Recur::ByDayInfo* numbered) {
    rule.mRepeatFrequency = frequency;
    rule.mRepeatType = type;
    auto setDays = [&](std::uint8_t mask) {
        if (mask != rule.mRepeatDaysOfWeek) {
            rule.mRepeatDaysOfWeek = mask;
            rule.AdjustStartForDaysOfWeek();
        }
    };
    if (type == kRepeatWeekly) {
        setDays(WeeklyDays(recur));
    } else if (type == kRepeatMonthlyByWeek && numbered) {
        setDays(static_cast<std::uint8_t>(1 << numbered->day));
        const std::int8_t occurrence = OccurrenceOf(numbered->number);
        if (occurrence != rule.mRepeatOccurrence) {
            rule.mRepeatOccurrence = occurrence;
            rule.AdjustStartForOccurrence();
        }
    }
    if (recur.untilDate.day >= 1) {
        rule.mRepeatLastTime =
            Date(recur.untilDate.year, recur.untilDate.month, recur.untilDate.day, 9, 0);
    }
    if (recur.weekStart <= xCal::kSaturday) {
        rule.mRepeatStartOfWeek = static_cast<std::uint8_t>(recur.weekStart);
    }
    rule.NormalizeRepeatDetails();
    return rule;
}

// Adds the days of the times to the record's exceptions in one change: one
// at a time, each storing and telling on its own, a long list took the
// square of its length.
void AddExceptionDays(AppointmentRecord& record, const std::vector<Time>& times) {
    if (times.empty()) {
        return;
    }
    std::vector<Time> days = record.GetExceptions();
    days.reserve(days.size() + times.size());
    for (const Time time : times) {
        days.push_back(time.DateOnly());
    }
    record.SetExceptions(days);
}

// The first occurrence of a series on the days of the week every few
// weeks, the weeks counted from the one the given start lies in (weeks that
// begin on the given day): the first of the days on or after the start in
// its own week, else the first of them in the week that many weeks on.
Time FirstOfEveryFewWeeks(Time start, std::uint8_t days, int weekStart, int weeks) {
    const int into = (start.DayOfWeek() - weekStart + 7) % 7;
    const Time weekBegins = start.DateOnly() - Minutes(into * 1440);
    for (const int week : {0, weeks}) {
        for (int i = 0; i < 7; ++i) {
            const Time at = weekBegins + Minutes((week * 7 + i) * 1440) + start.TimeOnly();
            if ((days & (1 << ((weekStart + i) % 7))) != 0 && at >= start) {
                return at;
            }
        }
    }
    return start;
}

int LowestBit(std::uint8_t mask) {
    for (int day = 0; day < 7; ++day) {
        if (mask & (1 << day)) {
            return day;
        }
    }
    return xCal::kNoWeekday;
}

} // namespace

void AppointmentRecord::GetRecurrence(xCal::Recur& recur) const {
    GetRecurrence(mSchedule, recur);
}

void AppointmentRecord::GetRecurrence(const AppointmentRepeatRule& rule, xCal::Recur& recur) {
    switch (rule.mRepeatType) {
    case kRepeatNone:
        recur.frequency = xCal::Recur::kOnce;
        break;
    case kRepeatDaily:
        recur.frequency = xCal::Recur::kDaily;
        break;
    case kRepeatWeekly:
        recur.frequency = xCal::Recur::kWeekly;
        for (int day = 0; day < 7; ++day) {
            if (rule.mRepeatDaysOfWeek & (1 << day)) {
                recur.byDay.push_back({0, static_cast<xCal::Weekday>(day)});
            }
        }
        break;
    case kRepeatMonthlyByWeek:
        recur.frequency = xCal::Recur::kMonthly;
        recur.byDay.push_back({rule.mRepeatOccurrence < 0 ? -1 : rule.mRepeatOccurrence + 1,
                               static_cast<xCal::Weekday>(LowestBit(rule.mRepeatDaysOfWeek))});
        break;
    case kRepeatMonthlyByDate:
        recur.frequency = xCal::Recur::kMonthly;
        break;
    case kRepeatYearly:
        recur.frequency = xCal::Recur::kYearly;
        break;
    default:
        recur.frequency = xCal::Recur::kUnset;
        break;
    }
    recur.interval = rule.mRepeatFrequency;
    if (rule.mRepeatLastTime.IsSet() && !rule.mRepeatLastTime.IsNever()) {
        const Date last(rule.mRepeatLastTime);
        recur.untilDate = xCal::Date{last.mYear, last.mMonth, last.mDay};
    }
    // Without it a reader takes Sunday, which moves the weeks of a series
    // repeating every few weeks.
    if (rule.mRepeatType != kRepeatNone && rule.mRepeatStartOfWeek != 0 &&
        rule.mRepeatStartOfWeek < 7) {
        recur.weekStart = static_cast<xCal::Weekday>(rule.mRepeatStartOfWeek);
    }
}

MacFramework::String AppointmentRecord::GetRecurrence() const {
    if (mSchedule.mRepeatType == kRepeatNone) {
        return MacFramework::String();
    }
    xCal::Recur recur;
    GetRecurrence(recur);
    return ToString(recur.Format());
}

AppointmentRecord::RepeatType AppointmentRecord::CheckRecurrence(const xCal::Recur& recur,
                                                                 std::uint16_t& frequency) {
    std::int32_t interval = recur.interval >= 1 ? recur.interval : 1;
    RepeatType type = kRepeatNone;
    switch (recur.frequency) {
    case xCal::Recur::kDaily:
        type = kRepeatDaily;
        break;
    case xCal::Recur::kWeekly:
        type = kRepeatWeekly;
        break;
    case xCal::Recur::kMonthly:
        type = recur.byDay.empty() ? kRepeatMonthlyByDate : kRepeatMonthlyByWeek;
        break;
    case xCal::Recur::kYearly:
        if (recur.byDay.empty()) {
            type = kRepeatYearly;
        } else {
            // A yearly rule on a weekday is a monthly-by-week rule every
            // twelve intervals; the start's month decides.
            type = kRepeatMonthlyByWeek;
            interval = interval > kLargestFrequency ? interval : interval * 12;
        }
        break;
    case xCal::Recur::kOnce:
        type = kRepeatNone;
        break;
    default:
        ThrowErrorCodeException(
            MacFramework::String::Localized(
                "The recurrence rule does not have a frequency which Merrow supports.")
                .to_utf8());
    }
    if (interval > kLargestFrequency) {
        ThrowErrorCodeException(
            MacFramework::String::Localized("The recurrence rule is not valid.").to_utf8());
    }
    frequency = static_cast<std::uint16_t>(interval);
    return type;
}

void AppointmentRecord::CheckRecurrence(const MacFramework::String& text, xCal::Recur& recur) {
    if (!recur.Parse(ToUnicode(text))) {
        ThrowErrorCodeException(
            MacFramework::String::Localized("The recurrence rule is not valid.").to_utf8());
    }
    std::uint16_t frequency = 0;
    CheckRecurrence(recur, frequency);
}

void AppointmentRecord::SetRecurrence(const xCal::Recur& recur) {
    ApplyRecurrence(recur, true);
}

void AppointmentRecord::ApplyRecurrence(const xCal::Recur& recur, bool refuseEndBeforeStart) {
    // Everything is checked before the first change, so a refused rule
    // leaves the record as it was.
    std::uint16_t frequency = 0;
    const RepeatType type = CheckRecurrence(recur, frequency);
    const xCal::Recur::ByDayInfo* numbered = FirstNumberedDay(recur);
    // A series whose start the rule moves past its end (the last Wednesday
    // of a month from the first, ending before it comes) would never occur,
    // and a calendar program reading it back would take the start for an
    // occurrence all the same: refused.
    if (refuseEndBeforeStart &&
        RuleAfter(mSchedule, recur, type, frequency, numbered).EndsBeforeItStarts()) {
        ThrowErrorCodeException(
            MacFramework::String::Localized("The recurrence rule ends before its first occurrence.")
                .to_utf8());
    }
    WithDelayedAppointmentChanges scope(this);
    SetRepeatFrequency(frequency);
    SetRepeatType(type);
    if (type == kRepeatWeekly) {
        SetRepeatDaysOfWeek(WeeklyDays(recur));
    } else if (type == kRepeatMonthlyByWeek && numbered) {
        SetRepeatDaysOfWeek(static_cast<std::uint8_t>(1 << numbered->day));
        SetRepeatOccurrence(OccurrenceOf(numbered->number));
    }
    if (recur.untilDate.day >= 1) {
        SetRepeatLastTime(
            Date(recur.untilDate.year, recur.untilDate.month, recur.untilDate.day, 9, 0));
    }
    if (recur.weekStart <= xCal::kSaturday) {
        SetRepeatStartOfWeek(static_cast<std::uint8_t>(recur.weekStart));
    }
}

void AppointmentRecord::SetRecurrence(const xCal::Recur& recur, const xCal::TimeZone& zone) {
    if (zone.IsLocal() || !IsSpecificTime()) {
        SetRecurrence(recur);
        return;
    }
    std::uint16_t frequency = 0;
    const RepeatType type = CheckRecurrence(recur, frequency);
    const xCal::Recur::ByDayInfo* numbered = FirstNumberedDay(recur);
    // The series on the zone's clock, from the start and the end as that
    // clock shows them.
    AppointmentRepeatRule there = mSchedule;
    there.mExceptions.clear();
    there.mStart = zone.FromLocal(mSchedule.mStart);
    if (there.mRepeatLastTime.IsSet() && recur.untilDate.day < 1) {
        there.mRepeatLastTime =
            zone.FromLocal(GetEffectiveRepeatLastTime()).DateOnly() + Minutes(9 * 60);
    }
    there = RuleAfter(there, recur, type, frequency, numbered);
    if (there.EndsBeforeItStarts()) {
        ThrowErrorCodeException(
            MacFramework::String::Localized("The recurrence rule ends before its first occurrence.")
                .to_utf8());
    }
    const std::optional<AppointmentRepeatRule> local = LocalSeries(there, zone);
    if (!local) {
        ThrowErrorCodeException(MacFramework::String::Localized("RULE_NOT_HELD").to_utf8());
    }
    SetSchedule(*local);
}

void AppointmentRecord::SetSchedule(const AppointmentRepeatRule& schedule) {
    // Through the setters, so that the record is stamped and its listeners
    // hear one change; then exactly the schedule, wherever the setters' own
    // adjustments moved the start.
    WithDelayedAppointmentChanges scope(this);
    SetRepeatFrequency(schedule.mRepeatFrequency);
    SetRepeatType(schedule.mRepeatType);
    SetRepeatStartOfWeek(schedule.mRepeatStartOfWeek);
    SetRepeatOccurrence(schedule.mRepeatOccurrence);
    SetRepeatDaysOfWeek(schedule.mRepeatDaysOfWeek);
    SetStartTime(schedule.mStart);
    SetRepeatLastTime(schedule.mRepeatLastTime);
    StoreSchedule(schedule);
}

void AppointmentRecord::SetRecurrence(const MacFramework::String& text) {
    ApplyRecurrence(text, true);
}

void AppointmentRecord::RestoreRecurrence(const MacFramework::String& text) {
    ApplyRecurrence(text, false);
}

void AppointmentRecord::ApplyRecurrence(const MacFramework::String& text,
                                        bool refuseEndBeforeStart) {
    if (text.empty()) {
        SetRepeatType(kRepeatNone);
        return;
    }
    xCal::Recur recur;
    CheckRecurrence(text, recur);
    ApplyRecurrence(recur, refuseEndBeforeStart);
}

void AppointmentRecord::WriteXML(VantXML::XMLWriter& writer, std::uint32_t flags) const {
    // A series that ends before it starts never occurs here; written, its
    // start would be an occurrence to other calendar programs.
    if (mSchedule.EndsBeforeItStarts()) {
        return;
    }
    writer.StartElement(kXCalPrefix, "vevent", nullptr);
    const Date start(GetStartTime());
    WriteXCalElement(writer, "dtstart",
                     xCal::FormatDateOptionalTime(xCal::Date{start.mYear, start.mMonth, start.mDay},
                                                  TimeOf(start, IsSpecificTime())));
    if (mDuration.GetValue() != 0) {
        WriteXCalElement(
            writer, "duration",
            xCal::FormatDuration(WrittenDuration(GetStartTime(), mDuration, IsSpecificTime())));
    }
    // Written so that other calendar programs read the same occurrences:
    // WKST always (their default is Monday, while a rule of ours without it
    // means Sunday); UNTIL in the start's form, the end of its day when the
    // start has a time (a date there is not allowed, and readers then drop
    // the last day); each exception at the start's time, or as a date for
    // an all-day series, so that it matches the occurrence it removes. Our
    // readers take only the date of either form.
    if (mSchedule.mRepeatType != kRepeatNone) {
        xCal::Recur recur;
        GetRecurrence(recur);
        recur.weekStart = static_cast<xCal::Weekday>(
            mSchedule.mRepeatStartOfWeek < 7 ? mSchedule.mRepeatStartOfWeek : 0);
        if (recur.untilDate.day >= 1 && IsSpecificTime()) {
            recur.untilTime = xCal::Time{23, 59, 59, true, false};
        }
        WriteXCalElement(writer, "rrule", recur.Format());
    }
    for (Time exception : mSchedule.mExceptions) {
        const Date date(exception);
        WriteXCalElement(
            writer, "exdate",
            xCal::FormatDateOptionalTime(xCal::Date{date.mYear, date.mMonth, date.mDay},
                                         TimeOf(start, IsSpecificTime())));
    }
    if ((flags & kXMLOutputValuesAsHeld) != 0 && !mNotes.empty()) {
        WriteXCalElement(writer, "description", ToUnicode(mNotes, flags));
    }
    writer.EndElement();
}

// An event's repeat as a file gives it, kept until the whole event is read.
struct AppointmentRecord::ReadRepeat {
    struct Value {
        MacFramework::String name;
        MacFramework::String text;
    };
    // The RRULE elements, and the first EXRULE or RDATE.
    std::vector<Value> rules;
    std::optional<Value> other;
    // The start as the file gives it, in local time, and the zone its clock
    // runs in, with the start on that zone's clock.
    Time start;
    xCal::TimeZone zone;
    Time zoneStart;
    // Written by this program: its own file, its namespace, local times
    // without a zone (it never writes "Z" or a TZID). Only there do its own
    // rule texts carry the meanings it gives them.
    bool own = false;
    // The excluded dates and times, in local time.
    std::vector<Time> exceptions;
    // The excluded dates given without a time, each as its midnight: a day
    // of the calendar the series is laid out on (a date has no clock).
    std::vector<Time> excludedDays;
};

// An event the reader leaves out: the element whose value it could not
// take, that value, and the words that say why.
struct AppointmentRecord::LeftOut {
    MacFramework::String name;
    MacFramework::String text;
    MacFramework::String message;
};

void AppointmentRecord::ReadXML(VantXML::XMLReader& reader, InsertExchangeFileErrorHandler& handler,
                                bool ownFile, SeriesPlace* place) {
    const RefcountedReference<AppointmentRecord> keep(this);
    bool startRead = false;
    std::optional<LeftOut> leftOut;
    try {
        leftOut = ReadEvent(reader, handler, ownFile, startRead, place);
    } catch (...) {
        // The import ends within the event (the person stopped it at one of
        // its values, or the file is broken): before its start is read, the
        // event stands at the moment of the import, a date the file does
        // not name.
        if (!startRead) {
            Destroy();
        }
        throw;
    }
    if (leftOut) {
        const Wish wish = GetWish();
        const MacFramework::String wishName = wish ? wish->GetName() : MacFramework::String();
        if (place != nullptr) {
            place->leftOut = true;
        }
        Destroy();
        handler.EventLeftOut(wishName, leftOut->name, leftOut->text, leftOut->message);
    }
}

std::optional<AppointmentRecord::LeftOut>
AppointmentRecord::ReadEvent(VantXML::XMLReader& reader, InsertExchangeFileErrorHandler& handler,
                             bool ownFile, bool& startRead, SeriesPlace* place) {
    WithDelayedAppointmentChanges scope(this);
    // The event as this program writes it, or in the standard namespace,
    // where the properties sit in a "properties" element and each value is
    // a typed element of its own.
    const bool standard = IsStandardElement(reader, "vevent");
    const char* const namespaceURI = standard ? kICalendarNamespace : kXCalNamespace;
    const MacFramework::String eventName = ToString(reader.GetName().qualifiedName);
    const MacFramework::String noStart = MacFramework::String::Localized(
        "EVENT_WITHOUT_START", "import message for an event that gives no start");
    if (!reader.IsNotEmptyElementRead()) {
        return LeftOut{eventName, MacFramework::String(), noStart};
    }
    // Why the event is left out, once its start is found unreadable.
    std::optional<LeftOut> leftOut;
    Time start, end;
    // The instants the file gives, to the second, for a start and an end
    // with a time of day.
    CFAbsoluteTime startsAt = 0, endsAt = 0;
    bool haveStart = false, haveEnd = false;
    VantXML::UnicodeString endName, endText;
    // A start read without its seconds.
    bool startCut = false;
    VantXML::UnicodeString startName, startText;
    // Each length the file gives, in its order: a duration, or an end with
    // a start. The last one the planner can hold counts; those after it
    // are reported.
    struct ReadLength {
        VantXML::UnicodeString name;
        VantXML::UnicodeString text;
        // The local days between the dates of an end.
        std::int64_t minutes;
        // A duration, whose minutes on the local clock depend on the start.
        std::optional<xCal::Duration> duration = std::nullopt;
        bool negative = false;
        // The seconds from the instant of the start to that of an end.
        double seconds = 0;
    };
    std::vector<ReadLength> lengths;
    // Nothing more is reported of an event that is left out.
    auto report = [&](const VantXML::UnicodeString& name, const VantXML::UnicodeString& text,
                      const MacFramework::String& message) {
        if (leftOut) {
            return;
        }
        Wish wish = GetWish();
        handler.XCalError(wish ? wish->GetName() : MacFramework::String(), ToString(name),
                          ToString(text), message);
    };
    auto leaveOut = [&](const VantXML::UnicodeString& name, const VantXML::UnicodeString& text,
                        const MacFramework::String& message) {
        startRead = false;
        if (!leftOut) {
            leftOut = LeftOut{ToString(name), ToString(text), message};
        }
    };
    const MacFramework::String badDate = MacFramework::String::Localized(
        "The string does not represent a valid date or date and time.");
    const MacFramework::String notHeld = MacFramework::String::Localized(kDateNotHeld);
    const MacFramework::String startShownTwice = MacFramework::String::Localized(
        "TIME_SHOWN_TWICE",
        "import message for a start in the second pass of the hour the local clock repeats");
    const MacFramework::String endShownTwice = MacFramework::String::Localized(
        "END_SHOWN_TWICE",
        "import message for an end in the second pass of the hour the local clock repeats");
    ReadRepeat repeat;
    repeat.own = ownFile && !standard;
    // Written by this program from a document: its length is the one the
    // document held.
    const bool ownEvent = repeat.own;
    // A value's text and the zone its TZID parameter names: a child of the
    // standard form, an attribute of this program's namespace.
    auto readValue = [&](std::optional<std::string>& zone,
                         std::optional<std::string>* range = nullptr) {
        if (standard) {
            return ReadStandardValue(reader, zone, range);
        }
        // An empty one too, which names no zone.
        if (reader.HasAttribute("tzid")) {
            zone = ToString(reader.GetAttribute("tzid")).to_utf8();
        }
        if (range != nullptr && reader.HasAttribute("range")) {
            *range = ToString(reader.GetAttribute("range")).to_utf8();
        }
        return ReadElementText(reader);
    };
    // The zone a TZID names (the local clock without one); none for a name
    // that names no zone the planner knows.
    auto zoneOf = [](const std::optional<std::string>& zone) -> std::optional<xCal::TimeZone> {
        return zone ? xCal::TimeZone::ForTZID(*zone) : xCal::TimeZone();
    };
    auto unknownZone = [](const std::optional<std::string>& zone) {
        if (zone && zone->empty()) {
            return MacFramework::String::Localized(
                "ZONE_EMPTY", "import message for a date and time whose time zone name is empty");
        }
        return MacFramework::String::Format(
            MacFramework::String::Localized(
                "ZONE_NOT_KNOWN",
                "import message for a date and time in a zone Merrow does not know"),
            MacFramework::String::UTF8(zone.value_or(std::string())));
    };
    auto readProperty = [&] {
        const VantXML::UnicodeString name = reader.GetName().qualifiedName;
        auto is = [&](const char* local) { return IsElement(reader, namespaceURI, local); };
        if (is("exdate")) {
            // One date or a comma-separated list of them; each value that
            // cannot be read or held is reported by itself, and the others
            // count.
            std::optional<std::string> zoneName;
            const VantXML::UnicodeString text = readValue(zoneName);
            const std::optional<xCal::TimeZone> zone = zoneOf(zoneName);
            bool own = repeat.own && !zoneName;
            std::size_t from = 0;
            for (;;) {
                const std::size_t end = std::min(text.find(',', from), text.size());
                const VantXML::UnicodeString value = text.substr(from, end - from);
                xCal::Date date;
                xCal::Time time;
                xCal::Position p = value.c_str();
                if (!xCal::ScanDateOptionalTime(p, date, time) || *p != 0) {
                    report(name, value, badDate);
                } else if (!zone && time.hasTime) {
                    report(name, value, unknownZone(zoneName));
                } else {
                    // A floating time counts in the start's zone, and so
                    // does a date whose zone is not known: a date has no
                    // clock.
                    const xCal::TimeZone& in = zone && zoneName ? *zone : repeat.zone;
                    const std::optional<Time> local = HeldLocalTime(in.For(time), date, time);
                    if (local && time.hasTime && !in.For(time).IsLocal() &&
                        !NamesInstant(*local, in.For(time), date, time)) {
                        // The second of two times the local clock shows: no
                        // occurrence the planner holds falls at that instant
                        // (each stands at the first), so it excludes nothing,
                        // and its local time would exclude the other.
                        own = false;
                    } else if (local) {
                        own = own && !time.utc;
                        repeat.exceptions.push_back(*local);
                        if (!time.hasTime) {
                            repeat.excludedDays.push_back(
                                ::Date(date.year, date.month, date.day, 0, 0));
                        }
                    } else {
                        report(name, value, notHeld);
                    }
                }
                if (end == text.size()) {
                    break;
                }
                from = end + 1;
            }
            repeat.own = own;
        } else if (is("dtstart") || is("dtend")) {
            const bool isStart = is("dtstart");
            std::optional<std::string> zoneName;
            const VantXML::UnicodeString text = readValue(zoneName);
            // An event whose start cannot be read is left out; an end that
            // cannot is reported and skipped.
            auto notRead = [&](const MacFramework::String& message) {
                if (isStart) {
                    leaveOut(name, text, message);
                } else {
                    report(name, text, message);
                }
            };
            xCal::Date date;
            xCal::Time time;
            xCal::Position p = text.c_str();
            if (!xCal::ScanDateOptionalTime(p, date, time)) {
                // An end that does not scan is passed over, as it always was.
                if (isStart) {
                    leaveOut(name, text, badDate);
                }
                return;
            }
            repeat.own = repeat.own && !zoneName && !time.utc;
            // A date alone has no clock, whatever zone it names.
            xCal::TimeZone in;
            if (time.hasTime) {
                const std::optional<xCal::TimeZone> zone = zoneOf(zoneName);
                if (!zone) {
                    notRead(unknownZone(zoneName));
                    return;
                }
                in = zone->For(time);
            }
            // An end may lie at the end of the calendar's last day.
            const std::optional<Time> held =
                isStart ? HeldLocalTime(in, date, time) : HeldLocalEnd(in, date, time);
            if (!held) {
                notRead(notHeld);
                return;
            }
            // A time on another clock that the local clock shows a second
            // time is not taken for the first, which is another instant.
            if (time.hasTime && !in.IsLocal() && !NamesInstant(*held, in, date, time)) {
                notRead(isStart ? startShownTwice : endShownTwice);
                return;
            }
            const CFAbsoluteTime at =
                in.AbsoluteTime(::Date(date.year, date.month, date.day, time.hour, time.minute)) +
                (time.hasTime ? time.second : 0);
            if (isStart) {
                // The planner holds whole minutes of the local clock: a
                // start given to the second, or on a clock whose offset held
                // seconds then, starts at the minute it falls in, and is said.
                // On the local clock only the file's own seconds are
                // dropped; a time another clock skips names no instant of
                // its own, and has no seconds to drop.
                const double dropped = at - held->AsAbsoluteTime();
                startCut = time.hasTime &&
                           (in.IsLocal() ? time.second != 0
                                         : dropped > 0 && dropped < 60 &&
                                               in.WallClockAt(at) ==
                                                   Time(::Date(date.year, date.month, date.day,
                                                               time.hour, time.minute)));
                startName = name;
                startText = text;
                start = *held;
                startsAt = at;
                haveStart = true;
                startRead = !leftOut;
                repeat.start = start;
                repeat.zone = in;
                repeat.zoneStart = ::Date(date.year, date.month, date.day, time.hour, time.minute);
                if (place != nullptr && !in.IsLocal()) {
                    place->clock = std::make_shared<const xCal::TimeZone>(in);
                }
                SetStartTime(start);
                SetIsSpecificTime(time.hasTime);
            } else {
                end = *held;
                endsAt = at;
                haveEnd = true;
                endName = name;
                endText = text;
            }
            if (haveStart && haveEnd) {
                lengths.push_back({endName, endText,
                                   std::int64_t(end.GetValue()) - start.GetValue(), std::nullopt,
                                   false, endsAt - startsAt});
            }
        } else if (is("duration")) {
            std::optional<std::string> ignored;
            const VantXML::UnicodeString text = readValue(ignored);
            xCal::Duration value;
            xCal::Position p = text.c_str();
            const bool negative = *p == '-';
            if (xCal::ScanDuration(p, value)) {
                lengths.push_back({name, text, 0, value, negative});
            } else {
                report(name, text,
                       MacFramework::String::Localized(
                           "The string does not represent a valid duration."));
            }
        } else if (is("rrule") || is("exrule") || is("rdate")) {
            // Applied once the start and every exception are known.
            const bool isRule = is("rrule");
            std::optional<std::string> ignored;
            ReadRepeat::Value value{ToString(name), ToString(readValue(ignored))};
            if (isRule) {
                repeat.rules.push_back(std::move(value));
            } else if (!repeat.other) {
                repeat.other = std::move(value);
            }
        } else if (is("uid") && place != nullptr) {
            std::optional<std::string> ignored;
            place->uid = ToString(readValue(ignored)).to_utf8();
        } else if (is("recurrence-id") && place != nullptr) {
            // The occurrence of its series this event replaces, read as a
            // start is; one that cannot be read is said, and the event
            // comes in beside the series.
            std::optional<std::string> zoneName;
            std::optional<std::string> range;
            const VantXML::UnicodeString text = readValue(zoneName, &range);
            place->element = ToString(name);
            place->text = ToString(text);
            place->thisAndFuture = range && *range == "THISANDFUTURE";
            xCal::Date date;
            xCal::Time time;
            xCal::Position p = text.c_str();
            if (!xCal::ScanDateOptionalTime(p, date, time) || *p != 0) {
                report(name, text, badDate);
                return;
            }
            if (time.hasTime && !zoneName && !time.utc) {
                place->replacesFloating.emplace(date, time);
                return;
            }
            xCal::TimeZone in;
            if (time.hasTime) {
                const std::optional<xCal::TimeZone> zone = zoneOf(zoneName);
                if (!zone) {
                    report(name, text, unknownZone(zoneName));
                    return;
                }
                in = zone->For(time);
            }
            const std::optional<Time> held = HeldLocalTime(in, date, time);
            if (!held) {
                report(name, text, notHeld);
            } else if (time.hasTime && !in.IsLocal() && !NamesInstant(*held, in, date, time)) {
                report(name, text, startShownTwice);
            } else {
                place->replaces = *held;
                place->replacesDay = !time.hasTime;
            }
        } else if (is("description")) {
            std::optional<std::string> ignored;
            SetNotes(ToString(readValue(ignored)));
        } else {
            reader.Skip();
        }
    };
    while (reader.MoveToSubElement()) {
        if (standard && IsStandardElement(reader, "properties")) {
            if (reader.IsNotEmptyElementRead()) {
                while (reader.MoveToSubElement()) {
                    readProperty();
                }
            }
        } else {
            readProperty();
        }
    }
    // No event stands on a date the file does not name.
    if (!leftOut && !haveStart) {
        leftOut = LeftOut{eventName, MacFramework::String(), noStart};
    }
    if (leftOut) {
        return leftOut;
    }
    if (startCut) {
        Wish wish = GetWish();
        handler.ValueRounded(wish ? wish->GetName() : MacFramework::String(), ToString(startName),
                             ToString(startText), StartRoundedReason());
    }
    // The length: one that ends before the start, or outside the calendar's
    // days, is reported and skipped, and the one given before it counts.
    // One the local clock cannot end on a whole minute is held to the
    // nearest, and said.
    for (auto length = lengths.rbegin(); length != lengths.rend(); ++length) {
        const LocalLength local = length->duration
                                      ? LengthOf(*length->duration, length->negative, start,
                                                 IsSpecificTime(), repeat.zone, repeat.zoneStart)
                                  : IsSpecificTime() ? LengthFrom(start, length->seconds)
                                                     : LocalLength{length->minutes};
        if (!local.minutes) {
            report(length->name, length->text, endShownTwice);
            continue;
        }
        const EventLength verdict = CheckEventLength(start, *local.minutes);
        // One of this program's own events keeps the length its document
        // held, whichever day it ends on.
        const bool held = *local.minutes >= std::numeric_limits<std::int32_t>::min() &&
                          *local.minutes <= std::numeric_limits<std::int32_t>::max();
        if (verdict == EventLength::kHeld || (ownEvent && length->duration && held)) {
            if (!local.exact) {
                Wish wish = GetWish();
                handler.ValueRounded(wish ? wish->GetName() : MacFramework::String(),
                                     ToString(length->name), ToString(length->text),
                                     LengthRoundedReason());
            }
            SetDuration(Minutes(static_cast<std::int32_t>(*local.minutes)));
            break;
        }
        report(length->name, length->text, EventLengthProblem(verdict));
    }
    if (!repeat.rules.empty() || repeat.other) {
        ReadForeignRule(repeat, handler);
    } else {
        AddExceptionDays(*this, repeat.exceptions);
    }
    return std::nullopt;
}

std::optional<Time> AppointmentRecord::SeriesPlace::ReplacedIn(const SeriesPlace& series) const {
    if (!replacesFloating) {
        return replaces;
    }
    const auto& [date, time] = *replacesFloating;
    const xCal::TimeZone clock = series.clock ? *series.clock : xCal::TimeZone();
    const std::optional<Time> held = HeldLocalTime(clock, date, time);
    if (held && !clock.IsLocal() && !NamesInstant(*held, clock, date, time)) {
        return std::nullopt;
    }
    return held;
}

bool AppointmentRecord::ExcludeReplacedOccurrence(Time at, bool day) {
    if (GetRepeatType() == kRepeatNone) {
        return false;
    }
    const bool onItsDay = day || !IsSpecificTime();
    const Time from = onItsDay ? at.DateOnly() : at;
    const Time next = NextOccurrence(from - Minutes(1), false);
    if (!next.IsSet() || next.IsNever() || (onItsDay ? next.DateOnly() != from : next != at)) {
        return false;
    }
    AddException(next);
    return true;
}

namespace {

// How many occurrences of a series moved as a whole are compared with the
// series: every pattern of days of the month and of weeks of the month comes
// round within them.
constexpr std::size_t kMovedChecked = 5000;
constexpr std::int32_t kMinutesPerDay = 1440;

// The series (without exceptions) with each occurrence moved by the shift:
// its start and end moved, a weekly or week-of-month series' weekdays and
// first day of the week with its dates. None where the repeat fields do not
// hold every occurrence moved (a series on the 31st moved a day, the second
// Tuesday moved a day), as compared over its first occurrences.
std::optional<AppointmentRepeatRule> MovedSeries(const AppointmentRepeatRule& rule, Minutes shift,
                                                 Minutes usualStart) {
    AppointmentRepeatRule moved = rule;
    moved.mStart = rule.mStart + shift;
    const int days = static_cast<int>(
        ((moved.mStart.DateOnly() - rule.mStart.DateOnly()).GetValue() / kMinutesPerDay % 7 + 7) %
        7);
    if (rule.mRepeatType == kRepeatWeekly || rule.mRepeatType == kRepeatMonthlyByWeek) {
        const unsigned mask = rule.mRepeatDaysOfWeek;
        moved.mRepeatDaysOfWeek =
            static_cast<std::uint8_t>(((mask << days) | (mask >> (7 - days))) & 0x7F);
        if (rule.mRepeatType == kRepeatWeekly) {
            moved.mRepeatStartOfWeek =
                static_cast<std::uint8_t>((rule.mRepeatStartOfWeek + days) % 7);
        }
    }
    if (rule.mRepeatLastTime.IsSet()) {
        const Time last = rule.PrevOccurrence(Time(), usualStart);
        if (!last.IsSet()) {
            return std::nullopt;
        }
        moved.mRepeatLastTime = (last + shift).DateOnly() + Minutes(9 * 60);
    }
    Time at = rule.NextOccurrence(Time(), false, usualStart);
    Time there = moved.NextOccurrence(Time(), false, usualStart);
    for (std::size_t checked = 0; at.IsSet() && checked < kMovedChecked; ++checked) {
        if (there != at + shift) {
            return std::nullopt;
        }
        at = rule.NextOccurrence(at, false, usualStart);
        there = moved.NextOccurrence(there, false, usualStart);
    }
    if (!at.IsSet() && there.IsSet()) {
        return std::nullopt;
    }
    return moved;
}

} // namespace

bool AppointmentRecord::ReplaceFrom(Time at, bool day, AppointmentRecord& replacement,
                                    const xCal::TimeZone* zone, bool& gone) {
    gone = false;
    if (GetRepeatType() == kRepeatNone || replacement.GetRepeatType() != kRepeatNone ||
        replacement.IsSpecificTime() != IsSpecificTime()) {
        return false;
    }
    const bool onItsDay = day || !IsSpecificTime();
    const Time from = onItsDay ? at.DateOnly() : at;
    const Time first = NextOccurrence(from - Minutes(1), false);
    if (!first.IsSet() || (onItsDay ? first.DateOnly() != from : first != at)) {
        return false;
    }
    const Minutes usualStart = mContext.GetDefaultAppointmentStartTime();
    // The series from that occurrence on, its exceptions apart.
    AppointmentRepeatRule later = mSchedule;
    later.mStart = first;
    later.mExceptions.clear();
    const Time replacementStart = replacement.GetStartTime();
    // Each later excluded occurrence, and where it goes.
    std::vector<Time> excluded;
    for (const Time exception : mSchedule.mExceptions) {
        if (exception >= first.DateOnly()) {
            excluded.push_back(exception.DateOnly() + first.TimeOnly());
        }
    }
    std::optional<AppointmentRepeatRule> moved;
    std::vector<Time> exceptions;
    if (zone != nullptr && !zone->IsLocal() && IsSpecificTime()) {
        // Moved on the zone's clock, where the series' rule runs, and held
        // on the local clock where each occurrence keeps its instant.
        const std::optional<AppointmentRepeatRule> there = ZoneSeries(later, *zone);
        const Minutes shift = zone->FromLocal(replacementStart) - zone->FromLocal(first);
        const std::optional<AppointmentRepeatRule> movedThere =
            there ? MovedSeries(*there, shift, usualStart) : std::nullopt;
        moved = movedThere ? LocalSeries(*movedThere, *zone) : std::nullopt;
        for (const Time occurrence : excluded) {
            exceptions.push_back(zone->ToLocal(zone->FromLocal(occurrence) + shift).DateOnly());
        }
    } else {
        const Minutes shift = replacementStart - first;
        moved = MovedSeries(later, shift, usualStart);
        for (const Time occurrence : excluded) {
            exceptions.push_back((occurrence + shift).DateOnly());
        }
    }
    if (!moved || moved->mStart != replacementStart) {
        return false;
    }
    std::sort(exceptions.begin(), exceptions.end());
    exceptions.erase(std::unique(exceptions.begin(), exceptions.end()), exceptions.end());
    moved->mSpecificTime = replacement.IsSpecificTime();
    {
        WithDelayedAppointmentChanges scope(&replacement);
        replacement.SetSchedule(*moved);
        replacement.SetExceptions(exceptions);
    }
    // This series up to the occurrence before, or nothing of it.
    const Time before = PrevOccurrence(first);
    if (!before.IsSet()) {
        gone = true;
        Destroy();
        return true;
    }
    const Date end(before);
    SetRepeatLastTime(Date(end.mYear, end.mMonth, end.mDay, 9, 0));
    return true;
}

// A rule from a file: kept when the repeat fields hold exactly the
// occurrences it means, else reported by its text to the handler while the
// event stays a single appointment (the handler may stop the import).
void AppointmentRecord::ReadForeignRule(const ReadRepeat& repeat,
                                        InsertExchangeFileErrorHandler& handler) {
    const ReadRepeat::Value& rule = repeat.rules.empty() ? *repeat.other : repeat.rules.front();
    auto report = [&](const ReadRepeat::Value& value, const MacFramework::String& message) {
        Wish wish = GetWish();
        handler.XCalError(wish ? wish->GetName() : MacFramework::String(), value.name, value.text,
                          message);
    };
    const MacFramework::String inexact = MacFramework::String::Localized(
        "RULE_NOT_EXACT", "import message for a repeat rule Merrow cannot follow exactly");
    // A second rule, an excluding rule or added dates: more than one series.
    if (repeat.rules.size() > 1 || repeat.other) {
        report(repeat.rules.size() > 1 ? repeat.rules[1] : *repeat.other, inexact);
        return;
    }
    const VantXML::UnicodeString text = ToUnicode(rule.text);
    xCal::Recur recur;
    if (!recur.Parse(text)) {
        report(rule, MacFramework::String::Localized("The recurrence rule is not valid."));
        return;
    }
    const MacFramework::String refusal =
        ApplyForeignRule(recur, repeat.own && IsOwnRuleText(recur, text), repeat.zone, repeat.start,
                         repeat.zoneStart, repeat.exceptions, inexact, repeat.excludedDays);
    if (!refusal.empty()) {
        report(rule, refusal);
    }
}

MacFramework::String AppointmentRecord::ApplyForeignRule(xCal::Recur recur, bool own,
                                                         const xCal::TimeZone& zone, Time start,
                                                         Time zoneStart,
                                                         const std::vector<Time>& exceptions,
                                                         const MacFramework::String& inexact,
                                                         const std::vector<Time>& excludedDays) {
    // COUNT and INTERVAL are positive: a series of no occurrences, or one
    // that steps by none or backwards, is not read as another.
    if ((recur.countGiven && recur.count < 1) || (recur.intervalGiven && recur.interval < 1)) {
        return MacFramework::String::Localized("The recurrence rule is not valid.");
    }
    if (recur.frequency == xCal::Recur::kUnset) {
        return MacFramework::String::Localized(
            "The recurrence rule does not have a frequency which Merrow supports.");
    }
    if (recur.untilDate.day >= 1 && !IsCalendarYear(recur.untilDate.year)) {
        return MacFramework::String::Localized(kDateNotHeld);
    }
    // A timed start in UTC or in a named zone: the rule runs on that zone's
    // clock, as the standard says. The series is laid out there first, and
    // held on the local clock only where it falls on the same instants.
    const bool zoned = !zone.IsLocal() && IsSpecificTime();
    const Time givenStart = zoned ? zoneStart : start;
    const Date given(givenStart);
    // Spellings of series the repeat fields hold: every weekday of a daily
    // rule is a week's days, and the last day of each month, from a last day
    // that every month's last day is at or before, is the start's day of the
    // month as the repeat fields step it (the 31st falls on each shorter
    // month's last day; 29 February on the 28th in other years).
    const bool lastDayOfMonth = !own && IsLastDayOfMonth(recur, given);
    if (lastDayOfMonth) {
        recur.byMonthDay = {given.mDay};
    }
    if (!own && recur.frequency == xCal::Recur::kDaily && recur.interval <= 1 &&
        !recur.byDay.empty() && WeeklyDays(recur) != 0 &&
        std::all_of(recur.byDay.begin(), recur.byDay.end(),
                    [](const auto& entry) { return entry.number == 0; })) {
        recur.frequency = xCal::Recur::kWeekly;
    }
    if (!HoldsPattern(recur, given)) {
        return inexact;
    }
    if (own) {
        // This program's own rule, read as it wrote it: a missing WKST is
        // Sunday, UNTIL is the last date, an exception is a date.
        if (recur.weekStart > xCal::kSaturday) {
            recur.weekStart = xCal::kSunday;
        }
        // A damaged document's series may start on a day its rule does not
        // give; the rule's days move the start to the first day it gives,
        // and that is said.
        const Time read = GetStartTime();
        try {
            SetRecurrence(recur);
        } catch (const ErrorCodeException& error) {
            return MacFramework::String::UTF8(error.GetMessage());
        }
        AddExceptionDays(*this, exceptions);
        if (GetStartTime() != read) {
            return MacFramework::String::Localized(
                "START_MOVED_TO_RULE",
                "import message for a series whose start is not a day its rule gives");
        }
        return {};
    }
    if (recur.weekStart > xCal::kSaturday) {
        recur.weekStart = xCal::kMonday;
    }
    // A day of the month without a month repeats in every month of the
    // rule's years, as the standard expands it: a monthly series when the
    // years follow one another, one the record cannot hold otherwise.
    if (recur.frequency == xCal::Recur::kYearly && !recur.byMonthDay.empty() &&
        recur.byMonth.empty()) {
        if (recur.interval > 1) {
            return inexact;
        }
        recur.frequency = xCal::Recur::kMonthly;
    }
    // 29 February comes round in leap years alone, every fourth year while
    // no century year between them skips one (2100 does): a yearly rule from
    // it repeats every fourth year, or every multiple of four its interval
    // makes, and the walk below checks each occurrence falls on the 29th,
    // so only a series that ends before such a year is held. The last day
    // of February comes every year, on the 28th in common years, as the
    // yearly repeat steps it.
    if (recur.frequency == xCal::Recur::kYearly && given.mMonth == 2 && given.mDay == 29 &&
        recur.byDay.empty() && !lastDayOfMonth && recur.interval <= kLargestFrequency) {
        recur.interval = std::lcm(std::max<std::int32_t>(recur.interval, 1), 4);
        recur.intervalGiven = true;
    }
    const xCal::Date untilDate = recur.untilDate;
    const xCal::Time untilTime = recur.untilTime;
    const std::int32_t count = recur.count;
    recur.untilDate = xCal::Date();
    recur.count = -1;
    // The event as it was read, before the rule: it stays a single
    // appointment when the rule turns out not to be held exactly.
    const AppointmentRepeatRule saved = mSchedule;
    auto single = [&](const MacFramework::String& message) {
        SetRepeatType(saved.mRepeatType);
        SetStartTime(saved.mStart);
        SetRepeatLastTime(saved.mRepeatLastTime);
        StoreSchedule(saved);
        return message;
    };
    SetStartTime(givenStart);
    try {
        SetRecurrence(recur);
    } catch (const ErrorCodeException& error) {
        // The message alone: where it was raised is for the log.
        return single(MacFramework::String::UTF8(error.GetMessage()));
    }
    // The week-of-month setter may have moved the start back before the
    // given one, where the rule's first occurrence lies after it.
    if (GetStartTime() < givenStart) {
        SetStartTime(NextOccurrence(givenStart - Minutes(1), false));
    }
    // A series of every few weeks counts them from the week of the given
    // start; the weekday setter moved the start on to the next chosen day,
    // which may lie in a later week, from which the record would count.
    if (GetRepeatType() == kRepeatWeekly && GetRepeatFrequency() > 1) {
        SetStartTime(FirstOfEveryFewWeeks(givenStart, GetRepeatDaysOfWeek(), GetRepeatStartOfWeek(),
                                          GetRepeatFrequency()));
    }

    // The end: the last occurrence the rule's UNTIL or COUNT allows.
    const Time first = NextOccurrence(Time(), false);
    Time last;
    if (untilDate.day >= 1) {
        const xCal::TimeZone untilClock = zone.For(untilTime);
        // The clock the series is laid out on.
        const xCal::TimeZone clock = zoned ? zone : xCal::TimeZone();
        if (!IsSpecificTime()) {
            // A series of days ends with a day.
            last = PrevOccurrence(
                Time(::Date(untilDate.year, untilDate.month, untilDate.day, 23, 59)) + Minutes(1));
        } else if (untilClock.IsLocal() && clock.IsLocal()) {
            // Both on the local clock: its times compare as they read.
            last = PrevOccurrence(Time(::Date(untilDate.year, untilDate.month, untilDate.day,
                                              untilTime.hour, untilTime.minute)) +
                                  Minutes(1));
        } else {
            // An instant: the last occurrence at or before it. Read on the
            // series' clock it may fall in an hour that clock shows twice,
            // where a time does not tell which pass it is, so the
            // occurrences are compared as instants, from a day later back.
            const CFAbsoluteTime endsAt =
                untilClock.AbsoluteTime(Time(::Date(untilDate.year, untilDate.month, untilDate.day,
                                                    untilTime.hour, untilTime.minute))) +
                untilTime.second;
            last = PrevOccurrence(clock.WallClockAt(endsAt) + Minutes(kMinutesPerDayPlusOne));
            while (last.IsSet() && clock.AbsoluteTime(last) > endsAt) {
                last = PrevOccurrence(last);
            }
        }
    } else if (count > static_cast<std::int64_t>(kMostOccurrencesChecked)) {
        // More than any calendar holds; walking to its end would take ages.
        return single(inexact);
    } else if (count >= 1) {
        last = first;
        for (std::int32_t i = 1; i < count; ++i) {
            const Time next = NextOccurrence(last, false);
            if (!next.IsSet() || next.IsNever()) {
                break;
            }
            last = next;
        }
    }
    if ((untilDate.day >= 1 || count >= 1) && !last.IsSet()) {
        // No occurrence at all, which a series cannot hold.
        return single(inexact);
    }
    if (last.IsSet()) {
        const Date end(last);
        SetRepeatLastTime(Date(end.mYear, end.mMonth, end.mDay, 9, 0));
    }

    // Each occurrence where the rule puts it: on the start's day of the
    // month or year (the repeat fields move a missing day to the month's
    // end, the standard skips the month), and in the fifth week of its own
    // month (the repeat fields run into the next month).
    const Date startDate(GetStartTime());
    // Every month has its first 28 days.
    const bool byDate =
        (GetRepeatType() == kRepeatMonthlyByDate || GetRepeatType() == kRepeatYearly) &&
        (startDate.mDay > 28 || lastDayOfMonth);
    const bool fifthWeekOfMonth =
        GetRepeatType() == kRepeatMonthlyByWeek && GetRepeatOccurrence() == 4 &&
        (recur.frequency == xCal::Recur::kMonthly || !recur.byMonth.empty());
    // A daily or weekly series holds them by its pattern alone, and its
    // thousands of occurrences are not walked.
    const Time horizon(::Date(std::min(startDate.mYear + kYearsChecked, kLastCalendarYear + 1),
                              startDate.mMonth, 1, 0, 0));
    std::size_t checked = 0;
    for (Time at = first; (byDate || fifthWeekOfMonth) && at.IsSet() && !at.IsNever() &&
                          (last.IsSet() || at < horizon) && checked < kMostOccurrencesChecked;
         at = NextOccurrence(at, false), ++checked) {
        const Date date(at);
        const bool onTheDay = lastDayOfMonth
                                  ? date.mDay == Date::DaysInMonth(date.mYear, date.mMonth)
                                  : date.mDay == startDate.mDay;
        const bool holds =
            (!byDate ||
             (onTheDay && (GetRepeatType() != kRepeatYearly || date.mMonth == startDate.mMonth))) &&
            (!fifthWeekOfMonth || date.mDay >= 29);
        if (!holds) {
            return single(inexact);
        }
    }
    // An excluded date without a time names the day of the occurrence a
    // timed series has there, on the clock the series is laid out on.
    std::vector<Time> excluded = exceptions;
    if (IsSpecificTime()) {
        for (const Time day : excludedDays) {
            const Time at = NextOccurrence(day - Minutes(1), false);
            if (at.IsSet() && at.DateOnly() == day) {
                excluded.push_back(zoned ? zone.ToLocal(at) : at);
            }
        }
    }

    // And on the local clock at the instants of the zone's.
    if (zoned) {
        const std::optional<AppointmentRepeatRule> local = LocalSeries(mSchedule, zone);
        if (!local) {
            return single(inexact);
        }
        SetStartTime(local->mStart);
        SetRepeatLastTime(local->mRepeatLastTime);
        StoreSchedule(*local);
    }

    // Exceptions come last: a COUNT counts the occurrences they remove.
    std::vector<Time> occurring;
    for (const Time exception : excluded) {
        if (NextOccurrence(exception - Minutes(1), false) == exception) {
            occurring.push_back(exception);
        }
    }
    AddExceptionDays(*this, occurring);
    return {};
}
