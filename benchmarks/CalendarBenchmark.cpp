// The calendars on the sample document with 2,000 more events over three
// months, a tenth of them repeating daily: the month view drawn with its 31
// day lists laid out, the week view drawn with its seven, and a day list of
// 50 events drawn on its own.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/WishRecord.h"
#include "Mac/Interface/Calendar/AppointmentList.h"
#include "Mac/Interface/Calendar/MonthView.h"
#include "Mac/Interface/Calendar/WeekView.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "STL/AppointmentRepeatRule.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

using Vantrell::Merrow::Interface::AppointmentList;
using Vantrell::Merrow::Interface::MonthView;
using Vantrell::Merrow::Interface::WeekView;

namespace {

// A shown window holding the view under test, over the sample document and
// its generated events.
class Calendar {
public:
    Calendar() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The platform must be chosen before this call creates the application. The 0 passed to
        // setenv keeps a platform already set in the environment.
        Carbon::EnsureGuiApplication();
        mDocument = new MerrowDocument(true);
        mWindow = new TestSupport::TestMainWindow(mDocument);
        // The content is 800 wide and 600 high, which the views under test fill exactly.
        const Rect bounds{40, 40, 40 + 600, 40 + 800};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
        ShowWindow(mWindow->GetWindowRef());
        std::vector<Wish> tasks;
        for (int i = 0; i < 20; ++i) {
            Wish task = mDocument->CreateWish(
                MacFramework::String::UTF8("Generated task " + std::to_string(i)), Wish(), 0);
            task->SetWishScheduleType(kScheduleByCalendar);
            tasks.push_back(task);
        }
        // 2,000 events over March to May, every tenth a daily series.
        for (int i = 0; i < 2000; ++i) {
            // The day comes from i % 90 and the time from i % 12. For i = 100 that is day 10 and
            // 200 minutes after 7:00: March 11 at 10:20. The last day reached is May 29, the
            // latest start 16:10.
            const Time start =
                Time(Date(2026, 3, 1, 7, 0)) + Minutes((i % 90) * 1440 + (i % 12) * 50);
            // The twenty tasks take turns, 100 events each. Since every tenth event repeats, all
            // 200 series fall to tasks 0 and 10.
            auto event = mDocument->CreateAppointment(tasks[i % tasks.size()]->GetWishID(), start,
                                                      i % 7 != 0, 0);
            // Durations cycle through 30, 45, 60 and 75 minutes.
            event->SetDuration(Minutes(30 + (i % 4) * 15));
            if (i % 10 == 0) {
                event->SetRepeatType(kRepeatDaily);
                // Series start only on days 0, 10, up to 80, as i is a multiple of 10. The last
                // ones begin on May 20 and end on June 9, so none reaches the June 10 list
                // measured below. A longer span would add events to that list.
                event->SetRepeatLastTime(start + Minutes(20 * 1440));
            }
        }
    }
    ~Calendar() { mWindow->HandleCloseRequest('no  ', nullptr); }
    Calendar(const Calendar&) = delete;
    Calendar& operator=(const Calendar&) = delete;

    // Draws the whole window into a bitmap as the screen would.
    void Draw(benchmark::State& state) {
        WindowRef window = mWindow->GetWindowRef();
        Rect structure{};
        GetWindowBounds(window, kWindowStructureRgn, &structure);
        const int width = structure.right - structure.left;
        const int height = structure.bottom - structure.top;
        std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 4));
        CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
        // The context writes into the vector's memory, so it is released below before the vector
        // goes out of scope.
        CGContextRef context = CGBitmapContextCreate(pixels.data(), width, height, 8, width * 4,
                                                     rgb, kCGImageAlphaPremultipliedFirst);
        // Only this loop is timed; the document, the view and the bitmap are made before it.
        for (auto _ : state) {
            Carbon::RenderWholeWindow(window, context);
        }
        CGContextRelease(context);
        CGColorSpaceRelease(rgb);
    }

    // Declared first, so the date is fixed before the constructor's body makes the document and
    // its window.
    FixedClock mClock{Date(2026, 3, 2, 10, 0)};
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
};

void MonthViewDraw(benchmark::State& state) {
    Calendar calendar;
    MonthView& view = calendar.mWindow->AddView<MonthView>(*calendar.mDocument);
    view.SetBounds(CGRectMake(0, 0, 800, 600));
    calendar.Draw(state);
}
BENCHMARK(MonthViewDraw)->Unit(benchmark::kMillisecond);

void WeekViewDraw(benchmark::State& state) {
    Calendar calendar;
    // The generated events are dense here: each day from March 2 to 8 has 23 that start on it, and
    // a repeat of each of the 23 series begun on March 1.
    WeekView& view =
        calendar.mWindow->AddView<WeekView>(*calendar.mDocument, Time(Date(2026, 3, 2, 0, 0)));
    view.SetBounds(CGRectMake(0, 0, 800, 600));
    calendar.Draw(state);
}
BENCHMARK(WeekViewDraw)->Unit(benchmark::kMillisecond);

void DayListOfFiftyEventsDraw(benchmark::State& state) {
    Calendar calendar;
    Wish task = calendar.mDocument->FindWishByName("Vacuum");
    for (int i = 0; i < 50; ++i) {
        // Starts run every 15 minutes from 6:00 to 18:15, so all fifty fall inside the list's one
        // day.
        calendar.mDocument->CreateAppointment(
            task->GetWishID(), Time(Date(2026, 6, 10, 6, 0)) + Minutes(i * 15), true, 0);
    }
    AppointmentList& list = calendar.mWindow->AddView<AppointmentList>(
        *calendar.mDocument, Time(Date(2026, 6, 10, 0, 0)), Time(Date(2026, 6, 11, 0, 0)));
    list.SetBounds(CGRectMake(0, 0, 800, 600));
    calendar.Draw(state);
    // Reports how many events the list laid out, so that a change in the data shows beside the
    // time.
    state.counters["events"] = double(list.GetLayoutInfos().size());
}
BENCHMARK(DayListOfFiftyEventsDraw)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
