// Repeat rules as other calendar programs write them, imported in both xCal
// namespaces: each series comes in with exactly the occurrences a standard
// reader takes from it, or is reported and comes in once. The expected
// occurrences were worked out with python-dateutil (in Europe/Berlin, as
// the test runs), never with this program. Only a file this program wrote
// (it carries its product identifier) has its rules read in this program's
// own meanings; those rows list what it means by them.
#include "Engine/Context.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScopedTimeZone.h"
#include "planner/support/StandardXCal.h"
#include "planner/support/WallClockText.h"
#include "storage/DesktopContext.h"

#include <VantXML/StringInputStream.h>
#include <VantXML/XMLReader.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

using MacFramework::String;
using TestSupport::StandardDate;
using TestSupport::StandardRecur;

namespace {

// The draft namespace this program writes and the standard one, in a file
// without the product identifier; and the draft namespace in a file with it.
enum Forms { kDraftNamespace = 1, kStandardNamespace = 2, kBoth = 3, kOwnFile = 4 };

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
    // This program's rule text in another program's file means what the
    // standard says: Monday weeks.
    {"OwnRuleTextInAForeignFile",
     kBoth,
     "20240115T090000",
     "",
     "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO",
     "",
     {"2024-01-15 09:00", "2024-01-21 09:00", "2024-01-29 09:00", "2024-02-04 09:00",
      "2024-02-12 09:00", "2024-02-18 09:00"}},
    // In its own file it means Sunday weeks, as it always did.
    {"OwnFile",
     kOwnFile,
     "20240115T090000",
     "",
     "FREQ=WEEKLY;INTERVAL=2;BYDAY=SU,MO",
     "",
     {"2024-01-15 09:00", "2024-01-28 09:00", "2024-01-29 09:00", "2024-02-11 09:00",
      "2024-02-12 09:00", "2024-02-25 09:00"}},
    // And a series on the 31st falls on a shorter month's last day.
    {"OwnFileOnTheThirtyFirst",
     kOwnFile,
     "20240131T090000",
     "",
     "FREQ=MONTHLY;INTERVAL=1;WKST=SU",
     "",
     {"2024-01-31 09:00", "2024-02-29 09:00", "2024-03-31 09:00", "2024-04-30 09:00",
      "2024-05-31 09:00"}},
    // This program never writes "Z" or a TZID: such a time makes the event
    // another program's, whatever the file says. 08:00 UTC is 10:00 from
    // 31 March on; 09:00 New York is 14:00 from 11 March; 07:00 UTC on the
    // 16th is 08:00 there and no occurrence.
    {"OwnFileWithAUtcStart", kOwnFile, "20240115T080000Z", "", "FREQ=DAILY;INTERVAL=2", "", {}},
    {"OwnFileWithAZone",
     kOwnFile,
     "20240115T090000",
     "America/New_York",
     "FREQ=WEEKLY;INTERVAL=1",
     "",
     {}},
    {"OwnFileWithAUtcException",
     kOwnFile,
     "20240115T090000",
     "",
     "FREQ=DAILY;UNTIL=20240117T235959;INTERVAL=1;WKST=SU",
     "20240116T070000Z",
     {"2024-01-15 09:00", "2024-01-16 09:00", "2024-01-17 09:00"}},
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
    // The rule's days are its zone's: 20:00 on a Monday in New York is
    // 02:00 on a Tuesday here, and 23:30 UTC on a Wednesday is 00:30 on a
    // Thursday.
    {"NewYorkMondayEveningsAreTuesdaysHere",
     kBoth,
     "20240115T200000",
     "America/New_York",
     "FREQ=WEEKLY;BYDAY=MO;COUNT=3",
     "",
     {"2024-01-16 02:00", "2024-01-23 02:00", "2024-01-30 02:00"}},
    {"UtcWednesdayNightsAreThursdaysHere",
     kBoth,
     "20241211T233000Z",
     "",
     "FREQ=WEEKLY;BYDAY=WE;COUNT=3",
     "",
     {"2024-12-12 00:30", "2024-12-19 00:30", "2024-12-26 00:30"}},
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
    {"LeapDayEveryFourYearsCount",
     kBoth,
     "20240229T090000",
     "",
     "FREQ=YEARLY;INTERVAL=4;COUNT=3",
     "",
     {"2024-02-29 09:00", "2028-02-29 09:00", "2032-02-29 09:00"}},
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
    // Every few weeks, counted from the week of the start (from Monday, or
    // the rule's own first day), not from the first chosen day after it.
    {"EveryOtherFridayFromASaturday",
     kBoth,
     "20250712T090000",
     "",
     "FREQ=WEEKLY;BYDAY=FR;INTERVAL=2",
     "",
     {"2025-07-25 09:00", "2025-08-08 09:00", "2025-08-22 09:00", "2025-09-05 09:00"}},
    {"EveryOtherTuesdayFromAFridayCount",
     kBoth,
     "20240503",
     "",
     "FREQ=WEEKLY;BYDAY=TU;INTERVAL=2;COUNT=3",
     "",
     {"2024-05-14 00:00", "2024-05-28 00:00", "2024-06-11 00:00"}},
    {"EveryThirdWeekFromThursdays",
     kBoth,
     "20300116T090000",
     "",
     "FREQ=WEEKLY;INTERVAL=3;BYDAY=TH,FR;WKST=TH",
     "",
     {"2030-01-31 09:00", "2030-02-01 09:00", "2030-02-21 09:00", "2030-02-22 09:00"}},
    // And every few months or years, from the start's month or year.
    {"FirstMondayEveryOtherMonthFromLaterInTheMonth",
     kBoth,
     "20240120T090000",
     "",
     "FREQ=MONTHLY;BYDAY=1MO;INTERVAL=2",
     "",
     {"2024-03-04 09:00", "2024-05-06 09:00", "2024-07-01 09:00"}},
    {"SecondSundayOfMarchEveryOtherYearFromLaterInMarch",
     kBoth,
     "20240320T090000",
     "",
     "FREQ=YEARLY;BYMONTH=3;BYDAY=2SU;INTERVAL=2",
     "",
     {"2026-03-08 09:00", "2028-03-12 09:00", "2030-03-10 09:00"}},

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
    // The Monday after the second Sunday of June (20:00 in Denver is 04:00
    // here) is the second Monday until 2037, when the second Sunday is the
    // 14th: the local series would go a week early from then on.
    {"DenverSundaysOfJuneAcrossTheYears",
     kBoth,
     "20270613T200000",
     "America/Denver",
     "FREQ=YEARLY;BYMONTH=6;BYDAY=2SU",
     "",
     {}},
    // The start cannot be read: the event is left out, its series with it.
    {"UnknownZone",
     kBoth,
     "20240115T090000",
     "Mars/Olympus_Mons",
     "FREQ=WEEKLY",
     "",
     {},
     "dtstart"},
    // 31 January, 31 March, 31 May, 31 July: the months without a 31st do
    // not count.
    {"CountOnTheThirtyFirst", kBoth, "20240131T090000", "", "FREQ=MONTHLY;COUNT=4", "", {}},
    {"OwnRuleTextOnTheThirtyFirstInAForeignFile",
     kBoth,
     "20240131T090000",
     "",
     "FREQ=MONTHLY;INTERVAL=1;WKST=SU",
     "",
     {}},
    // 29 February 2024, 2028, 2032.
    {"YearlyOnLeapDay", kBoth, "20240229T090000", "", "FREQ=YEARLY", "", {}},
    // Every fourth year until 2096; 2100 has no 29 February.
    {"LeapDayEveryFourYears", kBoth, "20240229T090000", "", "FREQ=YEARLY;INTERVAL=4", "", {}},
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
    // The Wednesday of the start's week has passed, and the one five weeks
    // on comes after the end: no occurrence at all.
    {"EveryFifthWednesdayEndingBeforeTheFirst",
     kBoth,
     "20250424T090000",
     "",
     "FREQ=WEEKLY;UNTIL=20250505T090000;INTERVAL=5;BYDAY=WE",
     "",
     {}},
    // Two billion days, past the end of the planner's time.
    {"CountBeyondAnyCalendar", kBoth, "20240115T090000", "", "FREQ=DAILY;COUNT=2000000000", "", {}},
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

std::string Event(const Row& row, Forms form) {
    const std::string tzid = row.tzid;
    if (form != kStandardNamespace) {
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
    void XCalError(const String& wish, const String& element, const String& text,
                   const String& message) override {
        wishes.push_back(wish.to_utf8());
        errors.push_back(element.to_utf8() + "=" + text.to_utf8());
        messages.push_back(message.to_utf8());
    }
    std::vector<std::string> wishes;
    std::vector<std::string> errors;
    std::vector<std::string> messages;
};

std::string Text(Time time) {
    return TestSupport::WallClockText(time);
}

std::string Exchange(const std::string& tasks, bool ownFile) {
    return "<merrow-exchange xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
           "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"" +
           std::string(ownFile ? " prodid=\"-//Vantrell//Merrow//EN\"" : "") + "><outline>" +
           tasks + "</outline></merrow-exchange>";
}

std::string Task(const std::string& name, const std::string& vevent) {
    return "<task><name>" + name + "</name><anywhere/><byCalendar>" + vevent +
           "</byCalendar></task>";
}

// The series the task holds is the row's, or it was reported by the row's
// elements (the handler's calls for the task) and came in once, or, where
// its start was reported, not at all.
void ExpectRowRead(Context& context, const Wish& wish, const Row& row, const Handler& handler) {
    std::vector<Context::Appointment> appointments;
    context.ExistingAppointmentsForWish(wish->GetWishID(), appointments);
    const bool leftOut = std::string(row.reported).starts_with("dtstart");
    ASSERT_EQ(appointments.size(), leftOut ? 0u : 1u);
    std::string reported;
    for (std::size_t i = 0; i < handler.errors.size(); ++i) {
        if (handler.wishes[i] != wish->GetName().to_utf8()) {
            continue;
        }
        // Each message says so in words, without where in the program it
        // was raised.
        const std::string& error = handler.errors[i];
        const std::size_t colon = error.find(':');
        const std::size_t from = colon < error.find('=') ? colon + 1 : 0;
        reported += (reported.empty() ? "" : " ") + error.substr(from, error.find('=') - from);
        EXPECT_EQ(handler.messages[i].find(".cpp"), std::string::npos) << handler.messages[i];
    }
    if (row.occurrences.empty()) {
        EXPECT_EQ(reported, row.reported);
        if (!leftOut) {
            EXPECT_EQ(appointments[0]->GetRepeatType(), kRepeatNone);
        }
        return;
    }
    const Context::Appointment& series = appointments[0];
    EXPECT_EQ(reported, "");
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

const char* FormName(Forms form) {
    return form == kDraftNamespace      ? "draft namespace"
           : form == kStandardNamespace ? "standard namespace"
                                        : "own file";
}

class ForeignRuleTable : public testing::TestWithParam<Row> {
protected:
    ScopedTimeZone mZone{"Europe/Berlin"};
    FixedClock mClock{Date(2024, 1, 1, 12, 0)};
};

} // namespace

TEST_P(ForeignRuleTable, ReadsWhatAStandardReaderReadsOrReports) {
    const Row& row = GetParam();
    for (const Forms form : {kDraftNamespace, kStandardNamespace, kOwnFile}) {
        if ((row.forms & form) == 0) {
            continue;
        }
        SCOPED_TRACE(FormName(form));
        DesktopContext context(false);
        std::vector<Place> places;
        std::vector<Wish> wishes;
        Handler handler;
        VantXML::StringInputStream input(Exchange(Task("T", Event(row, form)), form == kOwnFile));
        VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        context.InsertExchangeFile(reader, places, wishes, handler);
        ASSERT_EQ(wishes.size(), 1u);
        ExpectRowRead(context, wishes[0], row, handler);
    }
}

// Every row in one file, each form of it a task of its own, with events
// whose added dates are periods between them: each task comes in, exact or
// reported, whatever the events before it held.
TEST(ForeignRulesInOneFile, EveryTaskComesInExactOrReported) {
    ScopedTimeZone zone("Europe/Berlin");
    FixedClock clock(Date(2024, 1, 1, 12, 0));
    for (const bool ownFile : {false, true}) {
        SCOPED_TRACE(ownFile ? "own file" : "foreign file");
        const std::string period =
            "<vevent xmlns=\"urn:ietf:params:xml:ns:icalendar-2.0\"><properties>"
            "<dtstart><date-time>2024-01-15T15:00:00</date-time></dtstart>"
            "<rdate><period><start>2024-01-16T15:00:00</start><duration>PT2H</duration>"
            "</period></rdate></properties></vevent>";
        std::string tasks;
        std::vector<std::pair<std::string, const Row*>> expected;
        for (const Row& row : kRows) {
            for (const Forms form : {kDraftNamespace, kStandardNamespace, kOwnFile}) {
                if ((row.forms & form) == 0 || (form == kOwnFile) != ownFile) {
                    continue;
                }
                const std::string name = std::string(row.name) + " " + FormName(form);
                tasks += Task(name, Event(row, form)) + Task(name + " period", period);
                expected.emplace_back(name, &row);
            }
        }
        DesktopContext context(false);
        std::vector<Place> places;
        std::vector<Wish> wishes;
        Handler handler;
        VantXML::StringInputStream input(Exchange(tasks, ownFile));
        VantXML::XMLReader reader(input, VantXML::TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        context.InsertExchangeFile(reader, places, wishes, handler);
        ASSERT_EQ(wishes.size(), 2 * expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i].first);
            EXPECT_EQ(wishes[2 * i]->GetName().to_utf8(), expected[i].first);
            ExpectRowRead(context, wishes[2 * i], *expected[i].second, handler);
            EXPECT_EQ(wishes[2 * i + 1]->GetName().to_utf8(), expected[i].first + " period");
            std::vector<std::string> periodErrors;
            for (std::size_t e = 0; e < handler.errors.size(); ++e) {
                if (handler.wishes[e] == expected[i].first + " period") {
                    periodErrors.push_back(handler.errors[e]);
                }
            }
            EXPECT_EQ(periodErrors, std::vector<std::string>{"rdate=20240116T150000/PT2H"});
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, ForeignRuleTable, testing::ValuesIn(kRows),
                         [](const testing::TestParamInfo<Row>& info) { return info.param.name; });
