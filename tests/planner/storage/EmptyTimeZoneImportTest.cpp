// A date and time whose TZID is empty (as some writers leave it) names no
// zone, and is read as one in a zone the planner does not know, in both
// namespaces the exchange reader takes: a start so given leaves its event
// out, an end or an excluded time is skipped, and each is said. A date
// alone has no clock, and nothing is said of it.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScopedTimeZone.h"
#include "planner/support/ExchangeOutline.h"
#include "planner/support/WallClockText.h"
#include "storage/DesktopContext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using MacFramework::String;

namespace {

// Imports four tasks through the exchange reader and checks both what was reported and which
// events were kept. The handler gathers each report as one line of text, so the whole list can be
// compared at once, order included. Two helpers build the task markup and turn a series back into
// readable times.
struct Reports : InsertExchangeFileErrorHandler {
    void XCalError(const String& wish, const String& element, const String&,
                   const String& message) override {
        said.push_back(wish.to_utf8() + " " + element.to_utf8() + ": " + message.to_utf8());
    }
    std::vector<std::string> said;
};

std::vector<std::string> Occurrences(const AppointmentRecord& event) {
    // The limit of 5 ends the walk of an endless series, yet lets a series of three show a wrong
    // fourth occurrence.
    std::vector<std::string> times;
    for (Time at = event.NextOccurrence(Time(), false); at.IsSet() && times.size() < 5;
         at = event.NextOccurrence(at, false)) {
        times.push_back(TestSupport::WallClockText(at));
    }
    return times;
}

std::string Task(const std::string& name, const std::string& event) {
    // Both arguments go in unescaped, so the event must already be well-formed markup.
    return "<task><name>" + name + "</name><byCalendar>" + event + "</byCalendar></task>";
}

} // namespace

TEST(EmptyTimeZoneImport, NamesNoZoneAndIsSaid) {
    const ScopedTimeZone zone("Europe/Berlin");
    const FixedClock now(Date(2024, 1, 1, 12, 0));
    // The first two tasks give the same start in the two namespaces. The third has a good start
    // with an empty zone on its end and its excluded time, and the fourth has a date without a
    // clock.
    const std::string tasks =
        Task("Draft",
             "<xcal:vevent><xcal:dtstart tzid=\"\">20240115T090000</xcal:dtstart></xcal:vevent>") +
        Task("Standard", "<vevent xmlns=\"urn:ietf:params:xml:ns:icalendar-2.0\"><properties>"
                         "<dtstart><parameters><tzid><text></text></tzid></parameters>"
                         "<date-time>2024-01-15T09:00:00</date-time></dtstart>"
                         "</properties></vevent>") +
        Task("Series", "<xcal:vevent><xcal:dtstart>20240115T090000</xcal:dtstart>"
                       "<xcal:dtend tzid=\"\">20240115T100000</xcal:dtend>"
                       "<xcal:rrule>FREQ=DAILY;COUNT=3</xcal:rrule>"
                       "<xcal:exdate tzid=\"\">20240116T090000</xcal:exdate></xcal:vevent>") +
        Task("Day", "<xcal:vevent><xcal:dtstart tzid=\"\">20240115</xcal:dtstart></xcal:vevent>");
    DesktopContext context(false);
    Reports reports;
    const std::vector<Wish> wishes = TestSupport::InsertExchangeOutline(context, tasks, reports);
    // The checks below index tasks 0 to 3, so a wrong count must stop the test here.
    ASSERT_EQ(wishes.size(), 4u);
    // Looked up by its key, so the test does not repeat the wording of the message.
    const std::string said = String::Localized("ZONE_EMPTY").to_utf8();
    // Four reports in file order: one for each bad start and two for the series. An entry for the
    // task with only a date would make the lists differ.
    EXPECT_EQ(reports.said, (std::vector<std::string>{
                                "Draft xcal:dtstart: " + said, "Standard dtstart: " + said,
                                "Series xcal:dtend: " + said, "Series xcal:exdate: " + said}));
    auto eventsOf = [&](std::size_t task) {
        std::vector<Context::Appointment> events;
        context.ExistingAppointmentsForWish(wishes[task]->GetWishID(), events);
        return events;
    };
    // The tasks themselves came in, as the count above shows; just their events are missing.
    EXPECT_TRUE(eventsOf(0).empty());
    EXPECT_TRUE(eventsOf(1).empty());
    const std::vector<Context::Appointment> series = eventsOf(2);
    ASSERT_EQ(series.size(), 1u);
    // The end at 10:00 was skipped, so the event has no length instead of 60 minutes.
    EXPECT_EQ(series[0]->GetDuration(), 0);
    // The 16th stays because its exclusion was skipped: COUNT=3 from the 15th gives the 15th, 16th
    // and 17th.
    EXPECT_EQ(
        Occurrences(*series[0]),
        (std::vector<std::string>{"2024-01-15 09:00", "2024-01-16 09:00", "2024-01-17 09:00"}));
    const std::vector<Context::Appointment> day = eventsOf(3);
    ASSERT_EQ(day.size(), 1u);
    // The empty zone does not matter to a date alone: the event is kept as an all-day one,
    // starting at midnight.
    EXPECT_FALSE(day[0]->IsSpecificTime());
    EXPECT_EQ(TestSupport::WallClockText(day[0]->GetStartTime()), "2024-01-15 00:00");
}
