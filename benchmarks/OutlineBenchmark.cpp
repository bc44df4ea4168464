// The outline view on a generated document of 100,000 tasks: one screen
// scrolled (layout and drawing), Collapse All and Expand All, and the
// nearest drop place of a hovering task with the snapped image's place.
#include "GeneratedDocument.h"

#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/ScrollBar.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Outline/Outline.h"
#include "Mac/Interface/WishList/WishDragRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Support/CarbonDriver.h"
#include "storage/DesktopContext.h"

#include <Carbon/Compositing.h>
#include <Carbon/Drag.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

using Vantrell::Merrow::Interface::Outline;
using Vantrell::Merrow::Interface::WishDragRecord;

namespace {

constexpr float kWidth = 400;
constexpr float kHeight = 600;
constexpr int kTasks = 100000;

class OutlineWindow : public MacFramework::DocumentWindow {
public:
    explicit OutlineWindow(MerrowDocument* document)
        : DocumentWindow(document, kDocumentWindowClass) {}

protected:
    ~OutlineWindow() override = default;
};

// A shown window with the outline over the generated document.
class OutlineDocument {
public:
    OutlineDocument() {
        Carbon::EnsureGuiApplication();
        mDocument = new MerrowDocument(false);
        GenerateDocument(mDocument->GetDataSet(), kTasks);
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
        std::vector<std::uint8_t>(std::size_t(kWidth + 15) * kHeight * 4).swap(mPixels);
        CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
        mScreen = CGBitmapContextCreate(mPixels.data(), std::size_t(kWidth + 15),
                                        std::size_t(kHeight), 8, std::size_t(kWidth + 15) * 4,
                                        space, kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(space);
        Render();
    }
    ~OutlineDocument() {
        CGContextRelease(mScreen);
        mOutline.reset();
        mBar.reset();
        mWindow->Close();
    }
    void Render() { Carbon::RenderWindow(mWindow->GetWindowRef(), mScreen); }

    const FixedClock mClock{kGeneratedDocumentNow};
    CarbonDriver mDriver;
    MerrowDocument* mDocument;
    OutlineWindow* mWindow;
    std::unique_ptr<MacFramework::ScrollBar> mBar;
    std::unique_ptr<Outline> mOutline;
    std::vector<std::uint8_t> mPixels;
    CGContextRef mScreen = nullptr;
};

void OutlineScrollScreen(benchmark::State& state) {
    OutlineDocument document;
    Outline& outline = *document.mOutline;
    outline.SetScrollOffset(outline.GetMaximumScrollPosition() / 2);
    document.Render();
    bool down = true;
    for (auto _ : state) {
        outline.HandleScrollAction(*document.mBar,
                                   down ? kControlPageDownPart : kControlPageUpPart);
        down = !down;
        document.Render();
    }
}
BENCHMARK(OutlineScrollScreen)->Unit(benchmark::kMillisecond);

void PerformCommand(Outline& outline, UInt32 code) {
    HICommand command{};
    command.commandID = code;
    outline.ProcessCommand(command, 0);
}

// The command as a person gives it, with its undoable step; the opposite
// command, which puts the outline back for the next round, is not timed.
void OutlineCommandAll(benchmark::State& state, UInt32 code, UInt32 opposite) {
    OutlineDocument document;
    Outline& outline = *document.mOutline;
    for (auto _ : state) {
        PerformCommand(outline, code);
        state.PauseTiming();
        PerformCommand(outline, opposite);
        state.ResumeTiming();
    }
}

void OutlineCollapseAll(benchmark::State& state) {
    OutlineCommandAll(state, 'ClAl', 'ExAl');
}
BENCHMARK(OutlineCollapseAll)->Unit(benchmark::kMillisecond);

void OutlineExpandAll(benchmark::State& state) {
    OutlineCommandAll(state, 'ExAl', 'ClAl');
}
BENCHMARK(OutlineExpandAll)->Unit(benchmark::kMillisecond);

void OutlineNearestDropPlace(benchmark::State& state) {
    OutlineDocument document;
    Outline& outline = *document.mOutline;
    outline.SetScrollOffset(outline.GetMaximumScrollPosition() / 2);
    std::unique_ptr<WishCursor> cursor = outline.GetCursor()->Clone();
    cursor->GotoFirst();
    DragRef drag = nullptr;
    NewDrag(&drag);
    WishDragRecord(cursor->GetWish()).AddToDrag(drag, 1);
    Point global{};
    outline.ViewToGlobalCoordinates(CGPointMake(40, kHeight / 2), global);
    const Rect bullet{global.v, global.h, short(global.v + 10), short(global.h + 10)};
    SetDragItemBounds(drag, 1, &bullet);
    for (auto _ : state) {
        benchmark::DoNotOptimize(outline.GetNearestDropLocation(drag));
    }
    DisposeDrag(drag);
}
BENCHMARK(OutlineNearestDropPlace)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
