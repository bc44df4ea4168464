// Replays the SQLite document and OmniFocus conversion fuzz corpora (seeds
// and past findings) as regression tests.
#include "Support/ScratchFolder.h"
#include "Support/TestData.h"
#include "planner/storage/OmniFocusFuzzTarget.h"
#include "planner/storage/SQLiteDocumentFuzzTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

// Feeds each stored input to the same function the fuzzer target offers, one test per corpus. The
// shared replay checks no results itself; the exercise function must fail, throw or crash to
// report a problem.
class DocumentOpenCorpus : public ScratchTemporaryFolder {
protected:
    void Replay(const char* folder, void (*exercise)(const std::uint8_t*, std::size_t)) {
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(TestDataPath(folder))) {
            // Names the input in failures raised while it is replayed.
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
            exercise(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++count;
        }
        // Without this, an empty corpus folder would pass with nothing tested.
        EXPECT_GT(count, 0u);
    }
};

TEST_F(DocumentOpenCorpus, EverySQLiteDocumentOpensOrIsRefusedCleanly) {
    Replay("SQLiteDocumentCorpus", ExerciseSQLiteDocument);
}

TEST_F(DocumentOpenCorpus, EveryOmniFocusDatabaseConvertsAsTheStylesheetDoes) {
    Replay("OmniFocusCorpus", ExerciseOmniFocusConversion);
}

} // namespace
