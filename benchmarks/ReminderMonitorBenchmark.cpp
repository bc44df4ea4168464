// The reminder monitor's start and quit over ten favourites, each a copy of
// the generated 10,000-task document: Initialize (read them all, reminders
// on) should stay under 150 ms of CPU, the quit with two of them modified
// under 60 ms. The third figure is the quit after a reminder update of all
// ten, which marks each modified without changing what it keeps: each file is
// compared, none written.
//
//   build/release/benchmarks/ReminderMonitorBenchmarks
#include "GeneratedDocument.h"

#include "Engine/CheckBoxAction.h"
#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Helpers/ReminderMonitor/MerrowReminderMonitor.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "storage/MerrowDataDocument.h"

#include <Carbon/GuiApplication.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kTasks = 10000;
constexpr int kFavourites = 10;

namespace fs = std::filesystem;

// Scratch XDG folders with ten favourites, made once.
void PrepareFavourites() {
    static const bool prepared = [] {
        const fs::path root = BenchmarkScratchFolder() / "monitor";
        const fs::path favourites = root / "data" / "Merrow" / "Favorites";
        fs::create_directories(favourites);
        fs::create_directories(root / "config");
        ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        ::setenv("HOME", root.c_str(), 1);
        Vantrell::Merrow::MerrowDataDocument data(false);
        GenerateDocument(data, kTasks);
        const fs::path first = favourites / "Plan-0.mwd";
        data.WriteMWDFile(first);
        for (int i = 1; i < kFavourites; ++i) {
            fs::copy_file(first, favourites / ("Plan-" + std::to_string(i) + ".mwd"));
        }
        Carbon::EnsureGuiApplication();
        return true;
    }();
    (void)prepared;
}

void MonitorInitialize(benchmark::State& state) {
    PrepareFavourites();
    FixedClock clock(kGeneratedDocumentNow);
    for (auto _ : state) {
        state.PauseTiming();
        auto monitor = std::make_unique<MerrowReminderMonitor>();
        state.ResumeTiming();
        monitor->Initialize();
        state.PauseTiming();
        // Nothing was changed: closing writes nothing.
        monitor->ShutDown();
        monitor.reset();
        state.ResumeTiming();
    }
}

void MonitorQuitWithTwoModified(benchmark::State& state) {
    PrepareFavourites();
    FixedClock clock(kGeneratedDocumentNow);
    for (auto _ : state) {
        state.PauseTiming();
        auto monitor = std::make_unique<MerrowReminderMonitor>();
        monitor->Initialize();
        for (int i = 0; i < 2; ++i) {
            MerrowDocument& document = *MerrowDocument::AllDocuments()[static_cast<std::size_t>(i)];
            document.Perform(MacFramework::String::Constant("Check"),
                             std::make_unique<CheckBoxAction>(document, document.FindFirstWish()));
        }
        state.ResumeTiming();
        monitor->ShutDown();
        state.PauseTiming();
        monitor.reset();
        state.ResumeTiming();
    }
}

void MonitorQuitAfterAReminderUpdate(benchmark::State& state) {
    PrepareFavourites();
    FixedClock clock(kGeneratedDocumentNow);
    // Brought up to date once, so that a further update changes nothing the
    // files keep.
    {
        MerrowReminderMonitor monitor;
        monitor.Initialize();
        for (MerrowDocument* document : MerrowDocument::AllDocuments()) {
            document->UpdateReminders();
            document->UpdateReminders();
        }
        monitor.ShutDown();
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto monitor = std::make_unique<MerrowReminderMonitor>();
        monitor->Initialize();
        for (MerrowDocument* document : MerrowDocument::AllDocuments()) {
            document->UpdateReminders();
        }
        state.ResumeTiming();
        monitor->ShutDown();
        state.PauseTiming();
        monitor.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(MonitorInitialize)->Unit(benchmark::kMillisecond);
BENCHMARK(MonitorQuitWithTwoModified)->Unit(benchmark::kMillisecond);
BENCHMARK(MonitorQuitAfterAReminderUpdate)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
