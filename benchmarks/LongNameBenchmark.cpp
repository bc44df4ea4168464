// A task whose name runs to 300,000 and 1,000,000 characters without a
// space: the outline laying its rows out again when the name comes (its
// row's height measured), the whole window drawn with the row in view, and
// the document opened as a person opens it, until its window is drawn.
//
//   build/release/benchmarks/LongNameBenchmarks
#include "GeneratedDocument.h"
#include "SavedDocument.h"

#include "Engine/SetWishPropertyAction.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/ScrollBar.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Outline/Outline.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"
#include "storage/DesktopContext.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using MacFramework::String;
using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::Outline;

namespace {

constexpr float kWidth = 400;
constexpr float kHeight = 600;

String LongName(std::size_t length, char first) {
    std::string name(length, ' ');
    for (std::size_t i = 0; i < length; ++i) {
        name[i] = char('a' + (std::size_t(first - 'a') + i) % 26);
    }
    return String::UTF8(name);
}

class OutlineWindow : public MacFramework::DocumentWindow {
public:
    explicit OutlineWindow(MerrowDocument* document)
        : DocumentWindow(document, kDocumentWindowClass) {}

protected:
    ~OutlineWindow() override = default;
};

// A shown window with the outline over the sample document, its first task
// renamed.
class LongNameOutline {
public:
    LongNameOutline() {
        Carbon::EnsureGuiApplication();
        mDocument = new MerrowDocument(true);
        mWindow = new OutlineWindow(mDocument);
        Rect bounds{40, 40, short(40 + kHeight), short(40 + kWidth + 15)};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
        mBar = std::make_unique<MacFramework::ScrollBar>(mWindow->GetRootControl(), nullptr);
        mOutline = std::make_unique<Outline>(mWindow->GetRootControl(), *mDocument, *mBar);
        mOutline->SetBounds(CGRectMake(0, 0, kWidth, kHeight));
        mOutline->SetHorizontalFrame(0, kWidth);
        mOutline->SetVerticalFrame(0, kHeight);
        ShowWindow(mWindow->GetWindowRef());
        mDriver.Pump();
    }
    ~LongNameOutline() {
        mOutline.reset();
        mBar.reset();
        mWindow->Close();
    }
    void Rename(const String& name) {
        DesktopContext& context = mDocument->GetDataSet();
        context.Perform(std::make_unique<SetWishNameAction>(context.FindFirstExistingWish(), name));
    }

    CarbonDriver mDriver;
    MerrowDocument* mDocument;
    OutlineWindow* mWindow;
    std::unique_ptr<MacFramework::ScrollBar> mBar;
    std::unique_ptr<Outline> mOutline;
};

// The name comes (a sync, a rename): the outline measures the row again.
void LongNameRowHeight(benchmark::State& state) {
    LongNameOutline outline;
    const auto length = static_cast<std::size_t>(state.range(0));
    const String names[] = {LongName(length, 'a'), LongName(length, 'b')};
    int turn = 0;
    for (auto _ : state) {
        outline.Rename(names[turn++ % 2]);
    }
}
BENCHMARK(LongNameRowHeight)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The whole window drawn, the long name's row at the top.
void LongNameOutlineDraw(benchmark::State& state) {
    LongNameOutline outline;
    outline.Rename(LongName(static_cast<std::size_t>(state.range(0)), 'a'));
    for (auto _ : state) {
        CompositeWholeWindow(outline.mWindow->GetWindowRef());
    }
}
BENCHMARK(LongNameOutlineDraw)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The document opened as File > Open opens it (the application reads the
// file into a new main window, shown and drawn whole).
void LongNameOpen(benchmark::State& state) {
    ::setenv("XDG_DATA_HOME", BenchmarkScratchFolder().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", BenchmarkScratchFolder().c_str(), 1);
    Carbon::EnsureGuiApplication();
    const std::filesystem::path path =
        BenchmarkScratchFolder() / ("Long-" + std::to_string(state.range(0)) + ".mwsql");
    SaveLongNameDocument(path, static_cast<std::size_t>(state.range(0)), "word");
    MerrowApplication application;
    CarbonDriver driver;
    for (auto _ : state) {
        application.GetDocumentOpener().OpenFile(path, false, String());
        MacFramework::DocumentWindow* window = MerrowDocument::AllDocuments().at(0)->GetWindow();
        CompositeWholeWindow(window->GetWindowRef());
        driver.Pump();
        CompositeWholeWindow(window->GetWindowRef());
        state.PauseTiming();
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        state.ResumeTiming();
    }
}
BENCHMARK(LongNameOpen)->Arg(300000)->Arg(1000000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
