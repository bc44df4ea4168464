// Replays the Palm database reader's fuzz corpus (seeds and past findings)
// as a regression test.
#include "Support/TestData.h"
#include "System/HotSync/ContainerFuzzTarget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

TEST(ContainerCorpus, EveryInputEndsCleanly) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TestDataPath("ContainerCorpus"))) {
        SCOPED_TRACE(entry.path().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        ExerciseContainerReader(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        ++count;
    }
    EXPECT_GT(count, 0u);
}
