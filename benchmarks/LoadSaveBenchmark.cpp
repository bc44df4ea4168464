// Opening and saving a document: a generated document of 1,000 to 100,000
// tasks is saved once to a temporary folder, then opened from that file (the
// page cache warm) up to a ready data set with its To Do list computed, and
// saved again through the safe save (one write, sync and rename). The open
// of a damaged copy, which the check at open repairs, is timed on its own.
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
#include <utility>

namespace {

struct Generated {
    Generated(int tasks, bool damaged)
        : mPath(BenchmarkScratchFolder() /
                ((damaged ? "damaged-" : "tasks-") + std::to_string(tasks) + ".mwd")) {
        GenerateDocument(mContext, tasks);
        if (damaged) {
            DamageGeneratedDocument(mContext);
        }
        mContext.WriteMWDFile(mPath);
    }

    FixedClock mClock{kGeneratedDocumentNow};
    DesktopContext mContext{false};
    std::filesystem::path mPath;
};

Generated& GeneratedOf(int tasks, bool damaged = false) {
    // Kept until the program ends: each document holds a fixed clock, and
    // clocks must end in the reverse order of their start, which the
    // destruction of the statics at exit does not keep.
    static auto& documents = *new std::map<std::pair<int, bool>, std::unique_ptr<Generated>>;
    auto& document = documents[{tasks, damaged}];
    if (!document) {
        document = std::make_unique<Generated>(tasks, damaged);
    }
    return *document;
}

void OpenWithToDoList(benchmark::State& state, bool damaged) {
    Generated& generated = GeneratedOf(static_cast<int>(state.range(0)), damaged);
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

void DocumentOpen(benchmark::State& state) {
    OpenWithToDoList(state, false);
}

// Three tasks in four with their importance repaired, and some levels.
void DocumentOpenRepairing(benchmark::State& state) {
    OpenWithToDoList(state, true);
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
BENCHMARK(DocumentOpenRepairing)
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
