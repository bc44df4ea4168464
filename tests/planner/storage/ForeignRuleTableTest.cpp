// Repeat rules as other calendar programs write them, imported in both xCal
// namespaces: each series comes in with exactly the occurrences a standard
// reader takes from it, or is reported and comes in once. The expected
// occurrences were worked out with python-dateutil (in Europe/Berlin, as
// the test runs), never with this program.
#include "Engine/Context.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScopedTimeZone.h"
#include "storage/DesktopContext.h"

#include <VantXML/StringInputStream.h>
#include <VantXML/XMLReader.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

using MacFramework::String;

namespace {

enum Forms { kOwnNamespace = 1, kStandardNamespace = 2, kBoth = 3 };

struct Row {
    const char* name;
    Forms forms;
    // As iCalendar writes them; the standard form is made from these.
    const char* dtstart;
    const char* tzid; // empty for none
    const char* rrule;
    const char* exdate; // empty for none
    // A standard reader's occurrences in local time, all of them for a
    // series with an end, the first ones otherwise; empty where the planner
    // cannot hold the series and reports it.
    std::vector<const char*> occurrences;
    // The elements reported, in order, where the series is reported.
    const char* reported = "rrule";
};

const Row kRows[] = {
    // Without WKST another program's weeks begin on Monday.
    {"WeekdaysWithoutWkst",
     kBoth,
     "20240115T090000",
     "",
     "FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,SU",
     "",
     {"2024-01-15 09:00", "2024-01-21 09:00", "2024-01-29 09:00", "2024-02-04 09:00",
      "2024-02-12 09:00", "2024-02-18 09:00"}},
    // A rule as this program writes it, in its namespace, means Sunday
    // weeks, as it always did.
    {"OwnRuleWithoutWkst",
     kOwnNamespace,
     "20240115T090000",
     "",
     "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO",
     "",
     {"2024-01-15 09:00", "2024-01-28 09:00", "2024-01-29 09:00", "2024-02-11 09:00",
      "2024-02-12 09:00", "2024-02-25 09:00"}},
    {"OwnRuleTextInTheStandardNamespace",
     kStandardNamespace,
     "20240115T090000",
     "",
     "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO",
     "",
     {"2024-01-15 09:00", "2024-01-21 09:00", "2024-01-29 09:00", "2024-02-04 09:00",
      "2024-02-12 09:00", "2024-02-18 09:00"}},
    {"PartsInAnyOrder",
     kBoth,
     "20240115T090000",
     "",
     "INTERVAL=2;FREQ=WEEKLY;BYDAY=MO",
     "",
     {"2024-01-15 09:00", "2024-01-29 09:00", "2024-02-12 09:00", "2024-02-26 09:00"}},
    // UTC, UNTIL in UTC: the last one (local 6 March 00:30) stays.
    {"UtcStartAndUntil",
     kBoth,
     "20240301T233000Z",
     "",
     "FREQ=DAILY;UNTIL=20240305T233000Z",
     "",
     {"2024-03-02 00:30", "2024-03-03 00:30", "2024-03-04 00:30", "2024-03-05 00:30",
      "2024-03-06 00:30"}},
    {"UtcExceptionOfAnOccurrence",
     kBoth,
     "20240115T080000Z",
     "",
     "FREQ=DAILY;COUNT=4",
     "20240116T080000Z",
     {"2024-01-15 09:00", "2024-01-17 09:00", "2024-01-18 09:00"}},
    // An excluded time that is no occurrence excludes nothing.
    {"ExceptionAtAnotherTime",
     kBoth,
     "20240115T090000",
     "",
     "FREQ=DAILY;COUNT=3",
     "20240116T100000",
     {"2024-01-15 09:00", "2024-01-16 09:00", "2024-01-17 09:00"}},
    // New York's 09:00 is Berlin's 15:00 while neither changes its clocks.
    {"NewYorkUntilItsClocksChange",
     kBoth,
     "20240115T090000",
     "America/New_York",
     "FREQ=WEEKLY;UNTIL=20240301T140000Z",
     "",
     {"2024-01-15 15:00", "2024-01-22 15:00", "2024-01-29 15:00", "2024-02-05 15:00",
      "2024-02-12 15:00", "2024-02-19 15:00", "2024-02-26 15:00"}},
    // The local zone named: its clock is the local clock.
    {"BerlinAcrossTheClocksChange",
     kBoth,
     "20240318T090000",
     "Europe/Berlin",
     "FREQ=WEEKLY",
     "",
     {"2024-03-18 09:00", "2024-03-25 09:00", "2024-04-01 09:00", "2024-04-08 09:00",
      "2024-04-15 09:00", "2024-04-22 09:00"}},
    {"UntilBeforeTheTimeOfDay",
     kBoth,
     "20240120T090000",
     "",
     "FREQ=DAILY;UNTIL=20240124T080000",
     "",
     {"2024-01-20 09:00", "2024-01-21 09:00", "2024-01-22 09:00", "2024-01-23 09:00"}},
    // A date as the end of timed occurrences ends at its midnight.
    {"UntilADateOnATimedSeries",
     kBoth,
     "20240120T090000",
     "",
     "FREQ=DAILY;UNTIL=20240124",
     "",
     {"2024-01-20 09:00", "2024-01-21 09:00", "2024-01-22 09:00", "2024-01-23 09:00"}},
    {"DaysUntilADate",
     kBoth,
     "20240120",
     "",
     "FREQ=DAILY;UNTIL=20240124",
     "",
     {"2024-01-20 00:00", "2024-01-21 00:00", "2024-01-22 00:00", "2024-01-23 00:00",
      "2024-01-24 00:00"}},
    {"CountOnTheFifteenth",
     kBoth,
     "20240115T090000",
     "",
     "FREQ=MONTHLY;COUNT=4",
     "",
     {"2024-01-15 09:00", "2024-02-15 09:00", "2024-03-15 09:00", "2024-04-15 09:00"}},
    {"MonthDayOfTheStart",
     kBoth,
     "20240115T090000",
     "",
     "FREQ=MONTHLY;BYMONTHDAY=15",
     "",
     {"2024-01-15 09:00", "2024-02-15 09:00", "2024-03-15 09:00", "2024-04-15 09:00",
      "2024-05-15 09:00"}},
    {"SecondSundayOfTheYearFromJanuary",
     kBoth,
     "20240103T090000",
     "",
     "FREQ=YEARLY;BYDAY=2SU",
     "",
     {"2024-01-14 09:00", "2025-01-12 09:00", "2026-01-11 09:00", "2027-01-10 09:00"}},
    {"LastFridayOfTheMonth",
     kBoth,
     "20240101T090000",
     "",
     "FREQ=MONTHLY;BYDAY=-1FR",
     "",
     {"2024-01-26 09:00", "2024-02-23 09:00", "2024-03-29 09:00", "2024-04-26 09:00",
      "2024-05-31 09:00"}},
    // The first Monday after a start later in the month is next month's.
    {"FirstMondayFromLaterInTheMonth",
     kBoth,
     "20240120T090000",
     "",
     "FREQ=MONTHLY;BYDAY=1MO",
     "",
     {"2024-02-05 09:00", "2024-03-04 09:00", "2024-04-01 09:00"}},
    {"WeeklyFromAnotherWeekday",
     kBoth,
     "20240116T090000",
     "",
     "FREQ=WEEKLY;BYDAY=MO,WE",
     "",
     {"2024-01-17 09:00", "2024-01-22 09:00", "2024-01-24 09:00", "2024-01-29 09:00"}},

    // Reported. A standard reader: 09:00 until March, 10:00 from April on
    // (the UTC clock), where the planner repeats one local time.
    {"UtcStartAcrossTheClocksChange", kBoth, "20240318T080000Z", "", "FREQ=WEEKLY", "", {}},
    // 15:00 until 4 March, 14:00 from 11 March (New York changes first).
    {"NewYorkAcrossItsClocksChange",
     kBoth,
     "20240115T090000",
     "America/New_York",
     "FREQ=WEEKLY",
     "",
     {}},
    // The start cannot be read, and so neither can its series.
    {"UnknownZone",
     kBoth,
     "20240115T090000",
     "Mars/Olympus_Mons",
     "FREQ=WEEKLY",
     "",
     {},
     "dtstart rrule"},
    // 31 January, 31 March, 31 May, 31 July: the months without a 31st do
    // not count.
    {"CountOnTheThirtyFirst", kBoth, "20240131T090000", "", "FREQ=MONTHLY;COUNT=4", "", {}},
    // 29 February 2024, 2028, 2032.
    {"YearlyOnLeapDay", kBoth, "20240229T090000", "", "FREQ=YEARLY", "", {}},
    // 29 March, 31 May, 30 August, 29 November 2024: only months with a
    // fifth Friday.
    {"FifthFriday", kBoth, "20240101T090000", "", "FREQ=MONTHLY;BYDAY=5FR", "", {}},
    // 12 January 2025, 11 January 2026: the second Sunday of the year.
    {"SecondSundayOfTheYearFromMay", kBoth, "20240512T090000", "", "FREQ=YEARLY;BYDAY=2SU", "", {}},
    {"MonthDayOtherThanTheStart",
     kBoth,
     "20240115T090000",
     "",
     "FREQ=MONTHLY;BYMONTHDAY=20",
     "",
     {}},
    {"NoFrequency", kBoth, "20240115T090000", "", "INTERVAL=2;BYDAY=MO", "", {}},
    // Two billion days, past the end of the planner's time.
    {"CountBeyondAnyCalendar", kBoth, "20240115T090000", "", "FREQ=DAILY;COUNT=2000000000", "", {}},
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// The rule text's parts as the standard form's "recur" element.
std::string StandardRecur(const std::string& rule) {
    std::string recur = "<recur>";
    std::size_t at = 0;
    while (at < rule.size()) {
        const std::size_t end = std::min(rule.find(';', at), rule.size());
        const std::string part = rule.substr(at, end - at);
        std::string name = part.substr(0, part.find('='));
        for (char& c : name) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        std::string value = part.substr(part.find('=') + 1);
        std::size_t from = 0;
        do {
            const std::size_t comma = std::min(value.find(',', from), value.size());
            std::string one = value.substr(from, comma - from);
            if (name == "until") {
                one = one.substr(0, 4) + "-" + one.substr(4, 2) + "-" + one.substr(6, 2) +
                      (one.size() > 8
                           ? "T" + one.substr(9, 2) + ":" + one.substr(11, 2) + ":" + one.substr(13)
                           : "");
            }
            recur += "<" + name + ">" + one + "</" + name + ">";
            from = comma + 1;
        } while (from <= value.size() && name == "byday");
        at = end + 1;
    }
    return recur + "</recur>";
}

// A date or date and time of the basic form in the standard form's typed
// value element.
std::string StandardDate(const std::string& text) {
    const std::string date = text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
    if (text.size() == 8) {
        return "<date>" + date + "</date>";
    }
    return "<date-time>" + date + "T" + text.substr(9, 2) + ":" + text.substr(11, 2) + ":" +
           text.substr(13) + "</date-time>";
}

std::string Event(const Row& row, Forms form) {
    const std::string tzid = row.tzid;
    if (form == kOwnNamespace) {
        const std::string zone = tzid.empty() ? "" : " tzid=\"" + tzid + "\"";
        std::string event = "<xcal:vevent><xcal:dtstart" + zone + ">" + row.dtstart +
                            "</xcal:dtstart><xcal:rrule>" + row.rrule + "</xcal:rrule>";
        if (*row.exdate) {
            event += "<xcal:exdate" + zone + ">" + row.exdate + "</xcal:exdate>";
        }
        return event + "</xcal:vevent>";
    }
    const std::string parameters =
        tzid.empty() ? "" : "<parameters><tzid><text>" + tzid + "</text></tzid></parameters>";
    std::string event = "<vevent xmlns=\"urn:ietf:params:xml:ns:icalendar-2.0\"><properties>"
                        "<dtstart>" +
                        parameters + StandardDate(row.dtstart) + "</dtstart><rrule>" +
                        StandardRecur(row.rrule) + "</rrule>";
    if (*row.exdate) {
        event += "<exdate>" + parameters + StandardDate(row.exdate) + "</exdate>";
    }
    return event + "</properties></vevent>";
}

struct Handler : InsertExchangeFileErrorHandler {
    void XCalError(const String&, const String& element, const String& text,
                   const String& message) override {
        errors.push_back(element.to_utf8() + "=" + text.to_utf8());
        messages.push_back(message.to_utf8());
    }
    std::vector<std::string> errors;
    std::vector<std::string> messages;
};

std::string Text(Time time) {
    const Date date(time);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", date.mYear, date.mMonth, date.mDay,
                  date.mHour, date.mMinute);
    return text;
}

class ForeignRuleTable : public testing::TestWithParam<Row> {
protected:
    ScopedTimeZone mZone{"Europe/Berlin"};
    FixedClock mClock{Date(2024, 1, 1, 12, 0)};
    DesktopContext mContext{false};
};

} // namespace

TEST_P(ForeignRuleTable, ReadsWhatAStandardReaderReadsOrReports) {
    const Row& row = GetParam();
    for (const Forms form : {kOwnNamespace, kStandardNamespace}) {
        if ((row.forms & form) == 0) {
            continue;
        }
        SCOPED_TRACE(form == kOwnNamespace ? "own namespace" : "standard namespace");
        const std::string text =
            "<merrow-exchange xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
            "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline><task><name>T</name>"
            "<anywhere/><byCalendar>" +
            Event(row, form) + "</byCalendar></task></outline></merrow-exchange>";
        DesktopContext context(false);
        std::vector<Place> places;
        std::vector<Wish> wishes;
        Handler handler;
        VantXML::StringInputStream input(text);
        VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        context.InsertExchangeFile(reader, places, wishes, handler);
        ASSERT_EQ(wishes.size(), 1u);
        std::vector<Context::Appointment> appointments;
        context.ExistingAppointmentsForWish(wishes[0]->GetWishID(), appointments);
        ASSERT_EQ(appointments.size(), 1u);
        const Context::Appointment& series = appointments[0];

        if (row.occurrences.empty()) {
            // Reported by its elements, and in once; each message says so in
            // words, without where in the program it was raised.
            std::string reported;
            for (std::size_t i = 0; i < handler.errors.size(); ++i) {
                const std::string& error = handler.errors[i];
                const std::size_t colon = error.find(':');
                const std::size_t from = colon < error.find('=') ? colon + 1 : 0;
                reported += (i ? " " : "") + error.substr(from, error.find('=') - from);
                EXPECT_EQ(handler.messages[i].find(".cpp"), std::string::npos)
                    << handler.messages[i];
            }
            EXPECT_EQ(reported, row.reported);
            EXPECT_EQ(series->GetRepeatType(), kRepeatNone);
            continue;
        }
        EXPECT_EQ(handler.errors, std::vector<std::string>{});
        std::vector<std::string> expected(row.occurrences.begin(), row.occurrences.end());
        // All of a series with an end, one more than the table lists of an
        // endless one, so that a series that ends too early shows.
        std::vector<std::string> read;
        for (Time at = series->NextOccurrence(Time(), false);
             at.IsSet() && !at.IsNever() && read.size() <= expected.size();
             at = series->NextOccurrence(at, false)) {
            read.push_back(Text(at));
        }
        const bool ends = std::string(row.rrule).find("UNTIL") != std::string::npos ||
                          std::string(row.rrule).find("COUNT") != std::string::npos;
        if (!ends) {
            ASSERT_EQ(read.size(), expected.size() + 1);
            read.pop_back();
        }
        EXPECT_EQ(read, expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, ForeignRuleTable, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });
