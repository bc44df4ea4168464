// What the WebDAV sync tests share: running one sync to its end on the
// test's event loop, and SQLite documents written and read back as dumps.
#pragma once

#include "Engine/ContextAggregator.h"
#include "network/WebDAVSync.h"
#include "planner/network/NetworkTestSupport.h"
#include "planner/support/DataSetDump.h"
#include "planner/support/OutlineFixture.h"
#include "storage/SQLiteContext.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// What the completion callback saw.
struct SyncOutcome {
    int calls = 0;
    bool succeeded = false;
    Vantrell::Merrow::WebDAVSync::Step step = Vantrell::Merrow::WebDAVSync::Step::kNone;
    int status = 0;
    std::string message;
};

// Starts a sync (of the local document of the name) and runs the event loop
// until its completion callback ran, then a little longer for a second call
// that must not come.
inline SyncOutcome RunSync(const Vantrell::WebDAV::Connector& connector, Context& context,
                           const std::string& url,
                           Vantrell::Merrow::WebDAVSync::AggregatorFactory aggregator = {},
                           const std::string& localName = {}) {
    using Vantrell::Merrow::WebDAVSync;
    SyncOutcome outcome;
    auto* sync = new WebDAVSync(
        connector, context, url,
        [&outcome](WebDAVSync& ended) {
            ++outcome.calls;
            outcome.succeeded = ended.Succeeded();
            outcome.step = ended.GetFailedStep();
            outcome.status = ended.GetStatus();
            outcome.message = ended.GetMessage();
        },
        std::move(aggregator));
    sync->SetLocalName(localName);
    sync->Start();
    EXPECT_TRUE(PumpUntil([&] { return outcome.calls > 0; })) << "the sync never ended";
    PumpFor(0.05);
    return outcome;
}

// Writes a new SQLite document holding the described outline.
inline void WriteDocument(const std::filesystem::path& path, const char* outline) {
    SQLiteContext document(path.c_str(), false);
    const TestSupport::OutlineFixture fixture(document, outline);
}

// The dump of a SQLite document, read from a copy so that the file itself
// stays untouched.
inline std::string DumpOfDocument(const std::filesystem::path& path,
                                  const std::filesystem::path& scratch) {
    std::filesystem::copy_file(path, scratch, std::filesystem::copy_options::overwrite_existing);
    SQLiteContext document(scratch.c_str(), false);
    return TestSupport::DumpDataSet(document);
}
