// The list view over the Data Browser: 10,000 items added and sorted by a
// text column, and one screen of rows (text, date and check-box cells)
// drawn into a bitmap with real text.
#include "Interface/Controls/Control.h"
#include "Interface/Controls/ListView.h"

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

using namespace MacFramework;

namespace {

// Times a list of 10,000 rows in two ways: filling and sorting it, and redrawing one screen of it.
// Both benchmarks share one lazily built scene, a shown window plus a bitmap, and each puts its
// own list under the scene's root. Item IDs are the link between data and view: the list holds
// only IDs, and its callbacks turn them back into names, dates and check marks while it sorts or
// draws.
constexpr DataBrowserPropertyID kName = 'name';
constexpr DataBrowserPropertyID kDue = 'due ';
constexpr DataBrowserPropertyID kDone = 'done';
constexpr UInt32 kItems = 10000;

class Root : public Control {
public:
    // The comma expression takes a reference on the view before the base constructor receives the
    // same pointer; no statement could run that early.
    explicit Root(ControlRef content)
        : Control((Carbon::RetainView(content), content)) {}
};

// Task names in a scrambled order, the same every run.
std::vector<String> Names() {
    std::vector<String> names;
    names.reserve(kItems);
    std::uint32_t seed = 12345;
    for (UInt32 i = 0; i < kItems; ++i) {
        // Unsigned arithmetic wraps modulo 2^32, so the sequence repeats exactly: the first seed
        // becomes 3554416254, giving "Task 16254 of the plan". Names may repeat.
        seed = seed * 1103515245u + 12345u;
        names.push_back(String::UTF8("Task " + std::to_string(seed % 100000) + " of the plan"));
    }
    return names;
}

class TaskList : public ListView {
public:
    TaskList(Control& parent, const std::vector<String>& names)
        : ListView(parent)
        , mNames(names) {
        AddTextColumn(kName, CFSTR("Name"), 100, 400, kDataBrowserListViewAppendColumn,
                      kDataBrowserListViewSortableColumn);
        AddDateTimeColumn(kDue, CFSTR("Due"), 120, 160, kDataBrowserListViewAppendColumn, 0);
        AddCheckboxColumn(kDone, CFSTR("Done"), 40, 40, kDataBrowserListViewAppendColumn,
                          kDataBrowserPropertyIsMutable);
    }

    void GetItemData(DataBrowserItemID item, DataBrowserPropertyID property,
                     DataBrowserItemDataRef data) override {
        switch (property) {
        case kName:
            // IDs start at 1 and the vector at 0, so item 1 reads mNames[0]; an ID of 0 would
            // index out of range.
            SetDataBrowserItemDataText(data, mNames[item - 1].Get());
            break;
        case kDue:
            SetDataBrowserItemDataDateTime(data, 3900000000LL + item * 3600);
            break;
        case kDone:
            SetDataBrowserItemDataButtonValue(data, item % 3 == 0 ? 1 : 0);
            break;
        default:
            break;
        }
    }
    // The property is ignored, so any sorted column orders by name. Equal names give false both
    // ways, as a strict ordering needs.
    bool Compare(DataBrowserItemID a, DataBrowserItemID b, DataBrowserPropertyID) override {
        return mNames[a - 1].compare_case_insensitive(0, -1, mNames[b - 1]) < 0;
    }

private:
    // Held by reference: the vector must outlive the list.
    const std::vector<String>& mNames;
};

struct Scene {
    Scene() {
        // Fields run top, left, bottom, right: 1000 wide and 822 - 22 = 800 high.
        Rect bounds{22, 0, 822, 1000};
        CreateNewWindow(kDocumentWindowClass, 0, &bounds, &window);
        ShowWindow(window);
        HIViewRef content = nullptr;
        HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
        root = std::make_unique<Root>(content);
        pixels.resize(1000 * 822 * 4);
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        bitmap = CGBitmapContextCreate(pixels.data(), 1000, 822, 8, 1000 * 4, rgb,
                                       kCGImageAlphaPremultipliedFirst);
        CGColorSpaceRelease(rgb);
        // Together with the scale this flips the axis: y = 0 lands at 822 and y = 822 at 0,
        // putting the origin at the top.
        CGContextTranslateCTM(bitmap, 0, 822);
        CGContextScaleCTM(bitmap, 1, -1);
    }
    ~Scene() {
        // The context goes before the pixels it draws into, and the root before its window.
        CGContextRelease(bitmap);
        root.reset();
        DisposeWindow(window);
    }
    WindowRef window = nullptr;
    std::unique_ptr<Root> root;
    std::vector<unsigned char> pixels;
    CGContextRef bitmap = nullptr;
};

Scene& TheScene() {
    Carbon::EnsureGuiApplication();
    // Never deleted, so no teardown runs at exit.
    static Scene* scene = new Scene;
    return *scene;
}

std::vector<DataBrowserItemID> ItemIDs() {
    std::vector<DataBrowserItemID> ids(kItems);
    for (UInt32 i = 0; i < kItems; ++i) {
        // Zero is kDataBrowserNoItem, hence the + 1.
        ids[i] = i + 1;
    }
    return ids;
}

void BM_AddAndSort10000ByText(benchmark::State& state) {
    Scene& scene = TheScene();
    const std::vector<String> names = Names();
    const std::vector<DataBrowserItemID> ids = ItemIDs();
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<TaskList>(*scene.root, names);
        state.ResumeTiming();
        list->AddItems(kItems, ids.data(), kDataBrowserItemNoProperty);
        list->Sort(kName, kDataBrowserOrderIncreasing);
        state.PauseTiming();
        // Destroyed while the clock is stopped, so teardown is not counted.
        list.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AddAndSort10000ByText)->Unit(benchmark::kMillisecond);

void BM_DrawOneScreenOfRows(benchmark::State& state) {
    Scene& scene = TheScene();
    const std::vector<String> names = Names();
    const std::vector<DataBrowserItemID> ids = ItemIDs();
    TaskList list(*scene.root, names);
    list.AddItems(kItems, ids.data(), kDataBrowserItemNoProperty);
    list.Sort(kName, kDataBrowserOrderIncreasing);
    list.SetBounds(CGRectMake(0, 0, 1000, 800));
    // Drawn once untimed, keeping first-draw work out of the loop.
    Carbon::RenderWholeWindow(scene.window, scene.bitmap);
    for (auto _ : state) {
        // Marks the list dirty again, since the previous pass has already drawn it.
        HIViewSetNeedsDisplay(list.GetControlRef(), true);
        Carbon::RenderWindow(scene.window, scene.bitmap);
    }
    state.counters["rows shown"] = (800.0 - 16.0) / list.RowHeight();
}
BENCHMARK(BM_DrawOneScreenOfRows)->Unit(benchmark::kMillisecond);

} // namespace

// The final 0 keeps a platform already set in the environment. This must precede the first scene,
// which starts the GUI application.
int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
