// Opening a large document as a person does: the application reads the file
// into a new main window, shows it, and the window is composited for the
// first time. CPU time, as the target is the program's own work.
#include "GeneratedDocument.h"

#include "Engine/PlaceRecord.h"

#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreServices/Files.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

using Vantrell::Merrow::Interface::MerrowApplication;

namespace {

// A saved document of about the number of tasks, made once.
std::filesystem::path LargeDocument(int tasks) {
    const std::filesystem::path path =
        BenchmarkScratchFolder() / ("Large-" + std::to_string(tasks) + ".mwd");
    if (!std::filesystem::exists(path)) {
        std::filesystem::create_directories(path.parent_path());
        FILE* created = std::fopen(path.c_str(), "w");
        std::fclose(created);
        auto* document = new MerrowDocument(false);
        GenerateDocument(*document, tasks);
        FSRef ref{};
        FSPathMakeRef(reinterpret_cast<const UInt8*>(path.c_str()), &ref, nullptr);
        document->SaveAs(ref, false);
        document->Close();
    }
    return path;
}

// Draws the whole window into a bitmap of its size, as the screen's first
// paint does.
void Composite(WindowRef window) {
    Rect bounds{};
    GetWindowBounds(window, kWindowStructureRgn, &bounds);
    const int width = std::max(1, bounds.right - bounds.left);
    const int height = std::max(1, bounds.bottom - bounds.top);
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4);
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef bitmap = CGBitmapContextCreate(pixels.data(), width, height, 8, width * 4, rgb,
                                                kCGImageAlphaPremultipliedFirst);
    CGColorSpaceRelease(rgb);
    CGContextTranslateCTM(bitmap, 0, height);
    CGContextScaleCTM(bitmap, 1, -1);
    Carbon::RenderWholeWindow(window, bitmap);
    CGContextRelease(bitmap);
}

void BM_OpenDocumentToFirstComposite(benchmark::State& state) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Preferences and recent files of this run only: the user's own (a
    // recent file since deleted sends its alias looking for the file)
    // would make the figure depend on the machine.
    ::setenv("XDG_DATA_HOME", BenchmarkScratchFolder().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", BenchmarkScratchFolder().c_str(), 1);
    Carbon::EnsureGuiApplication();
    const std::filesystem::path path = LargeDocument(static_cast<int>(state.range(0)));
    MerrowApplication application;
    for (auto _ : state) {
        application.GetDocumentOpener().OpenFile(path, false, MacFramework::String());
        MerrowDocument* document = MerrowDocument::AllDocuments().at(0);
        Composite(document->GetWindow()->GetWindowRef());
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
