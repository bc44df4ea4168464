// The consistency check that runs at every document open: clean generated
// documents of 1,000 to 100,000 tasks, and the same documents with 1% of the
// tasks given a link to a task that does not exist (each run starts from the
// same damage, put back untimed).
//
//   build/release/benchmarks/MerrowBenchmarks --benchmark_filter=SanityCheck
#include "GeneratedDocument.h"

#include "Engine/FixedClock.h"
#include "Engine/PlaceRecord.h"
#include "Engine/SanityChecker.h"
#include "Engine/WishEnumerator.h"
#include "Engine/WishRecord.h"
#include "storage/DesktopContext.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <random>
#include <vector>

namespace {

// A generated document, which the check accepts as it stands.
struct Document {
    explicit Document(int tasks) { GenerateDocument(mContext, tasks); }

    FixedClock mClock{kGeneratedDocumentNow};
    DesktopContext mContext{false};
};

Document& DocumentOf(int tasks) {
    // Kept until the program ends: each document holds a fixed clock, and
    // clocks must end in the reverse order of their start, which the
    // destruction of the statics at exit does not keep.
    static auto& documents = *new std::map<int, std::unique_ptr<Document>>;
    auto& document = documents[tasks];
    if (!document) {
        document = std::make_unique<Document>(tasks);
    }
    return *document;
}

// Every task's outline fields, to put the same damage back before each run.
struct Links {
    Wish mWish;
    WishID mNext;
    WishID mPrev;
    WishID mParent;
    WishID mNextSection;
    int mLevel;
};

std::vector<Links> SaveLinks(Context& context) {
    std::vector<Links> links;
    for (auto wishes = context.AllWishes(); wishes->IsValid(); wishes->Next()) {
        Wish w = wishes->GetWish();
        links.push_back({w, w->GetNextWishID(), w->GetPrevWishID(), w->GetParentID(),
                         w->GetNextSectionID(), w->GetLevel()});
    }
    return links;
}

void RestoreLinks(Context& context, const std::vector<Links>& links, WishID first, WishID last) {
    for (const Links& l : links) {
        l.mWish->StoreNextWishID(l.mNext);
        l.mWish->StorePrevWishID(l.mPrev);
        l.mWish->StoreParentID(l.mParent);
        l.mWish->StoreNextSectionID(l.mNextSection);
        l.mWish->StoreLevel(l.mLevel);
    }
    context.SetFirstWishID(first);
    context.SetLastWishID(last);
}

void SanityCheckClean(benchmark::State& state) {
    Document& document = DocumentOf(static_cast<int>(state.range(0)));
    SanityChecker first;
    document.mContext.SanityCheck(first);
    if (first.GetProblemCount() != 0) {
        state.SkipWithError("the generated document is not clean");
        return;
    }
    for (auto _ : state) {
        SanityChecker checker;
        document.mContext.SanityCheck(checker);
    }
    state.SetComplexityN(state.range(0));
}

void SanityCheckBrokenLinks(benchmark::State& state) {
    // A document of its own: the clean one stays clean for the other runs.
    Document document(static_cast<int>(state.range(0)));
    Context& context = document.mContext;
    std::vector<Links> links = SaveLinks(context);
    std::mt19937 random(1);
    for (std::size_t i = 0; i < links.size() / 100; ++i) {
        Links& l = links[random() % links.size()];
        WishID* fields[] = {&l.mNext, &l.mPrev, &l.mParent, &l.mNextSection};
        *fields[random() % 4] = 0x7FFF0000u + static_cast<WishID>(i);
    }
    const WishID first = context.GetFirstWishID();
    const WishID last = context.GetLastWishID();
    std::uint32_t problems = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RestoreLinks(context, links, first, last);
        state.ResumeTiming();
        SanityChecker checker;
        context.SanityCheck(checker);
        problems = checker.GetProblemCount();
    }
    state.counters["problems"] = problems;
    state.SetComplexityN(state.range(0));
}

} // namespace

BENCHMARK(SanityCheckClean)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK(SanityCheckBrokenLinks)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
