// The To Do list panel over the generated 10,000-task document, unlocked: a
// task ticked in its list, through to the list in its new order (the
// check-off with its script lookup, the queued update's priority
// computation and the list laid out again); and the list alone rebuilt over
// the stored order.
#include "GeneratedDocument.h"

#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishCursor.h"
#include "Interface/Controls/Control.h"
#include "Mac/Interface/Common/MainWindowServices.h"
#include "Mac/Interface/WishList/ToDoListPanel.h"
#include "Mac/Interface/WishList/UICheckBoxAction.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Controls.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using Vantrell::Merrow::Interface::AppointmentModificationCheck;
using Vantrell::Merrow::Interface::MainWindowServices;
using Vantrell::Merrow::Interface::MerrowPieChart;
using Vantrell::Merrow::Interface::ToDoListPanel;
using Vantrell::Merrow::Interface::WishList;

namespace {

// The window's content view as the root of the panel's tree.
class ContentRoot : public MacFramework::Control {
public:
    explicit ContentRoot(ControlRef content)
        : Control((Carbon::RetainView(content), content)) {}
};

// A bare window's answers: it shows no details and edits no events.
class NoWindowServices : public MainWindowServices {
public:
    NoWindowServices() = default;
    NoWindowServices(const NoWindowServices&) = delete;
    NoWindowServices& operator=(const NoWindowServices&) = delete;
    virtual ~NoWindowServices() = default;

    void DisplayWishTimePanel(const Wish&) override {}
    void DisplayWishNotesPanel(const Wish&) override {}
    AppointmentModificationCheck* GetAppointmentModificationCheck() override { return nullptr; }
    void RegisterPieChart(MerrowPieChart*) override {}
    void UnregisterPieChart(MerrowPieChart*) override {}
    Vantrell::Image* GetToplevelGraphic(int) override { return nullptr; }
};

void BM_TickToNewOrderInAnUnlockedList(benchmark::State& state) {
    // No completed-task script: the hook looks for one and finds none.
    ::setenv("XDG_DATA_HOME", BenchmarkScratchFolder().c_str(), 1);
    Carbon::EnsureGuiApplication();
    const FixedClock clock(kGeneratedDocumentNow);
    auto* document = new MerrowDocument(false);
    DesktopContext& context = document->GetDataSet();
    GenerateDocument(context, 10000);

    Rect bounds{100, 100, 700, 600};
    WindowRef window = nullptr;
    CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &bounds, &window);
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
    {
        ContentRoot root(content);
        NoWindowServices services;
        ToDoListPanel panel(root, *document, services);
        panel.SetBounds(CGRectMake(0, 0, 500, 600));
        panel.SetHorizontalFrame(0, 500);
        panel.SetVerticalFrame(0, 600);
        panel.GetLockToggle().SetIsLocked(false);
        panel.Update();
        WishList& list = panel.GetWishList();
        const std::unique_ptr<WishCursor> first = list.GetCursor()->Clone();
        first->GotoFirst();
        const Wish task = first->GetWish();
        for (auto _ : state) {
            context.Perform(MacFramework::String::UTF8("Check Box"),
                            std::make_unique<WishList::UICheckBoxAction>(context, task, list));
            RunCurrentEventLoop(kEventDurationNoWait);
            if (panel.IsUpdatePending()) {
                state.SkipWithError("the update did not run");
                break;
            }
        }
    }
    DisposeWindow(window);
    document->Close();
}
BENCHMARK(BM_TickToNewOrderInAnUnlockedList)->Unit(benchmark::kMillisecond);

// The list of the same panel rebuilt over the priorities an update stored:
// a new cursor on the stored order and the rows laid out again, the
// priority computation left out.
void BM_ListRebuiltAfterAnUpdate(benchmark::State& state) {
    Carbon::EnsureGuiApplication();
    const FixedClock clock(kGeneratedDocumentNow);
    auto* document = new MerrowDocument(false);
    GenerateDocument(document->GetDataSet(), 10000);

    Rect bounds{100, 100, 700, 600};
    WindowRef window = nullptr;
    CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &bounds, &window);
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
    {
        ContentRoot root(content);
        NoWindowServices services;
        ToDoListPanel panel(root, *document, services);
        panel.SetBounds(CGRectMake(0, 0, 500, 600));
        panel.SetHorizontalFrame(0, 500);
        panel.SetVerticalFrame(0, 600);
        panel.Update();
        // The tasks the To Do order holds: those due or eligible.
        const std::unique_ptr<WishCursor> rows = panel.GetWishList().GetCursor()->Clone();
        int count = 0;
        for (rows->GotoFirst(); rows->IsCursorValid(); rows->Next()) {
            ++count;
        }
        state.counters["rows"] = count;
        for (auto _ : state) {
            panel.UpdatedContext();
        }
    }
    DisposeWindow(window);
    document->Close();
}
BENCHMARK(BM_ListRebuiltAfterAnUpdate)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
