// The task page of the details pane on the sample document: the refill
// after a selection change (every field, and the next-occurrence menu of a
// task whose daily event runs over two years), and one key typed in the
// task's name with the redraw of what changed.
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/TextView.h"
#include "Mac/Interface/Details/TaskDetails.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "STL/AppointmentRepeatRule.h"
#include "planner/support/TestMainWindow.h"

#include <Carbon/CarbonEvents.h>
#include <Carbon/Compositing.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/HITextView.h>
#include <Carbon/MacWindows.h>
#include <Carbon/TextEditing.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

using Vantrell::Merrow::Interface::TaskDetails;

namespace {

// The sample document in a shown window holding a laid-out task page, with
// a task done daily from a year ago to a year ahead.
class Page {
public:
    Page() {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // Qt reads the platform variable when the application object is created, so it has to be
        // set before this call. The zero passed to setenv keeps a value the caller has already
        // set.
        Carbon::EnsureGuiApplication();
        Carbon::InstallQtTextEditing();
        mDocument = new MerrowDocument(true);
        mWindow = new TestSupport::TestMainWindow(mDocument);
        // A Rect lists top, left, bottom, right: the content is 480 - 60 = 420 wide and 420 - 60 =
        // 360 high, the size the details view is given below.
        const Rect bounds{60, 60, 420, 480};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
        mDetails = &mWindow->AddView<TaskDetails>(*mDocument);
        mDetails->SetBounds(CGRectMake(0, 0, 420, 360));
        ShowWindow(mWindow->GetWindowRef());
        SelectWindow(mWindow->GetWindowRef());

        mDaily = mDocument->CreateWish(MacFramework::String::UTF8("Stretch"), Wish(), 0);
        mDaily->SetWishScheduleType(kScheduleByCalendar);
        mDaily->SetWishLastDone(Time::Now());
        // The event starts 365 * 1440 = 525,600 minutes before now and repeats daily until as long
        // after it, about 730 days in all.
        auto event = mDocument->CreateAppointment(mDaily->GetWishID(),
                                                  Time::Now() - Minutes(365 * 1440), true, 0);
        event->SetRepeatType(kRepeatDaily);
        event->SetRepeatLastTime(Time::Now() + Minutes(365 * 1440));
        // This task is not created here, so the document must already hold one of that name.
        mOther = mDocument->FindWishByName("Meditate");
    }
    // The code is Carbon's kAENo, the answer that declines saving the changed document.
    ~Page() { mWindow->HandleCloseRequest('no  ', nullptr); }
    Page(const Page&) = delete;
    Page& operator=(const Page&) = delete;

    // Declared first, so the clock is in place before the constructor body asks for the time, and
    // still there while the destructor body closes the window.
    FixedClock mClock{Date(2026, 3, 2, 10, 0)};
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
    TaskDetails* mDetails = nullptr;
    Wish mDaily;
    Wish mOther;
};

void SelectionRefill(benchmark::State& state) {
    Page page;
    bool daily = false;
    for (auto _ : state) {
        // The flag flips before it is used: the first pass selects the daily task, the second the
        // other one, and so on. No pass selects the task that is already selected, and the
        // reported time is an average over both tasks.
        daily = !daily;
        page.mDocument->Select(daily ? page.mDaily : page.mOther);
    }
}
BENCHMARK(SelectionRefill)->Unit(benchmark::kMillisecond);

void KeystrokeInTheName(benchmark::State& state) {
    Page page;
    page.mDocument->Select(page.mDaily);
    MacFramework::TextView& name = page.mDetails->GetNameView();
    name.GrabKeyboardFocus();
    // Start and end are both the end of the text, so the selection is empty and a key adds a
    // letter instead of replacing the name.
    TXNSetSelection(name.GetTXNObject(), kTXNEndOffset, kTXNEndOffset);

    WindowRef window = page.mWindow->GetWindowRef();
    Rect structure{};
    GetWindowBounds(window, kWindowStructureRgn, &structure);
    int width = structure.right - structure.left, height = structure.bottom - structure.top;
    // Four bytes for each pixel, in rows of width * 4 with no padding, as the bitmap context below
    // is told. The context draws into this memory without owning it, so the vector must outlive
    // it.
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 4));
    CGColorSpaceRef rgb = CGColorSpaceCreateDeviceRGB();
    CGContextRef context = CGBitmapContextCreate(pixels.data(), width, height, 8, width * 4, rgb,
                                                 kCGImageAlphaPremultipliedFirst);
    // The first full drawing is done outside the loop, which leaves the timed redraws only what a
    // key changed.
    Carbon::RenderWholeWindow(window, context);

    UInt32 code = 0, modifiers = 0;
    UniChar character = 'k';
    for (auto _ : state) {
        EventRef key = nullptr;
        CreateEvent(nullptr, kEventClassKeyboard, kEventRawKeyDown, 0, kEventAttributeUserEvent,
                    &key);
        SetEventParameter(key, kEventParamKeyCode, typeUInt32, sizeof(code), &code);
        SetEventParameter(key, kEventParamKeyModifiers, typeUInt32, sizeof(modifiers), &modifiers);
        SetEventParameter(key, kEventParamKeyUnicodes, typeUnicodeText, sizeof(character),
                          &character);
        SendEventToEventTarget(key, GetApplicationEventTarget());
        // CreateEvent hands over a reference, so each pass has to give its own back.
        ReleaseEvent(key);
        Carbon::RenderWindow(window, context);
    }
    CGContextRelease(context);
    CGColorSpaceRelease(rgb);
}
BENCHMARK(KeystrokeInTheName)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
