// Layout of a window of 2,000 views: 500 rows of 4 in a vertical layout
// inside a scroll view. The first layout computes every size request and
// places every view; the re-layout follows one view's invalidation. And
// live resizing of a dialog of 200 drawing views: the size limits asked,
// then 60 steps of a new size, the re-layout it causes and the composite.
#include "Interface/Controls/BlankControl.h"
#include "Interface/Controls/Control.h"
#include "Interface/Controls/CustomHIView.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/ScrollView.h"
#include "Interface/Layouts/GridLayout.h"
#include "Interface/Layouts/HorizontalLayout.h"
#include "Interface/Layouts/LeftRightSplitter.h"
#include "Interface/Layouts/VerticalLayout.h"
#include "Interface/Text/TextFontStyle.h"
#include "Interface/Windows/Window.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/HIScrollView.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFString.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace MacFramework;

namespace {

// The comma expression retains the view before the base constructor receives it, as no code in the
// body could run that early. Root thus starts with a reference of its own to a view that was
// merely looked up.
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
        // Rect lists top, left, bottom, right, so the content is 800 wide and 600 high, the same
        // size that LayOut gives the scroll view.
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
    // Children go before the parents they were constructed with, and the window goes last. Without
    // the explicit resets the members would be destroyed after this body, when DisposeWindow had
    // already run.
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
        // The returned geometry is ignored; the call is made to have the size requests computed
        // before the bounds are set, so that LayOut covers both halves of the work.
        mScroller->GetGeometry();
        mScroller->SetBounds(CGRectMake(0, 0, 800, 600));
    }
    // Cells are stored row by row, so index 5 is row 1, column 1. The index must lie from 0 to
    // 1999, as the access is unchecked.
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
        // Each iteration needs a new window, since one laid out before could reuse its computed
        // sizes. Building and destroying it happen with the clock stopped.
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
        // 997 shares no factor with 2000, so the walk 0, 997, 1994, 991 and so on reaches all
        // 2,000 cells before one repeats, spreading the invalidations over the whole list.
        index = (index + 997) % 2000;
    }
}
BENCHMARK(RelayoutAfterOneInvalidation)->Unit(benchmark::kMillisecond);

// A field-sized view that draws as a control does: a filled and framed
// box with a short label.
class LabelledBox : public CustomHIView {
public:
    explicit LabelledBox(Control& parent)
        : CustomHIView(parent, 0) {}
    void ComputeGeometry() override {
        // Starts from a fresh Geometry on each call, so the margins added below do not pile up
        // when the size is computed again.
        mGeometry = Geometry(40, 18);
        mGeometry.GrowIdealSizeTo(90, 22);
        mGeometry.mMaxWidth = Geometry::kMaxCoord;
        mGeometry.IncreaseFullMargins(4, 2, 4, 2);
    }
    void DrawCustomControl(const CGRect& bounds, CGContextRef context, short,
                           RedrawRegion&) override {
        CGContextSetRGBFillColor(context, 0.93, 0.95, 1, 1);
        CGContextFillRect(context, bounds);
        CGContextSetRGBStrokeColor(context, 0.3, 0.35, 0.5, 1);
        // The half-unit inset centres a line one unit wide on the pixels at the edge, instead of
        // straddling the boundary.
        CGContextStrokeRect(context, CGRectInset(bounds, 0.5, 0.5));
        CGContextSetRGBFillColor(context, 0, 0, 0, 1);
        static const TextFontStyle label(kThemeSmallSystemFont, kThemeTextColorBlack);
        label.DrawTextBox(CFSTR("Label"), CGRectInset(bounds, 3, 3), context, 0);
    }
};

class DialogWindow : public Window {
public:
    // The base constructor takes the address of kContent, which works because it is a static
    // constant and exists before any member of this object. It describes content 500 wide and 400
    // high.
    DialogWindow()
        : Window(kDocumentWindowClass, kWindowStandardDocumentAttributes, &kContent) {}

protected:
    // Being protected, it rules out a DialogWindow on the stack or a delete from outside, so
    // Dialog200 creates the window with new and ends it with Close.
    ~DialogWindow() override = default;

private:
    static constexpr Rect kContent{60, 60, 460, 560};
};

// 200 views: a splitter between a scrolled list of 60 rows of two boxes and
// a grid of 4 by 4 boxes, under a column.
class Dialog200 {
public:
    Dialog200() {
        Carbon::EnsureGuiApplication();
        mWindow = new DialogWindow;
        Control& root = mWindow->GetRootControl();
        mColumn = std::make_unique<VerticalLayout>(root, 8);
        mSplitter = std::make_unique<LeftRightSplitter>(*mColumn, 0.5);
        mScroller = std::make_unique<ScrollView>(*mSplitter, kHIScrollViewOptionsVertScroll);
        mList = std::make_unique<VerticalLayout>(*mScroller, 0);
        for (int row = 0; row < 60; ++row) {
            mLayouts.push_back(std::make_unique<HorizontalLayout>(*mList));
            for (int column = 0; column < 2; ++column) {
                mBoxes.push_back(std::make_unique<LabelledBox>(*mLayouts.back()));
            }
        }
        mGrid = std::make_unique<GridLayout>(*mSplitter, 4, 4);
        for (short cell = 0; cell < 16; ++cell) {
            mBoxes.push_back(std::make_unique<LabelledBox>(*mGrid));
            // Fills the grid row by row: cell 6 goes to row 1, column 2.
            mGrid->PlaceSubControl(*mBoxes.back(), static_cast<short>(cell / 4),
                                   static_cast<short>(cell % 4));
        }
        mWindow->InitialDisplay(0, false);
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        mPixels.resize(std::size_t{1280} * 822 * 4);
        // The bitmap writes into mPixels, at 1280 * 4 = 5120 bytes a row, so the vector must not
        // be resized from here on. The context keeps its own hold on the colour space, which can
        // be released at once.
        mBitmap = CGBitmapContextCreate(mPixels.data(), 1280, 822, 8, 1280 * 4, rgb,
                                        kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(rgb);
        Carbon::RenderWholeWindow(mWindow->GetWindowRef(), mBitmap);
    }
    // The bitmap goes while its pixels still exist. The views follow, children before parents, and
    // the window they sit in is closed last.
    ~Dialog200() {
        CGContextRelease(mBitmap);
        mBoxes.clear();
        mGrid.reset();
        mLayouts.clear();
        mList.reset();
        mScroller.reset();
        mSplitter.reset();
        mColumn.reset();
        mWindow->Close();
    }
    Dialog200(const Dialog200&) = delete;
    Dialog200& operator=(const Dialog200&) = delete;

    // The 4 are the column, splitter, scroller and list, and the 1 is the grid. With 60 row
    // layouts and 120 + 16 boxes that makes 201.
    std::size_t CountViews() const { return 4 + mLayouts.size() + 1 + mBoxes.size(); }

    // What a drag of the grow box does: the limits once, then per step the
    // new content size, the re-layout that follows and the composite.
    void LiveResize(int steps, int direction) {
        WindowRef window = mWindow->GetWindowRef();
        for (UInt32 kind : {kEventWindowGetMinimumSize, kEventWindowGetMaximumSize}) {
            EventRef event = nullptr;
            CreateEvent(nullptr, kEventClassWindow, kind, 0, 0, &event);
            SendEventToEventTarget(event, mWindow->GetEventTarget());
            ReleaseEvent(event);
        }
        Rect content{};
        GetWindowBounds(window, kWindowContentRgn, &content);
        for (int step = 0; step < steps; ++step) {
            // The top left corner stays put while the lower right moves. With direction 1, 60
            // steps add 300 to the width and 180 to the height; with -1 they take the same away.
            // The sum is an int and is cast back to the short that Rect holds.
            content.right = static_cast<short>(content.right + 5 * direction);
            content.bottom = static_cast<short>(content.bottom + 3 * direction);
            SetWindowBounds(window, kWindowContentRgn, &content);
            Carbon::RenderWindow(window, mBitmap);
        }
    }

private:
    DialogWindow* mWindow = nullptr;
    std::unique_ptr<VerticalLayout> mColumn;
    std::unique_ptr<LeftRightSplitter> mSplitter;
    std::unique_ptr<ScrollView> mScroller;
    std::unique_ptr<VerticalLayout> mList;
    std::vector<std::unique_ptr<HorizontalLayout>> mLayouts;
    std::unique_ptr<GridLayout> mGrid;
    std::vector<std::unique_ptr<LabelledBox>> mBoxes;
    std::vector<unsigned char> mPixels;
    CGContextRef mBitmap = nullptr;
};

// One iteration is the whole 60-step resize, growing and shrinking by turns.
void LiveResize60Steps(benchmark::State& state) {
    Dialog200 dialog;
    state.counters["views"] = static_cast<double>(dialog.CountViews());
    // Turning round after each iteration keeps the size within one resize of where it began. With
    // a fixed direction the window would gain 300 in width per iteration, soon outgrow the bitmap
    // and in the end overflow the short coordinates.
    int direction = 1;
    for (auto _ : state) {
        dialog.LiveResize(60, direction);
        direction = -direction;
    }
}
BENCHMARK(LiveResize60Steps)->Unit(benchmark::kMillisecond);

} // namespace
