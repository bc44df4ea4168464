// A document's calendar sync through the sync manager (worker thread, main
// loop pumped) on the shared generated document, grown to about 2,000
// events (the calendar tasks' repeating ones and as many single ones), with
// every section paired with a calendar: the first sync into an empty
// store, a fast sync after 50 changes on each side, and a refresh of the
// events. Each reports the real time the worker spent waiting for the main
// thread ("handoff_ms").
#include "GeneratedDocument.h"
#include "Mac/Sources/ICalCalendarSynchronizer.h"
#include "Mac/Sources/ICalSyncManager.h"
#include "Support/ScriptedCalendarClient.h"

#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Platform/Dictionary.h"
#include "Platform/String.h"
#include "STL/AppointmentRecord.h"
#include "storage/ICalCalendar.h"
#include "storage/ICalCalendarDB.h"
#include "storage/MerrowDataDocument.h"
#include "storage/SyncedDocument.h"

#include <SyncServices/ISyncClient.h>
#include <SyncServices/ISyncManager.h>

#include <CoreFoundation/CFArray.h>
#include <CoreFoundation/CFString.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <unistd.h>

using Vantrell::Merrow::ICalCalendarDB;
using Vantrell::Merrow::ICalSyncManager;

namespace {

constexpr int kTasks = 10000;

// Serves as both the data and the document the sync manager sees, so a sync runs without a window:
// GetDataSet returns the object itself, and the timer calls have nothing to do. The base classes
// are built first, which lets the synchronizer take the calendar database in the constructor.
class BenchmarkDocument : public Vantrell::Merrow::MerrowDataDocument,
                          public Vantrell::Merrow::SyncedDocument {
public:
    BenchmarkDocument()
        : MerrowDataDocument(false)
        , mSynchronizer(GetICalCalendarDB(), *this) {}
    // Runs while mSynchronizer still exists, so the manager is told of the closing before the
    // synchronizer is destroyed.
    ~BenchmarkDocument() override { ICalSyncManager::DocumentClosing(*this); }

    DesktopContext& GetDataSet() override { return *this; }
    std::string GetListedName() override { return "Benchmark"; }
    void SuspendAllTimers() override {}
    void ResumeAllTimers() override {}
    Vantrell::Merrow::ICalCalendarSynchronizer* GetICalCalendarSynchronizer() override {
        return &mSynchronizer;
    }

    Vantrell::Merrow::ICalCalendarSynchronizer mSynchronizer;
};

// A fresh store: $XDG_DATA_HOME moves to a new folder.
std::filesystem::path NewStoreFolder() {
    // An array and not a pointer to a literal, because mkdtemp writes the folder's real name over
    // the X's.
    char pattern[] = "/tmp/merrow-calendar-benchmark-XXXXXX";
    if (!mkdtemp(pattern)) {
        std::abort();
    }
    // Replaces any earlier value, so each call moves the store. Call it before making the document
    // that is to use the folder.
    setenv("XDG_DATA_HOME", pattern, 1);
    return pattern;
}

// Builds the generated document, then walks its tasks once: top-level ones get a calendar each,
// and every fourth unscheduled task without children gets a single event.
std::unique_ptr<BenchmarkDocument> MakeDocument() {
    auto document = std::make_unique<BenchmarkDocument>();
    GenerateDocument(*document, kTasks);
    ICalCalendarDB& database = document->GetICalCalendarDB();
    int section = 0;
    // Counts only unscheduled tasks without children, as the increment is the last test of its
    // condition. Events go to numbers 4, 8, 12 and so on.
    int leaf = 0;
    for (Wish task = document->FindFirstWish(); task; task = task->Next()) {
        if (task->IsToplevel()) {
            ++section;
            const std::string id = "calendar-" + std::to_string(section);
            MacFramework::MutableDictionary calendar;
            calendar.Set("title",
                         MacFramework::String::UTF8("Calendar " + std::to_string(section)));
            calendar.Set("read only", false);
            database.UpdateCalendarRecord(MacFramework::String::UTF8(id).Get(),
                                          MacFramework::Dictionary(calendar));
            // The record must be stored first, since the calendar is looked up by the same id. The
            // section's number serves as the calendar's group and is passed to NewProject too,
            // which ties the two together.
            database.FindCalendar(MacFramework::String::UTF8(id).Get())->SetGroupNumber(section);
            database.NewProject(task.GetWishID(), section, 0);
        } else if (!task->HasAnyChildren() && task->GetScheduleType() == kScheduleNone &&
                   ++leaf % 4 == 0) {
            // Single events, beside the generated repeating ones.
            task->StoreScheduleType(kScheduleByCalendar);
            // The count also spaces the starts: 240, 480, 720 past the fixed present, so no two of
            // these events start together.
            const auto appointment =
                document->CreateAppointment(task.GetWishID(), kGeneratedDocumentNow + leaf * 60,
                                            true, document->NewAppointmentID());
            appointment->StoreDuration(45);
        }
    }
    // Turned on last, when the sections already have their calendars.
    database.SetSyncWithICal(true);
    return document;
}

// Blocks until the sync is over, so the timing covers all of it and the hand-off seconds can be
// read straight after.
void Sync(BenchmarkDocument& document) {
    ICalSyncManager::SyncDocument(document, ICalSyncManager::kFullSync, ICalSyncManager::kBlock);
}

// Takes the total over all iterations, which kAvgIterations divides: 0.03 seconds over 3
// iterations is reported as 10 ms.
void ReportHandOffs(benchmark::State& state, double seconds) {
    state.counters["handoff_ms"] =
        benchmark::Counter(seconds * 1000.0, benchmark::Counter::kAvgIterations);
}

void BM_FirstSyncIntoAnEmptyStore(benchmark::State& state) {
    double handOffs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs a new folder and a new document, as a second sync into the same
        // store would no longer be a first one.
        const auto folder = NewStoreFolder();
        auto document = MakeDocument();
        // The synchronizer's figure is a running total, so the sync's share is the difference
        // between two readings.
        const double before = document->mSynchronizer.GetHandOffSeconds();
        state.ResumeTiming();
        Sync(*document);
        state.PauseTiming();
        handOffs += document->mSynchronizer.GetHandOffSeconds() - before;
        // The document is closed before its store's folder is deleted.
        document.reset();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
    ReportHandOffs(state, handOffs);
}
// The count is fixed because the library would otherwise choose it from the timed part alone, and
// repeat the untimed setup as often.
BENCHMARK(BM_FirstSyncIntoAnEmptyStore)->Unit(benchmark::kMillisecond)->Iterations(3);

// A document synced once, with the calendar application holding its records.
struct Synced {
    // Must stay ahead of the document: members are initialized in this order, and making the
    // folder is what points the store at it.
    std::filesystem::path folder = NewStoreFolder();
    std::unique_ptr<BenchmarkDocument> document = MakeDocument();
    std::optional<SyncTest::ScriptedCalendarClient> calendar;

    Synced() {
        calendar.emplace("com.example.calendar", folder);
        // The document syncs first to fill the store; the calendar application's sync then fetches
        // those records, which the benchmark edits later.
        Sync(*document);
        calendar->Sync({}, false, 5.0);
    }
    ~Synced() {
        // Both users of the store go before the folder does.
        calendar.reset();
        document.reset();
        std::filesystem::remove_all(folder);
    }
};

void BM_FastSyncWith50ChangesEachSide(benchmark::State& state) {
    Synced synced;
    double handOffs = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        int changed = 0;
        for (Wish task = synced.document->FindFirstWish(); task && changed < 50;
             task = task->Next()) {
            if (!task->HasAnyChildren() && task->GetScheduleType() == kScheduleNone) {
                // The round's number makes each name differ from the last round's; the same name
                // again would be no change.
                task->SetName(MacFramework::String::UTF8("Renamed " + std::to_string(round)));
                ++changed;
            }
        }
        // The calendar side gets its own count of 50. Its records are taken in the order of
        // Records(), independently of the tasks renamed above.
        changed = 0;
        for (const auto& [id, record] : synced.calendar->Records()) {
            if (record.entity == SyncTest::kTask && changed < 50) {
                synced.calendar->Set(id, "summary",
                                     SyncTest::Value::String("Moved " + std::to_string(round)));
                ++changed;
            }
        }
        // Puts the calendar's edits into the store before the timed sync, which then has changes
        // to fetch as well as to send.
        synced.calendar->Sync({}, false, 5.0);
        const double before = synced.document->mSynchronizer.GetHandOffSeconds();
        state.ResumeTiming();
        Sync(*synced.document);
        state.PauseTiming();
        handOffs += synced.document->mSynchronizer.GetHandOffSeconds() - before;
        // Lets the calendar application take the document's changes, so the next round starts with
        // only its own 50 on each side.
        synced.calendar->Sync({}, false, 5.0);
        state.ResumeTiming();
    }
    ReportHandOffs(state, handOffs);
}
BENCHMARK(BM_FastSyncWith50ChangesEachSide)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RefreshOfTheEvents(benchmark::State& state) {
    Synced synced;
    double handOffs = 0;
    ISyncManager* manager = ISyncManager::sharedManager();
    // The document's own client, not the scripted calendar's, is the one whose records are to be
    // replaced.
    const MacFramework::String clientID =
        synced.document->GetICalCalendarDB().GetICalSyncClientID();
    for (auto _ : state) {
        state.PauseTiming();
        const std::shared_ptr<ISyncClient> client = manager->clientWithIdentifier(clientID.Get());
        const void* entities[] = {static_cast<CFStringRef>(ICalCalendarDB::kEventEntityName)};
        CFArrayRef names = CFArrayCreate(nullptr, entities, 1, &kCFTypeArrayCallBacks);
        // Asked for before each sync, and for the events alone; calendars and tasks are not named.
        // The array holds its own reference to the name and is released after the call.
        client->setShouldReplaceClientRecords(true, names);
        CFRelease(names);
        const double before = synced.document->mSynchronizer.GetHandOffSeconds();
        state.ResumeTiming();
        Sync(*synced.document);
        state.PauseTiming();
        handOffs += synced.document->mSynchronizer.GetHandOffSeconds() - before;
        state.ResumeTiming();
    }
    ReportHandOffs(state, handOffs);
}
BENCHMARK(BM_RefreshOfTheEvents)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
