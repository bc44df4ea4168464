// The outline view on a generated document of 100,000 tasks: one screen
// scrolled (layout and drawing), Collapse All and Expand All, and the
// nearest drop place of a hovering task with the snapped image's place.
// And the first click on a task in a document just opened, against a later
// click, in documents of 1,000 and 100,000 tasks; and clicks on plain rows
// against rows with an event or a due date at 100,000 tasks.
#include "GeneratedDocument.h"
#include "SavedDocument.h"

#include "Engine/AppointmentEnumerator.h"
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishCursor.h"
#include "Engine/WishRecord.h"
#include "Interface/Controls/RootControl.h"
#include "Interface/Controls/ScrollBar.h"
#include "Interface/Documents/DocumentWindow.h"
#include "Mac/Interface/Application/MerrowApplication.h"
#include "Mac/Interface/Calendar/AppointmentList.h"
#include "Mac/Interface/Calendar/MonthPanel.h"
#include "Mac/Interface/Calendar/MonthView.h"
#include "Mac/Interface/MainWindow/MerrowWindow.h"
#include "Mac/Interface/Outline/Outline.h"
#include "Mac/Interface/Outline/OutlinePanel.h"
#include "Mac/Interface/WishList/WishDragRecord.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "STL/AppointmentRepeatRule.h"
#include "Support/CarbonDriver.h"
#include "storage/DesktopContext.h"

#include <Carbon/Compositing.h>
#include <Carbon/Drag.h>
#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <Carbon/Spelling.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <vector>

using Vantrell::Merrow::Interface::AppointmentList;
using Vantrell::Merrow::Interface::MerrowApplication;
using Vantrell::Merrow::Interface::MerrowWindow;
using Vantrell::Merrow::Interface::Outline;
using Vantrell::Merrow::Interface::WishDragRecord;

namespace {

constexpr float kWidth = 400;
constexpr float kHeight = 600;
constexpr int kTasks = 100000;

class OutlineWindow : public MacFramework::DocumentWindow {
public:
    explicit OutlineWindow(MerrowDocument* document)
        : DocumentWindow(document, kDocumentWindowClass) {}

protected:
    ~OutlineWindow() override = default;
};

// A shown window with the outline over the generated document.
class OutlineDocument {
public:
    OutlineDocument() {
        Carbon::EnsureGuiApplication();
        mDocument = new MerrowDocument(false);
        GenerateDocument(mDocument->GetDataSet(), kTasks);
        mWindow = new OutlineWindow(mDocument);
        Rect bounds{40, 40, short(40 + kHeight), short(40 + kWidth + 15)};
        SetWindowBounds(mWindow->GetWindowRef(), kWindowContentRgn, &bounds);
        mBar = std::make_unique<MacFramework::ScrollBar>(mWindow->GetRootControl(), nullptr);
        mOutline = std::make_unique<Outline>(mWindow->GetRootControl(), *mDocument, *mBar);
        mOutline->SetBounds(CGRectMake(0, 0, kWidth, kHeight));
        mOutline->SetHorizontalFrame(0, kWidth);
        mOutline->SetVerticalFrame(0, kHeight);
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
    ~OutlineDocument() {
        CGContextRelease(mScreen);
        mOutline.reset();
        mBar.reset();
        mWindow->Close();
    }
    void Render() { Carbon::RenderWindow(mWindow->GetWindowRef(), mScreen); }

    const FixedClock mClock{kGeneratedDocumentNow};
    CarbonDriver mDriver;
    MerrowDocument* mDocument;
    OutlineWindow* mWindow;
    std::unique_ptr<MacFramework::ScrollBar> mBar;
    std::unique_ptr<Outline> mOutline;
    std::vector<std::uint8_t> mPixels;
    CGContextRef mScreen = nullptr;
};

void OutlineScrollScreen(benchmark::State& state) {
    OutlineDocument document;
    Outline& outline = *document.mOutline;
    outline.SetScrollOffset(outline.GetMaximumScrollPosition() / 2);
    document.Render();
    bool down = true;
    for (auto _ : state) {
        outline.HandleScrollAction(*document.mBar,
                                   down ? kControlPageDownPart : kControlPageUpPart);
        down = !down;
        document.Render();
    }
}
BENCHMARK(OutlineScrollScreen)->Unit(benchmark::kMillisecond);

void PerformCommand(Outline& outline, UInt32 code) {
    HICommand command{};
    command.commandID = code;
    outline.ProcessCommand(command, 0);
}

// The command as a person gives it, with its undoable step; the opposite
// command, which puts the outline back for the next round, is not timed.
void OutlineCommandAll(benchmark::State& state, UInt32 code, UInt32 opposite) {
    OutlineDocument document;
    Outline& outline = *document.mOutline;
    for (auto _ : state) {
        PerformCommand(outline, code);
        state.PauseTiming();
        PerformCommand(outline, opposite);
        state.ResumeTiming();
    }
}

void OutlineCollapseAll(benchmark::State& state) {
    OutlineCommandAll(state, 'ClAl', 'ExAl');
}
BENCHMARK(OutlineCollapseAll)->Unit(benchmark::kMillisecond);

void OutlineExpandAll(benchmark::State& state) {
    OutlineCommandAll(state, 'ExAl', 'ClAl');
}
BENCHMARK(OutlineExpandAll)->Unit(benchmark::kMillisecond);

void OutlineNearestDropPlace(benchmark::State& state) {
    OutlineDocument document;
    Outline& outline = *document.mOutline;
    outline.SetScrollOffset(outline.GetMaximumScrollPosition() / 2);
    std::unique_ptr<WishCursor> cursor = outline.GetCursor()->Clone();
    cursor->GotoFirst();
    DragRef drag = nullptr;
    NewDrag(&drag);
    WishDragRecord(cursor->GetWish()).AddToDrag(drag, 1);
    Point global{};
    outline.ViewToGlobalCoordinates(CGPointMake(40, kHeight / 2), global);
    const Rect bullet{global.v, global.h, short(global.v + 10), short(global.h + 10)};
    SetDragItemBounds(drag, 1, &bullet);
    for (auto _ : state) {
        benchmark::DoNotOptimize(outline.GetNearestDropLocation(drag));
    }
    DisposeDrag(drag);
}
BENCHMARK(OutlineNearestDropPlace)->Unit(benchmark::kMicrosecond);

// Clicks the name of the outline's row (counted from 0 at the top) as a
// person does.
// The task of the outline's row, counted from 0 at the top.
Wish WishAtRow(MerrowWindow& window, int row) {
    std::unique_ptr<WishCursor> cursor = window.GetOutlinePanel().GetOutline().GetCursor()->Clone();
    cursor->GotoFirst();
    for (int i = 0; i < row && cursor->IsCursorValid(); ++i) {
        cursor->Next();
    }
    return cursor->GetWish();
}

void SelectRow(CarbonDriver& driver, MerrowWindow& window, int row) {
    Outline& outline = window.GetOutlinePanel().GetOutline();
    const Wish wish = WishAtRow(window, row);
    const CGRect bounds = outline.GetWishBounds(wish.GetWishID());
    CGRect name{};
    outline.GetWidgetBounds(wish, bounds, Outline::kName, name);
    driver.Click(outline.GetControlRef(),
                 CGPointMake(name.origin.x + 10, name.origin.y + bounds.size.height / 2));
    if (outline.GetContext().GetSelectedWish() != wish) {
        throw std::logic_error("the click selected no task");
    }
}

// The click, and the window composited whole.
void ClickRow(CarbonDriver& driver, MerrowWindow& window, int row) {
    SelectRow(driver, window, row);
    CompositeWholeWindow(window.GetWindowRef());
}

// A saved document opened as a person opens it (the application reads the
// file into a new main window, shown and composited), then a click on a
// task's name, the first in the window or (later) one after a first click
// on another task. Neither the opening nor an earlier click is timed. CPU
// time, as the target is the program's own work.
void OutlineSelection(benchmark::State& state, bool first) {
    ::setenv("XDG_DATA_HOME", BenchmarkScratchFolder().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", BenchmarkScratchFolder().c_str(), 1);
    Carbon::EnsureGuiApplication();
    const std::filesystem::path path = SavedGeneratedDocument(static_cast<int>(state.range(0)));
    MerrowApplication application;
    CarbonDriver driver;
    for (auto _ : state) {
        state.PauseTiming();
        // As in a program just started, the spell checker, which the name
        // a click edits uses, is made anew.
        Carbon::SetSpellCheckerFactory(nullptr);
        Carbon::InstallEnchantSpelling();
        application.GetDocumentOpener().OpenFile(path, false, MacFramework::String());
        auto* window =
            dynamic_cast<MerrowWindow*>(MerrowDocument::AllDocuments().at(0)->GetWindow());
        CompositeWholeWindow(window->GetWindowRef());
        // What the opening left queued runs before a person's click can.
        driver.Pump();
        CompositeWholeWindow(window->GetWindowRef());
        if (!first) {
            ClickRow(driver, *window, 1);
        }
        state.ResumeTiming();
        ClickRow(driver, *window, 3);
        state.PauseTiming();
        MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
        state.ResumeTiming();
    }
}

void OutlineFirstSelection(benchmark::State& state) {
    OutlineSelection(state, true);
}
BENCHMARK(OutlineFirstSelection)
    ->Arg(1000)
    ->Arg(100000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

void OutlineLaterSelection(benchmark::State& state) {
    OutlineSelection(state, false);
}
BENCHMARK(OutlineLaterSelection)
    ->Arg(1000)
    ->Arg(100000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The rows of the generated document's first section by what they show:
// plain tasks, tasks with an event (one weekly, one daily) and tasks with a
// due date, each pair in the row's own place in the outline. A day of the
// generated document's month holds thousands of events and its cell shows
// the first: the last kind is a row whose event is moved to the first place
// of every day, so that every cell of the month shows its box, in turn
// with a plain row.
enum RowKind { kPlainRow, kEventRow, kDueDateRow, kShownEventRow };
constexpr int kRowsOfKind[][2] = {{5, 6}, {1, 11}, {2, 12}, {1, 5}};

// Moves the event of the row's task to daily from a few minutes before
// midnight, the first occurrence of every day, and checks that the month
// shows it.
void ShowEventEveryDay(MerrowWindow& window, int row) {
    const Wish wish = WishAtRow(window, row);
    for (auto events = wish->GetContext().AppointmentsForWish(wish.GetWishID()); events->IsValid();
         events->Next()) {
        AppointmentRecord* event = events->GetAppointment();
        event->SetStartTime(Time(Date(2026, 2, 1, 23, 58)));
        event->SetDuration(Minutes(5));
        event->SetRepeatType(kRepeatDaily);
    }
    CompositeWholeWindow(window.GetWindowRef());
    const AppointmentList& day = window.GetMonthPanel().GetMonthView().GetDayList(15);
    if (day.GetShownCount() == 0 ||
        day.GetLayoutInfos().front().mAppointment->GetWishID() != wish.GetWishID()) {
        throw std::logic_error("the month does not show the row's event");
    }
}

// Clicks on two rows of one kind in turn, in a document opened as a person
// opens it, each click followed by what it changed composited as the
// screen paints it (only what needs display, into the window's bitmap).
// Nothing before the first timed click is timed. CPU time, as the target
// is the program's own work.
void OutlineSelectionOfRow(benchmark::State& state) {
    ::setenv("XDG_DATA_HOME", BenchmarkScratchFolder().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", BenchmarkScratchFolder().c_str(), 1);
    Carbon::EnsureGuiApplication();
    const FixedClock clock{kGeneratedDocumentNow};
    const std::filesystem::path path = SavedGeneratedDocument(kTasks);
    const auto& rows = kRowsOfKind[state.range(0)];
    MerrowApplication application;
    CarbonDriver driver;
    application.GetDocumentOpener().OpenFile(path, false, MacFramework::String());
    auto* window = dynamic_cast<MerrowWindow*>(MerrowDocument::AllDocuments().at(0)->GetWindow());
    WindowRef ref = window->GetWindowRef();
    Rect structure{};
    GetWindowBounds(ref, kWindowStructureRgn, &structure);
    const int width = structure.right - structure.left;
    const int height = structure.bottom - structure.top;
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    CGContextRef screen =
        CGBitmapContextCreate(pixels.data(), std::size_t(width), std::size_t(height), 8,
                              std::size_t(width) * 4, space, kCGImageAlphaPremultipliedFirst);
    CGColorSpaceRelease(space);
    CGContextTranslateCTM(screen, 0, height);
    CGContextScaleCTM(screen, 1, -1);
    Carbon::RenderWholeWindow(ref, screen);
    driver.Pump();
    if (state.range(0) == kShownEventRow) {
        ShowEventEveryDay(*window, rows[0]);
        Carbon::RenderWholeWindow(ref, screen);
    }
    SelectRow(driver, *window, rows[1]);
    Carbon::RenderWindow(ref, screen);
    int next = 0;
    for (auto _ : state) {
        SelectRow(driver, *window, rows[next]);
        Carbon::RenderWindow(ref, screen);
        next = 1 - next;
    }
    CGContextRelease(screen);
    MacFramework::DocumentWindow::CloseAllDocumentWindowsWithoutSaving();
}
BENCHMARK(OutlineSelectionOfRow)
    ->ArgName("kind")
    ->Arg(kPlainRow)
    ->Arg(kEventRow)
    ->Arg(kDueDateRow)
    ->Arg(kShownEventRow)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
