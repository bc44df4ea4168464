// Replays the container fuzz corpus (seeds and past findings) through the
// handheld conduit's parsers as a regression test.
#include "planner/Conduit/HandheldRecordFuzzTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(HandheldRecordCorpus, EveryInputEndsCleanly) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(MERROW_TEST_CONTAINER_CORPUS)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        ExerciseHandheldRecords(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++count;
    }
    EXPECT_GT(count, 0u);
}
