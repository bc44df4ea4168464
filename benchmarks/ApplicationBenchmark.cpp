// Opening a large document as a person does: the application reads the file
// into a new main window, shows it, and the window is composited for the
// first time. CPU time, as the target is the program's own work.
#include "GeneratedDocument.h"
#include "SavedDocument.h"

#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

using Vantrell::Merrow::Interface::MerrowApplication;

namespace {

void BM_OpenDocumentToFirstComposite(benchmark::State& state) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Preferences and recent files of this run only: the user's own (a
    // recent file since deleted sends its alias looking for the file)
    // would make the figure depend on the machine.
    ::setenv("XDG_DATA_HOME", BenchmarkScratchFolder().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", BenchmarkScratchFolder().c_str(), 1);
    Carbon::EnsureGuiApplication();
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

} // namespace

BENCHMARK_MAIN();
