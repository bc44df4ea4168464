// The whole "what should I do next" question over a generated document of
// 1,000 to 100,000 tasks: open its file, compute its To Do list, take the
// first 25 rows and tear the data set down, as one timed run.
//
//   build/release/benchmarks/MerrowBenchmarks --benchmark_filter=ToDoQuestion
#include "GeneratedDocument.h"
#include "ToDoQuestion.h"

#include "Engine/FixedClock.h"

#include <benchmark/benchmark.h>

namespace {

void ToDoQuestionWhole(benchmark::State& state) {
    const auto& file = GeneratedDocumentFile(static_cast<int>(state.range(0)));
    FixedClock clock(kGeneratedDocumentNow);
    std::size_t rows = 0;
    for (auto _ : state) {
        ToDoQuestion question;
        question.Open(file);
        question.ComputeToDoList();
        rows = question.FirstRows().size();
        question.TearDown();
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(ToDoQuestionWhole)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace
