// Reading events whose starts name a time zone: 1,000 to 3,000 tasks, each
// with one weekly series in one of ten zones (every other one endless), read
// into an empty data set whose own clock is Berlin's. Each series is checked
// against its zone's clock occurrence by occurrence, so this times the zone
// look-ups and conversions as much as the reading.
//
//   build/release/benchmarks/MerrowBenchmarks --benchmark_filter=ZonedImport
#include "GeneratedDocument.h"

#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "storage/DesktopContext.h"

#include <CoreFoundation/CFTimeZone.h>
#include <VantXML/FileInputStream.h>
#include <VantXML/XMLReader.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct IgnoringHandler : InsertExchangeFileErrorHandler {
    void XCalError(const MacFramework::String&, const MacFramework::String&,
                   const MacFramework::String&, const MacFramework::String&) override {}
};

constexpr const char* kZones[] = {
    "America/New_York", "America/Mexico_City", "Europe/London", "Asia/Kolkata",
    "Asia/Tokyo",       "Australia/Sydney",    "Asia/Almaty",   "Africa/Cairo",
    "America/Nuuk",     "Australia/Lord_Howe",
};
constexpr const char* kWeekdays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

std::filesystem::path ZonedEventsFile(int events) {
    const std::filesystem::path path =
        BenchmarkScratchFolder() / ("zoned-events-" + std::to_string(events) + ".mwe");
    if (std::filesystem::exists(path)) {
        return path;
    }
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<merrow-exchange xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\" "
           "xmlns:xcal=\"urn:ietf:params:xml:ns:xcal\"><outline>\n";
    for (int i = 0; i < events; ++i) {
        // Days of January 2025 (1 January was a Wednesday), hours of the day.
        const int day = 1 + i % 28;
        char start[32];
        std::snprintf(start, sizeof start, "202501%02dT%02d3000", day, i % 24);
        out << "<task><name>Task " << i << "</name><byCalendar><xcal:vevent>"
            << "<xcal:dtstart tzid=\"" << kZones[i % 10] << "\">" << start
            << "</xcal:dtstart><xcal:duration>PT1H</xcal:duration><xcal:rrule>FREQ=WEEKLY;"
            << (i % 2 ? "COUNT=20;" : "") << "BYDAY=" << kWeekdays[(day + 2) % 7]
            << "</xcal:rrule></xcal:vevent></byCalendar></task>\n";
    }
    out << "</outline></merrow-exchange>\n";
    return path;
}

// The planner's own zone through TZ, or the system's without one.
void SetZone(const char* zone) {
    if (zone) {
        ::setenv("TZ", zone, 1);
    } else {
        ::unsetenv("TZ");
    }
    ::tzset();
    CFTimeZoneResetSystem();
}

void ZonedImport(benchmark::State& state) {
    const std::filesystem::path file = ZonedEventsFile(static_cast<int>(state.range(0)));
    const char* old = std::getenv("TZ");
    const std::string oldZone = old ? old : "";
    SetZone("Europe/Berlin");
    FixedClock clock{kGeneratedDocumentNow};
    for (auto _ : state) {
        state.PauseTiming();
        auto context = std::make_unique<DesktopContext>(false);
        state.ResumeTiming();
        std::vector<Place> places;
        std::vector<Wish> wishes;
        IgnoringHandler handler;
        VantXML::FileInputStream stream(file.c_str());
        VantXML::XMLReader reader(stream, VantXML::TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        context->InsertExchangeFile(reader, places, wishes, handler);
        benchmark::DoNotOptimize(wishes.size());
        state.PauseTiming();
        wishes.clear();
        context.reset();
        state.ResumeTiming();
    }
    SetZone(old ? oldZone.c_str() : nullptr);
}

} // namespace

BENCHMARK(ZonedImport)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
