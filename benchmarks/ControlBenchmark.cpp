// The size requests of the standard controls: the optimal bounds of 1,000
// titled push buttons, each title measured in the theme font.
#include <Carbon/ButtonControls.h>
#include <Carbon/GuiApplication.h>
#include <CoreFoundation/CFString.h>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kButtons = 1000;

// The caller owns the returned string and must release it. The number makes every title different,
// so one measured width can't serve for all.
CFStringRef Title(int i) {
    std::string text = "Synchronize calendar " + std::to_string(i);
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text.data()),
                                   static_cast<CFIndex>(text.size()), kCFStringEncodingUTF8, false);
}

void BM_PushButtonOptimalBounds(benchmark::State& state) {
    Carbon::EnsureGuiApplication();
    std::vector<ControlRef> buttons;
    // Top, left, bottom, right: 120 wide and 20 high.
    Rect bounds{0, 0, 20, 120};
    for (int i = 0; i < kButtons; ++i) {
        CFStringRef title = Title(i);
        ControlRef button = nullptr;
        // Made without a window, so the buttons are released by hand at the end.
        CreatePushButtonControl(nullptr, &bounds, title, &button);
        CFRelease(title);
        buttons.push_back(button);
    }
    for (auto _ : state) {
        // One iteration measures all 1,000 buttons, so a result of 5 ms means 5 microseconds a
        // button.
        for (ControlRef button : buttons) {
            HIRect optimal;
            float baseline = 0;
            HIViewGetOptimalBounds(button, &optimal, &baseline);
            // Keeps the compiler from dropping the unused result.
            benchmark::DoNotOptimize(optimal);
        }
    }
    for (ControlRef button : buttons) {
        Carbon::ReleaseView(button);
    }
}
BENCHMARK(BM_PushButtonOptimalBounds)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
