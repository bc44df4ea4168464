// An event's dates and length as other calendar programs write them, one
// table through every door they come in by: the exchange import in both
// xCal forms, with the document's own alerts (the words a person reads),
// and, for the lengths, the calendar sync's mapping. Each shape is read
// exactly, or reported in words and refused; no event ever stands at the
// moment of the import, a date the file does not give.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Mac/Interface/AlertRecorder.h"
#include "Mac/Sources/ICalRecordMapping.h"
#include "Platform/Dictionary.h"
#include "Platform/RetainedCFTypeRef.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScopedTimeZone.h"
#include "planner/Mac/Sources/TestDocument.h"
#include "planner/support/StandardXCal.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"

#include <Carbon/Dialogs.h>
#include <CoreFoundation/CFDate.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

using MacFramework::String;
using TestSupport::InsertWithAlerts;
using TestSupport::NewDocument;

namespace {

const Time kNow = Date(2025, 1, 20, 12, 0);

enum Forms { kDraft = 1, kStandard = 2, kBoth = 3 };

// A property as iCalendar writes it: its name in lower case, the zone its
// TZID parameter names (none when null), and its value.
struct Property {
    const char* name;
    const char* tzid;
    const char* value;
};

// An alert: its reason, and the element and value skipped; without an
// element the event was left out, starting at the value where there is
// one.
struct Alert {
    const char* reason;
    const char* element = nullptr;
    const char* value = "";
    // The value is read as near as the planner can hold it, not skipped.
    bool rounded = false;
};

struct Row {
    const char* name;
    Forms forms;
    std::vector<Property> properties;
    // The event as the planner holds it (see Describe); empty when it is
    // left out.
    const char* event;
    // The alerts, in order: the reason, and what was done.
    std::vector<Alert> alerts = {};
    // Where given, the end the calendar sync is sent for the same event
    // (minutes from its start), and the length the planner then keeps.
    std::optional<std::int64_t> syncEnd = std::nullopt;
    // The standard form's TZID without its "text" element.
    bool bareTzid = false;
    // More of the task's calendar element (a zone the file describes).
    const char* besides = "";
};

constexpr const char* kUnknownZone = "The time zone \u201CMars/Olympus_Mons\u201D of this date and "
                                     "time is not known.";
constexpr const char* kNotHeld = "The date is outside the range Merrow can hold, from 1 January "
                                 "1601 00:01 to 31 December 5000.";
constexpr const char* kRounded =
    "The event would not end on a whole minute of this computer\u2019s clock: its length is given "
    "in seconds, or the clock\u2019s offset from GMT held seconds then (as some did long ago). "
    "Merrow\u2019s calendar holds whole minutes, so the event ends at the nearest minute, at most "
    "half a minute from where its length ends it.";
constexpr const char* kStartRounded =
    "The event would not start on a whole minute of this computer\u2019s clock: its start is given "
    "to the second, or the clock\u2019s offset from GMT held seconds then (as some did long ago). "
    "Merrow\u2019s calendar holds whole minutes, so the event starts at the beginning of that "
    "minute, less than a minute early.";
constexpr const char* kNegative = "The event would end before it starts, so its length was not "
                                  "read: the event keeps its start, without a length.";

// The words a person reads: the reason, then what was done.
std::string Words(const Alert& alert, Forms form) {
    const std::string reason = alert.reason;
    const std::string value = alert.value;
    if (alert.element) {
        // The rounded value's words quote as typographers do.
        const std::string open = alert.rounded ? "\u201C" : "\"";
        const std::string close = alert.rounded ? "\u201D" : "\"";
        return reason + " The value " + open + value + close + " of " +
               (form == kDraft ? "xcal:" : "") + alert.element + " in the task " + open + "T" +
               close + (alert.rounded ? " is read so" : " is skipped") + " if you continue.";
    }
    const std::string done = " is left out: Merrow puts no event on a date the file does not "
                             "give. The rest of the file is inserted if you continue.";
    if (value.empty()) {
        return reason + " An event in the task \u201CT\u201D" + done;
    }
    return reason + " The event starting \u201C" + value + "\u201D in the task \u201CT\u201D" +
           done;
}

const std::string kVTimeZoneDraft = "<xcal:vtimezone><xcal:tzid>Custom Berlin</xcal:tzid>"
                                    "<xcal:standard><xcal:dtstart>19701025T030000</xcal:dtstart>"
                                    "<xcal:tzoffsetfrom>+0200</xcal:tzoffsetfrom>"
                                    "<xcal:tzoffsetto>+0100</xcal:tzoffsetto></xcal:standard>"
                                    "</xcal:vtimezone>";

const std::vector<Row> kRows = {
    // Zones as Windows names them, through the standard mapping: 09:00 in
    // New York, 09:00 in India (half an hour off) and 10:00 in summer
    // Berlin are 15:00, 04:30 and 10:00 here.
    {"WindowsName",
     kBoth,
     {{"dtstart", "Eastern Standard Time", "20250115T090000"}},
     "2025-01-15 15:00"},
    {"WindowsNameHalfAnHourOff",
     kBoth,
     {{"dtstart", "India Standard Time", "20250115T090000"}},
     "2025-01-15 04:30"},
    {"WindowsNameOfTheLocalZone",
     kBoth,
     {{"dtstart", "W. Europe Standard Time", "20250707T100000"}},
     "2025-07-07 10:00"},
    // Mazatlán's clock, seven hours behind GMT (Chihuahua's, which older
    // tables give, has been six since 2022).
    {"WindowsNameOfAZoneThatMoved",
     kBoth,
     {{"dtstart", "Mountain Standard Time (Mexico)", "20250115T090000"}},
     "2025-01-15 17:00"},
    // Names of files beside the database's zones, which are no zones: the
    // machine's own zone, New York's rules.
    {"LocaltimeIsNoZone",
     kBoth,
     {{"dtstart", "localtime", "20250115T100000"}},
     "",
     {{"The time zone \u201Clocaltime\u201D of this date and time is not known.", nullptr,
       "20250115T100000"}}},
    {"PathOfLocaltimeIsNoZone",
     kBoth,
     {{"dtstart", "/etc/localtime", "20250115T100000"}},
     "",
     {{"The time zone \u201C/etc/localtime\u201D of this date and time is not known.", nullptr,
       "20250115T100000"}}},
    {"PosixrulesIsNoZone",
     kBoth,
     {{"dtstart", "posixrules", "20250115T100000"}},
     "",
     {{"The time zone \u201Cposixrules\u201D of this date and time is not known.", nullptr,
       "20250115T100000"}}},
    // Globally unique names: a database name after the maker's prefix, the
    // longest one that names a zone.
    {"MakersPrefix",
     kBoth,
     {{"dtstart", "/mozilla.org/20050126_1/America/New_York", "20250115T090000"}},
     "2025-01-15 15:00"},
    {"MakersPrefixBeforeAThreePartName",
     kBoth,
     {{"dtstart", "/freeassociation.sourceforge.net/Tzfile/America/Argentina/Buenos_Aires",
       "20250115T090000"}},
     "2025-01-15 13:00"},
    {"MakersPrefixBeforeNoKnownName",
     kBoth,
     {{"dtstart", "/example.com/20250101/Custom_Zone", "20250115T090000"}},
     "",
     {{"The time zone \u201C/example.com/20250101/Custom_Zone\u201D of this date and time is not "
       "known.",
       nullptr, "20250115T090000"}}},
    // A zone of the file's own, described by its VTIMEZONE, is not read.
    {"CustomNameWithItsVTimeZone",
     kDraft,
     {{"dtstart", "Custom Berlin", "20250115T090000"}},
     "",
     {{"The time zone \u201CCustom Berlin\u201D of this date and time is not known.", nullptr,
       "20250115T090000"}},
     std::nullopt,
     false,
     kVTimeZoneDraft.c_str()},
    {"CustomNameWithoutAVTimeZone",
     kBoth,
     {{"dtstart", "Mars/Olympus_Mons", "20250115T090000"},
      {"duration", nullptr, "PT1X"},
      {"exdate", "Mars/Olympus_Mons", "20250116T090000"}},
     "",
     {{kUnknownZone, nullptr, "20250115T090000"}}},
    // A date has no clock: its zone does not count.
    {"UnknownZoneOfADate", kBoth, {{"dtstart", "Mars/Olympus_Mons", "20250115"}}, "2025-01-15"},
    {"UnknownZoneOfTheEnd",
     kBoth,
     {{"dtstart", nullptr, "20250115T090000"}, {"dtend", "Mars/Olympus_Mons", "20250115T100000"}},
     "2025-01-15 09:00",
     {{kUnknownZone, "dtend", "20250115T100000"}}},
    {"UnknownZoneOfAnExcludedDate",
     kBoth,
     {{"dtstart", nullptr, "20250115T090000"},
      {"rrule", nullptr, "FREQ=DAILY;COUNT=3"},
      {"exdate", "Mars/Olympus_Mons", "20250116T090000"}},
     "2025-01-15 09:00 on 01-15 09:00, 01-16 09:00, 01-17 09:00",
     {{kUnknownZone, "exdate", "20250116T090000"}}},
    {"WindowsNameOfAnExcludedDate",
     kBoth,
     {{"dtstart", "Eastern Standard Time", "20250115T090000"},
      {"rrule", nullptr, "FREQ=DAILY;COUNT=3"},
      {"exdate", "Eastern Standard Time", "20250116T090000"}},
     "2025-01-15 15:00 on 01-15 15:00, 01-17 15:00"},
    // An excluded date without a time excludes the occurrence of a timed
    // series on that date; for a series in a zone, on that zone's date
    // (20:00 in New York is 02:00 the next day here).
    {"ExcludedDateWithoutATime",
     kBoth,
     {{"dtstart", nullptr, "20250115T090000"},
      {"rrule", nullptr, "FREQ=DAILY;COUNT=3"},
      {"exdate", nullptr, "20250116"}},
     "2025-01-15 09:00 on 01-15 09:00, 01-17 09:00"},
    {"ExcludedDateWithoutATimeInAZone",
     kBoth,
     {{"dtstart", "America/New_York", "20250115T200000"},
      {"rrule", nullptr, "FREQ=DAILY;COUNT=3"},
      {"exdate", nullptr, "20250116"}},
     "2025-01-16 02:00 on 01-16 02:00, 01-18 02:00"},
    {"ExcludedDateWithoutATimeOnNoOccurrence",
     kBoth,
     {{"dtstart", nullptr, "20250115T090000"},
      {"rrule", nullptr, "FREQ=WEEKLY;COUNT=2"},
      {"exdate", nullptr, "20250116"}},
     "2025-01-15 09:00 on 01-15 09:00, 01-22 09:00"},
    // The standard form's TZID with its "text" element left out, and
    // without a name at all.
    {"StandardTzidWrittenBare",
     kStandard,
     {{"dtstart", "America/New_York", "20250115T090000"}},
     "2025-01-15 15:00",
     {},
     std::nullopt,
     true},
    {"StandardTzidEmpty",
     kStandard,
     {{"dtstart", "", "20250115T090000"}},
     "",
     {{"The time zone of this date and time is given without a name, so Merrow cannot tell "
       "which zone\u2019s clock it is on.",
       nullptr, "20250115T090000"}},
     std::nullopt,
     true},

    // Starts outside the calendar's days, and an end.
    {"StartInTheYear6000",
     kBoth,
     {{"dtstart", nullptr, "60000115T090000"}},
     "",
     {{kNotHeld, nullptr, "60000115T090000"}}},
    {"StartInTheYear5001",
     kBoth,
     {{"dtstart", nullptr, "50010101T090000"}},
     "",
     {{kNotHeld, nullptr, "50010101T090000"}}},
    {"StartInTheYear1500",
     kBoth,
     {{"dtstart", nullptr, "15000115T090000"}},
     "",
     {{kNotHeld, nullptr, "15000115T090000"}}},
    {"EndInTheYear9999",
     kBoth,
     {{"dtstart", nullptr, "20250115T090000"}, {"dtend", nullptr, "99991231T100000"}},
     "2025-01-15 09:00",
     {{kNotHeld, "dtend", "99991231T100000"}},
     // Some 7,975 years on, in 9999.
     std::int64_t(7975) * 365 * 1440},
    // An event on the calendar's last day ends where the calendar does:
    // wholly held, as a day and as hours.
    {"DayOnTheLastDay",
     kBoth,
     {{"dtstart", nullptr, "50001231"}, {"dtend", nullptr, "50010101"}},
     "5000-12-31 for 1440 min",
     {},
     1440},
    {"HoursToTheEndOfTheLastDay",
     kBoth,
     {{"dtstart", nullptr, "50001231T220000"}, {"dtend", nullptr, "50010101T000000"}},
     "5000-12-31 22:00 for 120 min",
     {},
     120},
    {"EndAMinutePastTheLastDay",
     kBoth,
     {{"dtstart", nullptr, "50001231T220000"}, {"dtend", nullptr, "50010101T000100"}},
     "5000-12-31 22:00",
     {{kNotHeld, "dtend", "50010101T000100"}},
     121},
    // A series to the end of 9999 is more than the calendar holds: the
    // event comes in once.
    {"UntilTheYear9999",
     kBoth,
     {{"dtstart", nullptr, "20250115T090000"}, {"rrule", nullptr, "FREQ=DAILY;UNTIL=99991231"}},
     "2025-01-15 09:00",
     {{kNotHeld, "rrule", "FREQ=DAILY;UNTIL=99991231"}}},
    // No start, or one that is no date.
    {"NoStart", kBoth, {{"duration", nullptr, "PT1H"}}, "", {{"The event has no start date."}}},
    {"NothingAtAll", kBoth, {}, "", {{"The event has no start date."}}},
    {"StartThatIsNoDate",
     kBoth,
     {{"dtstart", nullptr, "20251301T090000"}},
     "",
     {{"The string does not represent a valid date or date and time.", nullptr,
       "20251301T090000"}}},

    // Lengths: one that ends before the start is reported and not read.
    {"NegativeDuration",
     kBoth,
     {{"dtstart", nullptr, "20250115T090000"}, {"duration", nullptr, "-PT1H"}},
     "2025-01-15 09:00",
     {{kNegative, "duration", "-PT1H"}},
     -60},
    {"EndBeforeTheStart",
     kBoth,
     {{"dtstart", nullptr, "20250115T090000"}, {"dtend", nullptr, "20250115T080000"}},
     "2025-01-15 09:00",
     {{kNegative, "dtend", "20250115T080000"}},
     -60},
    // A length of seconds that are not whole minutes: the nearest minute,
    // said; seconds of the start take the end with them.
    {"LengthInSeconds",
     kBoth,
     {{"dtstart", nullptr, "20250115T090000"}, {"duration", nullptr, "PT29M40S"}},
     "2025-01-15 09:00 for 30 min",
     {{kRounded, "duration", "PT29M40S", true}}},
    {"EndInSeconds",
     kBoth,
     {{"dtstart", nullptr, "20250115T090000"}, {"dtend", nullptr, "20250115T091015"}},
     "2025-01-15 09:00 for 10 min",
     {{kRounded, "dtend", "20250115T091015", true}}},
    {"StartAndEndInSeconds",
     kBoth,
     {{"dtstart", nullptr, "20250115T090040"}, {"dtend", nullptr, "20250115T093040"}},
     "2025-01-15 09:00 for 30 min",
     {{kStartRounded, "dtstart", "20250115T090040", true}}},
    {"EndAtTheStart",
     kBoth,
     {{"dtstart", nullptr, "20250115T090000"}, {"dtend", nullptr, "20250115T090000"}},
     "2025-01-15 09:00",
     {},
     0},
    {"EndAfterTheStart",
     kBoth,
     {{"dtstart", nullptr, "20250115T090000"}, {"dtend", nullptr, "20250115T103000"}},
     "2025-01-15 09:00 for 90 min",
     {},
     90},
    // The hours, minutes and seconds of a duration are time that passes,
    // its days and weeks the calendar's: eight hours from 22:00 the night
    // Berlin's clocks go forward end at 07:00, as the same end given by
    // DTEND does, and a day later is 22:00 the next day, 23 hours on. In
    // New York's zone, its days are New York's.
    {"HoursAcrossTheNightTheClocksGoForward",
     kBoth,
     {{"dtstart", nullptr, "20250329T220000"}, {"duration", nullptr, "PT8H"}},
     "2025-03-29 22:00 for 540 min",
     {},
     480},
    {"HoursAcrossTheNightTheClocksGoBack",
     kBoth,
     {{"dtstart", nullptr, "20251025T220000"}, {"duration", nullptr, "PT7H30M"}},
     "2025-10-25 22:00 for 390 min",
     {},
     450},
    {"SecondsOfADurationPass",
     kBoth,
     {{"dtstart", nullptr, "20250330T013000"}, {"duration", nullptr, "PT3600S"}},
     "2025-03-30 01:30 for 120 min",
     {},
     60},
    {"DaysAcrossTheNightTheClocksGoForward",
     kBoth,
     {{"dtstart", nullptr, "20250329T220000"}, {"duration", nullptr, "P1DT1H"}},
     "2025-03-29 22:00 for 1500 min",
     {},
     1440},
    {"DaysOnTheClockOfTheStartsZone",
     kBoth,
     {{"dtstart", "America/New_York", "20250308T120000"}, {"duration", nullptr, "P1D"}},
     "2025-03-08 18:00 for 1380 min"},
    // A date has no clock: its duration is the calendar's.
    {"HoursFromADate",
     kBoth,
     {{"dtstart", nullptr, "20250330"}, {"duration", nullptr, "PT25H"}},
     "2025-03-30 for 1500 min"},
    // The last length the file gives counts.
    {"EndBeforeTheStartThenADuration",
     kBoth,
     {{"dtstart", nullptr, "20250115T090000"},
      {"dtend", nullptr, "20250115T080000"},
      {"duration", nullptr, "PT1H"}},
     "2025-01-15 09:00 for 60 min"},

    // A daily series at 02:30 in Berlin from 22 October 2024, ten times:
    // on 27 October it stands at the first 02:30 (00:30 UTC). An excluded
    // time or an end at the second 02:30 (01:30 UTC), given in UTC or on a
    // clock an hour ahead of UTC, is that instant, at which no occurrence
    // falls; an end just before it comes after the 27th's occurrence. The
    // same at the first 02:30 excludes, or ends with, the 27th's.
    {"ExcludedAtTheSecondPassInUTC",
     kBoth,
     {{"dtstart", "Europe/Berlin", "20241022T023000"},
      {"rrule", nullptr, "FREQ=DAILY;COUNT=10"},
      {"exdate", nullptr, "20241027T013000Z"}},
     "2024-10-22 02:30 on 10-22 02:30, 10-23 02:30, 10-24 02:30, 10-25 02:30, 10-26 02:30, "
     "10-27 02:30, 10-28 02:30, 10-29 02:30, 10-30 02:30, 10-31 02:30"},
    {"ExcludedAtTheSecondPassOnAFixedClock",
     kBoth,
     {{"dtstart", "Europe/Berlin", "20241022T023000"},
      {"rrule", nullptr, "FREQ=DAILY;COUNT=10"},
      {"exdate", "Africa/Lagos", "20241027T023000"},
      {"exdate", "Etc/GMT-1", "20241027T023000"}},
     "2024-10-22 02:30 on 10-22 02:30, 10-23 02:30, 10-24 02:30, 10-25 02:30, 10-26 02:30, "
     "10-27 02:30, 10-28 02:30, 10-29 02:30, 10-30 02:30, 10-31 02:30"},
    {"ExcludedAtTheFirstPass",
     kBoth,
     {{"dtstart", "Europe/Berlin", "20241022T023000"},
      {"rrule", nullptr, "FREQ=DAILY;COUNT=10"},
      {"exdate", nullptr, "20241027T003000Z"}},
     "2024-10-22 02:30 on 10-22 02:30, 10-23 02:30, 10-24 02:30, 10-25 02:30, 10-26 02:30, "
     "10-28 02:30, 10-29 02:30, 10-30 02:30, 10-31 02:30"},
    {"EndsBeforeTheSecondPass",
     kBoth,
     {{"dtstart", "Europe/Berlin", "20241022T023000"},
      {"rrule", nullptr, "FREQ=DAILY;UNTIL=20241027T012900Z"}},
     "2024-10-22 02:30 on 10-22 02:30, 10-23 02:30, 10-24 02:30, 10-25 02:30, 10-26 02:30, "
     "10-27 02:30"},
    {"EndsBeforeTheFirstPass",
     kBoth,
     {{"dtstart", "Europe/Berlin", "20241022T023000"},
      {"rrule", nullptr, "FREQ=DAILY;UNTIL=20241027T002900Z"}},
     "2024-10-22 02:30 on 10-22 02:30, 10-23 02:30, 10-24 02:30, 10-25 02:30, 10-26 02:30"},
    // The same on the local clock, the series floating: its 02:30 is the
    // first.
    {"FloatingExcludedAtTheSecondPass",
     kBoth,
     {{"dtstart", nullptr, "20241025T023000"},
      {"rrule", nullptr, "FREQ=DAILY;COUNT=4"},
      {"exdate", nullptr, "20241027T013000Z"}},
     "2024-10-25 02:30 on 10-25 02:30, 10-26 02:30, 10-27 02:30, 10-28 02:30"},
    {"FloatingEndsBeforeTheSecondPass",
     kBoth,
     {{"dtstart", nullptr, "20241025T023000"},
      {"rrule", nullptr, "FREQ=DAILY;UNTIL=20241027T012900Z"}},
     "2024-10-25 02:30 on 10-25 02:30, 10-26 02:30, 10-27 02:30"},
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

std::string Event(const Row& row, Forms form) {
    std::string event;
    for (const Property& property : row.properties) {
        const std::string name = property.name;
        const std::string value = property.value;
        if (form == kDraft) {
            event += "<xcal:" + name +
                     (property.tzid ? " tzid=\"" + std::string(property.tzid) + "\"" : "") + ">" +
                     value + "</xcal:" + name + ">";
            continue;
        }
        std::string parameters;
        if (property.tzid) {
            const std::string tzid = property.tzid;
            parameters = "<parameters><tzid>" +
                         (row.bareTzid ? tzid : "<text>" + tzid + "</text>") +
                         "</tzid></parameters>";
        }
        const std::string typed = name == "rrule"      ? TestSupport::StandardRecur(value)
                                  : name == "duration" ? "<duration>" + value + "</duration>"
                                                       : TestSupport::StandardDate(value);
        event += "<" + name + ">" + parameters + typed + "</" + name + ">";
    }
    if (form == kDraft) {
        return "<xcal:vevent>" + event + "</xcal:vevent>";
    }
    return "<vevent xmlns=\"urn:ietf:params:xml:ns:icalendar-2.0\"><properties>" + event +
           "</properties></vevent>";
}

std::string File(const Row& row, Forms form) {
    return "<?xml version=\"1.0\"?><merrow-exchange "
           "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
           "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline>"
           "<task><name>T</name><byCalendar>" +
           std::string(row.besides) + Event(row, form) +
           "</byCalendar></task><task><name>After</name></task></outline></merrow-exchange>";
}

std::string Text(Time time, bool withTime, bool withYear = true) {
    const Date date(time);
    char text[32];
    if (withYear) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.mYear, date.mMonth, date.mDay);
    } else {
        std::snprintf(text, sizeof text, "%02d-%02d", date.mMonth, date.mDay);
    }
    std::string result = text;
    if (withTime) {
        std::snprintf(text, sizeof text, " %02d:%02d", date.mHour, date.mMinute);
        result += text;
    }
    return result;
}

// The start, the length and every occurrence of a series.
std::string Describe(const AppointmentRecord& event) {
    std::string text = Text(event.GetStartTime(), event.IsSpecificTime());
    if (event.GetDuration() != 0) {
        text += " for " + std::to_string(event.GetDuration().GetValue()) + " min";
    }
    if (event.GetRepeatType() != kRepeatNone) {
        std::string occurrences;
        int count = 0;
        for (Time at = event.NextOccurrence(Time(), false); at.IsSet() && count < 10;
             at = event.NextOccurrence(at, false), ++count) {
            occurrences += (occurrences.empty() ? "" : ", ") + Text(at, true, false);
        }
        text += " on " + occurrences;
    }
    return text;
}

// The mapping's verdicts on one pulled record: what it reported.
class ReportingMapping : public Vantrell::Merrow::ICalRecordMapping {
public:
    using ICalRecordMapping::ICalRecordMapping;
    std::vector<std::string> mReports;

protected:
    void FormatRecordProperty(const char*, const String&) override {}
    void FormatRecordProperty(const char*, CFDateRef) override {}
    void FormatRecordProperty(const char*, bool) override {}
    void FormatRecordProperty(const char*, const Vantrell::CalendarDate&) override {}
    void RefuseRecord() override { mReports.emplace_back("refused"); }
    void ReportNotTaken(const String&, const char* what, const String& why) override {
        mReports.push_back(std::string(what) + ": " + why.to_utf8());
    }
};

std::vector<Context::Appointment> EventsOf(MerrowDocument& document, const char* task) {
    std::vector<Context::Appointment> events;
    const Wish wish = document.FindWishByName(task);
    if (wish) {
        document.ExistingAppointmentsForWish(wish->GetWishID(), events);
    }
    return events;
}

class EventDatesTable : public testing::TestWithParam<Row> {
protected:
    ScopedTimeZone mZone{"Europe/Berlin"};
    FixedClock mClock{kNow};
};

} // namespace

TEST_P(EventDatesTable, AreReadExactlyOrReportedAndRefused) {
    const Row& row = GetParam();
    for (const Forms form : {kDraft, kStandard}) {
        if ((row.forms & form) == 0) {
            continue;
        }
        SCOPED_TRACE(form == kDraft ? "draft form" : "standard form");
        const TestSupport::DocumentPtr document = NewDocument();
        AlertRecorder person;
        InsertWithAlerts(*document, File(row, form));

        const std::vector<Context::Appointment> events = EventsOf(*document, "T");
        ASSERT_EQ(events.size(), *row.event ? 1u : 0u);
        if (*row.event) {
            EXPECT_EQ(Describe(*events[0]), row.event);
        }
        EXPECT_EQ(document->CountExistingAppointments(), events.size())
            << "an event stands where the file puts none";
        EXPECT_TRUE(document->FindWishByName("After")) << "the rest of the file is inserted";

        // Each alert gives the reason and what was done: the event left
        // out, or the value skipped.
        std::vector<std::string> expected;
        for (const Alert& alert : row.alerts) {
            expected.push_back(Words(alert, form));
        }
        std::vector<std::string> shown;
        for (const RecordedAlert& alert : person.Alerts()) {
            shown.push_back(alert.explanation);
        }
        EXPECT_EQ(shown, expected);
    }
    if (!row.syncEnd) {
        return;
    }

    // The same length pulled from the calendar: the same verdict.
    SCOPED_TRACE("calendar sync");
    const TestSupport::DocumentPtr document = NewDocument();
    InsertWithAlerts(*document, File(row, kDraft));
    const std::vector<Context::Appointment> imported = EventsOf(*document, "T");
    ASSERT_EQ(imported.size(), 1u);
    const Context::Appointment pulled = document->CreateAppointment(
        document->FindWishByName("After")->GetWishID(), Date(2024, 1, 1, 8, 0), true, 0);
    pulled->SetDuration(45);
    const Time start = imported[0]->GetStartTime();
    MacFramework::MutableDictionary record;
    auto dateAt = [](double at) { return RetainedCFTypeRef<CFDateRef>(CFDateCreate(nullptr, at)); };
    record.Set("start date", static_cast<CFTypeRef>(dateAt(start.AsAbsoluteTime()).Get()));
    record.Set("end date", static_cast<CFTypeRef>(
                               dateAt(start.AsAbsoluteTime() + double(*row.syncEnd) * 60.0).Get()));
    ReportingMapping mapping(*document);
    mapping.UpdateEvent(document->GetICalCalendarDB().NewRecord(String::UTF8("ev").Get(),
                                                                Vantrell::Merrow::kICalEventRecord),
                        MacFramework::Dictionary(record), pulled.Get());
    EXPECT_EQ(pulled->GetStartTime(), start);
    EXPECT_EQ(pulled->GetDuration(), imported[0]->GetDuration());
    const bool reported = !row.alerts.empty();
    EXPECT_EQ(mapping.mReports.size(), reported ? 1u : 0u);
    if (reported && !mapping.mReports.empty()) {
        EXPECT_EQ(mapping.mReports[0].substr(0, 10), "end date: ");
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, EventDatesTable, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });

// Stopped at an alert, the import keeps no event that stands at the moment
// of the import: not one whose start it had not read yet (a value before
// the start was skipped), nor one it left out.
TEST(EventDatesStop, NoEventStandsAtTheImportsMoment) {
    ScopedTimeZone zone("Europe/Berlin");
    FixedClock clock(kNow);
    for (const char* event :
         {"<xcal:vevent><xcal:duration>PT1X</xcal:duration>"
          "<xcal:dtstart>20250115T090000</xcal:dtstart></xcal:vevent>",
          "<xcal:vevent><xcal:dtstart tzid=\"Mars/Olympus_Mons\">20250115T090000</xcal:dtstart>"
          "</xcal:vevent>"}) {
        SCOPED_TRACE(event);
        const TestSupport::DocumentPtr document = NewDocument();
        struct Stopping {
            Stopping() { SetStandardAlertResponder(&Respond, this); }
            ~Stopping() { SetStandardAlertResponder(nullptr, nullptr); }
            static DialogItemIndex Respond(void* self, AlertType, CFStringRef, CFStringRef) {
                ++static_cast<Stopping*>(self)->alerts;
                return kAlertStdAlertCancelButton;
            }
            int alerts = 0;
        } person;
        InsertWithAlerts(*document, "<?xml version=\"1.0\"?><merrow-exchange "
                                    "xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
                                    "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline>"
                                    "<task><name>T</name><byCalendar>" +
                                        std::string(event) +
                                        "</byCalendar></task><task><name>After</name></task>"
                                        "</outline></merrow-exchange>");
        EXPECT_EQ(person.alerts, 1);
        EXPECT_TRUE(document->FindWishByName("T"));
        EXPECT_FALSE(document->FindWishByName("After"));
        EXPECT_EQ(document->CountExistingAppointments(), 0u);
    }
}
