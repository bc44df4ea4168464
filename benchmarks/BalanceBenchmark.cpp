// The balance panel's desired chart at 400 by 400 points over twelve
// sections, four of them with pictures (tinted per pixel): a whole redraw,
// and one step of a boundary drag (the slices revised, then redrawn).
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/WishRecord.h"
#include "Mac/Interface/Balance/BalancePanel.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/FileSystemAlias.h"
#include "Platform/String.h"
#include "planner/support/OutlineFixture.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>
#include <CoreServices/Files.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::BalancePanel;
using Vantrell::Merrow::Interface::DesiredPieChart;

namespace {

// Holds the window, panel, chart and bitmap for one benchmark. All of it is built in the
// constructor, so the timed loops hold only the change to the chart and the drawing.
class Chart {
public:
    Chart() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        Carbon::EnsureGuiApplication();
        mDocument = new MerrowDocument(false);
        Context& context = mDocument->GetDataSet();
        std::string outline;
        for (int i = 0; i < 12; ++i) {
            outline += std::string("Section") + char('a' + i) + "1 ";
        }
        // The outline reads "Sectiona1 Sectionb1 ..." but the lookups below leave out the final 1:
        // the first section is found as "Sectiona".
        TestSupport::OutlineFixture sections(context, outline);
        const std::string picture = std::string(MERROW_BALANCE_PICTURE);
        FSRef ref{};
        FSPathMakeRef(reinterpret_cast<const UInt8*>(picture.c_str()), &ref, nullptr);
        for (int i = 0; i < 12; ++i) {
            Wish section = sections[std::string("Section") + char('a' + i)];
            // The credits run 1, 2, 3 and start over, 24 in all. The pictures go to i = 0, 3, 6
            // and 9, so each lands on a section with one credit.
            section->StoreDesiredCredits(1 + i % 3);
            if (i % 3 == 0) {
                section->SetGraphicAlias(VantPlatform::FileSystemAlias(ref));
            }
        }
        mWindow = new TestSupport::TestMainWindow(mDocument);
        // A Rect is top, left, bottom, right: this content is 900 wide and 720 high, the size
        // given to the panel below.
        const Rect bounds{40, 40, 760, 940};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
        mPanel = &mWindow->AddView<BalancePanel>(*mDocument, *mWindow);
        mPanel->SetBounds(CGRectMake(0, 0, 900, 720));
        mChart = &mPanel->GetDesiredChart();
        mChart->SetBounds(CGRectMake(0, 20, 400, 400));
        ShowWindow(mWindow->GetWindowRef());

        WindowRef window = mWindow->GetWindowRef();
        // The structure region includes the window's frame, so the bitmap is sized from it and not
        // from the content.
        Rect structure{};
        GetWindowBounds(window, kWindowStructureRgn, &structure);
        const int width = structure.right - structure.left;
        const int height = structure.bottom - structure.top;
        mPixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
        mSpace = CGColorSpaceCreateDeviceRGB();
        // The context draws straight into mPixels, which must not be resized while the context
        // lives.
        mContext = CGBitmapContextCreate(mPixels.data(), width, height, 8, width * 4, mSpace,
                                         kCGImageAlphaPremultipliedFirst);
        // The first whole drawing is done here, before any timed loop starts.
        Carbon::RenderWholeWindow(window, mContext);
    }
    // The context is released in the body, before the members, and so the pixels it draws into,
    // are destroyed.
    ~Chart() {
        CGContextRelease(mContext);
        CGColorSpaceRelease(mSpace);
        mWindow->HandleCloseRequest('no  ', nullptr);
    }
    Chart(const Chart&) = delete;
    Chart& operator=(const Chart&) = delete;

    void Render() { Carbon::RenderWindow(mWindow->GetWindowRef(), mContext); }

    // As the first member, the clock is set before the constructor's body makes the document, and
    // it outlives the destructor's body.
    FixedClock mClock{Date(2026, 12, 14, 9, 30)};
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
    BalancePanel* mPanel = nullptr;
    DesiredPieChart* mChart = nullptr;
    std::vector<unsigned char> mPixels;
    CGColorSpaceRef mSpace = nullptr;
    CGContextRef mContext = nullptr;
};

void RedrawTwelveSlicesFourPictures(benchmark::State& state) {
    Chart chart;
    for (auto _ : state) {
        // Marks the chart as needing a redraw in each pass, as nothing else in this loop changes
        // it.
        chart.mChart->Invalidate();
        chart.Render();
    }
}
BENCHMARK(RedrawTwelveSlicesFourPictures)->Unit(benchmark::kMillisecond);

void DragStep(benchmark::State& state) {
    Chart chart;
    std::vector<short> before = chart.mChart->GetAngles();
    const short start = before[3];
    const short end = before[4];
    bool wide = false;
    for (auto _ : state) {
        // The end alternates between 40 and 20 past its original place, so each pass moves the
        // boundary. Start, end and the angles passed in stay those from before the drag, so the
        // steps don't add up.
        wide = !wide;
        chart.mChart->AdjustSlice(3, start, static_cast<short>(end + (wide ? 40 : 20)), before);
        chart.Render();
    }
}
BENCHMARK(DragStep)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
