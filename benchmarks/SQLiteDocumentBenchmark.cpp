// A SQLite document beside a desktop document of the same generated data
// (1,000 to 100,000 tasks): opening the file with its To Do list brought up
// to date and read back, against loading the desktop file with its first
// recompute; and the SQLite To Do update and read on their own.
//
// The SQLite file is filled once by a copy loop over the desktop data set in
// one transaction: each record goes through its slot form into a new SQLite
// record, which writes its row with one INSERT of all its columns.
//
//   build/release/benchmarks/MerrowBenchmarks --benchmark_filter=SQLite
#include "GeneratedDocument.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/ByteIOStream.h"
#include "Engine/FixedClock.h"
#include "Engine/PlaceEnumerator.h"
#include "Engine/PlaceRecord.h"
#include "Engine/PriorityList.h"
#include "Engine/VectorOutputStream.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopContext.h"
#include "storage/SQLite.h"
#include "storage/SQLiteAppointmentRecord.h"
#include "storage/SQLiteContext.h"
#include "storage/SQLitePlaceRecord.h"
#include "storage/SQLiteWishRecord.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "merrow-sqlite-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::filesystem::filesystem_error(
                "mkdtemp", std::error_code(errno, std::generic_category()));
        }
        mPath = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    const std::filesystem::path& Path() const { return mPath; }

private:
    std::filesystem::path mPath;
};

ScratchFolder& Scratch() {
    static ScratchFolder folder;
    return folder;
}

// The record's slot form, read back into a new record of the SQLite data
// set, which then writes its row.
template <typename Record, typename Source>
void CopyRecord(SQLiteContext& target, Source& source) {
    VectorOutputStream out;
    source.Write(out);
    ByteInputStream in(out.GetData().data(), out.size());
    RefcountedReference<Record> copy(new Record(target, in));
    copy->InsertIntoDatabase();
}

void CopyDocument(DesktopContext& source, SQLiteContext& target) {
    Vantrell::SQLite::Transaction transaction(target.GetDatabase());
    for (auto e = source.AllPlaces(); e->IsValid(); e->Next()) {
        CopyRecord<SQLitePlaceRecord>(target, *e->GetPlace());
    }
    for (auto e = source.AllWishes(); e->IsValid(); e->Next()) {
        CopyRecord<SQLiteWishRecord>(target, *e->GetWish());
    }
    for (auto e = source.AllAppointmentsByID(); e->IsValid(); e->Next()) {
        CopyRecord<SQLiteAppointmentRecord>(target, *e->GetAppointment());
    }
    target.SetFirstWishID(source.GetFirstWishID());
    target.SetLastWishID(source.GetLastWishID());
    transaction.Commit();
}

struct Generated {
    explicit Generated(int tasks)
        : mDesktopPath(Scratch().Path() / ("tasks-" + std::to_string(tasks) + ".mwd"))
        , mSQLitePath(Scratch().Path() / ("tasks-" + std::to_string(tasks) + ".mwsql")) {
        mPlaces = GenerateDocument(mContext, tasks);
        mContext.WriteMWDFile(mDesktopPath);
        SQLiteContext target(mSQLitePath.c_str(), false);
        CopyDocument(mContext, target);
    }

    FixedClock mClock{kGeneratedDocumentNow};
    DesktopContext mContext{false};
    std::vector<Place> mPlaces;
    std::filesystem::path mDesktopPath;
    std::filesystem::path mSQLitePath;
};

Generated& GeneratedOf(int tasks) {
    static std::map<int, std::unique_ptr<Generated>> documents;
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

BENCHMARK(DesktopOpenWithToDoList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SQLiteOpenWithToDoList)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(SQLiteUpdateToDoList)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SQLiteRetrieveToDoList)
    ->ArgsProduct({{1000, 10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

} // namespace
