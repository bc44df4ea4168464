// The To Do list: recomputing the priorities of a generated document of
// 1,000 to 100,000 tasks in 50 sections, with places, routine, calendar and
// due-date tasks, and a To Do cursor attached; and walking that cursor for
// one place. The first recompute (every due flag changes and is broadcast)
// is timed apart from the steady state.
//
//   build/release/benchmarks/MerrowBenchmarks --benchmark_filter=ToDo
#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/Hours.h"
#include "Engine/PlaceRecord.h"
#include "Engine/Prioritizer.h"
#include "Engine/PrioritizerBase.h"
#include "Engine/PriorityList.h"
#include "Engine/ProgressMonitor.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishPriorityCursor.h"
#include "Engine/WishRecord.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "storage/DesktopContext.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

const Time kNow = Date(2026, 3, 2, 10, 0);
constexpr int kSections = 50;
constexpr int kPlaces = 10;

// One generated document with its stored To Do list and a cursor on it.
struct Document {
    explicit Document(int tasks);

    FixedClock mClock{kNow};
    DesktopContext mContext{false};
    std::vector<Place> mPlaces;
    PriorityList mList{mContext};
    std::unique_ptr<WishPriorityCursor> mCursor;
};

Document::Document(int tasks)
    : mContext(false) {
    std::mt19937 random(12345);
    for (int p = 0; p < kPlaces; ++p) {
        Place place = mContext.CreatePlace(
            MacFramework::String::UTF8(("Place " + std::to_string(p)).c_str()), 0);
        Hours hours;
        if (p % 3 == 1) {
            hours.SetAlwaysClosed();
            hours.SetRange(1, 5, 9 * 60, 17 * 60, true);
        }
        place->SetHours(hours);
        if (p > 0) {
            place->AddIncludedPlace(mPlaces.back().GetPlaceID());
        }
        mPlaces.push_back(place);
    }

    const int perSection = tasks / kSections;
    static const short kLevels[] = {2, 3, 3, 4, 2, 3, 2, 2, 3, 4, 4, 2};
    Wish previous;
    for (int s = 0; s < kSections; ++s) {
        Wish section = mContext.CreateBlankWish(0);
        section->StoreName(MacFramework::String::UTF8(("Section " + std::to_string(s)).c_str()));
        section->StoreDesiredCredits(1.0 + s % 4);
        section->StoreCredits(Credits(1.0 + s % 7, kNow - 600 * (s % 5)));
        section->StoreIsStaged(s % 10 == 9);
        previous = section;
        for (int i = 1; i < perSection; ++i) {
            Wish wish = mContext.CreateBlankWish(0);
            wish->StoreName(MacFramework::String::UTF8("Task"));
            wish->PlaceAfter(previous, kLevels[i % 12]);
            previous = wish;
            wish->StoreImportance(0.5 + (random() % 100) / 50.0);
            wish->StorePlaceID(i % 12 < kPlaces ? mPlaces[i % 12].GetPlaceID() : kPlaceAnywhere);
            const int offset = static_cast<int>(random() % 20000) - 10000;
            switch (i % 10) {
            case 0:
                wish->StoreScheduleType(kScheduleRoutinely);
                wish->StorePeriod(1440);
                wish->StoreLastDone(kNow + offset - 1440);
                wish->StoreScheduledTime(kNow + offset);
                wish->StoreIsDone(offset > 0);
                break;
            case 1: {
                wish->StoreScheduleType(kScheduleByCalendar);
                wish->StoreLeadTime(60);
                wish->StoreLastDone(kNow - 1440);
                auto appointment =
                    mContext.CreateAppointment(wish.GetWishID(), kNow - 20000 + offset, true, 0);
                appointment->StoreRepeatType(i % 20 == 1 ? kRepeatWeekly : kRepeatDaily);
                appointment->StoreRepeatFrequency(1);
                wish->UpdateScheduledTime();
                break;
            }
            case 2:
            case 3:
                wish->StoreScheduleType(kScheduleByDueDate);
                wish->StoreScheduledTime(kNow + offset);
                wish->StoreLeadTime(480);
                break;
            case 4:
                wish->StoreIsDone(true);
                break;
            default:
                break;
            }
        }
    }
    mCursor = std::make_unique<WishPriorityCursor>(mContext, mList, mPlaces[4].GetPlaceID(), false);
}

Document& DocumentOf(int tasks) {
    static std::map<int, std::unique_ptr<Document>> documents;
    auto& document = documents[tasks];
    if (!document) {
        document = std::make_unique<Document>(tasks);
    }
    return *document;
}

void Recompute(Document& document) {
    PrioritizerBase base(document.mContext);
    ProgressMonitor monitor;
    Prioritizer(document.mContext, base).UpdatePrioritiesNow(monitor, kNow, true);
    base.StoreResults(document.mList, kNow);
    document.mCursor->RepositionIterator();
}

// Every due flag set to one the computation never gives, so that each one
// changes and is broadcast.
void DisturbDueFlags(Document& document) {
    for (auto wishes = document.mContext.AllWishes(); wishes->IsValid(); wishes->Next()) {
        wishes->GetWish()->StoreDueFlag(kDueFlagCaughtUp);
    }
}

void ToDoFirstRecompute(benchmark::State& state) {
    Document& document = DocumentOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        DisturbDueFlags(document);
        state.ResumeTiming();
        Recompute(document);
    }
    state.SetComplexityN(state.range(0));
}

void ToDoSteadyRecompute(benchmark::State& state) {
    Document& document = DocumentOf(static_cast<int>(state.range(0)));
    Recompute(document);
    for (auto _ : state) {
        Recompute(document);
    }
    state.counters["listed"] = static_cast<double>(document.mList.GetPairs().size());
    state.SetComplexityN(state.range(0));
}

void ToDoCursorWalk(benchmark::State& state) {
    Document& document = DocumentOf(static_cast<int>(state.range(0)));
    Recompute(document);
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        for (document.mCursor->GotoFirst(); document.mCursor->IsCursorValid();
             document.mCursor->Next()) {
            ++rows;
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = static_cast<double>(rows);
    state.SetComplexityN(state.range(0));
}

BENCHMARK(ToDoFirstRecompute)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(ToDoSteadyRecompute)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(ToDoCursorWalk)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

} // namespace

BENCHMARK_MAIN();
