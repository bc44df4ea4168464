// The HotSync menu and history: the menu's user items rebuilt for 100
// HotSync users over the stand-in user library in process, the same
// library calls made through HotSyncBridge (a child over pipes, as a
// process that cannot load the library makes them), and the history sheet
// built and sorted for a document with 2,000 sync partners.
#include "Mac/Interface/HotSync/HotSyncMenu.h"
#include "Mac/Interface/HotSync/SyncStatusSheet.h"

#include "Engine/SyncInfoRecord.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "Vantrell/HotSync/ProxyLibrary.h"
#include "storage/DesktopSyncDatabase.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/Menus.h>
#include <CoreFoundation/CFString.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

using Vantrell::Merrow::Interface::SyncStatusSheet;

namespace fs = std::filesystem;

namespace {

// A scratch HotSync root with 100 users, for the whole run.
void MakeUsers() {
    static const fs::path root = [] {
        fs::path folder =
            fs::temp_directory_path() / ("merrow-hotsync-bench-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        std::ofstream users(folder / "Users");
        for (int i = 1; i <= 100; ++i) {
            users << i << "\tUser " << i << "\tuser" << i << "\n";
        }
        return folder;
    }();
    ::setenv("MERROW_HOTSYNC_ROOT", root.c_str(), 1);
}

void BM_PopulateMenuWith100Users(benchmark::State& state) {
    MakeUsers();
    Vantrell::Merrow::HotSyncMenu menu;
    for (auto _ : state) {
        Carbon::PopulateMenu(menu.GetMenuRef(), kMenuContextPullDown);
    }
    state.counters["items"] = CountMenuItems(menu.GetMenuRef());
}
BENCHMARK(BM_PopulateMenuWith100Users)->Unit(benchmark::kMillisecond);

// What the menu asks the library when it opens (the count, then each
// user's ID and name), through the bridge.
void BM_MenuCallsFor100UsersThroughBridge(benchmark::State& state) {
    MakeUsers();
    Vantrell::HotSync::ProxyLibrary bridge(MERROW_BENCHMARK_HOTSYNC_BRIDGE);
    if (!bridge.IsAvailable()) {
        state.SkipWithError("HotSyncBridge does not answer");
        return;
    }
    for (auto _ : state) {
        std::uint16_t count = 0;
        bridge.GetUserCount(count);
        for (std::uint16_t index = 0; index < count; ++index) {
            std::uint32_t id = 0;
            bridge.GetUserID(index, id);
            CFStringRef name = nullptr;
            if (bridge.CopyUserNameByID(id, name) == 0 && name != nullptr) {
                CFRelease(name);
            }
        }
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_MenuCallsFor100UsersThroughBridge)->Unit(benchmark::kMillisecond);

class Window : public MacFramework::DocumentWindow {
public:
    explicit Window(MerrowDocument* document)
        : DocumentWindow(document, kDocumentWindowClass) {}

protected:
    ~Window() override = default;
};

void BM_BuildHistoryOf2000Partners(benchmark::State& state) {
    auto* document = new MerrowDocument(false);
    auto* window = new Window(document);
    for (ContextID partner = 1; partner <= 2000; ++partner) {
        auto record = document->GetSyncDB().LookupSyncInfo(partner * 7919 % 100003);
        record->SetRemoteDescription(
            MacFramework::String::UTF8("Partner " + std::to_string(partner)));
        record->StoreLastSyncTime(Time(static_cast<std::int32_t>(partner * 104729 % 1000003)));
    }
    for (auto _ : state) {
        auto* sheet = new SyncStatusSheet(*document);
        benchmark::DoNotOptimize(sheet);
        sheet->Close();
    }
    window->Close();
}
BENCHMARK(BM_BuildHistoryOf2000Partners)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("MERROW_HOTSYNC_LIBRARY", MERROW_BENCHMARK_HOTSYNC_LIBRARY, 1);
    Carbon::EnsureGuiApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
