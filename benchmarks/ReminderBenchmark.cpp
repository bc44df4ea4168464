// The reminder window's refresh with 200 reminders: the list's rows made
// again (check boxes with real text, dates, places, priority bars) and the
// window fitted to them.
#include "Engine/Date.h"
#include "Engine/ReminderDatabase.h"
#include "Engine/ReminderRecord.h"
#include "Engine/WishRecord.h"
#include "Mac/Sources/ReminderDocument.h"
#include "Mac/Sources/ReminderWindow.h"
#include "Platform/String.h"
#include "storage/DesktopContext.h"

#include <Carbon/GuiApplication.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

using namespace Vantrell::Merrow;

namespace {

constexpr int kReminders = 200;

// A document of 200 due tasks in 20 sections, each with a reminder.
class BenchmarkDocument : public ReminderDocument {
public:
    BenchmarkDocument() {
        mContext.SetRemindersOn(true);
        mContext.SetPlaySound(false);
        const Time start = Date(2026, 12, 14, 9, 0);
        Wish previous;
        for (int i = 0; i < kReminders; ++i) {
            // A section head every ten tasks, each in its own hue.
            Wish wish = mContext.CreateBlankWish(0);
            wish->SetName(MacFramework::String::UTF8("Task " + std::to_string(i) +
                                                     " that is due this morning"));
            if (i % 10 != 0) {
                wish->PlaceAfter(previous, 2);
            } else {
                wish->StoreHue(static_cast<std::uint16_t>(i * 3277));
            }
            previous = wish;
            auto* reminder = new ReminderRecord(mContext.GetReminderDB(), wish->GetWishID());
            reminder->SetDueDate(start + i);
            reminder->SetPriority((i % 10) / 10.0);
        }
    }

    DesktopContext& GetDataSet() override { return mContext; }
    void UpdateReminders() override {}
    void ReminderWindowIsClosing() override {}
    MacFramework::Window* GetMainWindow() const override { return nullptr; }
    OSStatus ProcessCommand(const HICommand&, UInt32) override { return eventNotHandledErr; }
    OSStatus UpdateMenuCommandStatus(const HICommand&) override { return eventNotHandledErr; }

    DesktopContext mContext{false};
};

void BM_RefreshTwoHundredReminders(benchmark::State& state) {
    Carbon::EnsureGuiApplication();
    BenchmarkDocument document;
    auto* window = new ReminderWindow(document);
    window->InitialDisplay(kWindowAlertPositionOnMainScreen, true);
    for (auto _ : state) {
        window->Refresh();
    }
    window->Close();
}
BENCHMARK(BM_RefreshTwoHundredReminders)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
