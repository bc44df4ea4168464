// The main window over the generated 10,000-task document: switching the
// left tabs between the To Do list and the outline as a click does, with
// the window composited again; and an auto-save beside the document's own
// save of the same data.
#include "GeneratedDocument.h"

#include "Engine/CheckBoxAction.h"
#include "Engine/FixedClock.h"
#include "Engine/WishRecord.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/FileSpecification.h"
#include "Platform/String.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/Controls.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGBitmapContext.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

using Vantrell::Merrow::Interface::MerrowWindow;

namespace {

// The window shown over the generated document, and a bitmap to composite
// it into.
struct Scene {
    Scene() {
        ::setenv("XDG_DATA_HOME", BenchmarkScratchFolder().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", BenchmarkScratchFolder().c_str(), 1);
        Carbon::EnsureGuiApplication();
        document = new MerrowDocument(false);
        GenerateDocument(document->GetDataSet(), 10000);
        window = new MerrowWindow(document, false);
        window->InitialDisplay(kWindowCascadeOnMainScreen, true);
        pixels.resize(1280 * 822 * 4);
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        bitmap = CGBitmapContextCreate(pixels.data(), 1280, 822, 8, 1280 * 4, rgb,
                                       kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(rgb);
        CGContextTranslateCTM(bitmap, 0, 822);
        CGContextScaleCTM(bitmap, 1, -1);
        Carbon::RenderWholeWindow(window->GetWindowRef(), bitmap);
    }
    ~Scene() {
        CGContextRelease(bitmap);
        window->Close();
    }

    // As a click on the tab: the control's value, its command, the page
    // told, then the window composited.
    void SwitchTo(int page) {
        MacFramework::TabsControl& tabs = window->GetLeftTabs();
        SetControl32BitValue(tabs.GetControlRef(), page + 1);
        HICommand command{};
        command.commandID = MacFramework::TabsControl::kTabsCommand;
        tabs.ProcessCommand(command, 0);
        Carbon::RenderWindow(window->GetWindowRef(), bitmap);
    }

    void Change() {
        document->Perform(MacFramework::String::Constant("Check"),
                          std::make_unique<CheckBoxAction>(*document, document->FindFirstWish()));
    }

    const FixedClock clock{kGeneratedDocumentNow};
    MerrowDocument* document = nullptr;
    MerrowWindow* window = nullptr;
    std::vector<unsigned char> pixels;
    CGContextRef bitmap = nullptr;
};

void BM_SwitchLeftTabsToDoAndOutline(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.SwitchTo(MerrowWindow::kToDoListPage);
        scene.SwitchTo(MerrowWindow::kOutlinePage);
    }
    // Each iteration is two switches.
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_SwitchLeftTabsToDoAndOutline)->Unit(benchmark::kMillisecond);

// The document's own save, as the Save command makes it (a new file put in
// the old one's place), for comparison with the auto-save.
void BM_DocumentSave(benchmark::State& state) {
    Scene scene;
    const std::filesystem::path path = BenchmarkScratchFolder() / "Saved.mwd";
    std::ofstream(path).close();
    scene.document->SaveAs(VantPlatform::FileSpecification(path).GetFSRef(), false);
    for (auto _ : state) {
        scene.Change();
        scene.document->Save();
    }
}
BENCHMARK(BM_DocumentSave)->Unit(benchmark::kMillisecond);

// An auto-save after one change, into its remembered file beside the
// document.
void BM_AutoSave(benchmark::State& state) {
    Scene scene;
    const std::filesystem::path path = BenchmarkScratchFolder() / "Plans.mwd";
    std::ofstream(path).close();
    scene.document->SaveAs(VantPlatform::FileSpecification(path).GetFSRef(), false);
    for (auto _ : state) {
        scene.Change();
        scene.window->AutoSave();
    }
}
BENCHMARK(BM_AutoSave)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
