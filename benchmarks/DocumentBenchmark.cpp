// Opening and saving a planner document through the document beside the
// data set's own read and write of the same file: a generated document of
// 10,000 tasks, saved once to a temporary folder; each pair should be
// within a few percent of each other.
//
//   build/release/benchmarks/DocumentBenchmarks
#include "GeneratedDocument.h"

#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/FileSpecification.h"
#include "storage/MerrowDataDocument.h"

#include <Carbon/GuiApplication.h>
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

namespace {

// The name of the file in GeneratedFile spells this count out by hand, so the two have to be
// changed together.
constexpr int kTasks = 10000;

// The document font needs the windowing system's fonts.
MerrowDocument* NewDocument() {
    Carbon::EnsureGuiApplication();
    return new MerrowDocument(false);
}

// A DocumentPtr ends its document with Close() and does not call delete itself, so reset() and
// leaving a scope both go through Close().
struct CloseDocument {
    void operator()(MerrowDocument* document) const { document->Close(); }
};
using DocumentPtr = std::unique_ptr<MerrowDocument, CloseDocument>;

// The static is filled on the first call, so the benchmarks share one generated file whichever of
// them runs first, or alone under a filter.
const std::filesystem::path& GeneratedFile() {
    static const std::filesystem::path path = [] {
        const std::filesystem::path file = BenchmarkScratchFolder() / "document-10000.mwd";
        Vantrell::Merrow::MerrowDataDocument data(false);
        GenerateDocument(data, kTasks);
        data.WriteMWDFile(file);
        return file;
    }();
    return path;
}

void DataSetRead(benchmark::State& state) {
    const std::filesystem::path& path = GeneratedFile();
    FixedClock clock(kGeneratedDocumentNow);
    for (auto _ : state) {
        // Making and destroying the data set happen with the timer stopped, which leaves
        // LoadMWDFile into an empty data set as the timed part.
        state.PauseTiming();
        auto data = std::make_unique<Vantrell::Merrow::MerrowDataDocument>(false);
        state.ResumeTiming();
        data->LoadMWDFile(path);
        state.PauseTiming();
        data.reset();
        state.ResumeTiming();
    }
}

void DocumentOpen(benchmark::State& state) {
    const VantPlatform::FileSpecification file(GeneratedFile());
    FixedClock clock(kGeneratedDocumentNow);
    for (auto _ : state) {
        state.PauseTiming();
        // Each pass opens into a new document, as DataSetRead loads into a new data set. The reset
        // below closes it while the timer is stopped.
        DocumentPtr document(NewDocument());
        state.ResumeTiming();
        document->Open(file);
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}

void DataSetWrite(benchmark::State& state) {
    FixedClock clock(kGeneratedDocumentNow);
    Vantrell::Merrow::MerrowDataDocument data(false);
    data.LoadMWDFile(GeneratedFile());
    // The output has a name of its own, so the shared generated file that other benchmarks read
    // stays as it was.
    const std::filesystem::path path = BenchmarkScratchFolder() / "data-set-saved.mwd";
    for (auto _ : state) {
        data.WriteMWDFile(path);
    }
}

void DocumentSave(benchmark::State& state) {
    FixedClock clock(kGeneratedDocumentNow);
    DocumentPtr document(NewDocument());
    document->Open(VantPlatform::FileSpecification(GeneratedFile()));
    const std::filesystem::path path = BenchmarkScratchFolder() / "document-saved.mwd";
    // An FSRef can refer only to a file that exists, so the data set writes one at the path before
    // SaveAs is given its reference. Both steps come before the loop and are not timed.
    document->GetDataSet().WriteMWDFile(path);
    document->SaveAs(VantPlatform::FileSpecification(path).GetFSRef(), false);
    for (auto _ : state) {
        document->Save();
    }
}

BENCHMARK(DataSetRead)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(DataSetWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(DocumentSave)->Unit(benchmark::kMillisecond);

} // namespace
