// The calendar sync settings on large documents: the sync groups of 200
// calendars and 300 projects laid out and drawn, a section of 1,000
// children expanded and collapsed in the project list, and the sync choices
// built and asked about every task of the generated 10,000-task document
// with 5,000 tasks affected.
#include "GeneratedDocument.h"

#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Interface/Drawing/RedrawRegion.h"
#include "Mac/Interface/Sync/ICalSyncChoices.h"
#include "Mac/Interface/Sync/ICalSyncSettingsSheet.h"
#include "Mac/Sources/MerrowDocument.h"
#include "Platform/String.h"
#include "planner/support/TestMainWindow.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"
#include "storage/ICalRecord.h"

#include <Carbon/GuiApplication.h>
#include <Carbon/MacWindows.h>
#include <CoreFoundation/CFDictionary.h>
#include <CoreFoundation/CFNumber.h>
#include <CoreGraphics/CGBitmapContext.h>
#include <CoreGraphics/CGColorSpace.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using MacFramework::String;
using Vantrell::Merrow::ICalCalendar;
using Vantrell::Merrow::ICalCalendarDB;
using Vantrell::Merrow::Interface::ICalSyncChoices;
using Vantrell::Merrow::Interface::ICalSyncSettingsSheet;

ICalCalendar* AddCalendar(ICalCalendarDB& database, int index) {
    const String title = String::UTF8("Calendar " + std::to_string(index));
    const String identifier = String::UTF8("cal-" + std::to_string(index));
    const void* keys[] = {CFSTR("title"), CFSTR("read only")};
    const void* values[] = {static_cast<CFStringRef>(title), kCFBooleanFalse};
    // Keys and values pair up by position. The type callbacks make the dictionary retain its
    // contents, so the local strings need not outlive it, and the reference made here is released
    // once the database has been given the record.
    CFDictionaryRef record = CFDictionaryCreate(
        nullptr, keys, values, 2, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
    database.UpdateCalendarRecord(identifier.Get(), record);
    CFRelease(record);
    return database.FindCalendar(identifier.Get());
}

// A document with its sheet open (not shown) on a test main window; the
// calendar fetch finds no calendar application and leaves the list empty.
class SheetOn {
public:
    // The order matters: the environment is set before the GUI application and the document exist,
    // and fill runs before the window and the sheet are made, so the sheet opens on a document
    // that already has its tasks. The platform setting yields to one already in the environment,
    // while the data folder replaces any.
    explicit SheetOn(const std::function<void(MerrowDocument&)>& fill) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // The process ID keeps parallel runs apart, but two SheetOn objects in one process would
        // share this folder, and the first one destroyed would remove it from under the other.
        // Keep one alive at a time.
        mData = std::filesystem::temp_directory_path() /
                ("ical-settings-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(mData);
        ::setenv("XDG_DATA_HOME", mData.c_str(), 1);
        Carbon::EnsureGuiApplication();
        mDocument = new MerrowDocument(false);
        fill(*mDocument);
        mWindow = new TestSupport::TestMainWindow(mDocument);
        mSheet = new ICalSyncSettingsSheet(*mDocument, *mWindow);
    }
    // Takes things down in reverse: the sheet, then the window it was opened on, then the data
    // folder. The raw pointers are given up through Close, not delete.
    ~SheetOn() {
        mSheet->Close();
        mWindow->Close();
        std::error_code ignored;
        std::filesystem::remove_all(mData, ignored);
    }
    SheetOn(const SheetOn&) = delete;
    SheetOn& operator=(const SheetOn&) = delete;

    std::filesystem::path mData;
    MerrowDocument* mDocument = nullptr;
    TestSupport::TestMainWindow* mWindow = nullptr;
    ICalSyncSettingsSheet* mSheet = nullptr;
};

void BM_GroupViewLayoutAndDraw(benchmark::State& state) {
    SheetOn on([](MerrowDocument& document) {
        for (int i = 0; i < 300; ++i) {
            document.CreateWish(String::UTF8("Project " + std::to_string(i)), Wish(), 0);
        }
    });
    ICalCalendarDB& database = on.mDocument->GetICalCalendarDB();
    // 100 groups of two calendars and three projects.
    int index = 0;
    for (Wish wish = on.mDocument->FindFirstExistingWish(); wish;
         wish = wish->NextExistingSection(), ++index) {
        // Groups count from 1 and positions from 0. Project 299 lands in group 100 at position 2,
        // and below, calendar 199 lands in group 100 at position 1.
        database.NewProject(wish.GetWishID(), index / 3 + 1, index % 3);
    }
    for (int i = 0; i < 200; ++i) {
        ICalCalendar* calendar = AddCalendar(database, i);
        calendar->SetGroupNumber(i / 2 + 1);
        calendar->SetIndexInGroup(i % 2);
    }
    auto& view = on.mSheet->GetGroupView();
    view.LoadCalendars();
    view.SetBounds(CGRectMake(0, 0, 300, 400));
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    std::vector<std::uint32_t> pixels(300 * 400);
    // The context draws straight into pixels, with rows of 300 * 4 = 1200 bytes, so the vector
    // must keep its size and outlive the context. The context is released before the vector goes
    // out of scope.
    CGContextRef context = CGBitmapContextCreate(pixels.data(), 300, 400, 8, 300 * 4, space,
                                                 kCGImageAlphaPremultipliedFirst);
    MacFramework::RedrawRegion everything;
    for (auto _ : state) {
        view.LayoutGroups();
        view.DrawCustomControl(CGRectMake(0, 0, 300, 400), context, 0, everything);
    }
    CGContextRelease(context);
    CGColorSpaceRelease(space);
}
BENCHMARK(BM_GroupViewLayoutAndDraw)->Unit(benchmark::kMillisecond);

void BM_ProjectListExpandAThousandChildren(benchmark::State& state) {
    SheetOn on([](MerrowDocument& document) {
        const Wish section = document.CreateWish(String::UTF8("Big"), Wish(), 0);
        Wish last;
        for (int i = 0; i < 1000; ++i) {
            last = document.CreateWish(String::UTF8("Child " + std::to_string(i)), section, 1);
        }
    });
    auto& list = on.mSheet->GetProjectList();
    list.SetBounds(CGRectMake(0, 0, 170, 400));
    list.LoadProjects();
    for (auto _ : state) {
        // This toggle is the timed one. The second, with the clock stopped, puts the section back
        // so that each iteration starts from the same state. The iterator is fetched anew for each
        // toggle, not kept across a change to the list.
        list.ToggleBullet(list.GetProjects().begin());
        state.PauseTiming();
        list.ToggleBullet(list.GetProjects().begin());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ProjectListExpandAThousandChildren)->Unit(benchmark::kMillisecond);

void BM_ChoicesOverTheGeneratedDocument(benchmark::State& state) {
    SheetOn on([](MerrowDocument& document) { GenerateDocument(document, 10000); });
    ICalCalendarDB& database = on.mDocument->GetICalCalendarDB();
    ICalCalendar* calendar = AddCalendar(database, 0);
    calendar->SetGroupNumber(1);
    int index = 0;
    for (Wish section = on.mDocument->FindFirstExistingWish(); section;
         section = section->NextExistingSection()) {
        database.NewProject(section.GetWishID(), 1, index++);
    }
    // 5,000 synced tasks, every other task of the sections.
    int synced = 0;
    int seen = 0;
    for (Wish task = on.mDocument->FindFirstExistingWish(); task && synced < 5000;
         task = task->NextExisting()) {
        // The short circuit matters: a section head is skipped without advancing seen, so the
        // alternation counts just the tasks below heads. The loop also ends when the tasks run
        // out, which makes 5,000 a ceiling.
        if (task->GetLevel() == 1 || seen++ % 2 != 0) {
            continue;
        }
        auto* record = database.NewRecord(String::UTF8("rec-" + std::to_string(synced++)).Get(),
                                          Vantrell::Merrow::kICalTaskRecord);
        record->SetWishID(task.GetWishID());
        record->SetCalendarID(calendar->GetIdentifier());
    }
    // The sheet's groups as loaded, then undone: every pairing asks.
    on.mSheet->GetGroupView().LoadCalendars();
    // Must follow LoadCalendars, which would otherwise be free to fill the group again. The
    // calendar and all the sections were put in group 1, so emptying it undoes every pairing made
    // above.
    on.mSheet->GetGroupView().GetGroup(1).mCalendars.clear();
    on.mSheet->GetGroupView().GetGroup(1).mProjects.clear();
    std::size_t affected = 0;
    for (auto _ : state) {
        ICalSyncChoices choices(*on.mDocument, *on.mSheet);
        // Reset on each iteration, so the counter reported at the end is the figure of one pass
        // and not a sum over the run.
        affected = 0;
        for (auto& ambiguity : choices.GetAmbiguities()) {
            // Written through a reference, so the answer lands in the object that choices handed
            // out; the questions in the loop below come after every ambiguity has its answer.
            ambiguity.mChosen = ICalSyncChoices::kDeleteFromProject;
            affected += ambiguity.mAffected.size();
        }
        int answers = 0;
        for (Wish task = on.mDocument->FindLastExistingWish(); task; task = task->PrevExisting()) {
            // The sum has no meaning of its own. It uses the result of each call, and
            // DoNotOptimize then keeps the compiler from dropping the work.
            answers += choices.ShouldDelete(task) + bool(choices.GetNewProjectFor(task)) +
                       choices.ShouldPushDeleteToICal(task) +
                       choices.ShouldIgnoreDeleteFromICal(task);
        }
        benchmark::DoNotOptimize(answers);
    }
    state.counters["affected"] = double(affected);
}
BENCHMARK(BM_ChoicesOverTheGeneratedDocument)->Unit(benchmark::kMillisecond);

} // namespace

// The stock main is enough here because SheetOn prepares the environment and the GUI application
// itself.
BENCHMARK_MAIN();
