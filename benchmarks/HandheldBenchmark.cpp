// The handheld context over the stand-in handheld: a handheld of 10,000
// tasks, 200 places and the generated document's appointments with their
// Date Book events, loaded; written with every record new (a copy from the
// desktop, after the purge) and with none changed; and synchronised with the matching desktop
// document after 1% of the tasks were edited on each side.
//
//   build/release/benchmarks/HandheldBenchmarks
#include "GeneratedDocument.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmHotSyncContext.h"
#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "storage/MerrowDataDocument.h"

#include <CoreServices/CodeFragments.h>
#include <HotSync/SyncMgr.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using Vantrell::Merrow::MerrowDataDocument;

constexpr int kTasks = 10000;
constexpr int kPlaces = 200;

// Attaches the folder as the handheld through the stand-in's own call.
void AttachHandheld(const std::filesystem::path& folder) {
    static SInt32 (*attach)(const char*) = [] {
        ::setenv("MERROW_HOTSYNC_LIBRARY", MERROW_BENCHMARK_HOTSYNC_LIBRARY, 1);
        CFragConnectionID connection = nullptr;
        Ptr main = nullptr;
        Str255 error;
        GetSharedLibrary(reinterpret_cast<ConstStr255Param>("\016HotSyncLib.PPC"),
                         kPowerPCCFragArch, kReferenceCFrag, &connection, &main, error);
        Str255 name;
        const char* symbol = "HandheldAttach";
        name[0] = static_cast<unsigned char>(std::strlen(symbol));
        std::memcpy(name + 1, symbol, name[0]);
        Ptr address = nullptr;
        FindSymbol(connection, name, &address, nullptr);
        return reinterpret_cast<SInt32 (*)(const char*)>(address);
    }();
    attach(folder.c_str());
}

// The desktop document and the handheld made from it, once per process.
struct Fixture {
    Fixture() {
        GenerateDocument(desktop, kTasks);
        for (int p = static_cast<int>(desktop.CountExistingPlaces()); p < kPlaces; ++p) {
            desktop.CreatePlace(
                MacFramework::String::UTF8(("Extra place " + std::to_string(p)).c_str()), 0);
        }
        std::filesystem::create_directories(handheld);
        std::strncpy(properties.m_UserDirFSSpec.path, handheld.parent_path().c_str(),
                     sizeof properties.m_UserDirFSSpec.path - 1);
        // The handheld's own date book, empty, as Palm::Datebook writes it.
        const std::string command = "perl -MPalm::Datebook -e 'Palm::Datebook->new->Write(\"" +
                                    (handheld / "DatebookDB.pdb").string() + "\")'";
        if (std::system(command.c_str()) != 0) {
            std::abort();
        }
        AttachHandheld(handheld);
        VantConduit::ConduitInterface conduit(nullptr, properties);
        PalmHotSyncContext palm(conduit, desktop.GetContextID());
        palm.CopyFrom(desktop);
        palm.WriteDBs(desktop);
    }

    static Fixture& Get() {
        static Fixture sFixture;
        return sFixture;
    }

    FixedClock clock{kGeneratedDocumentNow};
    MerrowDataDocument desktop{false};
    std::filesystem::path handheld = BenchmarkScratchFolder() / "user" / "Handheld";
    CSyncProperties properties{};
};

void EditOnePercent(Context& context, int side) {
    std::vector<WishID> ids;
    for (auto wishes = context.AllWishes(); wishes->IsValid(); wishes->Next()) {
        ids.push_back(wishes->GetWish().GetWishID());
    }
    for (std::size_t i = static_cast<std::size_t>(side) * 50; i < ids.size(); i += 100) {
        context.FindWish(ids[i])->SetName(
            MacFramework::String::UTF8(("edited " + std::to_string(i)).c_str()));
    }
}

void BM_HandheldLoad(benchmark::State& state) {
    Fixture& fixture = Fixture::Get();
    for (auto _ : state) {
        VantConduit::ConduitInterface conduit(nullptr, fixture.properties);
        PalmHotSyncContext palm(conduit, fixture.desktop.GetContextID());
        palm.LoadDBs();
        benchmark::DoNotOptimize(palm.CountWishes());
    }
}
BENCHMARK(BM_HandheldLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HandheldWriteUnchanged(benchmark::State& state) {
    Fixture& fixture = Fixture::Get();
    for (auto _ : state) {
        state.PauseTiming();
        auto conduit = std::make_unique<VantConduit::ConduitInterface>(nullptr, fixture.properties);
        auto palm = std::make_unique<PalmHotSyncContext>(*conduit, fixture.desktop.GetContextID());
        palm->LoadDBs();
        // As after a sync that found nothing: the stamp moves on, so no
        // record counts as changed in this sync.
        palm->IncrementCurrentModificationStamp();
        state.ResumeTiming();
        palm->WriteDBs(fixture.desktop);
        state.PauseTiming();
        palm.reset();
        conduit.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HandheldWriteUnchanged)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HandheldWriteAllChanged(benchmark::State& state) {
    Fixture& fixture = Fixture::Get();
    for (auto _ : state) {
        state.PauseTiming();
        auto conduit = std::make_unique<VantConduit::ConduitInterface>(nullptr, fixture.properties);
        auto palm = std::make_unique<PalmHotSyncContext>(*conduit, fixture.desktop.GetContextID());
        // As a copy from the desktop writes: the handheld's records go
        // first, then every record is new.
        palm->CopyFrom(fixture.desktop);
        palm->PurgeDBs();
        state.ResumeTiming();
        palm->WriteDBs(fixture.desktop);
        state.PauseTiming();
        palm.reset();
        conduit.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HandheldWriteAllChanged)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HandheldSyncWith(benchmark::State& state) {
    Fixture& fixture = Fixture::Get();
    for (auto _ : state) {
        state.PauseTiming();
        auto conduit = std::make_unique<VantConduit::ConduitInterface>(nullptr, fixture.properties);
        auto palm = std::make_unique<PalmHotSyncContext>(*conduit, fixture.desktop.GetContextID());
        palm->LoadDBs();
        auto desktop = std::make_unique<MerrowDataDocument>(false);
        desktop->CopyFrom(*palm);
        EditOnePercent(*desktop, 0);
        EditOnePercent(*palm, 1);
        state.ResumeTiming();
        desktop->SyncWith(*palm);
        state.PauseTiming();
        palm.reset();
        desktop.reset();
        conduit.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HandheldSyncWith)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

BENCHMARK_MAIN();
