// Random repeat rules against two implementations of iCalendar's recurrence
// that nobody here wrote: libical's recurrence iterator and python-dateutil's
// rules, each door tallied against each. Each rule (every
// frequency, intervals of 1 to 5, weekdays with and without ordinals, days
// of the month, BYSETPOS, COUNT or UNTIL, WKST, excluded dates) has a start
// on the rule's pattern or off it, as a day, a floating time, a time in UTC
// or in a named zone; some of the zoned ones start in the hour their zone
// repeats when its clock is put back, with an excluded time and an end
// given in UTC at the second instant of that hour, which the series'
// occurrences (each at the first) are compared with as instants. Each
// comes in through both doors a rule comes in by:
// an exchange file's import, and the desktop calendar's pull through the
// sync engine. At each door every rule is held with exactly libical's
// occurrences, or refused in words while its event stands once at its
// start; none is held with other occurrences. Some start on 29 February
// and repeat on the 29th or the last day of the month. Rules of seeds of
// their own also have one of their occurrences replaced by an event a day
// later, as another calendar program moves one: the series loses it, and
// the replacement stands on its own; or it replaces every later one too.
// The rules come from a fixed seed, so a run is the same on every machine; a
// larger sweep is slow.
#include "Mac/Sources/ICalSyncManager.h"
#include "Support/ScopedTimeZone.h"
#include "Support/ScriptedCalendarClient.h"
#include "Support/SweepSize.h"
#include "planner/Mac/Sources/CalendarSyncFixture.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "planner/support/ExchangeOutline.h"
#include "storage/DesktopContext.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"

#include <CoreFoundation/CFCalendarDate.h>
#include <CoreFoundation/CFDate.h>
#include <CoreFoundation/CFTimeZone.h>

#include <libical/ical.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

using MacFramework::String;
using SyncTest::Value;

namespace {

// The clock a rule's start is given on.
enum class Clock { kDay, kFloating, kUTC, kZoned };

constexpr std::array<const char*, 4> kZones = {"Europe/Berlin", "America/New_York", "Asia/Kolkata",
                                               "Australia/Sydney"};
// The planner's zones of the sweeps whose clocks are put back.
constexpr std::array<const char*, 4> kPlannerZones = {"Europe/Berlin", "America/Los_Angeles",
                                                      "Australia/Sydney", "America/New_York"};
constexpr std::array<const char*, 7> kWeekdayCodes = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};
constexpr std::array<const char*, 7> kWeekdayNames = {"sunday",   "monday", "tuesday", "wednesday",
                                                      "thursday", "friday", "saturday"};
constexpr std::array<const char*, 7> kFrequencies = {"SECONDLY", "MINUTELY", "HOURLY", "DAILY",
                                                     "WEEKLY",   "MONTHLY",  "YEARLY"};

// How much of a series is compared: its occurrences within so many years of
// its start, and no more than so many of them.
constexpr int kYearsCompared = 30;
constexpr std::size_t kMostCompared = 400;

// A wall-clock time (or a day) on a rule's clock.
struct Wall {
    int year = 0, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

struct Rule {
    std::string name;
    Clock clock = Clock::kFloating;
    const char* zone = nullptr;
    Wall start;
    int frequency = 3;
    int interval = -1;
    int count = -1;
    // On the start's clock; on a zone's, also as the instant.
    std::optional<Wall> until;
    std::vector<std::pair<int, int>> byDay; // ordinal (0 none), weekday
    std::vector<int> byMonthDay, byMonth, bySetPos;
    int weekStart = -1;
    std::vector<Wall> excluded;
    // Given as instants, in UTC: excluded times, and an end in place of
    // `until` (the second instant of a repeated hour, or about it).
    std::vector<double> excludedAt;
    std::optional<double> untilAt;
};

bool IsLeap(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysIn(int year, int month) {
    static constexpr std::array<int, 12> kDays = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : kDays[static_cast<std::size_t>(month - 1)];
}

// "20240115", "20240115T090000", "20240115T090000Z".
std::string Basic(const Wall& wall, bool timed, bool utc) {
    char text[32];
    if (!timed) {
        std::snprintf(text, sizeof text, "%04d%02d%02d", wall.year, wall.month, wall.day);
    } else {
        std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02d%s", wall.year, wall.month,
                      wall.day, wall.hour, wall.minute, wall.second, utc ? "Z" : "");
    }
    return text;
}

std::string Basic(const Rule& rule, const Wall& wall) {
    return Basic(wall, rule.clock != Clock::kDay, rule.clock == Clock::kUTC);
}

Wall WallOf(const icaltimetype& time) {
    return {time.year,
            time.month,
            time.day,
            time.is_date ? 0 : time.hour,
            time.is_date ? 0 : time.minute,
            time.is_date ? 0 : time.second};
}

// The instant at which the zone's clock (GMT's for null) shows the time.
double InstantOf(const Wall& wall, CFTimeZoneRef zone) {
    CFGregorianDate date{};
    date.year = wall.year;
    date.month = static_cast<SInt8>(wall.month);
    date.day = static_cast<SInt8>(wall.day);
    date.hour = static_cast<SInt8>(wall.hour);
    date.minute = static_cast<SInt8>(wall.minute);
    date.second = wall.second;
    return CFGregorianDateGetAbsoluteTime(date, zone);
}

std::string UTCText(double instant) {
    const auto seconds = static_cast<std::time_t>(std::llround(instant)) + 978307200;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%MZ", &parts);
    return text;
}

// "20241027T012900Z".
std::string UTCBasic(double instant) {
    const auto seconds = static_cast<std::time_t>(std::llround(instant)) + 978307200;
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    return Basic(Wall{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                      parts.tm_min, parts.tm_sec},
                 true, true);
}

class Zone {
public:
    explicit Zone(const char* name)
        : mZone(name == nullptr
                    ? nullptr
                    : CFTimeZoneCreateWithName(nullptr, String::UTF8(name).Get(), false)) {}
    ~Zone() {
        if (mZone != nullptr) {
            CFRelease(mZone);
        }
    }
    Zone(const Zone&) = delete;
    Zone& operator=(const Zone&) = delete;
    CFTimeZoneRef Get() const { return mZone; }

private:
    CFTimeZoneRef mZone;
};

// A change of a zone's clock that puts it back: the instant of the change
// and by how many seconds. The times from the clock's reading then to that
// reading plus the seconds are shown twice.
struct BackwardChange {
    double at;
    double back;
};

std::vector<BackwardChange> BackwardChanges(const char* name, int year) {
    std::vector<BackwardChange> changes;
    const Zone zone(name);
    const double from = InstantOf(Wall{year, 1, 1, 0, 0, 0}, nullptr);
    const double to = InstantOf(Wall{year + 1, 1, 1, 0, 0, 0}, nullptr);
    for (double at = CFTimeZoneGetNextDaylightSavingTimeTransition(zone.Get(), from);
         at > from && at < to; at = CFTimeZoneGetNextDaylightSavingTimeTransition(zone.Get(), at)) {
        const double back = CFTimeZoneGetSecondsFromGMT(zone.Get(), at - 1) -
                            CFTimeZoneGetSecondsFromGMT(zone.Get(), at);
        if (back >= 60) {
            changes.push_back({at, back});
        }
    }
    return changes;
}

// The same time of day so many days later (earlier for a negative count).
void AddDays(Wall& wall, int days) {
    std::tm parts{};
    parts.tm_year = wall.year - 1900;
    parts.tm_mon = wall.month - 1;
    parts.tm_mday = wall.day + days;
    parts.tm_hour = 12;
    timegm(&parts);
    wall.year = parts.tm_year + 1900;
    wall.month = parts.tm_mon + 1;
    wall.day = parts.tm_mday;
}

// An occurrence as the comparison takes it: a day, a wall-clock time on the
// local clock, or an instant.
std::string KeyOf(const Rule& rule, const Wall& wall) {
    char text[32];
    switch (rule.clock) {
    case Clock::kDay:
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", wall.year, wall.month, wall.day);
        return text;
    case Clock::kFloating:
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", wall.year, wall.month,
                      wall.day, wall.hour, wall.minute);
        return text;
    case Clock::kUTC:
        return UTCText(InstantOf(wall, nullptr));
    case Clock::kZoned: {
        const Zone zone(rule.zone);
        return UTCText(InstantOf(wall, zone.Get()));
    }
    }
    return {};
}

std::string KeyOf(const Rule& rule, Time at) {
    const Date date(at);
    return rule.clock == Clock::kDay || rule.clock == Clock::kFloating
               ? KeyOf(rule, Wall{date.mYear, date.mMonth, date.mDay, date.mHour, date.mMinute, 0})
               : UTCText(at.AsAbsoluteTime());
}

// The rule's text: in the file, UNTIL on a zone's clock is given in UTC, as
// iCalendar asks; libical lays the series out on the zone's clock, where
// UNTIL is that clock's time.
std::string RuleText(const Rule& rule, bool forLibical, bool libicalMonths = true) {
    std::string text =
        std::string("FREQ=") + kFrequencies[static_cast<std::size_t>(rule.frequency)];
    if (rule.untilAt && !forLibical) {
        text += ";UNTIL=" + UTCBasic(*rule.untilAt);
    } else if (rule.until) {
        std::string until;
        if (rule.clock == Clock::kZoned && !forLibical) {
            const Zone zone(rule.zone);
            const auto seconds = static_cast<std::time_t>(
                std::llround(InstantOf(*rule.until, zone.Get())) + 978307200);
            std::tm parts{};
            gmtime_r(&seconds, &parts);
            until = Basic(Wall{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                               parts.tm_min, parts.tm_sec},
                          true, true);
        } else {
            until = Basic(rule, *rule.until);
        }
        text += ";UNTIL=" + until;
    } else if (rule.count >= 1) {
        text += ";COUNT=" + std::to_string(rule.count);
    }
    if (rule.interval >= 1) {
        text += ";INTERVAL=" + std::to_string(rule.interval);
    }
    auto list = [&](const char* name, const std::vector<int>& values) {
        if (values.empty()) {
            return;
        }
        text += std::string(";") + name + "=";
        for (std::size_t i = 0; i < values.size(); ++i) {
            text += (i ? "," : "") + std::to_string(values[i]);
        }
    };
    if (!rule.byDay.empty()) {
        text += ";BYDAY=";
        for (std::size_t i = 0; i < rule.byDay.size(); ++i) {
            const auto [ordinal, weekday] = rule.byDay[i];
            text += (i ? "," : "") + (ordinal != 0 ? std::to_string(ordinal) : std::string()) +
                    kWeekdayCodes[static_cast<std::size_t>(weekday)];
        }
    }
    list("BYMONTHDAY", rule.byMonthDay);
    // A yearly day of the month without a month falls in every month, as
    // iCalendar expands it; libical 3.0 takes the start's month alone, and
    // is given the twelve.
    if (forLibical && libicalMonths && rule.frequency == 6 && !rule.byMonthDay.empty() &&
        rule.byMonth.empty()) {
        list("BYMONTH", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    }
    list("BYMONTH", rule.byMonth);
    list("BYSETPOS", rule.bySetPos);
    if (rule.weekStart >= 0) {
        text += std::string(";WKST=") + kWeekdayCodes[static_cast<std::size_t>(rule.weekStart)];
    }
    return text;
}

// libical's occurrences of the rule, its excluded dates removed: all of
// them when the series ends within the years compared (complete), else the
// first ones.
struct Expansion {
    std::vector<Wall> occurrences;
    bool complete = false;
    // libical lays out no series from the rule (a yearly one in June from
    // the 31st of March, whose days do not exist): the planner must refuse
    // it.
    bool declined = false;
};

// The occurrences an oracle laid out, in order, as the rule's own excluded
// dates and an end or excluded times given as instants leave them.
Expansion Finish(const Rule& rule, const std::vector<Wall>& laidOut, bool complete) {
    Expansion expansion;
    expansion.complete = complete;
    for (const Wall& wall : laidOut) {
        // An end and excluded times given as instants count as instants:
        // each occurrence stands at the first instant its zone's clock shows
        // it at.
        if (rule.untilAt || !rule.excludedAt.empty()) {
            const Zone zone(rule.zone);
            const double at = InstantOf(wall, zone.Get());
            if (rule.untilAt && at > *rule.untilAt) {
                expansion.complete = true;
                break;
            }
            if (std::find(rule.excludedAt.begin(), rule.excludedAt.end(), at) !=
                rule.excludedAt.end()) {
                continue;
            }
        }
        const std::string basic = Basic(rule, wall);
        if (std::none_of(rule.excluded.begin(), rule.excluded.end(),
                         [&](const Wall& excluded) { return Basic(rule, excluded) == basic; })) {
            expansion.occurrences.push_back(wall);
        }
    }
    return expansion;
}

Expansion Expand(const Rule& given) {
    // libical 3.0 counts the weeks of a weekly rule as iCalendar does only
    // where they begin on Sunday (FREQ=WEEKLY;INTERVAL=2;BYDAY=SU from
    // Saturday 14 September 2024 gives 22 September, not the 15th, with
    // weeks from Monday). A rule whose weeks begin on another day is the
    // same series as the rule with weeks from Sunday on dates moved back by
    // as many days, its weekdays, start and end with them: libical lays that
    // one out, and its occurrences are moved forward again.
    Rule rule = given;
    int moved = 0;
    if (rule.frequency == 4) {
        moved = rule.weekStart >= 0 ? rule.weekStart : 1;
        rule.weekStart = 0;
        for (auto& [ordinal, weekday] : rule.byDay) {
            weekday = (weekday - moved + 7) % 7;
        }
        AddDays(rule.start, -moved);
        if (rule.until) {
            AddDays(*rule.until, -moved);
        }
    }
    const std::string text = RuleText(rule, true);
    const icalrecurrencetype recurrence = icalrecurrencetype_from_string(text.c_str());
    const std::string start =
        Basic(rule.start, rule.clock != Clock::kDay, rule.clock == Clock::kUTC);
    icalrecur_iterator* iterator =
        icalrecur_iterator_new(recurrence, icaltime_from_string(start.c_str()));
    if (iterator == nullptr) {
        icalerror_clear_errno();
        Expansion expansion;
        expansion.declined = true;
        return expansion;
    }
    const int lastYear = rule.start.year + kYearsCompared;
    std::vector<Wall> laidOut;
    bool complete = false;
    for (std::size_t raw = 0;; ++raw) {
        const icaltimetype next = icalrecur_iterator_next(iterator);
        if (icaltime_is_null_time(next)) {
            complete = true;
            break;
        }
        if (next.year > lastYear || raw >= kMostCompared) {
            break;
        }
        Wall wall = WallOf(next);
        AddDays(wall, moved);
        laidOut.push_back(wall);
    }
    icalrecur_iterator_free(iterator);
    return Finish(given, laidOut, complete);
}

// The same rules laid out by python-dateutil (the Debian package, which
// tools/install-deps installs), all in one run of its interpreter: on the
// clock the series is laid out on, as libical's.
std::vector<Expansion> ExpandWithDateutil(const std::vector<Rule>& rules) {
    char pattern[] = "/tmp/merrow-rules-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        ADD_FAILURE() << "no folder for the rules";
        return std::vector<Expansion>(rules.size());
    }
    const std::filesystem::path folder(pattern);
    {
        std::ofstream in(folder / "rules.txt");
        for (const Rule& rule : rules) {
            in << rule.name << '\t'
               << Basic(rule.start, rule.clock != Clock::kDay, rule.clock == Clock::kUTC) << '\t'
               << RuleText(rule, true, false) << '\t' << rule.start.year + kYearsCompared << '\t'
               << kMostCompared << '\n';
        }
    }
    const std::string command = std::string(MERROW_SYSTEM_PYTHON) + " '" + MERROW_RULE_EXPANDER +
                                "' < '" + (folder / "rules.txt").string() + "' > '" +
                                (folder / "occurrences.txt").string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::map<std::string, Expansion> byName;
    std::ifstream out(folder / "occurrences.txt");
    std::string line;
    std::size_t index = 0;
    while (std::getline(out, line) && index < rules.size()) {
        std::vector<std::string> fields;
        for (std::size_t from = 0;;) {
            const std::size_t tab = line.find('\t', from);
            fields.push_back(line.substr(from, tab - from));
            if (tab == std::string::npos) {
                break;
            }
            from = tab + 1;
        }
        std::vector<Wall> laidOut;
        for (std::size_t i = 2; i < fields.size(); ++i) {
            Wall wall;
            std::sscanf(fields[i].c_str(), "%4d%2d%2dT%2d%2d%2d", &wall.year, &wall.month,
                        &wall.day, &wall.hour, &wall.minute, &wall.second);
            laidOut.push_back(wall);
        }
        byName[fields[0]] =
            Finish(rules[index], laidOut, fields.size() > 1 && fields[1] == "complete");
        ++index;
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    std::vector<Expansion> expansions;
    for (const Rule& rule : rules) {
        const auto found = byName.find(rule.name);
        EXPECT_NE(found, byName.end()) << rule.name;
        expansions.push_back(found != byName.end() ? found->second : Expansion{});
    }
    return expansions;
}

class Generator {
public:
    // The rules at repeated hours draw from a stream of their own, so that
    // every other rule of a seed stays what it was.
    explicit Generator(std::uint32_t seed)
        : mRandom(seed)
        , mRepeated(seed ^ 0x5eed0113u)
        , mLeap(seed ^ 0x29f2b0u) {}

    Rule Next(int index) {
        Rule rule;
        rule.name = "R" + std::to_string(index);
        const int clock = Pick(1, 100);
        rule.clock = clock <= 25   ? Clock::kDay
                     : clock <= 60 ? Clock::kFloating
                     : clock <= 80 ? Clock::kUTC
                                   : Clock::kZoned;
        if (rule.clock == Clock::kZoned) {
            rule.zone = kZones[static_cast<std::size_t>(Pick(0, kZones.size() - 1))];
        }
        rule.start = RandomDay(Pick(2020, 2030));
        if (rule.clock != Clock::kDay) {
            SetTime(rule, rule.start);
        }
        const int frequency = Pick(1, 100);
        rule.frequency = frequency <= 4    ? Pick(0, 2)
                         : frequency <= 25 ? 3
                         : frequency <= 55 ? 4
                         : frequency <= 80 ? 5
                                           : 6;
        if (Chance(50)) {
            rule.interval = Pick(1, 5);
        }
        if (rule.frequency >= 3) {
            Pattern(rule);
        }
        const int end = Pick(1, 100);
        if (end <= 30) {
            rule.count = Pick(1, 12);
        } else if (end <= 60) {
            Wall until = rule.start;
            AddDays(until, Pick(0, rule.frequency == 6 ? 3000 : 400));
            if (rule.clock == Clock::kZoned) {
                until.hour = 23;
                until.minute = 59;
                until.second = 59;
            } else if (rule.clock != Clock::kDay && !Chance(50)) {
                SetTime(rule, until);
            }
            rule.until = until;
        }
        if (Chance(30)) {
            rule.weekStart = Pick(0, 6);
        }
        // On the rule's pattern: its first occurrence from the random start.
        if (Chance(50)) {
            const Expansion first = Expand(rule);
            if (!first.occurrences.empty()) {
                rule.start = first.occurrences.front();
            }
        }
        if (Chance(30)) {
            const Expansion series = Expand(rule);
            for (int i = Pick(1, 2); i > 0; --i) {
                if (!series.occurrences.empty() && Chance(70)) {
                    rule.excluded.push_back(series.occurrences[static_cast<std::size_t>(Pick(
                        0, std::min<int>(5, static_cast<int>(series.occurrences.size()) - 1)))]);
                } else {
                    Wall other = rule.start;
                    AddDays(other, Pick(1, 20));
                    if (rule.clock != Clock::kDay) {
                        other.hour = (other.hour + 1) % 24;
                    }
                    rule.excluded.push_back(other);
                }
            }
        }
        if (rule.clock == Clock::kZoned &&
            std::uniform_int_distribution<int>(1, 100)(mRepeated) <= 60) {
            AtARepeatedHour(rule);
        }
        if (!rule.untilAt && rule.excludedAt.empty() &&
            std::uniform_int_distribution<int>(1, 100)(mLeap) <= 12) {
            FromTheLeapDay(rule);
        }
        return rule;
    }

private:
    // The rule moved to start on 29 February, repeating on a day of the
    // month: the 29th or the last, of February alone or of every month,
    // every year or every month, with an end drawn again from the new start.
    void FromTheLeapDay(Rule& rule) {
        auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(mLeap);
        };
        rule.start.year = std::array{2020, 2024, 2028}[static_cast<std::size_t>(pick(0, 2))];
        rule.start.month = 2;
        rule.start.day = 29;
        rule.frequency = pick(1, 100) <= 75 ? 6 : 5;
        rule.byDay.clear();
        rule.bySetPos.clear();
        rule.byMonth.clear();
        rule.byMonthDay = {pick(1, 2) == 1 ? 29 : -1};
        if (rule.frequency == 6 && pick(1, 100) <= 70) {
            rule.byMonth.push_back(2);
        }
        rule.excluded.clear();
        if (rule.until) {
            Wall until = rule.start;
            AddDays(until, pick(0, rule.frequency == 6 ? 5000 : 800));
            until.hour = rule.until->hour;
            until.minute = rule.until->minute;
            until.second = rule.until->second;
            rule.until = until;
        }
    }

    // The rule moved to start a few days or weeks before its zone's clock
    // is put back, at a time in the hour it repeats, and given an excluded
    // time and an end in UTC at the second instant of an occurrence there
    // (the end a little before it, which the first instant is not after),
    // or at the first as a control.
    void AtARepeatedHour(Rule& rule) {
        auto pick = [&](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(mRepeated);
        };
        // Half of them on the planner's own clock, where the second instant
        // has no local time of its own.
        if (pick(1, 2) == 1) {
            const Value system = Value::Adopt(CFTimeZoneCopySystem());
            const std::string name =
                String::Retain(CFTimeZoneGetName(static_cast<CFTimeZoneRef>(system.Get())))
                    .to_utf8();
            for (const char* zone : kPlannerZones) {
                if (name == zone) {
                    rule.zone = zone;
                }
            }
        }
        const std::vector<BackwardChange> changes = BackwardChanges(rule.zone, pick(2020, 2030));
        if (changes.empty()) {
            return;
        }
        const BackwardChange& change =
            changes[static_cast<std::size_t>(pick(0, static_cast<int>(changes.size()) - 1))];
        const Zone zone(rule.zone);
        const CFGregorianDate shown = CFAbsoluteTimeGetGregorianDate(change.at, zone.Get());
        Wall start{shown.year, shown.month, shown.day, shown.hour, shown.minute, 0};
        start.minute += 15 * pick(0, static_cast<int>(change.back / 900) - 1);
        start.hour += start.minute / 60;
        start.minute %= 60;
        // Some days before, or weeks for a weekly rule, that its day may be
        // one of the series'.
        AddDays(start, rule.frequency <= 3   ? -pick(0, 6)
                       : rule.frequency == 4 ? -7 * pick(0, 4)
                                             : 0);
        rule.start = start;
        rule.until.reset();
        rule.excluded.clear();
        const Expansion series = Expand(rule);
        for (const Wall& wall : series.occurrences) {
            const double first = InstantOf(wall, zone.Get());
            if (first < change.at - change.back || first >= change.at) {
                continue;
            }
            const double second = first + change.back;
            if (pick(1, 100) <= 70) {
                rule.excludedAt.push_back(pick(1, 100) <= 85 ? second : first);
            }
            if (pick(1, 100) <= 60) {
                rule.count = -1;
                rule.untilAt = second - 60.0 * pick(0, 59);
            }
            break;
        }
    }

    int Pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(mRandom); }
    int Pick(int low, std::size_t high) { return Pick(low, static_cast<int>(high)); }
    bool Chance(int percent) { return Pick(1, 100) <= percent; }

    Wall RandomDay(int year) {
        Wall wall;
        wall.year = year;
        wall.month = Pick(1, 12);
        wall.day = Pick(1, DaysIn(year, wall.month));
        return wall;
    }

    // A time of day; a floating one by day, so that the calendar, which
    // holds the instant the local clock shows it at, has a start that
    // clock shows once.
    void SetTime(const Rule& rule, Wall& wall) {
        wall.hour = rule.clock == Clock::kFloating ? Pick(5, 22) : Pick(0, 23);
        wall.minute = 15 * Pick(0, 3);
        wall.second = 0;
    }

    int Weekday() { return Pick(0, 6); }

    void PlainDays(Rule& rule, int most) {
        std::vector<int> days = {0, 1, 2, 3, 4, 5, 6};
        std::shuffle(days.begin(), days.end(), mRandom);
        for (int i = Pick(1, most); i > 0; --i) {
            rule.byDay.emplace_back(0, days[static_cast<std::size_t>(i - 1)]);
        }
    }

    int StartsWeekday(const Rule& rule) {
        std::tm parts{};
        parts.tm_year = rule.start.year - 1900;
        parts.tm_mon = rule.start.month - 1;
        parts.tm_mday = rule.start.day;
        parts.tm_hour = 12;
        timegm(&parts);
        return parts.tm_wday;
    }

    void Pattern(Rule& rule) {
        const int shape = Pick(1, 100);
        switch (rule.frequency) {
        case 3: // DAILY
            if (shape <= 15) {
                PlainDays(rule, 3);
            } else if (shape <= 25) {
                rule.byMonth.push_back(Pick(1, 12));
            }
            break;
        case 4: // WEEKLY
            if (shape <= 70) {
                PlainDays(rule, 3);
            }
            break;
        case 5: { // MONTHLY
            static constexpr std::array<int, 7> kOrdinals = {1, 2, 3, 4, 5, -1, -2};
            if (shape <= 45) {
                rule.byDay.emplace_back(kOrdinals[static_cast<std::size_t>(Pick(0, 6))],
                                        Chance(50) ? StartsWeekday(rule) : Weekday());
            } else if (shape <= 55) {
                PlainDays(rule, 2);
                if (Chance(50)) {
                    rule.bySetPos.push_back(
                        std::array{1, 2, -1}[static_cast<std::size_t>(Pick(0, 2))]);
                }
            } else if (shape <= 75) {
                rule.byMonthDay.push_back(Chance(50)   ? rule.start.day
                                          : Chance(80) ? Pick(1, 31)
                                                       : -1);
            }
            break;
        }
        default: { // YEARLY
            const int month = Chance(60) ? rule.start.month : Pick(1, 12);
            if (shape <= 35) {
                rule.byDay.emplace_back(std::array{1, 2, -1}[static_cast<std::size_t>(Pick(0, 2))],
                                        Chance(50) ? StartsWeekday(rule) : Weekday());
                if (Chance(60)) {
                    rule.byMonth.push_back(month);
                }
            } else if (shape <= 45) {
                rule.byMonth.push_back(month);
                PlainDays(rule, 2);
                if (Chance(50)) {
                    rule.bySetPos.push_back(
                        std::array{1, -1}[static_cast<std::size_t>(Pick(0, 1))]);
                }
            } else if (shape <= 60) {
                rule.byMonthDay.push_back(Chance(50) ? rule.start.day : Pick(1, 28));
                if (Chance(60)) {
                    rule.byMonth.push_back(month);
                }
            } else if (shape <= 70) {
                rule.byMonth.push_back(month);
            }
            break;
        }
        }
    }

    std::mt19937 mRandom;
    std::mt19937 mRepeated;
    std::mt19937 mLeap;
};

// What a door did with the rules.
enum Verdict { kHeldExactly, kRefusedInWords, kSilentlyDifferent };

// Kinds of rules counted on their own besides the whole: the last day of
// each month, every weekday of a daily rule, and an excluded time or an end
// at the second instant of a repeated hour.
enum Kind {
    kAll,
    kLastDayOfMonth,
    kDailyWeekdays,
    kAtTheSecondInstant,
    kFromTheLeapDay,
    kThisAndFuture,
    kCarried,
    kKinds
};
constexpr std::array<const char*, kKinds> kKindNames = {
    "all rules",
    "monthly on the last day",
    "daily on weekdays",
    "excluded time or end at a second instant",
    "by day of the month from 29 February",
    "this and every later occurrence replaced",
    "events of a task not scheduled by calendar"};

std::vector<Kind> KindsOf(const Rule& rule) {
    std::vector<Kind> kinds{kAll};
    if (rule.frequency == 5 && rule.byDay.empty() && rule.byMonthDay == std::vector<int>{-1}) {
        kinds.push_back(kLastDayOfMonth);
    }
    if (rule.frequency == 3 && !rule.byDay.empty() &&
        std::all_of(rule.byDay.begin(), rule.byDay.end(),
                    [](const auto& entry) { return entry.first == 0; })) {
        kinds.push_back(kDailyWeekdays);
    }
    if (!rule.excludedAt.empty() || rule.untilAt) {
        kinds.push_back(kAtTheSecondInstant);
    }
    if (rule.start.month == 2 && rule.start.day == 29 && !rule.byMonthDay.empty()) {
        kinds.push_back(kFromTheLeapDay);
    }
    return kinds;
}

class Tally {
public:
    explicit Tally(std::string door)
        : mDoor(std::move(door)) {}

    void Count(const Rule& rule, Verdict verdict, const std::string& detail = {},
               std::vector<Kind> more = {}) {
        std::vector<Kind> kinds = KindsOf(rule);
        kinds.insert(kinds.end(), more.begin(), more.end());
        for (const Kind kind : kinds) {
            ++mCounts[kind][verdict];
        }
        if (verdict == kSilentlyDifferent && mExamples.size() < 8) {
            std::string excluded;
            for (const double at : rule.excludedAt) {
                excluded += " EXDATE " + UTCBasic(at);
            }
            mExamples.push_back(rule.name + " " + RuleText(rule, false) + excluded + " from " +
                                Basic(rule, rule.start) +
                                (rule.zone ? std::string(" in ") + rule.zone : "") + ": " + detail);
        }
    }

    void Expect() const {
        std::string figures;
        for (std::size_t kind = 0; kind < kKinds; ++kind) {
            const auto& counts = mCounts[kind];
            if (kind != kAll &&
                counts[kHeldExactly] + counts[kRefusedInWords] + counts[kSilentlyDifferent] == 0) {
                continue;
            }
            figures += std::string(kind == kAll ? "" : "\n  ") + mDoor + ", " + kKindNames[kind] +
                       ": " + std::to_string(counts[kHeldExactly]) + " held exactly, " +
                       std::to_string(counts[kRefusedInWords]) + " refused in words, " +
                       std::to_string(counts[kSilentlyDifferent]) + " silently different";
        }
        std::printf("%s\n", figures.c_str());
        std::string examples;
        for (const std::string& example : mExamples) {
            examples += "\n  " + example;
        }
        EXPECT_EQ(mCounts[kAll][kSilentlyDifferent], 0) << figures << examples;
    }

private:
    std::string mDoor;
    std::array<std::array<int, 3>, kKinds> mCounts{};
    std::vector<std::string> mExamples;
};

std::string Joined(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& key : keys) {
        text += (text.empty() ? "" : " ") + key;
    }
    return text;
}

// The door's verdict on one rule: the appointment it holds (none where it
// left the event out), and whether it said why.
Verdict Judge(const Rule& rule, const Expansion& expected, const AppointmentRecord* held, bool said,
              std::string& detail) {
    if (held == nullptr) {
        detail = "left out";
        return said ? kRefusedInWords : kSilentlyDifferent;
    }
    if (expected.declined) {
        if (said && held->GetRepeatType() == kRepeatNone &&
            KeyOf(rule, held->GetStartTime()) == KeyOf(rule, rule.start)) {
            return kRefusedInWords;
        }
        detail = "held a rule libical lays out no series from";
        return kSilentlyDifferent;
    }
    std::vector<std::string> keys;
    for (const Wall& wall : expected.occurrences) {
        keys.push_back(KeyOf(rule, wall));
    }
    std::vector<std::string> shown;
    for (Time at = held->NextOccurrence(Time(), false);
         at.IsSet() && !at.IsNever() && shown.size() <= keys.size();
         at = held->NextOccurrence(at, false)) {
        shown.push_back(KeyOf(rule, at));
    }
    if (!expected.complete && shown.size() > keys.size()) {
        shown.pop_back();
    }
    if (shown == keys) {
        return kHeldExactly;
    }
    // Refused: the event once, at the start the rule gave.
    if (said && held->GetRepeatType() == kRepeatNone) {
        if (KeyOf(rule, held->GetStartTime()) == KeyOf(rule, rule.start)) {
            return kRefusedInWords;
        }
        detail = "refused, but the event stands at " + KeyOf(rule, held->GetStartTime());
        return kSilentlyDifferent;
    }
    // Where the two part, and a few of each from there.
    std::size_t from = 0;
    while (from < shown.size() && from < keys.size() && shown[from] == keys[from]) {
        ++from;
    }
    auto some = [&](const std::vector<std::string>& list) {
        return std::vector<std::string>(
            list.begin() + static_cast<std::ptrdiff_t>(std::min(from, list.size())),
            list.begin() + static_cast<std::ptrdiff_t>(std::min(from + 4, list.size())));
    };
    detail = "from occurrence " + std::to_string(from + 1) + " held " + Joined(some(shown)) +
             "; libical " + Joined(some(keys)) + (said ? " (said)" : "");
    return kSilentlyDifferent;
}

// The rule's event in an exchange file of another program.
std::string ExchangeTask(const Rule& rule) {
    const std::string zone = rule.zone ? std::string(" tzid=\"") + rule.zone + "\"" : "";
    std::string event = "<xcal:vevent><xcal:dtstart" + zone + ">" + Basic(rule, rule.start) +
                        "</xcal:dtstart><xcal:duration>" +
                        (rule.clock == Clock::kDay ? "P1D" : "PT1H") +
                        "</xcal:duration><xcal:rrule>" + RuleText(rule, false) + "</xcal:rrule>";
    if (!rule.excluded.empty()) {
        std::string dates;
        for (const Wall& wall : rule.excluded) {
            dates += (dates.empty() ? "" : ",") + Basic(rule, wall);
        }
        event += "<xcal:exdate" + zone + ">" + dates + "</xcal:exdate>";
    }
    for (const double at : rule.excludedAt) {
        event += "<xcal:exdate>" + UTCBasic(at) + "</xcal:exdate>";
    }
    return "<task><name>" + rule.name + "</name><anywhere/><byCalendar>" + event +
           "</xcal:vevent></byCalendar></task>";
}

struct Reports : InsertExchangeFileErrorHandler {
    void XCalError(const String& wish, const String& /*element*/, const String& /*text*/,
                   const String& message) override {
        if (!message.empty()) {
            said[wish.to_utf8()] = true;
        }
    }
    std::map<std::string, bool> said;
};

// A date of the rule as the calendar application gives it: a day at 12:00
// GMT, a time on a zone's clock as a date with that zone, a floating time
// as the instant the local clock shows it at.
Value CalendarDateOf(const Rule& rule, const Wall& wall) {
    switch (rule.clock) {
    case Clock::kDay:
        return Value::Date(InstantOf(Wall{wall.year, wall.month, wall.day, 12, 0, 0}, nullptr));
    case Clock::kFloating: {
        const Value system = Value::Adopt(CFTimeZoneCopySystem());
        return Value::Date(InstantOf(wall, static_cast<CFTimeZoneRef>(system.Get())));
    }
    case Clock::kUTC:
        return Value::CalendarDate(InstantOf(wall, nullptr), "UTC");
    case Clock::kZoned: {
        const Zone zone(rule.zone);
        return Value::CalendarDate(InstantOf(wall, zone.Get()), rule.zone);
    }
    }
    return {};
}

std::map<std::string, Value> EventRecord(const Rule& rule) {
    const Value start = CalendarDateOf(rule, rule.start);
    // An hour, or a day.
    const double length = rule.clock == Clock::kDay ? 86400 : 3600;
    std::map<std::string, Value> event{{"summary", Value::String(rule.name)},
                                       {"calendar", Value::Strings({"cal-work"})},
                                       {"all day", Value::Bool(rule.clock == Clock::kDay)},
                                       {"start date", start},
                                       {"recurrences", Value::Strings({"rule-" + rule.name})}};
    CFTypeRef value = start.Get();
    if (CFGetTypeID(value) == CFDateGetTypeID()) {
        event["end date"] =
            Value::Date(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)) + length);
    } else {
        event["end date"] = Value::CalendarDate(
            CFCalendarDateGetAbsoluteTime(static_cast<CFCalendarDateRef>(value)) + length,
            rule.clock == Clock::kUTC ? "UTC" : rule.zone);
    }
    if (!rule.excluded.empty() || !rule.excludedAt.empty()) {
        std::vector<Value> dates;
        for (const Wall& wall : rule.excluded) {
            dates.push_back(CalendarDateOf(rule, wall));
        }
        for (const double at : rule.excludedAt) {
            dates.push_back(Value::CalendarDate(at, "UTC"));
        }
        event["exception dates"] = Value::Array(dates);
    }
    return event;
}

std::map<std::string, Value> RuleRecord(const Rule& rule) {
    std::string frequency = kFrequencies[static_cast<std::size_t>(rule.frequency)];
    for (char& c : frequency) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::map<std::string, Value> record{{"owner", Value::Strings({"ev-" + rule.name})},
                                        {"frequency", Value::String(frequency)}};
    if (rule.interval >= 1) {
        record["interval"] = Value::Integer(rule.interval);
    }
    if (rule.count >= 1) {
        record["count"] = Value::Integer(rule.count);
    }
    if (rule.untilAt) {
        record["until"] = Value::Date(*rule.untilAt);
    } else if (rule.until) {
        // An instant; the end of its day for a series of days.
        const Value system = Value::Adopt(CFTimeZoneCopySystem());
        const auto local = static_cast<CFTimeZoneRef>(system.Get());
        const Zone zone(rule.zone);
        switch (rule.clock) {
        case Clock::kDay:
            record["until"] = Value::Date(InstantOf(
                Wall{rule.until->year, rule.until->month, rule.until->day, 23, 59, 59}, local));
            break;
        case Clock::kFloating:
            record["until"] = Value::Date(InstantOf(*rule.until, local));
            break;
        case Clock::kUTC:
            record["until"] = Value::Date(InstantOf(*rule.until, nullptr));
            break;
        case Clock::kZoned:
            record["until"] = Value::Date(InstantOf(*rule.until, zone.Get()));
            break;
        }
    }
    if (!rule.byDay.empty()) {
        std::vector<std::string> days;
        std::vector<Value> ordinals;
        for (const auto& [ordinal, weekday] : rule.byDay) {
            days.push_back(kWeekdayNames[static_cast<std::size_t>(weekday)]);
            ordinals.push_back(Value::Integer(ordinal));
        }
        record["bydaydays"] = Value::Strings(days);
        record["bydayfreq"] = Value::Array(ordinals);
    }
    auto list = [&](const char* key, const std::vector<int>& values) {
        if (values.empty()) {
            return;
        }
        std::vector<Value> numbers;
        for (const int value : values) {
            numbers.push_back(Value::Integer(value));
        }
        record[key] = Value::Array(numbers);
    };
    list("bymonthday", rule.byMonthDay);
    list("bymonth", rule.byMonth);
    list("bysetpos", rule.bySetPos);
    if (rule.weekStart >= 0) {
        record["weekstartday"] =
            Value::String(kWeekdayNames[static_cast<std::size_t>(rule.weekStart)]);
    }
    return record;
}

struct Sweep {
    const char* name;
    // The planner's zone.
    const char* zone;
    std::uint32_t seed;
    int rules;
};

void PrintTo(const Sweep& sweep, std::ostream* out) {
    *out << sweep.name;
}

// The sweep's seed; with MERROW_RULE_SEEDS=n, the n-th other one, for rules
// the runs do not draw (a look at new rules, whose seed is printed).
std::uint32_t SeedOf(const Sweep& sweep) {
    const char* other = std::getenv("MERROW_RULE_SEEDS");
    if (other == nullptr || *other == 0) {
        return sweep.seed;
    }
    const std::uint32_t seed =
        sweep.seed + 1000003u * static_cast<std::uint32_t>(std::strtoul(other, nullptr, 10));
    std::printf("%s: seed %u\n", sweep.name, seed);
    return seed;
}

class RuleOracle : public CalendarSyncFixture, public testing::WithParamInterface<Sweep> {
protected:
    RuleOracle()
        : CalendarSyncFixture("Work1") {}

    void Sync() {
        Vantrell::Merrow::ICalSyncManager::SyncDocument(
            *mDocument, Vantrell::Merrow::ICalSyncManager::kFullSync,
            Vantrell::Merrow::ICalSyncManager::kBlock);
        mCalendar->Sync();
    }

    Context::Appointment PulledAppointment(const Rule& rule) {
        const Vantrell::Merrow::ICalRecord* record =
            Database().FindRecord(String::UTF8("ev-" + rule.name).Get());
        if (record == nullptr || record->GetAppointmentID() == 0) {
            return {};
        }
        return mDocument->FindAppointment(record->GetAppointmentID());
    }

    ScopedTimeZone mZone{GetParam().zone};
    FixedClock mNow{Date(2024, 1, 1, 12, 0)};
};

// The two oracles, each rule's occurrences as each lays them out.
struct Oracles {
    std::vector<Expansion> libical;
    std::vector<Expansion> dateutil;
};

Oracles LayOut(const std::vector<Rule>& rules) {
    Oracles oracles;
    for (const Rule& rule : rules) {
        oracles.libical.push_back(Expand(rule));
    }
    oracles.dateutil = ExpandWithDateutil(rules);
    return oracles;
}

TEST_P(RuleOracle, EveryRuleIsHeldExactlyOrRefusedInWords) {
    const Sweep& sweep = GetParam();
    // A sweep's first 300 rules in every run, all of them in the whole one.
    const int count = TestSupport::SweepSize(std::min(sweep.rules, 300), sweep.rules);
    Generator generator(SeedOf(sweep));
    std::vector<Rule> rules;
    for (int i = 0; i < count; ++i) {
        rules.push_back(generator.Next(i));
    }
    const Oracles oracles = LayOut(rules);
    auto judge = [&](const std::string& door, auto held, auto said) {
        for (const auto& [oracle, expected] :
             {std::pair{"libical", &oracles.libical}, std::pair{"dateutil", &oracles.dateutil}}) {
            Tally tally(door + ", " + oracle);
            for (std::size_t i = 0; i < rules.size(); ++i) {
                std::string detail;
                tally.Count(rules[i], Judge(rules[i], (*expected)[i], held(i), said(i), detail),
                            detail);
            }
            tally.Expect();
        }
    };

    // The exchange import, every rule a task of one file.
    {
        std::string tasks;
        for (const Rule& rule : rules) {
            tasks += ExchangeTask(rule);
        }
        DesktopContext context(false);
        Reports reports;
        const std::vector<Wish> wishes =
            TestSupport::InsertExchangeOutline(context, tasks, reports);
        ASSERT_EQ(wishes.size(), rules.size());
        std::vector<Context::Appointment> held;
        for (const Wish& wish : wishes) {
            std::vector<Context::Appointment> appointments;
            context.ExistingAppointmentsForWish(wish->GetWishID(), appointments);
            held.push_back(appointments.empty() ? Context::Appointment() : appointments[0]);
        }
        judge(
            "exchange import", [&](std::size_t i) { return held[i].Get(); },
            [&](std::size_t i) { return reports.said[rules[i].name]; });
    }

    // The calendar's pull, every rule an event of the calendar "Work".
    for (const Rule& rule : rules) {
        mCalendar->Put("ev-" + rule.name, SyncTest::kEvent, EventRecord(rule));
        mCalendar->Put("rule-" + rule.name, SyncTest::kRecurrence, RuleRecord(rule));
    }
    mCalendar->Sync();
    testing::internal::CaptureStderr();
    Sync();
    const std::string log = testing::internal::GetCapturedStderr();
    std::vector<Context::Appointment> held;
    for (const Rule& rule : rules) {
        held.push_back(PulledAppointment(rule));
    }
    judge(
        "calendar pull", [&](std::size_t i) { return held[i].Get(); },
        [&](std::size_t i) { return log.find("\"" + rules[i].name + "\"") != std::string::npos; });
}

// An occurrence of a series replaced by an event of its own, the next day at
// the same time, as another calendar program moves one: the series' own
// event gives the rule, the other the occurrence it replaces (its
// RECURRENCE-ID, or the calendar's detached event with its original date).
// In an exchange file some replace that occurrence and every later one
// (RANGE=THISANDFUTURE), each moved a day on; and some are events of a task
// not scheduled by calendar, as a converted document writes them. The
// oracle's occurrences without the replaced ones, and the replacements, are
// what the planner must hold, or say in words what it holds otherwise.
struct Replaced {
    Wall original;
    Wall replacement;
    bool thisAndFuture = false;
};

std::optional<Replaced> ReplacedOf(const Expansion& expansion, std::mt19937& random) {
    if (expansion.declined || expansion.occurrences.empty()) {
        return std::nullopt;
    }
    const std::size_t last = std::min<std::size_t>(expansion.occurrences.size(), 8) - 1;
    const Wall original =
        expansion.occurrences[std::uniform_int_distribution<std::size_t>(0, last)(random)];
    Wall replacement = original;
    AddDays(replacement, 1);
    return Replaced{original, replacement};
}

std::string ReplacingEvent(const Rule& rule, const Replaced& replaced) {
    const std::string zone = rule.zone ? std::string(" tzid=\"") + rule.zone + "\"" : "";
    return "<xcal:vevent><xcal:dtstart" + zone + ">" + Basic(rule, replaced.replacement) +
           "</xcal:dtstart><xcal:duration>" + (rule.clock == Clock::kDay ? "P1D" : "PT1H") +
           "</xcal:duration><xcal:recurrence-id" + zone +
           (replaced.thisAndFuture ? " range=\"THISANDFUTURE\"" : "") + ">" +
           Basic(rule, replaced.original) + "</xcal:recurrence-id></xcal:vevent>";
}

// The door's verdict on a rule with a replaced occurrence: every occurrence
// of the events it holds for the task.
Verdict JudgeReplaced(const Rule& rule, const Expansion& expected, const Replaced& replaced,
                      const std::vector<const AppointmentRecord*>& held, bool said,
                      std::string& detail) {
    std::vector<std::string> keys;
    const std::string original = KeyOf(rule, replaced.original);
    bool from = false;
    for (const Wall& wall : expected.occurrences) {
        from = from || KeyOf(rule, wall) == original;
        if (KeyOf(rule, wall) == original) {
            continue;
        }
        // This and every later occurrence moved as far as this one.
        Wall moved = wall;
        if (from && replaced.thisAndFuture) {
            AddDays(moved, 1);
        }
        keys.push_back(KeyOf(rule, moved));
    }
    keys.push_back(KeyOf(rule, replaced.replacement));
    std::sort(keys.begin(), keys.end());
    std::vector<std::string> shown;
    for (const AppointmentRecord* appointment : held) {
        std::size_t taken = 0;
        for (Time at = appointment->NextOccurrence(Time(), false);
             at.IsSet() && !at.IsNever() && taken <= expected.occurrences.size() + 1;
             at = appointment->NextOccurrence(at, false), ++taken) {
            shown.push_back(KeyOf(rule, at));
        }
    }
    std::sort(shown.begin(), shown.end());
    if (!expected.complete && !expected.occurrences.empty()) {
        // The first ones of an endless series: as many as the oracle gave.
        const std::string lastKey = KeyOf(rule, expected.occurrences.back());
        std::erase_if(shown, [&](const std::string& key) {
            return key > lastKey && key != KeyOf(rule, replaced.replacement);
        });
        std::erase_if(keys, [&](const std::string& key) {
            return key > lastKey && key != KeyOf(rule, replaced.replacement);
        });
    }
    if (shown == keys) {
        return kHeldExactly;
    }
    // Refused: the series once at its start, or left out, and said; or, of
    // a replacement of every later occurrence, that it replaces one alone.
    if (said && (replaced.thisAndFuture ||
                 std::all_of(held.begin(), held.end(), [](const AppointmentRecord* appointment) {
                     return appointment->GetRepeatType() == kRepeatNone;
                 }))) {
        return kRefusedInWords;
    }
    detail = "held " + Joined(shown) + "; oracle " + Joined(keys) + (said ? " (said)" : "");
    return kSilentlyDifferent;
}

// Every third task carries its events itself.
bool IsCarried(std::size_t index) {
    return index % 3 == 1;
}

class ReplacedOracle : public RuleOracle {};

TEST_P(ReplacedOracle, EveryReplacedOccurrenceLeavesItsSeriesOrIsRefusedInWords) {
    const Sweep& sweep = GetParam();
    const std::uint32_t seed = SeedOf(sweep);
    Generator generator(seed);
    std::mt19937 random(seed ^ 0x0ccu);
    std::mt19937 ranges(seed ^ 0x7a9eu);
    std::vector<Rule> rules;
    std::vector<Replaced> replaced;
    // A sweep's first 150 rules in every run, all of them in the whole one.
    const int count = TestSupport::SweepSize(std::min(sweep.rules, 150), sweep.rules);
    for (int i = 0; static_cast<int>(rules.size()) < count; ++i) {
        Rule rule = generator.Next(i);
        if (std::optional<Replaced> one = ReplacedOf(Expand(rule), random)) {
            one->thisAndFuture = std::uniform_int_distribution<int>(1, 100)(ranges) <= 25;
            rules.push_back(std::move(rule));
            replaced.push_back(*one);
        }
    }
    const Oracles oracles = LayOut(rules);
    auto judge = [&](const std::string& door, const std::vector<Replaced>& given, bool carrying,
                     auto held, auto said) {
        for (const auto& [oracle, expected] :
             {std::pair{"libical", &oracles.libical}, std::pair{"dateutil", &oracles.dateutil}}) {
            Tally tally(door + ", " + oracle);
            for (std::size_t i = 0; i < rules.size(); ++i) {
                std::string detail;
                std::vector<Kind> kinds;
                if (given[i].thisAndFuture) {
                    kinds.push_back(kThisAndFuture);
                }
                if (carrying && IsCarried(i)) {
                    kinds.push_back(kCarried);
                }
                tally.Count(
                    rules[i],
                    JudgeReplaced(rules[i], (*expected)[i], given[i], held(i), said(i), detail),
                    detail, kinds);
            }
            tally.Expect();
        }
    };

    // The exchange import: the series' event and the replacing one in the
    // task, the replacing one first in every other task; every third task
    // carries them itself, not scheduled by calendar.
    {
        std::string tasks;
        for (std::size_t i = 0; i < rules.size(); ++i) {
            std::string task = ExchangeTask(rules[i]);
            const bool carried = IsCarried(i);
            if (carried) {
                task.erase(task.find("<byCalendar>"), std::string("<byCalendar>").size());
                task.erase(task.find("</byCalendar>"), std::string("</byCalendar>").size());
            }
            const std::size_t at = i % 2 == 0 ? task.find("<xcal:vevent>")
                                   : carried  ? task.find("</task>")
                                              : task.find("</byCalendar>");
            task.insert(at, ReplacingEvent(rules[i], replaced[i]));
            tasks += task;
        }
        DesktopContext context(false);
        Reports reports;
        const std::vector<Wish> wishes =
            TestSupport::InsertExchangeOutline(context, tasks, reports);
        ASSERT_EQ(wishes.size(), rules.size());
        std::vector<std::vector<Context::Appointment>> held(rules.size());
        for (std::size_t i = 0; i < rules.size(); ++i) {
            context.ExistingAppointmentsForWish(wishes[i]->GetWishID(), held[i]);
        }
        judge(
            "exchange import, an occurrence replaced", replaced, true,
            [&](std::size_t i) {
                std::vector<const AppointmentRecord*> records;
                for (const Context::Appointment& appointment : held[i]) {
                    records.push_back(appointment.Get());
                }
                return records;
            },
            [&](std::size_t i) { return reports.said[rules[i].name]; });
    }

    // The calendar's pull: the replacing event detached from the series. The
    // calendar moves one occurrence alone.
    std::vector<Replaced> single = replaced;
    for (Replaced& one : single) {
        one.thisAndFuture = false;
    }
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const Rule& rule = rules[i];
        std::map<std::string, Value> event = EventRecord(rule);
        event["detached events"] = Value::Strings({"moved-" + rule.name});
        mCalendar->Put("ev-" + rule.name, SyncTest::kEvent, event);
        mCalendar->Put("rule-" + rule.name, SyncTest::kRecurrence, RuleRecord(rule));
        const Value start = CalendarDateOf(rule, single[i].replacement);
        const double length = rule.clock == Clock::kDay ? 86400 : 3600;
        CFTypeRef value = start.Get();
        const Value end =
            CFGetTypeID(value) == CFDateGetTypeID()
                ? Value::Date(CFDateGetAbsoluteTime(static_cast<CFDateRef>(value)) + length)
                : Value::CalendarDate(
                      CFCalendarDateGetAbsoluteTime(static_cast<CFCalendarDateRef>(value)) + length,
                      rule.clock == Clock::kUTC ? "UTC" : rule.zone);
        mCalendar->Put("moved-" + rule.name, SyncTest::kEvent,
                       {{"summary", Value::String(rule.name)},
                        {"calendar", Value::Strings({"cal-work"})},
                        {"all day", Value::Bool(rule.clock == Clock::kDay)},
                        {"main event", Value::Strings({"ev-" + rule.name})},
                        {"original date", CalendarDateOf(rule, single[i].original)},
                        {"start date", start},
                        {"end date", end}});
    }
    mCalendar->Sync();
    testing::internal::CaptureStderr();
    Sync();
    const std::string log = testing::internal::GetCapturedStderr();
    std::vector<std::vector<const AppointmentRecord*>> held(rules.size());
    std::vector<Context::Appointment> kept;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        const Context::Appointment series = PulledAppointment(rules[i]);
        Context::Appointment moved;
        if (const Vantrell::Merrow::ICalRecord* record =
                Database().FindRecord(String::UTF8("moved-" + rules[i].name).Get());
            record != nullptr && record->GetAppointmentID() != 0) {
            moved = mDocument->FindAppointment(record->GetAppointmentID());
        }
        for (const Context::Appointment& appointment : {series, moved}) {
            if (appointment) {
                held[i].push_back(appointment.Get());
                kept.push_back(appointment);
            }
        }
    }
    judge(
        "calendar pull, an occurrence replaced", single, false,
        [&](std::size_t i) { return held[i]; },
        [&](std::size_t i) { return log.find("\"" + rules[i].name + "\"") != std::string::npos; });
}

const Sweep kRuns[] = {
    {"East", "Europe/Berlin", 107, 300},
    {"West", "America/Los_Angeles", 5545, 300},
};

const Sweep kSweeps[] = {
    {"East1", "Europe/Berlin", 1, 2000},   {"West2", "America/Los_Angeles", 2, 2000},
    {"East3", "Europe/Berlin", 3, 2000},   {"South4", "Australia/Sydney", 4, 2000},
    {"Kolkata5", "Asia/Kolkata", 5, 2000}, {"NewYork6", "America/New_York", 6, 2000},
};

// Rules with a replaced occurrence, from seeds of their own.
const Sweep kReplacedRuns[] = {
    {"ReplacedEast", "Asia/Tokyo", 12101, 150},
    {"ReplacedWest", "America/Denver", 12102, 150},
};

const Sweep kReplacedSweeps[] = {
    {"ReplacedEast7", "Europe/Berlin", 7, 1000},
    {"ReplacedWest8", "America/Los_Angeles", 8, 1000},
};

std::string NameOf(const testing::TestParamInfo<Sweep>& info) {
    return info.param.name;
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Seeded, RuleOracle, testing::ValuesIn(kRuns), NameOf);
INSTANTIATE_TEST_SUITE_P(Sweep, RuleOracle, testing::ValuesIn(kSweeps), NameOf);
INSTANTIATE_TEST_SUITE_P(Seeded, ReplacedOracle, testing::ValuesIn(kReplacedRuns), NameOf);
INSTANTIATE_TEST_SUITE_P(Sweep, ReplacedOracle, testing::ValuesIn(kReplacedSweeps), NameOf);
