// The target data sets of the insert benchmarks, in a file of its own: the
// SQLite store links SQLite, which the programs that time opening a desktop
// document must not load for nothing.
#include "GeneratedDocument.h"

#include "Engine/Context.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "storage/DesktopContext.h"
#include "storage/SQLiteContext.h"

#include <VantXML/FileInputStream.h>
#include <VantXML/XMLReader.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

struct IgnoringHandler : InsertExchangeFileErrorHandler {
    void XCalError(const MacFramework::String&, const MacFramework::String&,
                   const MacFramework::String&, const MacFramework::String&) override {}
};

} // namespace

// Kind 0 gives the desktop store and ignores the path. Every other kind gives SQLite:
// default-constructed when the path is empty, on the named file otherwise.
std::unique_ptr<Context> MakeTargetContext(std::int64_t kind,
                                           const std::filesystem::path& sqliteFile) {
    if (kind == 0) {
        return std::make_unique<DesktopContext>(false);
    }
    if (sqliteFile.empty()) {
        return std::make_unique<SQLiteContext>();
    }
    // The file may hold what the previous iteration imported, so it goes first and each import
    // starts from the same state. When there is no file yet, remove just returns false.
    std::filesystem::remove(sqliteFile);
    return std::make_unique<SQLiteContext>(sqliteFile.c_str(), false);
}

void TimeExchangeImport(benchmark::State& state, const std::filesystem::path& file,
                        std::int64_t kind, const std::filesystem::path& target) {
    FixedClock clock{kGeneratedDocumentNow};
    for (auto _ : state) {
        // Creating the store stays off the clock, and so does its release at the end of the
        // iteration; opening the file and setting up the reader are timed together with the
        // import.
        state.PauseTiming();
        std::unique_ptr<Context> context = MakeTargetContext(kind, target);
        state.ResumeTiming();
        std::vector<Place> places;
        std::vector<Wish> wishes;
        IgnoringHandler handler;
        VantXML::FileInputStream stream(file.c_str());
        VantXML::XMLReader reader(stream, VantXML::TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        context->InsertExchangeFile(reader, places, wishes, handler);
        benchmark::DoNotOptimize(wishes.size());
        state.PauseTiming();
        wishes.clear();
        context.reset();
        state.ResumeTiming();
    }
    // The benchmark must be registered with an argument: it is the N of the complexity fit.
    state.SetComplexityN(state.range(0));
}
