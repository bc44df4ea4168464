// Events of a file whose start or end, given in UTC or on another zone's
// clock, falls in the hour the local clock shows twice when it is put back
// (Berlin's 02:00 to 03:00 on 26 October 2025, from 00:00 to 01:00 UTC the
// first time and from 01:00 to 02:00 the second). The planner's times are
// the local clock's, and one it shows twice is the first of the two: an
// instant at the second is said and not read, never taken for the first.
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

#include <map>
#include <string>
#include <vector>

using MacFramework::String;

namespace {

struct Row {
    const char* name;
    // The vevent's properties.
    const char* event;
    // The start held, "" where the event is left out, and its length.
    const char* start;
    int minutes;
    // The message said, "" for none.
    const char* said;
};

const Row kRows[] = {
    // 02:30 the second time, in UTC and on Lagos's clock.
    {"SecondPassInUTC",
     "<xcal:dtstart>20251026T013000Z</xcal:dtstart><xcal:duration>PT30M</xcal:duration>", "", 0,
     "TIME_SHOWN_TWICE"},
    {"SecondPassInLagos",
     "<xcal:dtstart tzid=\"Africa/Lagos\">20251026T023000</xcal:dtstart>"
     "<xcal:duration>PT30M</xcal:duration>",
     "", 0, "TIME_SHOWN_TWICE"},
    // 02:30 the first time, twenty minutes.
    {"FirstPassInUTC",
     "<xcal:dtstart>20251026T003000Z</xcal:dtstart><xcal:duration>PT20M</xcal:duration>",
     "2025-10-26 02:30", 20, ""},
    // 22:00 and five hours that pass: 01:00 UTC, 02:00 the second time.
    {"EndAtTheSecondPassByDuration",
     "<xcal:dtstart>20251025T220000</xcal:dtstart><xcal:duration>PT5H</xcal:duration>",
     "2025-10-25 22:00", 0, "END_SHOWN_TWICE"},
    {"EndAtTheSecondPassInUTC",
     "<xcal:dtstart>20251025T220000</xcal:dtstart><xcal:dtend>20251026T010000Z</xcal:dtend>",
     "2025-10-25 22:00", 0, "END_SHOWN_TWICE"},
    // An end the file gives before it, which the planner holds, counts.
    {"EndAtTheSecondPassAfterAnotherLength",
     "<xcal:dtstart>20251025T220000</xcal:dtstart><xcal:duration>PT1H</xcal:duration>"
     "<xcal:dtend>20251026T013000Z</xcal:dtend>",
     "2025-10-25 22:00", 60, "END_SHOWN_TWICE"},
    // Six hours: 03:00 after the change, a time shown once.
    {"EndAfterTheChange",
     "<xcal:dtstart>20251025T220000</xcal:dtstart><xcal:duration>PT6H</xcal:duration>",
     "2025-10-25 22:00", 300, ""},
};

struct Reports : InsertExchangeFileErrorHandler {
    void XCalError(const String& wish, const String&, const String&,
                   const String& message) override {
        said[wish.to_utf8()] = message.to_utf8();
    }
    std::map<std::string, std::string> said;
};

} // namespace

TEST(RepeatedHourImport, AnInstantAtTheSecondPassIsSaidAndNotRead) {
    const ScopedTimeZone zone("Europe/Berlin");
    const FixedClock now(Date(2025, 1, 1, 12, 0));
    std::string tasks;
    for (const Row& row : kRows) {
        tasks += std::string("<task><name>") + row.name + "</name><byCalendar><xcal:vevent>" +
                 row.event + "</xcal:vevent></byCalendar></task>";
    }
    DesktopContext context(false);
    Reports reports;
    const std::vector<Wish> wishes = TestSupport::InsertExchangeOutline(context, tasks, reports);
    ASSERT_EQ(wishes.size(), std::size(kRows));
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        SCOPED_TRACE(row.name);
        std::vector<Context::Appointment> events;
        context.ExistingAppointmentsForWish(wishes[i]->GetWishID(), events);
        EXPECT_EQ(reports.said[row.name],
                  *row.said ? String::Localized(row.said).to_utf8() : std::string());
        if (!*row.start) {
            EXPECT_TRUE(events.empty());
            continue;
        }
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(TestSupport::WallClockText(events[0]->GetStartTime()), row.start);
        EXPECT_EQ(events[0]->GetDuration(), row.minutes);
    }
}
