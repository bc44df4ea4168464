// Events about the change of Monrovia's clock on 7 January 1972, from 44
// minutes 30 seconds behind GMT to GMT: before it every whole minute of GMT
// is half past a minute there, which the planner's minutes cannot show.
// Each event's length comes from the instants the file or the calendar
// gives, through every door: the exchange import (what it holds, and what
// it says), the export and its reading back, the calendar's pull and what
// the push sends back. A length that the local clock cannot end on a whole
// minute is held to the nearest and said, as is a start no minute of the
// local clock names; none is a minute off unsaid.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Mac/Sources/ICalRecordMapping.h"
#include "Platform/CFDate.h"
#include "Platform/CalendarDate.h"
#include "Platform/Dictionary.h"
#include "Platform/RetainedCFTypeRef.h"
#include "STL/AppointmentRecord.h"
#include "Support/ScopedTimeZone.h"
#include "planner/support/ExchangeOutline.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/WallClockText.h"
#include "storage/DesktopContext.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"
#include "storage/MerrowDataDocument.h"

#include <CoreFoundation/CFDate.h>
#include <VantXML/StringOutputStream.h>
#include <VantXML/XMLWriter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <map>
#include <string>
#include <vector>

using MacFramework::String;

namespace {

struct Row {
    const char* name;
    // The vevent's start, and its end (dtend) or its duration.
    const char* start;
    const char* end;
    const char* duration;
    // What the planner holds, whether it says the length was rounded, and
    // the duration the export writes.
    const char* held;
    int minutes;
    bool rounded;
    const char* written;
    // Said at the calendar's pull too, where the calendar keeps the start's
    // instant.
    bool roundedByCalendar = false;
};

const Row kRows[] = {
    // An hour on the old offset: 10:00 GMT is 09:15:30 there; the start
    // and the end drop the same seconds.
    {"Before", "19710601T100000Z", "19710601T110000Z", nullptr, "1971-06-01 09:15", 60, false,
     "PT1H"},
    // Two hours across the change: from 22:15:30 to 01:00, the planner's
    // start half a minute early, its end 30 seconds after two hours. It
    // ends at the file's end, said; the export writes the length it holds.
    {"AcrossInGMT", "19720106T230000Z", "19720107T010000Z", nullptr, "1972-01-06 22:15", 165, true,
     "PT2H0M30S"},
    {"AcrossByDuration", "19720106T230000Z", nullptr, "PT2H", "1972-01-06 22:15", 165, true,
     "PT2H0M30S"},
    // On the local clock, two hours from 22:15 end at 00:59:30, no whole
    // minute: the nearest, said.
    {"AcrossFromALocalStart", "19720106T221500", nullptr, "PT2H", "1972-01-06 22:15", 165, true,
     "PT2H0M30S"},
    // The local clock's own times, and a length whose seconds the change
    // makes whole: held exactly.
    {"AcrossOnTheLocalClock", "19720106T221500", "19720107T010000", nullptr, "1972-01-06 22:15",
     165, false, "PT2H0M30S"},
    {"AcrossWithItsSeconds", "19720106T230000Z", nullptr, "PT1H59M30S", "1972-01-06 22:15", 164,
     false, "PT1H59M30S"},
    // Within the old offset up to its last minute, and after the change.
    {"EndingAtTheChange", "19720106T233000Z", "19720107T004400Z", nullptr, "1972-01-06 22:45", 74,
     false, "PT1H14M"},
    {"After", "19720201T100000Z", "19720201T110000Z", nullptr, "1972-02-01 10:00", 60, false,
     "PT1H"},
    // Seconds that are no whole minute, at every door.
    {"LengthInSeconds", "19720201T100000Z", "19720201T103020Z", nullptr, "1972-02-01 10:00", 30,
     true, "PT30M", true},
};

struct Reports : InsertExchangeFileErrorHandler {
    void XCalError(const String& wish, const String&, const String&, const String&) override {
        said[wish.to_utf8()].push_back("error");
    }
    void ValueRounded(const String& wish, const String&, const String&, const String&) override {
        said[wish.to_utf8()].push_back("rounded");
    }
    std::map<std::string, std::vector<std::string>> said;
};

std::vector<std::string> Said(bool startCut, bool rounded) {
    std::vector<std::string> said;
    if (startCut) {
        said.emplace_back("rounded");
    }
    if (rounded) {
        said.emplace_back("rounded");
    }
    return said;
}

std::string Property(const char* name, const char* value) {
    return std::string("<xcal:") + name + ">" + value + "</xcal:" + name + ">";
}

std::string Task(const std::string& name, const std::string& event) {
    return "<task><name>" + name + "</name><byCalendar>" + event + "</byCalendar></task>";
}

// The instant of a value in GMT ("19720106T230000Z").
double Instant(const std::string& text) {
    std::tm parts{};
    parts.tm_year = std::stoi(text.substr(0, 4)) - 1900;
    parts.tm_mon = std::stoi(text.substr(4, 2)) - 1;
    parts.tm_mday = std::stoi(text.substr(6, 2));
    parts.tm_hour = std::stoi(text.substr(9, 2));
    parts.tm_min = std::stoi(text.substr(11, 2));
    parts.tm_sec = std::stoi(text.substr(13, 2));
    return double(timegm(&parts)) - kCFAbsoluteTimeIntervalSince1970;
}

// Whether the start is an instant in GMT while the old offset held seconds:
// no minute of the local clock names it, and its seconds are dropped, said.
bool StartCut(const Row& row) {
    return std::string(row.start).back() == 'Z' && Instant(row.start) < Instant("19720107T004430Z");
}

std::string Written(const AppointmentRecord& event) {
    VantXML::StringOutputStream output;
    {
        VantXML::XMLWriter writer(output, VantXML::TextEncoding::UTF8());
        event.WriteXML(writer, 0);
    }
    return output.GetText();
}

std::string ElementText(const std::string& text, const std::string& element) {
    const std::size_t from = text.find("<xcal:" + element + ">");
    const std::size_t to = text.find("</xcal:" + element + ">");
    if (from == std::string::npos || to == std::string::npos) {
        return {};
    }
    return text.substr(from + element.size() + 7, to - from - element.size() - 7);
}

class OldOffsetLengths : public testing::Test {
protected:
    const ScopedTimeZone mZone{"Africa/Monrovia"};
    const FixedClock mNow{Date(2025, 1, 1, 12, 0)};
};

} // namespace

// The exchange import, the export of what it holds, and that export read
// back: the same event, nothing said.
TEST_F(OldOffsetLengths, ThroughTheExchangeFile) {
    std::string tasks;
    for (const Row& row : kRows) {
        tasks += Task(row.name, "<xcal:vevent>" + Property("dtstart", row.start) +
                                    (row.end ? Property("dtend", row.end)
                                             : Property("duration", row.duration)) +
                                    "</xcal:vevent>");
    }
    DesktopContext context(false);
    Reports reports;
    const std::vector<Wish> wishes = TestSupport::InsertExchangeOutline(context, tasks, reports);
    ASSERT_EQ(wishes.size(), std::size(kRows));
    std::string written;
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        SCOPED_TRACE(row.name);
        std::vector<Context::Appointment> events;
        context.ExistingAppointmentsForWish(wishes[i]->GetWishID(), events);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(TestSupport::WallClockText(events[0]->GetStartTime()), row.held);
        EXPECT_EQ(events[0]->GetDuration(), row.minutes);
        EXPECT_EQ(reports.said[row.name], Said(StartCut(row), row.rounded));
        const std::string text = Written(*events[0]);
        EXPECT_EQ(ElementText(text, "duration"), row.written);
        written += Task(row.name, text);
    }

    DesktopContext again(false);
    Reports reread;
    const std::vector<Wish> back = TestSupport::InsertExchangeOutline(again, written, reread);
    ASSERT_EQ(back.size(), std::size(kRows));
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        const Row& row = kRows[i];
        SCOPED_TRACE(row.name);
        std::vector<Context::Appointment> events;
        again.ExistingAppointmentsForWish(back[i]->GetWishID(), events);
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(TestSupport::WallClockText(events[0]->GetStartTime()), row.held);
        EXPECT_EQ(events[0]->GetDuration(), row.minutes);
        EXPECT_TRUE(reread.said[row.name].empty());
    }
}

// The calendar keeps the instants it gives: the planner shows each start
// at the minute its clock shows then and ends the event at the calendar's
// end, and the push gives back the calendar's own instants; a new length
// goes back ending that much earlier.
TEST_F(OldOffsetLengths, ThroughTheCalendar) {
    Vantrell::Merrow::MerrowDataDocument document(false);
    Vantrell::Merrow::ICalCalendarDB& database = document.GetICalCalendarDB();
    const TestSupport::OutlineFixture outline(document, "Work1");
    MacFramework::MutableDictionary calendar;
    calendar.Set("title", String::UTF8("Work"));
    calendar.Set("read only", false);
    database.UpdateCalendarRecord(String::UTF8("cal-work").Get(),
                                  MacFramework::Dictionary(calendar));
    database.FindCalendar(String::UTF8("cal-work").Get())->SetGroupNumber(1);
    database.NewProject(outline["Work"].GetWishID(), 1, 0);
    struct Mapping : Vantrell::Merrow::ICalRecordMapping {
        using ICalRecordMapping::ICalRecordMapping;
        void FormatRecordProperty(const char*, const String&) override {}
        void FormatRecordProperty(const char*, CFDateRef) override {}
        void FormatRecordProperty(const char*, bool) override {}
        void FormatRecordProperty(const char*, const Vantrell::CalendarDate&) override {}
        void RefuseRecord() override { said.emplace_back("refused"); }
        void ReportNotTaken(const String&, const char* what, const String&) override {
            said.emplace_back(what);
        }
        void ReportRounded(const String&, const char* what, const String&) override {
            said.emplace_back(what);
        }
        std::vector<std::string> said;
    } mapping(document);
    auto dateAt = [](double at) { return RetainedCFTypeRef<CFDateRef>(CFDateCreate(nullptr, at)); };
    auto instantOf = [](const MacFramework::Dictionary& record, const char* key) {
        Vantrell::CFDate date;
        return record.Get(key, date) ? CFDateGetAbsoluteTime(date) : -1.0;
    };

    int n = 0;
    for (const Row& row : kRows) {
        // The calendar gives instants, in GMT here.
        if (row.end == nullptr || std::string(row.start).back() != 'Z') {
            continue;
        }
        SCOPED_TRACE(row.name);
        const double start = Instant(row.start);
        const double end = Instant(row.end);
        MacFramework::MutableDictionary event;
        event.SetRelation("calendar", String::UTF8("cal-work").Get());
        event.Set("summary", String::UTF8(row.name));
        event.Set("all day", false);
        event.Set("start date", static_cast<CFTypeRef>(dateAt(start).Get()));
        event.Set("end date", static_cast<CFTypeRef>(dateAt(end).Get()));
        Vantrell::Merrow::ICalRecord* record = database.NewRecord(
            String::UTF8("ev-" + std::to_string(n++)).Get(), Vantrell::Merrow::kICalEventRecord);
        mapping.said.clear();
        mapping.AddEventRecord(record, MacFramework::Dictionary(event));
        const Context::Appointment pulled = document.FindAppointment(record->GetAppointmentID());
        ASSERT_TRUE(pulled);
        EXPECT_EQ(TestSupport::WallClockText(pulled->GetStartTime()), row.held);
        EXPECT_EQ(pulled->GetDuration(), row.minutes);
        std::vector<std::string> said;
        if (StartCut(row)) {
            said.emplace_back("start date");
        }
        if (row.roundedByCalendar) {
            said.emplace_back("end date");
        }
        EXPECT_EQ(mapping.said, said);

        // The calendar keeps its instants as it gave them; a new length
        // ends at the planner's minute.
        const double kept = std::round(end / 60) * 60;
        const MacFramework::Dictionary sent =
            mapping.FormatEventRecord(pulled.Get(), String::UTF8("cal-work").Get());
        EXPECT_EQ(instantOf(sent, "start date"), start);
        EXPECT_EQ(instantOf(sent, "end date"), end);
        pulled->SetDuration(pulled->GetDuration() - 10);
        const MacFramework::Dictionary shorter =
            mapping.FormatEventRecord(pulled.Get(), String::UTF8("cal-work").Get());
        EXPECT_EQ(instantOf(shorter, "start date"), start);
        EXPECT_EQ(instantOf(shorter, "end date"), kept - 600);
    }
    EXPECT_EQ(n, 5);
}
