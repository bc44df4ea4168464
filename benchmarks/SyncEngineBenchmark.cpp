// The sync engine with the scripted calendar application on both sides: a
// first session pushing 12,000 records (10,000 tasks, 2,000 events) into an
// empty store, the other client's first session pulling them all, and a
// fast session each way after 50 changes on each side.
#include "Support/ScriptedCalendarClient.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <unistd.h>

using namespace SyncTest;

namespace {

// A fresh store for each run: $XDG_DATA_HOME moves to a new folder.
std::filesystem::path NewStoreFolder() {
    // mkdtemp writes the real name over the X's, so this must be a writable array; from then on it
    // holds the folder's path.
    char pattern[] = "/tmp/merrow-sync-benchmark-XXXXXX";
    if (!mkdtemp(pattern)) {
        // Going on without a folder would leave the store wherever XDG_DATA_HOME pointed before.
        std::abort();
    }
    // This changes the whole process, so callers make the folder first and construct their clients
    // afterwards.
    setenv("XDG_DATA_HOME", pattern, 1);
    return pattern;
}

// Puts 12,001 records into the client: the calendar C1 first, then the tasks and events, which all
// refer to it by that id.
void Fill(ScriptedCalendarClient& client) {
    client.Put("C1", kCalendar, {{"title", Value::String("Work")}});
    for (int i = 0; i < 10000; ++i) {
        client.Put("T" + std::to_string(i), kTask,
                   {{"summary", Value::String("Task " + std::to_string(i))},
                    {"description", Value::String("Notes of task " + std::to_string(i))},
                    {"status", Value::String("none")},
                    {"calendar", Value::Strings({"C1"})}});
    }
    for (int i = 0; i < 2000; ++i) {
        // Event i starts i hours after a fixed moment and lasts 1,800 seconds, so event 2 starts
        // 7,200 seconds in and no two overlap.
        client.Put("E" + std::to_string(i), kEvent,
                   {{"summary", Value::String("Event " + std::to_string(i))},
                    {"all day", Value::Bool(false)},
                    {"start date", Value::Date(3.0e8 + i * 3600.0)},
                    {"end date", Value::Date(3.0e8 + i * 3600.0 + 1800)},
                    {"calendar", Value::Strings({"C1"})}});
    }
}

void BM_FirstSessionPushesAll(benchmark::State& state) {
    // Every pass needs a new store and a newly filled client, because a second session on the same
    // pair would have nothing left to push. Filling is kept out of the time.
    for (auto _ : state) {
        state.PauseTiming();
        const auto folder = NewStoreFolder();
        ScriptedCalendarClient client("com.example.calendar", folder);
        Fill(client);
        state.ResumeTiming();
        client.Sync({}, false, 5.0);
        state.PauseTiming();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
}
// A fixed count keeps the library from trying out pass counts of its own, each of which would
// repeat the untimed filling.
BENCHMARK(BM_FirstSessionPushesAll)->Unit(benchmark::kMillisecond)->Iterations(3);

// A store that already holds the first client's records, with a second client that has not
// synchronised yet. The folder is initialised first, since making it also sets the variable for
// the store; the optionals let the clients be built after that.
struct Populated {
    std::filesystem::path folder;
    std::optional<ScriptedCalendarClient> calendar;
    std::optional<ScriptedCalendarClient> other;

    Populated()
        : folder(NewStoreFolder()) {
        calendar.emplace("com.example.calendar", folder);
        other.emplace("com.example.other", folder);
        Fill(*calendar);
        calendar->Sync({}, false, 5.0);
    }
    ~Populated() { std::filesystem::remove_all(folder); }
};

void BM_FirstSessionPullsAll(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Populated store;
        state.ResumeTiming();
        store.other->Sync({}, false, 5.0);
    }
}
BENCHMARK(BM_FirstSessionPullsAll)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_FastSessionsWith50ChangesEachSide(benchmark::State& state) {
    Populated store;
    // Takes the first full pull out of the measurement, and gives this client the events it edits
    // below.
    store.other->Sync({}, false, 5.0);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The round number makes each value differ from the last one; with the same text again
        // there would be no change to send.
        ++round;
        // One side edits tasks T0 to T343 in steps of 7, the other events E0 to E539 in steps of
        // 11, so no record is changed on both sides.
        for (int i = 0; i < 50; ++i) {
            store.calendar->Set("T" + std::to_string(i * 7), "summary",
                                Value::String("changed " + std::to_string(round)));
            store.other->Set("E" + std::to_string(i * 11), "summary",
                             Value::String("changed " + std::to_string(round)));
        }
        state.ResumeTiming();
        // The calendar goes first, so the other client can receive this round's task changes at
        // once, while its own event changes can reach the calendar only in the next round.
        store.calendar->Sync({}, false, 5.0);
        store.other->Sync({}, false, 5.0);
    }
}
BENCHMARK(BM_FastSessionsWith50ChangesEachSide)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
