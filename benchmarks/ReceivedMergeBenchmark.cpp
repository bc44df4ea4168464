// A received SQLite document of 10,000 and 100,000 tasks that the open
// document never met, merged into it through the phone sync's door (the
// server's hand-off run on the main thread: the file opened and checked,
// the merge, the colours, the file's To Do list and its compaction). The
// WebDAV sync merges the same way. The merge must stay linear in the
// records: ten times the tasks, at most twelve times the time. The
// generated document has tasks in sections; the flat one has every task
// at the top of the outline, where the copies that wait for their previous
// task pile up.
//
//   build/release/benchmarks/ReceivedMergeBenchmarks
#include "GeneratedDocument.h"

#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Mac/Sources/MacDocument.h"
#include "Mac/Sources/MacDocumentDelegate.h"
#include "Platform/String.h"
#include "storage/DesktopContext.h"
#include "storage/MerrowDataDocument.h"
#include "storage/SQLiteContext.h"
#include "storage/SyncedDocument.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

enum Shape : std::int64_t { kSections = 0, kFlat = 1 };

// An open document with no window.
class BenchmarkDocument : public Vantrell::Merrow::SyncedDocument {
public:
    DesktopContext& GetDataSet() override { return mContext; }
    std::string GetListedName() override { return "Merged.mwd"; }
    void SuspendAllTimers() override {}
    void ResumeAllTimers() override {}

    Vantrell::Merrow::MerrowDataDocument mContext{false};
};

// The received file of the size and shape, made once.
const std::filesystem::path& ReceivedFile(int tasks, std::int64_t shape) {
    static auto& files = *new std::map<std::pair<int, std::int64_t>, std::filesystem::path>;
    std::filesystem::path& path = files[{tasks, shape}];
    if (path.empty()) {
        FixedClock clock(kGeneratedDocumentNow);
        DesktopContext source(false);
        if (shape == kSections) {
            GenerateDocument(source, tasks);
        } else {
            // The colours are given once, at the end.
            Context::ToplevelColorBatch colours(source);
            for (int i = 0; i < tasks; ++i) {
                source.CreateBlankWish(0)->SetName(
                    MacFramework::String::UTF8("Task " + std::to_string(i)));
            }
        }
        path = BenchmarkScratchFolder() /
               ("received-" + std::to_string(tasks) + "-" + std::to_string(shape) + ".mwsql");
        SQLiteContext file(path.c_str(), false);
        file.CopyFrom(source);
    }
    return path;
}

void BM_ReceivedMerge(benchmark::State& state) {
    setenv("TMPDIR", (BenchmarkScratchFolder() / "tmp").c_str(), 1);
    std::filesystem::create_directories(BenchmarkScratchFolder() / "tmp");
    const std::filesystem::path& received =
        ReceivedFile(static_cast<int>(state.range(0)), state.range(1));
    const std::filesystem::path work = BenchmarkScratchFolder() / "work.mwsql";
    FixedClock clock(kGeneratedDocumentNow);
    http::server::MacDocumentDelegate delegate(
        []() -> Vantrell::Merrow::SyncedDocument& { throw std::logic_error("unused"); });
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(received, work,
                                   std::filesystem::copy_options::overwrite_existing);
        auto document = std::make_unique<BenchmarkDocument>();
        http::server::MacDocument served(delegate, document->mContext.GetContextID(), "Merged.mwd");
        state.ResumeTiming();
        served.SyncWith(work);
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReceivedMerge)
    ->ArgsProduct({{10000, 100000}, {kSections, kFlat}})
    ->ArgNames({"tasks", "flat"})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A phone's small copy (50 tasks) merged through the same door into a
// person's document of 10,000 to 1,000,000 tasks: the received file is read
// once, under a budget of its own size, and the merge works on that copy
// and the document alike, so the time follows the document's size: ten
// times the tasks, at most twelve times the time. The document is made
// afresh, untimed, for each merge.
void BM_SmallFileIntoLargeDocument(benchmark::State& state) {
    setenv("TMPDIR", (BenchmarkScratchFolder() / "tmp").c_str(), 1);
    std::filesystem::create_directories(BenchmarkScratchFolder() / "tmp");
    const std::filesystem::path& received = ReceivedFile(50, kFlat);
    const std::filesystem::path work = BenchmarkScratchFolder() / "work.mwsql";
    FixedClock clock(kGeneratedDocumentNow);
    http::server::MacDocumentDelegate delegate(
        []() -> Vantrell::Merrow::SyncedDocument& { throw std::logic_error("unused"); });
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::copy_file(received, work,
                                   std::filesystem::copy_options::overwrite_existing);
        auto document = std::make_unique<BenchmarkDocument>();
        GenerateDocument(document->mContext, static_cast<int>(state.range(0)));
        http::server::MacDocument served(delegate, document->mContext.GetContextID(), "Merged.mwd");
        state.ResumeTiming();
        served.SyncWith(work);
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SmallFileIntoLargeDocument)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->ArgNames({"tasks"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
