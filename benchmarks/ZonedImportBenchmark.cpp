// Reading events whose starts name a time zone: 1,000 to 3,000 tasks, each
// with one weekly series in one of ten zones (every other one endless), read
// into an empty data set whose own clock is Berlin's. Each series is checked
// against its zone's clock, so this times the zone look-ups and conversions
// as much as the reading. And 10,000 or 100,000 tasks, each with one endless
// daily series, with floating starts or with a zone on each start: the
// import must grow linearly, and the zones may cost at most a few times the
// import without them.
//
//   build/release/benchmarks/MerrowBenchmarks --benchmark_filter=ZonedImport
//   build/release/benchmarks/MerrowBenchmarks --benchmark_filter=DailyImport
#include "GeneratedDocument.h"

#include <CoreFoundation/CFTimeZone.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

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
    out << kXCalExchangeFileHead;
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

// Reads the file into an empty data set on Berlin's clock, of the kind (0 the
// desktop's, 1 a new SQLite file); only the import is timed.
void TimeImportInBerlin(benchmark::State& state, const std::filesystem::path& file,
                        std::int64_t kind = 0) {
    const char* old = std::getenv("TZ");
    const std::string oldZone = old ? old : "";
    SetZone("Europe/Berlin");
    TimeExchangeImport(state, file, kind, BenchmarkScratchFolder() / "zoned-import.mwsql");
    SetZone(old ? oldZone.c_str() : nullptr);
}

void ZonedImport(benchmark::State& state) {
    TimeImportInBerlin(state, ZonedEventsFile(static_cast<int>(state.range(0))));
}

// range(0) tasks, range(1) 1 with a zone on each start, range(2) the data
// set: 0 the desktop's, 1 a new SQLite file.
void DailyImport(benchmark::State& state) {
    TimeImportInBerlin(state,
                       DailyEventsFile(static_cast<int>(state.range(0)), state.range(1) != 0),
                       state.range(2));
}

} // namespace

BENCHMARK(ZonedImport)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);
BENCHMARK(DailyImport)
    ->ArgsProduct({{10000, 100000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
