// The To Do list: recomputing the priorities of a generated document of
// 1,000 to 100,000 tasks in 50 sections, with places, routine, calendar and
// due-date tasks, and a To Do cursor attached; and walking that cursor for
// one place. The first recompute (every due flag changes and is broadcast)
// is timed apart from the steady state.
//
//   build/release/benchmarks/MerrowBenchmarks --benchmark_filter=ToDo
#include "GeneratedDocument.h"

#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/PriorityList.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishPriorityCursor.h"
#include "Engine/WishRecord.h"
#include "storage/DesktopContext.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

namespace {

// One generated document with its stored To Do list and a cursor on it.
struct Document {
    explicit Document(int tasks);

    FixedClock mClock{kGeneratedDocumentNow};
    DesktopContext mContext{false};
    std::vector<Place> mPlaces;
    PriorityList mList{mContext};
    std::unique_ptr<WishPriorityCursor> mCursor;
};

Document::Document(int tasks)
    : mPlaces(GenerateDocument(mContext, tasks))
    , mCursor(
          std::make_unique<WishPriorityCursor>(mContext, mList, mPlaces[4].GetPlaceID(), false)) {}

Document& DocumentOf(int tasks) {
    // Kept until the program ends: each document holds a fixed clock, and
    // clocks must end in the reverse order of their start, which the
    // destruction of the statics at exit does not keep.
    static auto& documents = *new std::map<int, std::unique_ptr<Document>>;
    auto& document = documents[tasks];
    if (!document) {
        document = std::make_unique<Document>(tasks);
    }
    return *document;
}

void Recompute(Document& document) {
    ComputeToDoList(document.mContext, document.mList);
    document.mCursor->RepositionIterator();
}

// Every due flag set to one the computation never gives, so that each one
// changes and is broadcast.
void DisturbDueFlags(Document& document) {
    for (auto wishes = document.mContext.AllWishes(); wishes->IsValid(); wishes->Next()) {
        wishes->GetWish()->StoreDueFlag(kDueFlagCaughtUp);
    }
}

void ToDoFirstRecompute(benchmark::State& state) {
    Document& document = DocumentOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        DisturbDueFlags(document);
        state.ResumeTiming();
        Recompute(document);
    }
    state.SetComplexityN(state.range(0));
}

void ToDoSteadyRecompute(benchmark::State& state) {
    Document& document = DocumentOf(static_cast<int>(state.range(0)));
    Recompute(document);
    for (auto _ : state) {
        Recompute(document);
    }
    state.counters["listed"] = static_cast<double>(document.mList.GetPairs().size());
    state.SetComplexityN(state.range(0));
}

void ToDoCursorWalk(benchmark::State& state) {
    Document& document = DocumentOf(static_cast<int>(state.range(0)));
    Recompute(document);
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (document.mCursor->GotoFirst(); document.mCursor->IsCursorValid();
             document.mCursor->Next()) {
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(ToDoFirstRecompute)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(ToDoSteadyRecompute)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(ToDoCursorWalk)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

} // namespace
