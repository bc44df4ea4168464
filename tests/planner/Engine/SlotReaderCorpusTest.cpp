// Replays the slot reader's fuzz corpus (seeds and past findings) as a
// regression test.
#include "Support/TestData.h"
#include "planner/Engine/SlotReaderFuzzTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(SlotReaderCorpus, EveryInputEndsCleanly) {
    const std::filesystem::path corpus = TestDataPath("SlotReaderCorpus");
    std::size_t count = 0;
    std::size_t records = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        records +=
            ExerciseSlotReader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++count;
    }
    EXPECT_GT(count, records); // some inputs are malformed
    EXPECT_GE(records, 4u);    // and most seeds are records
}
