// A SQLite document beside a desktop document of the same generated data
// (1,000 to 100,000 tasks): opening the file with its To Do list brought up
// to date and read back, against loading the desktop file with its first
// recompute; the SQLite To Do update and read on their own; the copy of
// the generated data set into a new SQLite document, which is also how the
// SQLite file is filled: `CopyFrom` runs in one transaction of the file;
// and the building again of a file's indexes that every opening and every
// received file goes through, with and without an index a person added.
//
//   build/release/benchmarks/MerrowBenchmarks --benchmark_filter=SQLite
#include "GeneratedDocument.h"

#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/PriorityList.h"
#include "storage/DesktopContext.h"
#include "storage/SQLite.h"
#include "storage/SQLiteBudget.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLiteDocumentCopy.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Generated {
    explicit Generated(int tasks)
        : mDesktopPath(BenchmarkScratchFolder() /
                       ("sqlite-tasks-" + std::to_string(tasks) + ".mwd"))
        , mSQLitePath(BenchmarkScratchFolder() /
                      ("sqlite-tasks-" + std::to_string(tasks) + ".mwsql")) {
        mPlaces = GenerateDocument(mContext, tasks);
        mContext.WriteMWDFile(mDesktopPath);
        SQLiteContext target(mSQLitePath.c_str(), false);
        target.CopyFrom(mContext);
    }

    FixedClock mClock{kGeneratedDocumentNow};
    DesktopContext mContext{false};
    std::vector<Place> mPlaces;
    std::filesystem::path mDesktopPath;
    std::filesystem::path mSQLitePath;
};

Generated& GeneratedOf(int tasks) {
    // Kept until the program ends: each document holds a fixed clock, and
    // clocks must end in the reverse order of their start, which the
    // destruction of the statics at exit does not keep.
    static auto& documents = *new std::map<int, std::unique_ptr<Generated>>;
    auto& document = documents[tasks];
    if (!document) {
        document = std::make_unique<Generated>(tasks);
    }
    return *document;
}

void DesktopOpenWithToDoList(benchmark::State& state) {
    Generated& generated = GeneratedOf(static_cast<int>(state.range(0)));
    FixedClock clock(kGeneratedDocumentNow);
    std::size_t listed = 0;
    for (auto _ : state) {
        auto context = std::make_unique<DesktopContext>(false);
        context->LoadMWDFile(generated.mDesktopPath);
        auto list = std::make_unique<PriorityList>(*context);
        ComputeToDoList(*context, *list);
        listed = list->GetPairs().size();
        benchmark::DoNotOptimize(listed);
        state.PauseTiming();
        list.reset();
        context.reset();
        state.ResumeTiming();
    }
    state.counters["listed"] = static_cast<double>(listed);
    state.SetComplexityN(state.range(0));
}

// The copy alone: the new, empty document is created and closed untimed.
void SQLiteCopyFrom(benchmark::State& state) {
    Generated& generated = GeneratedOf(static_cast<int>(state.range(0)));
    FixedClock clock(kGeneratedDocumentNow);
    const std::filesystem::path path = BenchmarkScratchFolder() / "copy.mwsql";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(path);
        auto target = std::make_unique<SQLiteContext>(path.c_str(), false);
        state.ResumeTiming();
        target->CopyFrom(generated.mContext);
        state.PauseTiming();
        target.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

void SQLiteOpenWithToDoList(benchmark::State& state) {
    Generated& generated = GeneratedOf(static_cast<int>(state.range(0)));
    FixedClock clock(kGeneratedDocumentNow);
    std::vector<WishID> list;
    for (auto _ : state) {
        auto context = std::make_unique<SQLiteContext>(generated.mSQLitePath.c_str(), false);
        context->UpdateToDoList();
        context->RetrieveToDoList(list);
        benchmark::DoNotOptimize(list.size());
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
    state.counters["listed"] = static_cast<double>(list.size());
    state.SetComplexityN(state.range(0));
}

void SQLiteUpdateToDoList(benchmark::State& state) {
    Generated& generated = GeneratedOf(static_cast<int>(state.range(0)));
    FixedClock clock(kGeneratedDocumentNow);
    SQLiteContext context(generated.mSQLitePath.c_str(), false);
    for (auto _ : state) {
        context.UpdateToDoList();
    }
    state.SetComplexityN(state.range(0));
}

// All places (no filter), or the To Do list of one place and the places it
// includes.
void SQLiteRetrieveToDoList(benchmark::State& state) {
    Generated& generated = GeneratedOf(static_cast<int>(state.range(0)));
    FixedClock clock(kGeneratedDocumentNow);
    SQLiteContext context(generated.mSQLitePath.c_str(), false);
    context.UpdateToDoList();
    context.SetIncludeClosedPlaces(true);
    context.SetToDoListPlaceID(state.range(1) == 0 ? kPlaceAnyOpen
                                                   : generated.mPlaces[4].GetPlaceID());
    std::vector<WishID> list;
    for (auto _ : state) {
        context.RetrieveToDoList(list);
        benchmark::DoNotOptimize(list.size());
    }
    state.counters["listed"] = static_cast<double>(list.size());
    state.SetComplexityN(state.range(0));
}

// The indexes of a private copy built again, as an opening does before it
// reads the copy; the copy itself is made untimed. The second argument is
// the number of indexes a person added to the tasks table.
void SQLiteMendIndexes(benchmark::State& state) {
    Generated& generated = GeneratedOf(static_cast<int>(state.range(0)));
    const std::filesystem::path withExtra =
        BenchmarkScratchFolder() / ("extra-" + std::to_string(state.range(0)) + ".mwsql");
    std::filesystem::copy_file(generated.mSQLitePath, withExtra,
                               std::filesystem::copy_options::overwrite_existing);
    {
        Vantrell::SQLite::Database database(withExtra.c_str());
        for (std::int64_t i = 0; i < state.range(1); ++i) {
            const std::string sql =
                "CREATE INDEX own" + std::to_string(i) + " ON wishes (contextID, wishID, name)";
            database.Execute(sql.c_str());
        }
    }
    const std::filesystem::path copy = BenchmarkScratchFolder() / "mend.mwsql";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(withExtra, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        Vantrell::SQLite::Budget budget = Vantrell::SQLite::Budget::ForFile(copy);
        state.ResumeTiming();
        Vantrell::Merrow::MendIndexes(copy, budget);
    }
    std::filesystem::remove(copy);
    std::filesystem::remove(withExtra);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(DesktopOpenWithToDoList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SQLiteCopyFrom)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SQLiteOpenWithToDoList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SQLiteUpdateToDoList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SQLiteMendIndexes)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SQLiteRetrieveToDoList)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
