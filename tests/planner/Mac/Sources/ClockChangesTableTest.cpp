// One table of wall-clock times around every change of the clocks of a set
// of zones, each time that exists once, skipped or repeated, through every
// conversion between a wall clock and an instant: to an instant and back on
// the system zone's clock and on a zone's given by name, the text the views
// and the reminder list show, the exchange writer and reader, and the
// calendar's pull and push through the record mapping and the sync engine.
// The times come from the zones' own changes as the C library reports them,
// and the C library is the reference: a time that exists once is its
// instant (mktime), a repeated one the first of its two instants, a skipped
// one the instant the clock from before the change would have shown it at
// (as RFC 5545 reads both), and back on the clock each is what localtime_r
// shows. Zones east and west of Greenwich, with half-hour and 45-minute
// offsets, south of the equator, with changes at midnight, zones whose
// rules changed, and a system zone TZ gives as a POSIX rule.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Engine/xCalTimeZone.h"
#include "Engine/xCalValues.h"
#include "Interface/Text/DateTimeFormat.h"
#include "Mac/Sources/ICalSyncManager.h"
#include "Mac/Sources/ReminderList.h"
#include "Platform/CalendarDate.h"
#include "Platform/DateFormatter.h"
#include "Platform/RetainedCFTypeRef.h"
#include "Platform/TimeZone.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScopedTimeZone.h"
#include "Support/ScriptedCalendarClient.h"
#include "planner/Mac/Sources/CalendarSyncFixture.h"
#include "planner/support/ExchangeOutline.h"
#include "planner/support/TestAction.h"
#include "planner/support/WallClockText.h"
#include "storage/DesktopContext.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFCalendarDate.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/CFTimeZone.h>
#include <VantXML/StringInputStream.h>
#include <VantXML/StringOutputStream.h>
#include <VantXML/XMLReader.h>
#include <VantXML/XMLWriter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

using MacFramework::String;
using SyncTest::Value;

namespace {

struct Zone {
    const char* name;
    // The system zone, as TZ gives it.
    const char* tz;
    // The years whose changes the table takes.
    int from;
    int to;
    // A zone of the database, which a date or a TZID may name.
    bool named = true;
};

const Zone kZones[] = {
    {"Berlin", "Europe/Berlin", 2025, 2026},
    {"NewYork", "America/New_York", 2025, 2026},
    {"StJohns", "America/St_Johns", 2025, 2026},
    {"Adelaide", "Australia/Adelaide", 2025, 2026},
    {"Sydney", "Australia/Sydney", 2025, 2026},
    // Its clocks change at midnight.
    {"Santiago", "America/Santiago", 2025, 2026},
    // From five and a half hours to five and three quarters.
    {"Kathmandu", "Asia/Kathmandu", 1985, 1986},
    // Rules changed: summer time ended for good in 2022, a new standard
    // offset in November 2022, a new offset and back, summer time again
    // since 2023.
    {"MexicoCity", "America/Mexico_City", 2022, 2022},
    {"CiudadJuarez", "America/Ciudad_Juarez", 2022, 2023},
    {"Volgograd", "Europe/Volgograd", 2018, 2020},
    {"Cairo", "Africa/Cairo", 2023, 2024},
    // From 44 minutes 30 seconds behind GMT to GMT: before the change no
    // whole minute of its clock is a whole minute of GMT.
    {"Monrovia", "Africa/Monrovia", 1972, 1972},
    // No zone of the database: the C library reads the rule.
    {"PosixRuleNorth", "CET-1CEST,M3.5.0,M10.5.0/3", 2025, 2026, false},
    {"PosixRuleSouth", "AEST-10AEDT,M10.1.0,M4.1.0/3", 2025, 2026, false},
};

void PrintTo(const Zone& zone, std::ostream* out) {
    *out << zone.tz;
}

enum Kind { kOnce, kSkipped, kRepeated };
constexpr std::array<const char*, 3> kKindNames = {"once", "skipped", "repeated"};

// A wall-clock time of the table: as seconds read as if they were GMT, as
// the planner holds it, and the C library's reading of it.
struct Case {
    std::time_t wall;
    Time time;
    Kind kind;
    std::time_t instant;
    // The second instant of a repeated time.
    std::time_t second;
    // What the clock shows at the instant: the time itself, but for a
    // skipped one.
    Time shown;
};

constexpr std::time_t kHour = 3600;
// The length of the table's events: six hours that pass.
constexpr std::time_t kLength = 6 * kHour;

long LibcOffset(std::time_t at) {
    std::tm fields{};
    localtime_r(&at, &fields);
    return fields.tm_gmtoff;
}

Time LibcWall(std::time_t at) {
    std::tm fields{};
    localtime_r(&at, &fields);
    return Date(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                fields.tm_min);
}

// The planner's minute for an instant: the one the clock shows then, but
// where the clock was just put forward by minutes and seconds (an offset of
// old that held seconds) and that minute began in the span it skipped: the
// next, the first it shows whole.
Time ShownWall(std::time_t at) {
    std::tm fields{};
    localtime_r(&at, &fields);
    const Time shown = LibcWall(at);
    return fields.tm_sec > 0 && LibcOffset(at - fields.tm_sec) < fields.tm_gmtoff
               ? shown + Minutes(1)
               : shown;
}

Time TimeOfWall(std::time_t wall) {
    std::tm fields{};
    gmtime_r(&wall, &fields);
    return Date(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour,
                fields.tm_min);
}

std::time_t WallOfTime(Time time) {
    return static_cast<std::time_t>((time - kCFDateTimeBase).GetValue()) * 60 +
           static_cast<std::time_t>(kCFAbsoluteTimeIntervalSince1970);
}

double Absolute(std::time_t at) {
    return static_cast<double>(at) - kCFAbsoluteTimeIntervalSince1970;
}

std::string Text(Time time) {
    return TestSupport::WallClockText(time);
}

// The C library's reading of a wall-clock time: the instants whose clock
// shows it, among the offsets the zone has about it.
struct Reading {
    Kind kind;
    std::time_t instant;
    std::time_t second;
};

Reading Read(std::time_t wall) {
    std::set<long> offsets;
    for (std::time_t hours = -30; hours <= 30; hours += 3) {
        offsets.insert(LibcOffset(wall + hours * kHour));
    }
    std::vector<std::time_t> instants;
    for (const long offset : offsets) {
        if (LibcOffset(wall - offset) == offset) {
            instants.push_back(wall - offset);
        }
    }
    std::sort(instants.begin(), instants.end());
    if (instants.size() >= 2) {
        return {kRepeated, instants.front(), instants.back()};
    }
    if (instants.size() == 1) {
        return {kOnce, instants.front(), instants.front()};
    }
    // In a gap: the offset before it is the smaller of the two that read the
    // time on the other's side of the change.
    for (const long before : offsets) {
        for (const long after : offsets) {
            if (before < after && LibcOffset(wall - before) == after &&
                LibcOffset(wall - after) == before) {
                return {kSkipped, wall - before, wall - before};
            }
        }
    }
    ADD_FAILURE() << "no reading of " << Text(TimeOfWall(wall));
    return {kSkipped, wall, wall};
}

// Every half hour of the clock within five hours of each change of the
// zone's offset in the years, as the C library's clock runs (TZ set).
std::vector<Case> CasesOf(const Zone& zone) {
    std::tm first{};
    first.tm_year = zone.from - 1900;
    first.tm_mday = 1;
    std::tm last = first;
    last.tm_year = zone.to + 1 - 1900;
    const std::time_t from = timegm(&first);
    const std::time_t to = timegm(&last);
    std::map<std::time_t, Case> cases;
    const std::time_t step = 6 * kHour;
    for (std::time_t at = from; at < to; at += step) {
        if (LibcOffset(at) == LibcOffset(at + step)) {
            continue;
        }
        std::time_t low = at, high = at + step;
        while (high - low > 1) {
            const std::time_t middle = low + (high - low) / 2;
            (LibcOffset(middle) == LibcOffset(low) ? low : high) = middle;
        }
        const std::time_t before = high + LibcOffset(high - 1);
        const std::time_t after = high + LibcOffset(high);
        const std::time_t start = (std::min(before, after) - 5 * kHour) / 1800 * 1800;
        for (std::time_t wall = start; wall <= std::max(before, after) + 5 * kHour; wall += 1800) {
            const Reading reading = Read(wall);
            cases[wall] = {wall,           TimeOfWall(wall),          reading.kind, reading.instant,
                           reading.second, ShownWall(reading.instant)};
        }
    }
    std::vector<Case> table;
    for (const auto& [wall, row] : cases) {
        table.push_back(row);
    }
    return table;
}

// The instant RFC 5545 gives a floating wall-clock time plus a duration of
// days (the calendar's) and seconds (that pass), on the C library's clock.
std::time_t EndOf(std::time_t wall, const xCal::Duration& duration) {
    const std::time_t days = std::time_t(duration.days) + 7 * std::time_t(duration.weeks);
    return Read(wall + days * 86400).instant + std::time_t(duration.hours) * kHour +
           std::time_t(duration.minutes) * 60 + duration.seconds;
}

// The instant of the end the planner holds for an event: six hours that
// pass from its start, as the clock shows them; where that end is the second
// of a time the clock shows twice, the planner's end is the first.
std::time_t HeldEnd(const AppointmentRecord& event) {
    return Read(WallOfTime(event.GetStartTime() + event.GetDuration())).instant;
}

// What each conversion got wrong, by the kind of time.
class Tally {
public:
    void Check(const std::string& conversion, const Case& row, bool right,
               const std::string& detail = {}) {
        Count& count = mCounts[conversion];
        ++count.total[row.kind];
        if (right) {
            return;
        }
        ++count.wrong[row.kind];
        if (count.examples.size() < 4) {
            count.examples.push_back(Text(row.time) + " (" + kKindNames[row.kind] + ")" +
                                     (detail.empty() ? "" : ": " + detail));
        }
    }

    void Expect() const {
        for (const auto& [conversion, count] : mCounts) {
            std::string figures;
            bool wrong = false;
            for (std::size_t kind = 0; kind < kKindNames.size(); ++kind) {
                figures += " " + std::to_string(count.wrong[kind]) + " of " +
                           std::to_string(count.total[kind]) + " " + kKindNames[kind] + ";";
                wrong = wrong || count.wrong[kind] != 0;
            }
            std::string examples;
            for (const std::string& example : count.examples) {
                examples += "\n  " + example;
            }
            EXPECT_FALSE(wrong) << conversion << " wrong:" << figures << examples;
        }
    }

private:
    struct Count {
        std::array<int, 3> wrong{};
        std::array<int, 3> total{};
        std::vector<std::string> examples;
    };
    std::map<std::string, Count> mCounts;
};

// "20250330T023000" of a time the planner holds, "Z" added for one in GMT.
std::string Basic(Time time, bool utc = false) {
    const Date date(time);
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d00%s", date.mYear, date.mMonth,
                  date.mDay, date.mHour, date.mMinute, utc ? "Z" : "");
    return text;
}

// "20250330T013000Z" of an instant, its seconds and all: an offset of old
// held seconds, so that a whole minute of the clock is none of GMT.
std::string BasicGMT(std::time_t at) {
    std::tm fields{};
    gmtime_r(&at, &fields);
    char text[80];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", fields.tm_year + 1900,
                  fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec);
    return text;
}

// The planner's end for an event ending at the instant: the minute the
// clock shows then, or the nearest where the clock shows seconds (a half
// minute up), said; and whether it is the instant itself.
Time NearestWall(std::time_t at) {
    return LibcWall(at + 30);
}
bool ShowsSeconds(std::time_t at) {
    return (at + LibcOffset(at)) % 60 != 0;
}

double AbsoluteTimeOf(CFTypeRef date) {
    if (date == nullptr) {
        return 0;
    }
    if (CFGetTypeID(date) == CFDateGetTypeID()) {
        return CFDateGetAbsoluteTime(static_cast<CFDateRef>(date));
    }
    if (CFGetTypeID(date) == CFCalendarDateGetTypeID()) {
        return CFCalendarDateGetAbsoluteTime(static_cast<CFCalendarDateRef>(date));
    }
    return 0;
}

struct Reports : InsertExchangeFileErrorHandler {
    void XCalError(const String& wish, const String& element, const String& /*text*/,
                   const String& message) override {
        reported.push_back(wish.to_utf8() + " " + element.to_utf8() + ": " + message.to_utf8());
    }
    std::vector<std::string> reported;
};

class ClockChanges : public CalendarSyncFixture, public testing::WithParamInterface<Zone> {
protected:
    ClockChanges()
        : CalendarSyncFixture("Work1") {}

    void SetUp() override {
        CalendarSyncFixture::SetUp();
        // Short times "HH:mm", short dates "dd/MM/y".
        CFLocaleSetCurrentIdentifier("en_GB");
    }
    void TearDown() override {
        CFLocaleSetCurrentIdentifier(nullptr);
        CalendarSyncFixture::TearDown();
    }

    void Sync() {
        Vantrell::Merrow::ICalSyncManager::SyncDocument(
            *mDocument, Vantrell::Merrow::ICalSyncManager::kFullSync,
            Vantrell::Merrow::ICalSyncManager::kBlock);
        mCalendar->Sync();
    }

    Context::Appointment AppointmentOfRecord(const std::string& id) {
        const Vantrell::Merrow::ICalRecord* record = Database().FindRecord(String::UTF8(id).Get());
        if (record == nullptr || record->GetAppointmentID() == 0) {
            return {};
        }
        return mDocument->FindAppointment(record->GetAppointmentID());
    }

    const SyncTest::Record* RecordOf(const Context::Appointment& appointment) {
        const Vantrell::Merrow::ICalRecord* record = Database().FindRecord(
            appointment->GetAppointmentID(), Vantrell::Merrow::kICalEventRecord);
        return record ? mCalendar->Find(record->GetRecordID().to_utf8()) : nullptr;
    }

    void ConvertOnTheSystemClock(const std::vector<Case>& cases);
    void ConvertOnTheZonesClock(const std::vector<Case>& cases);
    void ReadAndWriteExchangeFiles(const std::vector<Case>& cases);
    void PullAndPushTheCalendar(const std::vector<Case>& cases);

    ScopedTimeZone mZone{GetParam().tz};
    FixedClock mNow{Date(2024, 1, 1, 12, 0)};
    Tally mTally;
};

void ClockChanges::ConvertOnTheSystemClock(const std::vector<Case>& cases) {
    for (const Case& row : cases) {
        // The reference itself: mktime gives a time that exists once its
        // instant.
        if (row.kind == kOnce) {
            std::tm fields{};
            gmtime_r(&row.wall, &fields);
            fields.tm_isdst = -1;
            EXPECT_EQ(mktime(&fields), row.instant) << Text(row.time);
        }
        mTally.Check("wall clock to instant", row,
                     row.time.AsAbsoluteTime() == Absolute(row.instant));
        const RetainedCFTypeRef<CFDateRef> date(CFDateCreate(nullptr, Absolute(row.instant)));
        mTally.Check("instant to wall clock", row,
                     Time::AtAbsoluteTime(Absolute(row.instant)) == row.shown &&
                         Time(date.Get()) == row.shown);
        // The text the views show: the clock at the instant, its seconds
        // dropped.
        const Date shown(LibcWall(row.instant));
        char clock[16];
        std::snprintf(clock, sizeof clock, "%02d:%02d", shown.mHour, shown.mMinute);
        const std::string text = MacFramework::FormatDate(row.time, 0, 1).to_utf8();
        mTally.Check("shown time of day", row, text == clock, text);
        char day[64];
        std::snprintf(day, sizeof day, "%02d/%02d/%04d, %s", shown.mDay, shown.mMonth, shown.mYear,
                      clock);
        const std::string due = Vantrell::Merrow::ReminderList::GetDueDate(row.time).to_utf8();
        mTally.Check("reminder list's due date", row, due == day, due);
    }
}

void ClockChanges::ConvertOnTheZonesClock(const std::vector<Case>& cases) {
    const Zone& zone = GetParam();
    if (!zone.named) {
        return;
    }
    const std::optional<xCal::TimeZone> xcal = xCal::TimeZone::Named(zone.tz);
    ASSERT_TRUE(xcal);
    // The system runs elsewhere, half an hour off.
    const ScopedTimeZone elsewhere(std::string(zone.tz) == "Asia/Kolkata" ? "Asia/Tokyo"
                                                                          : "Asia/Kolkata");
    const Vantrell::TimeZone named(
        CFTimeZoneCreateWithName(nullptr, String::UTF8(zone.tz).Get(), false));
    for (const Case& row : cases) {
        const Date wall(row.time);
        const double instant = Absolute(row.instant);
        mTally.Check("wall clock to instant in a zone", row,
                     row.time.AsAbsoluteTime(named) == instant &&
                         xcal->AbsoluteTime(row.time) == instant &&
                         Vantrell::CalendarDate(wall.mYear, static_cast<unsigned>(wall.mMonth),
                                                static_cast<unsigned>(wall.mDay),
                                                static_cast<unsigned>(wall.mHour),
                                                static_cast<unsigned>(wall.mMinute), 0, named)
                                 .GetAbsoluteTime() == instant);
        mTally.Check("instant to wall clock in a zone", row,
                     Time::AtAbsoluteTime(instant, named) == row.shown &&
                         xcal->WallClockAt(instant) == row.shown);
    }
}

void ClockChanges::ReadAndWriteExchangeFiles(const std::vector<Case>& cases) {
    const Zone& zone = GetParam();
    // The reader: a start in GMT, one on the zone's clock by its TZID, and a
    // floating start with a duration in hours and with an end in GMT; for a
    // time the clock shows twice, a start at its second instant, in GMT and
    // by the TZID of a zone whose clock shows that instant once.
    auto task = [](const std::string& name, const std::string& properties) {
        return "<task><name>" + name + "</name><byCalendar><xcal:vevent>" + properties +
               "</xcal:vevent></byCalendar></task>";
    };
    std::string tasks;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& row = cases[i];
        const std::string n = std::to_string(i);
        tasks += task("U" + n, "<xcal:dtstart>" + BasicGMT(row.instant) + "</xcal:dtstart>");
        if (zone.named) {
            tasks += task("Z" + n, "<xcal:dtstart tzid=\"" + std::string(zone.tz) + "\">" +
                                       Basic(row.time) + "</xcal:dtstart>");
        }
        tasks += task("F" + n, "<xcal:dtstart>" + Basic(row.time) +
                                   "</xcal:dtstart><xcal:duration>PT6H</xcal:duration>");
        tasks += task("E" + n, "<xcal:dtstart>" + Basic(row.time) + "</xcal:dtstart><xcal:dtend>" +
                                   BasicGMT(row.instant + kLength) + "</xcal:dtend>");
        if (row.kind == kRepeated) {
            tasks += task("S" + n, "<xcal:dtstart>" + BasicGMT(row.second) + "</xcal:dtstart>");
            tasks +=
                task("G" + n, "<xcal:dtstart tzid=\"Etc/GMT-3\">" +
                                  Basic(TimeOfWall(row.second + 3 * kHour)) + "</xcal:dtstart>");
        }
    }
    DesktopContext context(false);
    Reports reports;
    std::map<std::string, Context::Appointment> read;
    {
        const std::vector<Wish> wishes =
            TestSupport::InsertExchangeOutline(context, tasks, reports);
        for (const Wish& wish : wishes) {
            std::vector<Context::Appointment> appointments;
            context.ExistingAppointmentsForWish(wish->GetWishID(), appointments);
            if (appointments.size() == 1) {
                read[wish->GetName().to_utf8()] = appointments[0];
            }
        }
    }
    auto startOf = [&](const std::string& task) {
        const auto found = read.find(task);
        return found == read.end() ? Time() : found->second->GetStartTime();
    };
    // What the reader said of each task.
    std::map<std::string, std::string> said;
    for (const std::string& report : reports.reported) {
        said[report.substr(0, report.find(' '))] = report.substr(report.find(": ") + 2);
    }
    const std::string startShownTwice = String::Localized("TIME_SHOWN_TWICE").to_utf8();
    const std::string endShownTwice = String::Localized("END_SHOWN_TWICE").to_utf8();
    // The end six hours after each time: one at the second instant of a
    // time the clock shows twice has no local time of its own.
    auto endAtSecond = [](const Case& row) {
        const std::time_t end = row.instant + kLength;
        return std::abs(::Read(WallOfTime(LibcWall(end))).instant - end) >= 60;
    };
    const std::string rounded = String::Localized("LENGTH_NOT_WHOLE_MINUTES").to_utf8();
    std::size_t expectedReports = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& row = cases[i];
        const std::string n = std::to_string(i);
        // A start in GMT that no whole minute of the local clock names (an
        // offset of old that held seconds) stands at the minute it falls
        // in, said.
        const double cut = Absolute(row.instant) - startOf("U" + n).AsAbsoluteTime();
        const bool startCut = cut > 0 && cut < 60;
        expectedReports += startCut ? 1 : 0;
        mTally.Check("exchange reader, start in GMT", row,
                     startOf("U" + n) == row.shown &&
                         (said["U" + n] ==
                          String::Localized("START_NOT_WHOLE_MINUTES").to_utf8()) == startCut,
                     Text(startOf("U" + n)));
        if (zone.named) {
            mTally.Check("exchange reader, start with TZID", row, startOf("Z" + n) == row.shown,
                         Text(startOf("Z" + n)));
        }
        // Six hours that pass, as the local clock shows them; an end at the
        // second of two times is said and not read, one the clock shows with
        // seconds is the nearest minute, said.
        const std::time_t end = row.instant + kLength;
        const bool second = endAtSecond(row);
        const Minutes length = second ? Minutes(0) : NearestWall(end) - row.time;
        const std::string saidOfEnd = second              ? endShownTwice
                                      : ShowsSeconds(end) ? rounded
                                                          : std::string();
        expectedReports += saidOfEnd.empty() ? 0 : 2;
        for (const auto& [prefix, conversion] :
             {std::pair{"F", "exchange reader, duration in hours"},
              std::pair{"E", "exchange reader, end in GMT"}}) {
            const auto event = read.find(prefix + n);
            mTally.Check(conversion, row,
                         event != read.end() && event->second->GetStartTime() == row.time &&
                             event->second->GetDuration() == length &&
                             said[prefix + n] == saidOfEnd,
                         event == read.end()
                             ? "none"
                             : std::to_string(event->second->GetDuration().GetValue()) + " min");
        }
        // The second instant of a time the clock shows twice: said, and the
        // event left out, never put at the first.
        if (row.kind == kRepeated) {
            expectedReports += 2;
            for (const char* prefix : {"S", "G"}) {
                mTally.Check("exchange reader, start at the second of a repeated time", row,
                             !read.contains(prefix + n) && said[prefix + n] == startShownTwice,
                             Text(startOf(prefix + n)));
            }
        }
    }
    std::string allReported;
    for (const std::string& report : reports.reported) {
        allReported += "\n  " + report;
    }
    EXPECT_EQ(reports.reported.size(), expectedReports) << allReported;

    // What the reader holds, written again: each start at the instant the
    // file gave, and its end where the reader holds it (the file's, or the
    // nearest minute, said), or (an end it said it did not read) none.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& row = cases[i];
        const std::string n = std::to_string(i);
        for (const char* prefix : {"U", "F", "E", "S", "G"}) {
            const auto event = read.find(prefix + n);
            if (event == read.end()) {
                continue;
            }
            VantXML::StringOutputStream output;
            {
                VantXML::XMLWriter writer(output, VantXML::TextEncoding::UTF8());
                event->second->WriteXML(writer, 0);
            }
            const std::string text = output.GetText();
            const std::size_t from = text.find("<xcal:dtstart>") + 14;
            const std::string start = text.substr(from, text.find("</xcal:dtstart>") - from);
            const bool second = *prefix == 'S' || *prefix == 'G';
            const Time held = event->second->GetStartTime();
            // An instant in GMT that is a whole minute of no clock (in the
            // seconds a clock put forward skipped) is the planner's minute.
            const std::time_t at = second           ? row.second
                                   : *prefix == 'U' ? ::Read(WallOfTime(row.shown)).instant
                                                    : row.instant;
            bool kept = start == Basic(held) && ::Read(WallOfTime(held)).instant == at;
            if (const std::size_t duration = text.find("<xcal:duration>");
                duration != std::string::npos) {
                xCal::Duration written;
                const std::string value =
                    text.substr(duration + 15, text.find("</xcal:duration>") - duration - 15);
                kept = kept && xCal::ScanDuration(xCal::ToText(value.c_str()), written) &&
                       EndOf(WallOfTime(held), written) == HeldEnd(*event->second);
            }
            mTally.Check("exchange reader and writer, instants kept", row, kept,
                         std::string(prefix) + ": " + text);
        }
    }

    // The writer: an event of six hours that pass from each time; another
    // reader lands on its end, and this one reads the same event back.
    const Wish work = context.CreateWish(String::UTF8("Written"), Wish(), 1);
    work->SetWishScheduleType(kScheduleByCalendar);
    for (const Case& row : cases) {
        const Context::Appointment event =
            context.CreateAppointment(work.GetWishID(), row.time, true, context.NewAppointmentID());
        event->SetDuration(LibcWall(row.instant + kLength) - row.time);
        VantXML::StringOutputStream output;
        {
            VantXML::XMLWriter writer(output, VantXML::TextEncoding::UTF8());
            event->WriteXML(writer, 0);
        }
        const std::string text = output.GetText();
        const auto valueOf = [&](const std::string& element) {
            const std::size_t from = text.find("<xcal:" + element + ">");
            const std::size_t to = text.find("</xcal:" + element + ">");
            return from == std::string::npos || to == std::string::npos
                       ? std::string()
                       : text.substr(from + element.size() + 7, to - from - element.size() - 7);
        };
        xCal::Duration duration;
        const bool scanned =
            xCal::ScanDuration(xCal::ToText(valueOf("duration").c_str()), duration);
        mTally.Check("exchange writer", row,
                     valueOf("dtstart") == Basic(row.time) && scanned &&
                         EndOf(row.wall, duration) == HeldEnd(*event),
                     valueOf("duration"));
        // Read back.
        VantXML::StringInputStream input(
            "<merrow-exchange xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
            "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline><task><name>Back</name>"
            "<byCalendar>" +
            text + "</byCalendar></task></outline></merrow-exchange>");
        VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        std::vector<Place> places;
        std::vector<Wish> wishes;
        DesktopContext again(false);
        again.InsertExchangeFile(reader, places, wishes, reports);
        std::vector<Context::Appointment> back;
        if (wishes.size() == 1) {
            again.ExistingAppointmentsForWish(wishes[0]->GetWishID(), back);
        }
        mTally.Check("exchange writer and reader", row,
                     back.size() == 1 && back[0]->GetStartTime() == row.time &&
                         back[0]->GetDuration() == event->GetDuration());
    }
}

void ClockChanges::PullAndPushTheCalendar(const std::vector<Case>& cases) {
    const Zone& zone = GetParam();
    // The pull: an event at each instant, as a plain date and as a date on
    // the zone's clock, and one at the second instant of a repeated time.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& row = cases[i];
        const std::string n = std::to_string(i);
        auto put = [&](const std::string& id, std::time_t at, bool zoned) {
            mCalendar->Put(
                id, SyncTest::kEvent,
                {{"summary", Value::String(id)},
                 {"calendar", Value::Strings({"cal-work"})},
                 {"all day", Value::Bool(false)},
                 {"start date",
                  zoned ? Value::CalendarDate(Absolute(at), zone.tz) : Value::Date(Absolute(at))},
                 {"end date", zoned ? Value::CalendarDate(Absolute(at + kLength), zone.tz)
                                    : Value::Date(Absolute(at + kLength))}});
        };
        put("pulled-" + n, row.instant, false);
        if (zone.named) {
            put("zoned-" + n, row.instant, true);
        }
        if (row.kind == kRepeated) {
            put("second-" + n, row.second, false);
        }
    }
    // The push: an event of six hours that pass from each time, and a daily
    // series through its day whose occurrence that day the planner removed.
    std::vector<Context::Appointment> events, series;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& row = cases[i];
        const Wish task =
            mDocument->CreateWish(String::UTF8("pushed-" + std::to_string(i)), Task("Work"), 1);
        task->SetWishScheduleType(kScheduleByCalendar);
        const Context::Appointment event = mDocument->CreateAppointment(
            task.GetWishID(), row.time, true, mDocument->NewAppointmentID());
        event->SetDuration(LibcWall(row.instant + kLength) - row.time);
        events.push_back(event);
        const Context::Appointment daily = mDocument->CreateAppointment(
            task.GetWishID(), row.time - Minutes(1440), true, mDocument->NewAppointmentID());
        daily->SetRecurrence(String::UTF8("FREQ=DAILY;COUNT=3"));
        daily->AddException(row.time);
        series.push_back(daily);
    }
    mCalendar->Sync();
    const auto datesNow = [&] {
        std::map<std::string, std::string> dates;
        for (const auto& [id, record] : mCalendar->Records()) {
            for (const char* key : {"start date", "end date"}) {
                if (const auto value = record.properties.find(key);
                    value != record.properties.end() && value->second) {
                    dates[id + " " + key] = value->second.Describe();
                }
            }
        }
        return dates;
    };
    const std::map<std::string, std::string> given = datesNow();
    Sync();
    const std::map<std::string, std::string> pulledDates = datesNow();

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& row = cases[i];
        const std::string n = std::to_string(i);
        // The time the clock shows, and six hours that pass as it shows them;
        // an end at the second of two times the clock shows, after a start
        // before that pass, is said and not read, as the import does.
        auto pulled = [&](const std::string& id, const char* conversion, std::time_t at) {
            const Context::Appointment event = AppointmentOfRecord(id);
            const bool endNotRead =
                at == row.instant &&
                std::abs(::Read(WallOfTime(LibcWall(at + kLength))).instant - (at + kLength)) >= 60;
            // The length from the instant the planner's start stands for:
            // the calendar's (the second of a repeated time included), or the
            // next minute where no clock shows the instant whole.
            const std::time_t minute = ::Read(WallOfTime(ShownWall(at))).instant;
            const std::time_t from = std::abs(minute - at) < 60 ? minute : at;
            const Minutes length =
                endNotRead ? Minutes(0) : NearestWall(from + kLength) - ShownWall(at);
            mTally.Check(conversion, row,
                         event && event->GetStartTime() == ShownWall(at) &&
                             event->GetDuration() == length,
                         event ? Text(event->GetStartTime()) + " for " +
                                     std::to_string(event->GetDuration().GetValue()) + " min"
                               : "none");
        };
        pulled("pulled-" + n, "calendar pull", row.instant);
        if (zone.named) {
            pulled("zoned-" + n, "calendar pull, date with its zone", row.instant);
        }
        if (row.kind == kRepeated) {
            pulled("second-" + n, "calendar pull, second of a repeated time", row.second);
        }

        const SyncTest::Record* pushed = RecordOf(events[i]);
        const double start = pushed ? AbsoluteTimeOf(pushed->properties.at("start date").Get()) : 0;
        const double end = pushed ? AbsoluteTimeOf(pushed->properties.at("end date").Get()) : 0;
        mTally.Check("calendar push", row,
                     start == Absolute(row.instant) && end == Absolute(HeldEnd(*events[i])));
        const SyncTest::Record* daily = RecordOf(series[i]);
        bool excluded = false;
        if (daily != nullptr) {
            const auto dates = daily->properties.find("exception dates");
            if (dates != daily->properties.end() && dates->second) {
                const auto array = static_cast<CFArrayRef>(dates->second.Get());
                excluded =
                    CFArrayGetCount(array) == 1 &&
                    AbsoluteTimeOf(CFArrayGetValueAtIndex(array, 0)) == Absolute(row.instant);
            }
        }
        mTally.Check("calendar push, removed occurrence", row, excluded);
    }

    // The pull leaves the calendar's dates as they are where they are whole
    // minutes of GMT or of the local clock (the planner's minutes stand for
    // both); one of neither goes back in the planner's minutes.
    auto sameDates = [](const std::map<std::string, std::string>& before,
                        const std::map<std::string, std::string>& after, const std::string& id) {
        bool same = true;
        for (const char* key : {"start date", "end date"}) {
            const auto was = before.find(id + " " + key);
            const auto is = after.find(id + " " + key);
            same = same && (was == before.end()) == (is == after.end()) &&
                   (was == before.end() || was->second == is->second);
        }
        return same;
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& row = cases[i];
        const std::string n = std::to_string(i);
        if (row.instant % 60 == 0 || !ShowsSeconds(row.instant)) {
            mTally.Check("calendar pull keeps whole dates", row,
                         sameDates(given, pulledDates, "pulled-" + n) &&
                             sameDates(given, pulledDates, "zoned-" + n) &&
                             sameDates(given, pulledDates, "second-" + n));
        }
    }

    // An edit of the planner that leaves the times alone leaves the
    // calendar's dates alone, the second of a repeated time included.
    mDocument->Perform(std::make_unique<TestSupport::TestAction>([&] {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            for (const char* prefix : {"pulled-", "zoned-", "second-"}) {
                if (const Context::Appointment event =
                        AppointmentOfRecord(prefix + std::to_string(i))) {
                    event->SetNotes(String::UTF8("edited"));
                }
            }
        }
    }));
    Sync();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& row = cases[i];
        const std::map<std::string, std::string> now = datesNow();
        bool kept = true;
        for (const char* prefix : {"pulled-", "zoned-", "second-"}) {
            kept = kept && sameDates(pulledDates, now, prefix + std::to_string(i));
        }
        mTally.Check("calendar pull, edit and push", row, kept);
    }
}

} // namespace

TEST_P(ClockChanges, EveryConversionIsTheCLibrarysClock) {
    const std::vector<Case> cases = CasesOf(GetParam());
    ASSERT_FALSE(cases.empty());
    ConvertOnTheSystemClock(cases);
    ConvertOnTheZonesClock(cases);
    ReadAndWriteExchangeFiles(cases);
    PullAndPushTheCalendar(cases);
    mTally.Expect();
}

INSTANTIATE_TEST_SUITE_P(Zones, ClockChanges, testing::ValuesIn(kZones),
                         [](const testing::TestParamInfo<Zone>& info) { return info.param.name; });
