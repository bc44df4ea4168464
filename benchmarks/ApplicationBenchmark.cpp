// Opening a large document as a person does: the application reads the file
// into a new main window, shows it, and the window is composited for the
// first time. CPU time, as the target is the program's own work. And
// importing 10,000 or 100,000 tasks with one endless daily event each
// (floating or zoned starts, on Berlin's clock) as a person does: opened as
// a new document, and inserted into a document whose window is shown; both
// must grow linearly. The window's first composite after the import (its
// day view lists every one of the events) is counted apart, as
// composite_ms. And the Undo and the Redo of that insertion into the shown
// sample document, at its top level and beside a task the person typed
// into one of its sections, through the document's commands, timed up to the end of the
// work they queue (the lists' and the calendar's updates); they must grow
// linearly too. And a saved document of 10,000 or 100,000 tasks with an
// endless daily event each, opened up to its first composite, with the
// reading and the drawing counted apart.
//
//   build/release/benchmarks/ApplicationBenchmarks --benchmark_filter=Exchange
#include "GeneratedDocument.h"
#include "SavedDocument.h"

#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/NewWishAction.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/DocumentOpener.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/ActionQueue.h"
#include "Platform/String.h"
#include "storage/InsertExchangeFileAction.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFTimeZone.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

using Vantrell::Merrow::Interface::MerrowApplication;

namespace {

// The application's setting for a benchmark: offscreen windows, and
// preferences and recent files of this run only (the user's own, a recent
// file since deleted sending its alias looking for the file, would make the
// figure depend on the machine).
void PrepareApplication() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("XDG_DATA_HOME", BenchmarkScratchFolder().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", BenchmarkScratchFolder().c_str(), 1);
    Carbon::EnsureGuiApplication();
}

// The planner's clock in Berlin while it lives.
class InBerlin {
public:
    InBerlin() {
        const char* old = std::getenv("TZ");
        mOld = old ? std::optional<std::string>(old) : std::nullopt;
        Set("Europe/Berlin");
    }
    ~InBerlin() { Set(mOld ? mOld->c_str() : nullptr); }
    InBerlin(const InBerlin&) = delete;
    InBerlin& operator=(const InBerlin&) = delete;

private:
    static void Set(const char* zone) {
        if (zone) {
            ::setenv("TZ", zone, 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
        CFTimeZoneResetSystem();
    }
    std::optional<std::string> mOld;
};

// Stops at the first problem: the benchmark's files have none.
struct FailingHandler : InsertExchangeFileErrorHandler {
    void XCalError(const MacFramework::String&, const MacFramework::String& element,
                   const MacFramework::String& text, const MacFramework::String& message) override {
        throw std::runtime_error(element.to_utf8() + " " + text.to_utf8() + ": " +
                                 message.to_utf8());
    }
};

void BM_OpenDocumentToFirstComposite(benchmark::State& state) {
    PrepareApplication();
    const std::filesystem::path path = SavedGeneratedDocument(static_cast<int>(state.range(0)));
    MerrowApplication application;
    for (auto _ : state) {
        application.GetDocumentOpener().OpenFile(path, false, MacFramework::String());
        MerrowDocument* document = MerrowDocument::AllDocuments().at(0);
        CompositeWholeWindow(document->GetWindow()->GetWindowRef());
        state.PauseTiming();
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDocumentToFirstComposite)
    ->Arg(10000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// A saved document of range(0) tasks, each with an endless daily event, so
// that every day the calendars show holds all of them: opened as a person
// opens it, up to the window's first composite. The reading (the open up
// to the window made and shown) and the first drawing are also counted
// apart, as read_ms and composite_ms: the drawing should cost no more than
// the reading.
void BM_OpenDailyEventsToFirstComposite(benchmark::State& state) {
    PrepareApplication();
    const std::filesystem::path path = SavedDailyEventsDocument(static_cast<int>(state.range(0)));
    MerrowApplication application;
    // What the process does once, whatever it draws (the fonts loaded, the
    // theme's tables), on an empty window first.
    MerrowDocument* empty = application.GetDocumentOpener().MakeNewDocument(false);
    CompositeWholeWindow(empty->GetWindow()->GetWindowRef());
    MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    double read = 0;
    double composite = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        application.GetDocumentOpener().OpenFile(path, false, MacFramework::String());
        MerrowDocument* document = MerrowDocument::AllDocuments().at(0);
        const auto opened = std::chrono::steady_clock::now();
        CompositeWholeWindow(document->GetWindow()->GetWindowRef());
        const auto drawn = std::chrono::steady_clock::now();
        read += std::chrono::duration<double, std::milli>(opened - start).count();
        composite += std::chrono::duration<double, std::milli>(drawn - opened).count();
        state.PauseTiming();
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        state.ResumeTiming();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["read_ms"] = read / iterations;
    state.counters["composite_ms"] = composite / iterations;
}
BENCHMARK(BM_OpenDailyEventsToFirstComposite)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// Composites the window, as the screen's first paint after an import
// does, outside the timing; adds the time it took to `milliseconds`.
void CompositeApart(benchmark::State& state, WindowRef window, double& milliseconds) {
    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    CompositeWholeWindow(window);
    milliseconds +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
    state.ResumeTiming();
}

// range(0) tasks, range(1) 1 with zoned starts: the file opened as a new
// document, its window made and its To Do list computed.
void BM_ExchangeOpen(benchmark::State& state) {
    PrepareApplication();
    const InBerlin berlin;
    const std::filesystem::path path =
        DailyEventsFile(static_cast<int>(state.range(0)), state.range(1) != 0);
    MerrowApplication application;
    double composite = 0;
    for (auto _ : state) {
        application.GetDocumentOpener().OpenFile(path, false, MacFramework::String());
        MerrowDocument* document = MerrowDocument::AllDocuments().at(0);
        CompositeApart(state, document->GetWindow()->GetWindowRef(), composite);
    }
    state.counters["composite_ms"] = composite / static_cast<double>(state.iterations());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExchangeOpen)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The same file inserted into an empty document whose window is shown, as
// the Import command does.
void BM_ExchangeInsert(benchmark::State& state) {
    PrepareApplication();
    const InBerlin berlin;
    const std::filesystem::path path =
        DailyEventsFile(static_cast<int>(state.range(0)), state.range(1) != 0);
    MerrowApplication application;
    FailingHandler handler;
    double composite = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MerrowDocument* document = application.GetDocumentOpener().MakeNewDocument(false);
        state.ResumeTiming();
        document->Perform(MacFramework::String::UTF8("Import"),
                          std::make_unique<InsertExchangeFileAction>(*document, path, handler));
        CompositeApart(state, document->GetWindow()->GetWindowRef(), composite);
    }
    state.counters["composite_ms"] = composite / static_cast<double>(state.iterations());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExchangeInsert)
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// Runs what the event loop holds: the updates that a change queued, in
// turn, however many.
void RunQueuedWork() {
    for (int i = 0; i < 10; ++i) {
        RunCurrentEventLoop(kEventDurationNoWait);
    }
}

// The document's Undo or Redo command, as the Edit menu sends it.
void Command(MerrowDocument& document, UInt32 code) {
    HICommand command{};
    command.commandID = code;
    document.ProcessCommand(command, 0);
}

// The person's own task, typed beside "Meditate" in its section of the
// sample, and selected: an import goes in after it, into that section, as
// the section's last tasks, before the sections that follow.
void TypeATaskBeside(MerrowDocument& document, const char* beside) {
    const Wish task = document.FindWishByName(beside);
    if (!task) {
        throw std::runtime_error(std::string("no task ") + beside + " in the sample");
    }
    auto action = std::make_unique<NewWishAction>(
        document, task, MacFramework::String::UTF8("The person's own task"), 0);
    NewWishAction& made = *action;
    document.Perform(MacFramework::String::UTF8("New Task"), std::move(action));
    document.Select(made.GetNewWish());
}

// range(0) floating tasks inserted into the shown sample document, at its
// top level or, with range(2), beside a task the person typed into one of
// its sections; then its Undo, or with range(1) its Redo after an Undo: the
// command and the work it queued are timed, the window's first composite
// after it is counted apart. Processor time grows somewhat faster than the
// work (callgrind counts 9 to 10 times the instructions for 10 times the
// events), as the larger data set misses the caches more.
void BM_ExchangeInsertUndoRedo(benchmark::State& state) {
    PrepareApplication();
    const InBerlin berlin;
    const std::filesystem::path path = DailyEventsFile(static_cast<int>(state.range(0)), false);
    const bool redo = state.range(1) != 0;
    MerrowApplication application;
    FailingHandler handler;
    double composite = 0;
    for (auto _ : state) {
        state.PauseTiming();
        MerrowDocument* document = application.GetDocumentOpener().MakeNewDocument(true);
        if (state.range(2) != 0) {
            TypeATaskBeside(*document, "Meditate");
        }
        RunQueuedWork();
        document->Perform(MacFramework::String::UTF8("Import"),
                          std::make_unique<InsertExchangeFileAction>(*document, path, handler));
        RunQueuedWork();
        CompositeWholeWindow(document->GetWindow()->GetWindowRef());
        if (redo) {
            Command(*document, 'undo');
            RunQueuedWork();
        }
        state.ResumeTiming();
        Command(*document, redo ? 'redo' : 'undo');
        RunQueuedWork();
        CompositeApart(state, document->GetWindow()->GetWindowRef(), composite);
    }
    state.counters["composite_ms"] = composite / static_cast<double>(state.iterations());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ExchangeInsertUndoRedo)
    ->ArgsProduct({{10000, 30000, 100000}, {0, 1}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
