// The task list view: a live-resize step and a font change over 10,000
// one-line names, a screen scrolled and redrawn in a list of 100,000 rows,
// and a keystroke in a name being edited, redrawn (one that wraps the name
// onto a new line apart).
//
//   build/release/benchmarks/WishListBenchmarks
#include "Engine/Context.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/ScrollBar.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Interface/Text/TextFontStyle.h"
#include "Mac/Interface/WishList/WishList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "Support/CarbonDriver.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/HITheme.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::WishList;

namespace {

constexpr float kWidth = 400;
constexpr float kHeight = 600;

// Every existing task in outline order.
class OutlineCursor : public WishCursor {
public:
    explicit OutlineCursor(Context& context)
        : WishCursor(context.GetWishDataChannel())
        , mContext(context) {
        GotoFirst();
    }
    std::unique_ptr<WishCursor> Clone() const override {
        return std::make_unique<OutlineCursor>(mContext);
    }
    void Next() override { SetCurrent(GetWish() ? GetWish()->NextExisting() : Wish()); }
    void Prev() override { SetCurrent(GetWish() ? GetWish()->PrevExisting() : Wish()); }
    void Goto(WishID id) override { SetCurrent(mContext.FindWish(id)); }
    void GotoFirst() override { SetCurrent(mContext.FindFirstExistingWish()); }
    bool Contains(Wish wish) const override { return wish && wish->Exists(); }

private:
    Context& mContext;
};

class ListWindow : public MacFramework::DocumentWindow {
public:
    explicit ListWindow(MerrowDocument* document)
        : DocumentWindow(document, kDocumentWindowClass) {}

protected:
    ~ListWindow() override = default;
};

// A shown window of a document of the given number of one-line tasks, with a
// list over them.
class ListDocument {
public:
    explicit ListDocument(int tasks) {
        Carbon::EnsureGuiApplication();
        mDocument = new MerrowDocument(false);
        Context& data = mDocument->GetDataSet();
        {
            // Every new top-level task would otherwise share the colour
            // circle out again over all the tasks before it, which makes
            // building a large list quadratic; the colours are shared out
            // once at the end, as an import does.
            const Context::WithSyncInProgress bulk(data);
            AddTasks(data, tasks);
        }
        data.RemapToplevelColors();
        mWindow = new ListWindow(mDocument);
        Rect bounds{40, 40, short(40 + kHeight), short(40 + kWidth + 15)};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
        mBar = std::make_unique<MacFramework::ScrollBar>(mWindow->GetRootControl(), nullptr);
        mList = std::make_unique<WishList>(mWindow->GetRootControl(), *mDocument,
                                           std::make_unique<OutlineCursor>(data), *mBar);
        Frame(kWidth);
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
    ~ListDocument() {
        CGContextRelease(mScreen);
        mList.reset();
        mBar.reset();
        mWindow->Close();
    }

    static void AddTasks(Context& data, int tasks) {
        Wish previous;
        for (int i = 0; i < tasks; ++i) {
            Wish wish = data.CreateBlankWish(0);
            wish->SetName(MacFramework::String::UTF8("Task " + std::to_string(i) + " to do soon"));
            if (previous) {
                wish->PlaceAfter(previous, 1);
            }
            previous = wish;
        }
    }

    void Frame(float width) {
        mList->SetBounds(CGRectMake(0, 0, width, kHeight));
        mList->SetHorizontalFrame(0, width);
    }
    // Draws what needs display, as the screen does.
    void Render() { Carbon::RenderWindow(mWindow->GetWindowRef(), mScreen); }

    CarbonDriver mDriver;
    MerrowDocument* mDocument;
    ListWindow* mWindow;
    std::unique_ptr<MacFramework::ScrollBar> mBar;
    std::unique_ptr<WishList> mList;
    std::vector<std::uint8_t> mPixels;
    CGContextRef mScreen = nullptr;
};

void WishListLiveResizeStep(benchmark::State& state) {
    ListDocument document(10000);
    float width = kWidth;
    for (auto _ : state) {
        width = width == kWidth ? kWidth - 1 : kWidth;
        document.Frame(width);
    }
}
BENCHMARK(WishListLiveResizeStep)->Unit(benchmark::kMillisecond);

void WishListFontChange(benchmark::State& state) {
    ListDocument document(10000);
    MacFramework::TextFontStyle style(kThemeApplicationFont, kThemeTextColorBlack);
    short size = 12;
    for (auto _ : state) {
        size = size == 12 ? 13 : 12;
        style.SetQDFontSize(size);
        document.mList->SetTextFontStyle(style);
    }
}
BENCHMARK(WishListFontChange)->Unit(benchmark::kMillisecond);

void WishListScrollScreen(benchmark::State& state) {
    ListDocument document(100000);
    WishList& list = *document.mList;
    list.SetScrollOffset(list.GetMaximumScrollPosition() / 2);
    document.Render();
    bool down = true;
    for (auto _ : state) {
        list.HandleScrollAction(*document.mBar, down ? kControlPageDownPart : kControlPageUpPart);
        down = !down;
        document.Render();
    }
}
BENCHMARK(WishListScrollScreen)->Unit(benchmark::kMillisecond);

// A character typed at the end of a name being edited, and the redraw; with
// wrap, the character is a line break, so the row grows and the rows below
// move.
void WishListKeystroke(benchmark::State& state) {
    const bool wrap = state.range(0) != 0;
    ListDocument document(10000);
    WishList& list = *document.mList;
    const Wish wish = document.mDocument->GetDataSet().FindFirstExistingWish()->NextExisting();
    list.GrabKeyboardFocus();
    list.SelectAndShowField(wish);
    document.Render();
    for (auto _ : state) {
        if (wrap) {
            document.mDriver.PressKey(0x24, 13, 0x800); // Option-Return
        } else {
            document.mDriver.Type("x");
        }
        document.Render();
        state.PauseTiming();
        if (wrap) {
            document.mDriver.PressKey(0x33, 8); // the line break goes again
            document.Render();
        }
        state.ResumeTiming();
    }
}
BENCHMARK(WishListKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
