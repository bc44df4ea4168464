// The place views on a document of 1,000 places: the list laid out again
// after a rename, one screen of the list drawn, and one step of painting
// opening hours (the hours copied and set, the grid redrawn with both
// shadings).
#include "Engine/PlaceRecord.h"
#include "Interface/Controls/Control.h"
#include "Interface/Controls/ScrollBar.h"
#include "Mac/Interface/Places/HoursGadget.h"
#include "Mac/Interface/Places/PlaceList.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGBitmapContext.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::HoursGadget;
using Vantrell::Merrow::Interface::PlaceList;

namespace {

constexpr int kPlaces = 1000;

class Root : public MacFramework::Control {
public:
    explicit Root(ControlRef content)
        : Control((Carbon::RetainView(content), content)) {}
};

// A shown window 400 by 800 with a bitmap to draw it into, and a document
// of 1,000 places with scrambled names, some long enough to wrap.
struct Scene {
    Scene() {
        Rect bounds{22, 0, 822, 400};
        CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window);
        ShowWindow(window);
        HIViewRef content = nullptr;
        HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
        root = std::make_unique<Root>(content);
        pixels.resize(400 * 800 * 4);
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        bitmap = CGBitmapContextCreate(pixels.data(), 400, 800, 8, 400 * 4, rgb,
                                       kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(rgb);
        CGContextTranslateCTM(bitmap, 0, 800);
        CGContextScaleCTM(bitmap, 1, -1);
        document = new MerrowDocument(false);
        std::uint32_t seed = 12345;
        for (int i = 0; i < kPlaces; ++i) {
            seed = seed * 1103515245u + 12345u;
            std::string name = "Place " + std::to_string(seed % 100000);
            if (i % 7 == 0) {
                name += " on the far side of the town, past the old mill and the bridge";
            }
            document->CreatePlace(MacFramework::String::UTF8(name), 0);
        }
    }
    WindowRef window = nullptr;
    std::unique_ptr<Root> root;
    std::vector<unsigned char> pixels;
    CGContextRef bitmap = nullptr;
    MerrowDocument* document = nullptr;
};

Scene& TheScene() {
    Carbon::EnsureGuiApplication();
    static Scene* scene = new Scene;
    return *scene;
}

void BM_PlaceListLayoutAfterRename(benchmark::State& state) {
    Scene& scene = TheScene();
    MacFramework::ScrollBar bar(*scene.root, nullptr);
    PlaceList list(*scene.root, *scene.document, bar);
    list.SetBounds(CGRectMake(0, 0, 384, 800));
    const Place place = scene.document->FindPlaceByAlphabeticIndex(500);
    int round = 0;
    for (auto _ : state) {
        // Each rename broadcasts, and the list lays out all rows again.
        place->SetName(MacFramework::String::UTF8("Renamed place " + std::to_string(round++)));
    }
    state.counters["rows"] = kPlaces;
}
BENCHMARK(BM_PlaceListLayoutAfterRename)->Unit(benchmark::kMillisecond);

void BM_PlaceListDrawOneScreen(benchmark::State& state) {
    Scene& scene = TheScene();
    MacFramework::ScrollBar bar(*scene.root, nullptr);
    PlaceList list(*scene.root, *scene.document, bar);
    list.SetBounds(CGRectMake(0, 0, 384, 800));
    list.SetScrollOffset(list.GetMaximumScrollPosition() / 2);
    Carbon::RenderWholeWindow(scene.window, scene.bitmap);
    for (auto _ : state) {
        HIViewSetNeedsDisplay(list.GetControlRef(), true);
        Carbon::RenderWindow(scene.window, scene.bitmap);
    }
}
BENCHMARK(BM_PlaceListDrawOneScreen)->Unit(benchmark::kMillisecond);

void BM_HoursPaintingStep(benchmark::State& state) {
    Scene& scene = TheScene();
    HoursGadget grid(*scene.root);
    grid.SetBounds(CGRectMake(0, 0, 400, 400));
    Hours before;
    before.SetAlwaysClosed();
    before.SetSlots(1, 5, 18, 33, true);
    grid.SetHours(before);
    Carbon::RenderWholeWindow(scene.window, scene.bitmap);
    int step = 0;
    for (auto _ : state) {
        // As a drag does at each mouse move: back to the hours at the press,
        // the rectangle set, the grid drawn again.
        Hours hours = before;
        hours.SetSlots(0, step % 7, 10, 10 + step % 30, true);
        grid.SetHours(hours);
        Carbon::RenderWindow(scene.window, scene.bitmap);
        ++step;
    }
}
BENCHMARK(BM_HoursPaintingStep)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
