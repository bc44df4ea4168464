// Opening and saving a document: a generated document of 1,000 to 100,000
// tasks is saved once to a temporary folder, then opened from that file (the
// page cache warm) up to a ready data set with its To Do list computed, and
// saved again through the safe save (one write, sync and rename).
//
//   build/release/benchmarks/MerrowBenchmarks --benchmark_filter=Document
#include "GeneratedDocument.h"

#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/PriorityList.h"
#include "storage/DesktopContext.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

struct Generated {
    explicit Generated(int tasks)
        : mPath(BenchmarkScratchFolder() / ("tasks-" + std::to_string(tasks) + ".mwd")) {
        GenerateDocument(mContext, tasks);
        mContext.WriteMWDFile(mPath);
    }

    FixedClock mClock{kGeneratedDocumentNow};
    DesktopContext mContext{false};
    std::filesystem::path mPath;
};

Generated& GeneratedOf(int tasks) {
    static std::map<int, std::unique_ptr<Generated>> documents;
    auto& document = documents[tasks];
    if (!document) {
        document = std::make_unique<Generated>(tasks);
    }
    return *document;
}

void DocumentOpen(benchmark::State& state) {
    Generated& generated = GeneratedOf(static_cast<int>(state.range(0)));
    FixedClock clock(kGeneratedDocumentNow);
    for (auto _ : state) {
        auto context = std::make_unique<DesktopContext>(false);
        context->LoadMWDFile(generated.mPath);
        auto list = std::make_unique<PriorityList>(*context);
        ComputeToDoList(*context, *list);
        benchmark::DoNotOptimize(list->GetPairs().size());
        // Tearing the data set down is not part of opening it.
        state.PauseTiming();
        list.reset();
        context.reset();
        state.ResumeTiming();
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(generated.mPath));
    state.SetComplexityN(state.range(0));
}

void DocumentSave(benchmark::State& state) {
    Generated& generated = GeneratedOf(static_cast<int>(state.range(0)));
    const std::filesystem::path path = BenchmarkScratchFolder() / "saved.mwd";
    for (auto _ : state) {
        generated.mContext.WriteMWDFile(path);
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(DocumentOpen)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(DocumentSave)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
