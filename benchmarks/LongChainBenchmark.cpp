// Outlines whose links form one long chain, through every door that walks a
// document's links: a deep chain (each task the child of the one before),
// a flat one (every task at the top level, one long next chain) and a long
// chain of sections (every task but the first a child of the first, their
// next-section links one long chain). Each door must stay linear in the
// tasks, whatever the shape: the engine's copy of a SQLite document into a
// document (the heart of opening one), the consistency check with its
// repairs, Save As a SQLite document (copy, clean-up, check, compaction),
// the phone's merge of a received file into a document that never met it
// (the WebDAV sync merges the same way), and the application's open of the
// file as a person does, answering the question about its repairs with
// Repair and with Cancel.
//
// The deep chain's file stores each task's true depth as its level, deeper
// than a level can be read: the question about repairs is asked, of the
// 100,000 tasks' file only. The check also takes a deep chain whose stored
// levels were all lost (each 1), so that both sizes repair every level.
//
//   build/release/benchmarks/LongChainBenchmarks
#include "GeneratedDocument.h"

#include "Engine/FixedClock.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/SanityChecker.h"
#include "Engine/WishRecord.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/DocumentOpener.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Sources/MacDocument.h"
#include "Mac/Sources/MacDocumentDelegate.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "storage/DesktopContext.h"
#include "storage/MerrowDataDocument.h"
#include "storage/SQLite.h"
#include "storage/SQLiteContext.h"
#include "storage/SyncedDocument.h"

#include <Carbon/GuiApplication.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

using Vantrell::Merrow::Interface::MerrowApplication;

namespace {

enum Shape : std::int64_t { kDeep = 0, kFlat = 1, kSections = 2, kDeepLevelsLost = 3 };

// The file of the shape and size, made once by writing its rows.
const std::filesystem::path& ChainFile(int tasks, std::int64_t shape) {
    static auto& files = *new std::map<std::pair<int, std::int64_t>, std::filesystem::path>;
    std::filesystem::path& path = files[{tasks, shape}];
    if (!path.empty()) {
        return path;
    }
    path = BenchmarkScratchFolder() /
           ("chain-" + std::to_string(tasks) + "-" + std::to_string(shape) + ".mwsql");
    std::filesystem::create_directories(path.parent_path());
    std::filesystem::remove(path);
    {
        const FixedClock clock(kGeneratedDocumentNow);
        SQLiteContext file(path.c_str(), false);
    }
    Vantrell::SQLite::Database database(path.c_str());
    Vantrell::SQLite::Transaction transaction(database);
    {
        Vantrell::SQLite::Statement insert(
            database,
            "INSERT INTO wishes (wishID, name, nextID, prevID, level, bulletType, parentID, "
            "nextSectionID) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
        for (std::int64_t id = 1; id <= tasks; ++id) {
            const std::int64_t next = id < tasks ? id + 1 : 0;
            std::int64_t level = 1;
            std::int64_t parent = 0;
            std::int64_t nextSection = next;
            std::int32_t bullet = 0;
            if (shape == kDeep || shape == kDeepLevelsLost) {
                level = shape == kDeep ? id : 1;
                parent = id - 1;
                nextSection = 0;
                bullet = next != 0 ? 1 : 0;
            } else if (shape == kSections) {
                level = id == 1 ? 1 : 2;
                parent = id == 1 ? 0 : 1;
                nextSection = id == 1 ? 0 : next;
                bullet = id == 1 ? 1 : 0;
            }
            insert.Reset();
            insert.Bind(1, id);
            insert.Bind(2, "Task " + std::to_string(id));
            insert.Bind(3, next);
            insert.Bind(4, id - 1);
            insert.Bind(5, level);
            insert.Bind(6, bullet);
            insert.Bind(7, parent);
            insert.Bind(8, nextSection);
            insert.Step();
        }
    }
    database.Execute("INSERT INTO globals (id, value, modstamp) VALUES (8, 1, 0)");
    database.Execute(
        ("INSERT INTO globals (id, value, modstamp) VALUES (9, " + std::to_string(tasks) + ", 0)")
            .c_str());
    transaction.Commit();
    return path;
}

// A fresh copy of the chain's file to work on, made untimed.
std::filesystem::path WorkingCopy(benchmark::State& state) {
    const std::filesystem::path& file = ChainFile(static_cast<int>(state.range(0)), state.range(1));
    const std::filesystem::path work = BenchmarkScratchFolder() / "work.mwsql";
    std::filesystem::copy_file(file, work, std::filesystem::copy_options::overwrite_existing);
    return work;
}

void PrivateTemporaryFolder() {
    std::filesystem::create_directories(BenchmarkScratchFolder() / "tmp");
    setenv("TMPDIR", (BenchmarkScratchFolder() / "tmp").c_str(), 1);
}

// The file read into a new document, as opening it does once checked.
void BM_ChainCopy(benchmark::State& state) {
    const FixedClock clock(kGeneratedDocumentNow);
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = WorkingCopy(state);
        auto source = std::make_unique<SQLiteContext>(work.c_str(), false);
        source->GetDatabase().Execute("PRAGMA synchronous = OFF");
        auto document = std::make_unique<DesktopContext>(false);
        state.ResumeTiming();
        document->CopyFrom(*source);
        state.PauseTiming();
        document.reset();
        source.reset();
        state.ResumeTiming();
    }
}

// The consistency check of the file, every problem repaired.
void BM_ChainCheck(benchmark::State& state) {
    const FixedClock clock(kGeneratedDocumentNow);
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = WorkingCopy(state);
        auto file = std::make_unique<SQLiteContext>(work.c_str(), false);
        file->GetDatabase().Execute("PRAGMA synchronous = OFF");
        state.ResumeTiming();
        {
            Vantrell::SQLite::Transaction transaction(file->GetDatabase());
            SanityChecker checker;
            file->SanityCheck(checker);
            transaction.Commit();
        }
        state.PauseTiming();
        file.reset();
        state.ResumeTiming();
    }
}

// A document holding the chain as the file's repairs leave it, made once.
DesktopContext& ChainDocument(int tasks, std::int64_t shape) {
    static auto& documents =
        *new std::map<std::pair<int, std::int64_t>, std::unique_ptr<DesktopContext>>;
    auto& document = documents[{tasks, shape}];
    if (!document) {
        const std::filesystem::path work = BenchmarkScratchFolder() / "document.mwsql";
        std::filesystem::copy_file(ChainFile(tasks, shape), work,
                                   std::filesystem::copy_options::overwrite_existing);
        SQLiteContext file(work.c_str(), false);
        file.GetDatabase().Execute("PRAGMA synchronous = OFF");
        {
            Vantrell::SQLite::Transaction transaction(file.GetDatabase());
            SanityChecker checker;
            file.SanityCheck(checker);
            transaction.Commit();
        }
        document = std::make_unique<DesktopContext>(false);
        document->CopyFrom(file);
    }
    return *document;
}

// Save As a SQLite document: the document copied into a new file, its
// unneeded records destroyed, the copy checked and compacted.
void BM_ChainSaveAs(benchmark::State& state) {
    const FixedClock clock(kGeneratedDocumentNow);
    DesktopContext& document = ChainDocument(static_cast<int>(state.range(0)), state.range(1));
    const std::filesystem::path saved = BenchmarkScratchFolder() / "saved.mwsql";
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(saved);
        state.ResumeTiming();
        SQLiteContext copy(saved.c_str(), false);
        {
            Vantrell::SQLite::Transaction transaction(copy.GetDatabase());
            ProgressMonitor progress;
            copy.CopyFrom(document, progress);
            copy.DestroyUnnecessaryRecords(true);
            SanityChecker checker;
            copy.SanityCheck(checker);
            transaction.Commit();
        }
        copy.GetDatabase().Vacuum();
    }
}

// An open document with no window.
class MergedDocument : public Vantrell::Merrow::SyncedDocument {
public:
    DesktopContext& GetDataSet() override { return mContext; }
    std::string GetListedName() override { return "Merged.mwd"; }
    void SuspendAllTimers() override {}
    void ResumeAllTimers() override {}

    Vantrell::Merrow::MerrowDataDocument mContext{false};
};

// The file received from the phone and merged into a document that never
// met it: the file opened and checked, the merge, the file's To Do list and
// its compaction.
void BM_ChainMerge(benchmark::State& state) {
    PrivateTemporaryFolder();
    const FixedClock clock(kGeneratedDocumentNow);
    http::server::MacDocumentDelegate delegate(
        []() -> Vantrell::Merrow::SyncedDocument& { throw std::logic_error("unused"); });
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = WorkingCopy(state);
        auto document = std::make_unique<MergedDocument>();
        http::server::MacDocument served(delegate, document->mContext.GetContextID(), "Merged.mwd");
        state.ResumeTiming();
        served.SyncWith(work);
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}

// The application opens the file as a person does; range(2) is the answer
// to the question about the repairs, when it is asked (the deep chain's).
void BM_ChainOpen(benchmark::State& state) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("XDG_DATA_HOME", BenchmarkScratchFolder().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", BenchmarkScratchFolder().c_str(), 1);
    PrivateTemporaryFolder();
    Carbon::EnsureGuiApplication();
    const FixedClock clock(kGeneratedDocumentNow);
    CarbonDriver driver;
    MerrowApplication application;
    const DialogItemIndex answer =
        state.range(2) != 0 ? kAlertStdAlertOKButton : kAlertStdAlertCancelButton;
    for (auto _ : state) {
        state.PauseTiming();
        const std::filesystem::path work = WorkingCopy(state);
        driver.ForgetShownAlerts();
        driver.AnswerNextAlert(answer);
        state.ResumeTiming();
        application.GetDocumentOpener().OpenFile(work, false, MacFramework::String());
        state.PauseTiming();
        if (MerrowDocument::AllDocuments().size() != 1) {
            state.SkipWithError("the document did not open");
            break;
        }
        // An answer the open did not ask for waits for no other alert.
        if (driver.GetShownAlerts().empty()) {
            driver.AnswerNextAlert(answer);
        }
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_ChainCopy)
    ->ArgsProduct({{10000, 100000}, {kDeep, kFlat, kSections}})
    ->ArgNames({"tasks", "shape"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ChainCheck)
    ->ArgsProduct({{10000, 100000}, {kDeep, kFlat, kSections, kDeepLevelsLost}})
    ->ArgNames({"tasks", "shape"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ChainSaveAs)
    ->ArgsProduct({{5000, 10000, 100000}, {kDeep, kFlat, kSections}})
    ->ArgNames({"tasks", "shape"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ChainMerge)
    ->ArgsProduct({{10000, 100000}, {kDeep, kFlat, kSections}})
    ->ArgNames({"tasks", "shape"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ChainOpen)
    ->ArgsProduct({{10000, 100000}, {kDeep, kFlat, kSections}, {1, 0}})
    ->ArgNames({"tasks", "shape", "repair"})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK_MAIN();
