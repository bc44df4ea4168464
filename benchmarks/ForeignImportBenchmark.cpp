// The OmniFocus import: a generated contents.xml of 10,000 or 100,000
// tasks (folders, projects, nested tasks with notes, due and start dates,
// contexts) converted to a temporary exchange file, by the streaming
// converter and, for comparison, by from-omnifocus.xsl through libxslt. And an OPML file of 1,000
// or 4,000 top-level outlines inserted into an empty document, which must grow linearly.
//
//   build/release/benchmarks/MerrowBenchmarks --benchmark_filter=OmniFocus
//   build/release/benchmarks/MerrowBenchmarks --benchmark_filter=OPML
#include "GeneratedDocument.h"

#include "Engine/InsertExchangeFileErrorHandler.h"
#include "storage/ConvertToMWE.h"
#include "storage/DesktopContext.h"
#include "storage/InsertExchangeFileAction.h"
#include "storage/SQLiteContext.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// Writes a flat database of about `tasks` tasks: 20 folders, a project per
// 50 tasks, tasks nested up to three deep, 30 contexts; ranks shuffled.
std::filesystem::path GenerateContents(int tasks) {
    const std::filesystem::path path =
        BenchmarkScratchFolder() / ("contents-" + std::to_string(tasks) + ".xml");
    std::ofstream out(path, std::ios::binary);
    // Seeded with the task count, so a given size yields the same ranks on every run and both
    // converters get the same input.
    std::mt19937 random(tasks);
    auto rank = [&] { return std::to_string(random() % 1000000); };
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<omnifocus xmlns=\"http://www.omnigroup.com/namespace/OmniFocus/v1\">\n";
    for (int c = 0; c < 30; ++c) {
        out << "<context id=\"c" << c << "\">";
        // Contexts 0 to 9 stand at the top and the other 20 go under one of them: context 23 goes
        // under c3. Parents are written before their children.
        if (c >= 10) {
            out << "<context idref=\"c" << c % 10 << "\"/>";
        }
        out << "<name>Context " << c << "</name><rank>" << rank()
            << "</rank><location latitude=\"52.5\" longitude=\"13.4\" radius=\"100\"/>"
               "</context>\n";
    }
    for (int f = 0; f < 20; ++f) {
        out << "<folder id=\"f" << f << "\">";
        // Folders 0 to 4 stand at the top, and the rest nest one level down: folder 17 goes under
        // f2.
        if (f >= 5) {
            out << "<folder idref=\"f" << f % 5 << "\"/>";
        }
        out << "<name>Folder " << f << "</name><rank>" << rank() << "</rank></folder>\n";
    }
    int project = -1;
    for (int t = 0; t < tasks; ++t) {
        // Tasks 0, 50, 100 and so on become projects, dealt out to the folders in turn: task 1050
        // is project number 21 and goes to folder f1. The variable keeps its id as the parent for
        // the 49 tasks that follow.
        if (t % 50 == 0) {
            project = t;
            out << "<task id=\"t" << t << "\"><project><folder idref=\"f" << (t / 50) % 20
                << "\"/><status>active</status></project><name>Project " << t << "</name><rank>"
                << rank() << "</rank><order>sequential</order></task>\n";
            continue;
        }
        // Every fifth task nests under the task before it, the rest under
        // the project; some belong to the inbox.
        const int parent = t % 5 == 0 ? t - 1 : project;
        out << "<task id=\"t" << t << "\">";
        // Multiples of 97 get no parent element. A task nested under one of them follows it out of
        // the project: 195 has the parent 194, which has none.
        if (t % 97 != 0) {
            out << "<task idref=\"t" << parent << "\"/>";
        }
        out << "<context idref=\"c" << t % 30 << "\"/><name>Task " << t << "</name>"
            << "<note><text><p><run><lit>Note of task " << t
            << "</lit></run></p></text></note><rank>" << rank() << "</rank>";
        if (t % 3 == 0) {
            // As t is a multiple of 3 here, the start day is 1, 4 or 7, and the due day runs from
            // 10 to 19. Task 33 starts on 7 January and is due on 13 February.
            out << "<start>2008-01-0" << 1 + t % 9 << "T09:00:00.000Z</start>"
                << "<due>2008-02-1" << t % 10 << "T17:30:00.000Z</due>";
        }
        if (t % 7 == 0) {
            out << "<completed>2008-01-05T10:00:00.000Z</completed>";
        }
        out << "</task>\n";
    }
    out << "</omnifocus>\n";
    // The stream is closed as the function returns, so the file is complete before the caller
    // converts it.
    return path;
}

// The converter is a template argument, so both benchmarks run the same loop. It takes the path of
// the contents and returns the path of the file it made, which the loop deletes; an empty path
// means failure.
template <std::filesystem::path (*Convert)(const std::filesystem::path&)>
void ConvertContents(benchmark::State& state) {
    const std::filesystem::path contents = GenerateContents(static_cast<int>(state.range(0)));
    std::uintmax_t bytes = 0;
    for (auto _ : state) {
        const std::filesystem::path result = Convert(contents);
        state.PauseTiming();
        if (result.empty()) {
            // The library requires the loop to be left after an error is reported. The removal of
            // the input below still takes place.
            state.SkipWithError("the conversion failed");
            break;
        }
        bytes = std::filesystem::file_size(result);
        std::filesystem::remove(result);
        state.ResumeTiming();
    }
    state.counters["output bytes"] = static_cast<double>(bytes);
    std::filesystem::remove(contents);
}

// Fixes the stylesheet's name, which gives Transform the one-argument form that ConvertContents
// takes.
std::filesystem::path ByStylesheet(const std::filesystem::path& contents) {
    return Vantrell::Merrow::Transform(contents, "from-omnifocus.xsl");
}

void OmniFocusImport(benchmark::State& state) {
    ConvertContents<Vantrell::Merrow::ConvertOmniFocusContents>(state);
}

void OmniFocusStylesheet(benchmark::State& state) {
    ConvertContents<ByStylesheet>(state);
}

// Drops whatever errors the import reports, so that handling them adds nothing to the time.
struct IgnoreErrors : InsertExchangeFileErrorHandler {
    void XCalError(const MacFramework::String&, const MacFramework::String&,
                   const MacFramework::String&, const MacFramework::String&) override {}
};

// range(1): 0 for the in-memory document, 1 for a SQLite one.
void OPMLImport(benchmark::State& state) {
    const auto outlines = static_cast<int>(state.range(0));
    const std::filesystem::path path =
        BenchmarkScratchFolder() / ("outlines-" + std::to_string(outlines) + ".opml");
    {
        // The inner block closes the stream at its end, so the whole file is on disk before the
        // first import reads it.
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<opml version=\"1.0\">"
               "<head><title>Outlines</title></head><body>\n";
        for (int i = 0; i < outlines; ++i) {
            out << "<outline text=\"Outline " << i << "\"/>\n";
        }
        out << "</body></opml>\n";
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Context> context;
        if (state.range(1) == 0) {
            context = std::make_unique<DesktopContext>(false);
        } else {
            context = std::make_unique<SQLiteContext>();
        }
        IgnoreErrors handler;
        state.ResumeTiming();
        // The action is a temporary, so its construction and destruction are timed along with
        // Do(). The data set is made before and destroyed after with the timer stopped.
        InsertExchangeFileAction(*context, path, handler).Do();
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
    std::filesystem::remove(path);
}

} // namespace

// Four runs, each size with each kind of data set, and a single pass in each. Linear growth shows
// as about four times the time from 1000 to 4000 outlines.
BENCHMARK(OPMLImport)
    ->ArgsProduct({{1000, 4000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(OmniFocusImport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// Run at the smaller size alone, so the two converters can be compared at 10,000 tasks.
BENCHMARK(OmniFocusStylesheet)->Arg(10000)->Unit(benchmark::kMillisecond);
