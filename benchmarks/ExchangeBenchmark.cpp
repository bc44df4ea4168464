// The exchange file: writing a generated document of 10,000 or 100,000
// tasks (with places and calendar tasks whose events repeat) to a file in
// $TMPDIR, and reading that file into an empty data set.
//
//   build/release/benchmarks/MerrowBenchmarks --benchmark_filter=Exchange
#include "GeneratedDocument.h"

#include "Engine/Date.h"
#include "Engine/FixedClock.h"
#include "Engine/InsertExchangeFileErrorHandler.h"
#include "Engine/PlaceRecord.h"
#include "Engine/WishRecord.h"
#include "Vantrell/TemporaryFile.h"
#include "storage/DesktopContext.h"

#include <VantXML/FileInputStream.h>
#include <VantXML/XMLReader.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>

namespace {

struct IgnoringHandler : InsertExchangeFileErrorHandler {
    void XCalError(const MacFramework::String&, const MacFramework::String&,
                   const MacFramework::String&, const MacFramework::String&) override {}
};

// A generated document and its exchange file, made once per size.
struct ExchangeDocument {
    explicit ExchangeDocument(int tasks)
        : mFile(Vantrell::TemporaryFilesDirectory() /
                ("exchange-benchmark-" + std::to_string(tasks) + ".mwe")) {
        mPlaces = GenerateDocument(mContext, tasks);
        mContext.WriteExchangeFile(mFile, true);
    }
    ~ExchangeDocument() {
        std::error_code ignored;
        std::filesystem::remove(mFile, ignored);
    }

    FixedClock mClock{kGeneratedDocumentNow};
    DesktopContext mContext{false};
    std::vector<Place> mPlaces;
    std::filesystem::path mFile;
};

ExchangeDocument& DocumentOf(int tasks) {
    static std::map<int, std::unique_ptr<ExchangeDocument>> documents;
    auto& document = documents[tasks];
    if (!document) {
        document = std::make_unique<ExchangeDocument>(tasks);
    }
    return *document;
}

void ExchangeWrite(benchmark::State& state) {
    ExchangeDocument& document = DocumentOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        document.mContext.WriteExchangeFile(document.mFile, true);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(document.mFile));
}

void ExchangeReadAndInsert(benchmark::State& state) {
    ExchangeDocument& document = DocumentOf(static_cast<int>(state.range(0)));
    FixedClock clock{kGeneratedDocumentNow};
    for (auto _ : state) {
        state.PauseTiming();
        auto context = std::make_unique<DesktopContext>(false);
        state.ResumeTiming();
        std::vector<Place> places;
        std::vector<Wish> wishes;
        IgnoringHandler handler;
        VantXML::FileInputStream stream(document.mFile.c_str());
        VantXML::XMLReader reader(stream, VantXML::TextEncoding::UTF8());
        reader.mSkipWhitespace = 1;
        context->InsertExchangeFile(reader, places, wishes, handler);
        benchmark::DoNotOptimize(wishes.size());
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(ExchangeWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ExchangeReadAndInsert)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
