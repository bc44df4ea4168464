// The exchange file: writing a generated document of 10,000 or 100,000
// tasks (with places and calendar tasks whose events repeat) to a file in
// $TMPDIR, and reading that file into an empty data set; reading a file
// whose deepest task holds a long run of level-8 subtasks (1,000 to 16,000)
// into an empty desktop or SQLite data set; and reading 4,000 to 40,000
// events, all on one task or ten to a task, which must grow linearly and
// take about the same time either way; and reading one daily event that
// excludes its first 10,000 to 100,000 days, which must grow linearly too.
//
//   build/release/benchmarks/MerrowBenchmarks --benchmark_filter=Exchange
#include "GeneratedDocument.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Vantrell/TemporaryFile.h"
#include "storage/DesktopContext.h"

#include <VantXML/FileInputStream.h>
#include <VantXML/XMLReader.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <sys/resource.h>

namespace {

struct IgnoringHandler : InsertExchangeFileErrorHandler {
    void XCalError(const MacFramework::String&, const MacFramework::String&,
                   const MacFramework::String&, const MacFramework::String&) override {}
};

// A generated document and its exchange file, made once per size.
struct ExchangeDocument {
    explicit ExchangeDocument(int tasks)
        : mFile(Vantrell::TemporaryFilesDirectory() /
                ("exchange-benchmark-" + std::to_string(tasks) + ".mwe")) {
        mPlaces = GenerateDocument(mContext, tasks);
        mContext.WriteExchangeFile(mFile, true);
    }
    ~ExchangeDocument() {
        std::error_code ignored;
        std::filesystem::remove(mFile, ignored);
    }

    FixedClock mClock{kGeneratedDocumentNow};
    DesktopContext mContext{false};
    std::vector<Place> mPlaces;
    std::filesystem::path mFile;
};

ExchangeDocument& DocumentOf(int tasks) {
    // Kept until the program ends: each document holds a fixed clock, and
    // clocks must end in the reverse order of their start, which the
    // destruction of the statics at exit does not keep.
    static auto& documents = *new std::map<int, std::unique_ptr<ExchangeDocument>>;
    auto& document = documents[tasks];
    if (!document) {
        document = std::make_unique<ExchangeDocument>(tasks);
    }
    return *document;
}

void ExchangeWrite(benchmark::State& state) {
    ExchangeDocument& document = DocumentOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        document.mContext.WriteExchangeFile(document.mFile, true);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(document.mFile));
}

// The process's minor page faults so far: each is a first touch of a page.
long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Counts, as page_faults, the faults of the import alone: the empty data
// set made and torn down around it faults too.
void ExchangeReadAndInsert(benchmark::State& state) {
    ExchangeDocument& document = DocumentOf(static_cast<int>(state.range(0)));
    FixedClock clock{kGeneratedDocumentNow};
    long faults = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto context = std::make_unique<DesktopContext>(false);
        state.ResumeTiming();
        std::vector<Place> places;
        std::vector<Wish> wishes;
        IgnoringHandler handler;
        VantXML::FileInputStream stream(document.mFile.c_str());
        VantXML::XMLReader reader(stream, VantXML::TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        const long before = PageFaults();
        context->InsertExchangeFile(reader, places, wishes, handler);
        faults += PageFaults() - before;
        benchmark::DoNotOptimize(wishes.size());
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
    state.counters["page_faults"] =
        benchmark::Counter(static_cast<double>(faults) / static_cast<double>(state.iterations()));
}

// Seven nested tasks, the deepest holding the given number of subtasks.
std::filesystem::path DeepSiblingsFile(int siblings) {
    const std::filesystem::path path =
        BenchmarkScratchFolder() / ("deep-siblings-" + std::to_string(siblings) + ".mwe");
    if (std::filesystem::exists(path)) {
        return path;
    }
    std::ofstream out(path);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<merrow-exchange xmlns=\"http://www.vantrell.com/ns/merrow-exchange/1\">"
           "<outline>";
    for (int level = 1; level < 8; ++level) {
        out << "<task><name>Level " << level << "</name>";
    }
    for (int i = 0; i < siblings; ++i) {
        out << "<task importance=\"0.5\"><name>Leaf " << i << "</name></task>\n";
    }
    for (int level = 1; level < 8; ++level) {
        out << "</task>";
    }
    out << "</outline></merrow-exchange>\n";
    return path;
}

// Argument 1 picks the data set: 0 the desktop's, 1 a new SQLite file.
void ExchangeReadLevel8Siblings(benchmark::State& state) {
    TimeExchangeImport(state, DeepSiblingsFile(static_cast<int>(state.range(0))), state.range(1),
                       BenchmarkScratchFolder() / "deep-siblings.mwsql");
}

// The events, every other one a weekly series, all on one task (spread 0)
// or ten to a task.
std::filesystem::path ManyEventsFile(int events, bool spread) {
    const std::filesystem::path path =
        BenchmarkScratchFolder() /
        ("many-events-" + std::to_string(events) + (spread ? "-spread" : "-one") + ".mwe");
    if (std::filesystem::exists(path)) {
        return path;
    }
    std::ofstream out(path);
    out << kXCalExchangeFileHead;
    constexpr int kEventsPerTask = 10;
    for (int i = 0; i < events; ++i) {
        if (i == 0 || (spread && i % kEventsPerTask == 0)) {
            out << (i == 0 ? "" : "</byCalendar></task>\n") << "<task><name>Task " << i
                << "</name><byCalendar>\n";
        }
        char start[32];
        std::snprintf(start, sizeof start, "%04d%02d%02dT%02d0000", 2008 + i / 8760,
                      1 + i / 720 % 12, 1 + i / 24 % 28, i % 24);
        out << "<xcal:vevent><xcal:dtstart>" << start
            << "</xcal:dtstart><xcal:duration>PT1H</xcal:duration>"
            << (i % 2 ? "<xcal:rrule>FREQ=WEEKLY;COUNT=10</xcal:rrule>" : "") << "</xcal:vevent>\n";
    }
    out << "</byCalendar></task></outline></merrow-exchange>\n";
    return path;
}

// range(0) events, range(1) 0 on one task or 1 spread, range(2) the data
// set: 0 the desktop's, 1 a new SQLite file.
void ExchangeReadManyEvents(benchmark::State& state) {
    TimeExchangeImport(state, ManyEventsFile(static_cast<int>(state.range(0)), state.range(1) != 0),
                       state.range(2), BenchmarkScratchFolder() / "many-events.mwsql");
}

// One daily event whose first `days` occurrences are excluded, each by an
// EXDATE of its own at the event's time: reading it steps over every one of
// them, and so does each look for the event's next occurrence.
std::filesystem::path ManyExceptionsFile(int days) {
    const std::filesystem::path path =
        BenchmarkScratchFolder() / ("many-exceptions-" + std::to_string(days) + ".mwe");
    if (std::filesystem::exists(path)) {
        return path;
    }
    std::ofstream out(path);
    out << kXCalExchangeFileHead
        << "<task><name>Excluded</name><byCalendar><xcal:vevent>"
           "<xcal:dtstart>20080101T090000</xcal:dtstart><xcal:duration>PT1H</xcal:duration>"
           "<xcal:rrule>FREQ=DAILY</xcal:rrule>\n";
    const Time first = Date(2008, 1, 1, 9, 0);
    for (int i = 0; i < days; ++i) {
        const Date day(first + Minutes(i * 1440));
        char text[32];
        std::snprintf(text, sizeof text, "%04d%02d%02dT090000", day.mYear, day.mMonth, day.mDay);
        out << "<xcal:exdate>" << text << "</xcal:exdate>\n";
    }
    out << "</xcal:vevent></byCalendar></task></outline></merrow-exchange>\n";
    return path;
}

// range(0) excluded days, range(1) the data set: 0 the desktop's, 1 a new
// SQLite file.
void ExchangeReadManyExceptions(benchmark::State& state) {
    TimeExchangeImport(state, ManyExceptionsFile(static_cast<int>(state.range(0))), state.range(1),
                       BenchmarkScratchFolder() / "many-exceptions.mwsql");
}

} // namespace

BENCHMARK(ExchangeReadManyExceptions)
    ->ArgsProduct({{10000, 50000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(ExchangeReadManyEvents)
    ->ArgsProduct({{4000, 8000, 20000, 40000}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(ExchangeReadLevel8Siblings)
    ->ArgsProduct({{1000, 4000, 16000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(ExchangeWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ExchangeReadAndInsert)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
