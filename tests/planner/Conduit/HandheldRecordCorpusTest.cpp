// Replays the Palm database file's fuzz corpus (seeds and past findings)
// through the handheld record parsers as a regression test.
#include "planner/Conduit/HandheldRecordFuzzTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(HandheldRecordCorpus, EveryInputEndsCleanly) {
    const std::filesystem::path corpus = std::filesystem::path(MERROW_TEST_DATA_FOLDER) /
                                         "../../../System/HotSync/data/ContainerCorpus";
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        ExerciseHandheldRecords(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++count;
    }
    EXPECT_GT(count, 0u);
}
