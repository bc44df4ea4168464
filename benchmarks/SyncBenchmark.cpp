// Synchronising and copying: two generated documents of 1,000 to 100,000
// tasks that met by a copy, 1% of their tasks then edited (half on each
// side, no conflicts), merged with SyncWith including both checkpoints; the
// resync that finds nothing; and the copy of a document into an empty one.
//
//   build/release/benchmarks/MerrowBenchmarks --benchmark_filter=Sync
#include "GeneratedDocument.h"

#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "storage/DesktopContext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct Partners {
    explicit Partners(int tasks) {
        GenerateDocument(local, tasks);
        remote.CopyFrom(local);
    }

    // Renames every hundredth task, alternately on each side.
    void EditOnePercent() {
        std::vector<WishID> ids;
        for (auto wishes = local.AllWishes(); wishes->IsValid(); wishes->Next()) {
            ids.push_back(wishes->GetWish().GetWishID());
        }
        for (std::size_t i = 0; i < ids.size(); i += 100) {
            Context& side = (i / 100) % 2 == 0 ? static_cast<Context&>(local) : remote;
            side.FindWish(ids[i])->SetName(
                MacFramework::String::UTF8(("edited " + std::to_string(i)).c_str()));
        }
    }

    FixedClock clock{kGeneratedDocumentNow};
    DesktopContext local{false};
    DesktopContext remote{false};
};

void BM_SyncWith(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto partners = std::make_unique<Partners>(static_cast<int>(state.range(0)));
        partners->EditOnePercent();
        state.ResumeTiming();
        partners->local.SyncWith(partners->remote);
        state.PauseTiming();
        partners.reset();
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SyncWith)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_SyncWithNoChange(benchmark::State& state) {
    Partners partners(static_cast<int>(state.range(0)));
    partners.local.SyncWith(partners.remote);
    for (auto _ : state) {
        partners.local.SyncWith(partners.remote);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SyncWithNoChange)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_CopyFromIntoEmpty(benchmark::State& state) {
    FixedClock clock(kGeneratedDocumentNow);
    DesktopContext source(false);
    GenerateDocument(source, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        auto destination = std::make_unique<DesktopContext>(false);
        state.ResumeTiming();
        destination->CopyFrom(source);
        state.PauseTiming();
        destination.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CopyFromIntoEmpty)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace
