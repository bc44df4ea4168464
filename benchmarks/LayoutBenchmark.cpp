// Layout of a window of 2,000 views: 500 rows of 4 in a vertical layout
// inside a scroll view. The first layout computes every size request and
// places every view; the re-layout follows one view's invalidation.
#include "Interface/BlankControl.h"
#include "Interface/Control.h"
#include "Interface/HorizontalLayout.h"
#include "Interface/ScrollView.h"
#include "Interface/VerticalLayout.h"

#include <Carbon/HIScrollView.h>
#include <Carbon/MacWindows.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace MacFramework;

namespace {

class Root : public Control {
public:
    explicit Root(ControlRef content)
        : Control((Carbon::RetainView(content), content)) {}
};

// A field-like cell: a fixed minimum, room to grow.
Geometry CellRequest() {
    Geometry g(40, 20);
    g.GrowIdealSizeTo(80, 20);
    g.mMaxWidth = Geometry::kMaxCoord;
    g.IncreaseFullMargins(4, 2, 4, 2);
    return g;
}

class Window2000 {
public:
    Window2000() {
        Rect bounds{50, 50, 650, 850};
        CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &bounds, &mWindow);
        HIViewRef content = nullptr;
        HIViewFindByID(HIViewGetRoot(mWindow), kHIViewWindowContentID, &content);
        mRoot = std::make_unique<Root>(content);
        mScroller = std::make_unique<ScrollView>(*mRoot, kHIScrollViewOptionsVertScroll);
        mList = std::make_unique<VerticalLayout>(*mScroller, 0);
        for (int row = 0; row < 500; ++row) {
            mRows.push_back(std::make_unique<HorizontalLayout>(*mList));
            for (int column = 0; column < 4; ++column) {
                mCells.push_back(std::make_unique<BlankControl>(*mRows.back(), CellRequest()));
            }
        }
        ShowWindow(mWindow);
    }
    ~Window2000() {
        mCells.clear();
        mRows.clear();
        mList.reset();
        mScroller.reset();
        mRoot.reset();
        DisposeWindow(mWindow);
    }

    // Size requests, then the whole tree placed in the window.
    void LayOut() {
        mScroller->GetGeometry();
        mScroller->SetBounds(CGRectMake(0, 0, 800, 600));
    }
    BlankControl& Cell(int index) { return *mCells[static_cast<std::size_t>(index)]; }

private:
    WindowRef mWindow = nullptr;
    std::unique_ptr<Root> mRoot;
    std::unique_ptr<ScrollView> mScroller;
    std::unique_ptr<VerticalLayout> mList;
    std::vector<std::unique_ptr<HorizontalLayout>> mRows;
    std::vector<std::unique_ptr<BlankControl>> mCells;
};

void FirstLayout(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto window = std::make_unique<Window2000>();
        state.ResumeTiming();
        window->LayOut();
        state.PauseTiming();
        window.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstLayout)->Unit(benchmark::kMillisecond);

void RelayoutAfterOneInvalidation(benchmark::State& state) {
    Window2000 window;
    window.LayOut();
    int index = 0;
    for (auto _ : state) {
        window.Cell(index).InvalidateGeometry();
        window.LayOut();
        index = (index + 997) % 2000;
    }
}
BENCHMARK(RelayoutAfterOneInvalidation)->Unit(benchmark::kMillisecond);

} // namespace
