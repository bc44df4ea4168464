// The size requests of the standard controls: the optimal bounds of 1,000
// titled push buttons (each title measured in the theme font), asked of the
// toolbox and through the framework's geometry.
#include "Interface/Control.h"
#include "Interface/PushButton.h"

#include <Carbon/ButtonControls.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFString.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace MacFramework;

namespace {

constexpr int kButtons = 1000;

class Root : public Control {
public:
    explicit Root(ControlRef content)
        : Control((Carbon::RetainView(content), content)) {}
};

CFStringRef Title(int i) {
    std::string text = "Synchronize calendar " + std::to_string(i);
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

void BM_PushButtonOptimalBounds(benchmark::State& state) {
    Carbon::EnsureGuiApplication();
    std::vector<ControlRef> buttons;
    Rect bounds{0, 0, 20, 120};
    for (int i = 0; i < kButtons; ++i) {
        CFStringRef title = Title(i);
        ControlRef button = nullptr;
        CreatePushButtonControl(nullptr, &bounds, title, &button);
        CFRelease(title);
        buttons.push_back(button);
    }
    for (auto _ : state) {
        for (ControlRef button : buttons) {
            HIRect optimal;
            float baseline = 0;
            HIViewGetOptimalBounds(button, &optimal, &baseline);
            benchmark::DoNotOptimize(optimal);
        }
    }
    for (ControlRef button : buttons) {
        Carbon::ReleaseView(button);
    }
}
BENCHMARK(BM_PushButtonOptimalBounds)->Unit(benchmark::kMillisecond);

void BM_PushButtonGeometry(benchmark::State& state) {
    Carbon::EnsureGuiApplication();
    Rect windowBounds{50, 50, 650, 850};
    WindowRef window = nullptr;
    CreateNewWindow(kDocumentWindowClass, kWindowStandardDocumentAttributes, &windowBounds,
                    &window);
    HIViewRef content = nullptr;
    HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &content);
    auto root = std::make_unique<Root>(content);
    std::vector<std::unique_ptr<PushButton>> buttons;
    for (int i = 0; i < kButtons; ++i) {
        CFStringRef title = Title(i);
        buttons.push_back(std::make_unique<PushButton>(*root, title, 'sync', false));
        CFRelease(title);
    }
    for (auto _ : state) {
        for (auto& button : buttons) {
            button->InvalidateGeometry();
            benchmark::DoNotOptimize(button->GetGeometry().mIdealWidth);
        }
    }
    buttons.clear();
    root.reset();
    DisposeWindow(window);
}
BENCHMARK(BM_PushButtonGeometry)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
