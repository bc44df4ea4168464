// Outlines of random links through every way a document file comes in: each
// door ends, and brings every task, place and event the file holds, as
// opening it with its repairs made does. A failing case names its seed,
// which GenerateOutline turns into the same outline again.
#include "planner/Mac/Sources/OutlineLinkDoors.h"
#include "Support/ScratchFolder.h"
#include "Support/TestData.h"
#include "planner/support/GeneratedOutlines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

class OutlineLinkDoorsTest : public ScratchFolder {
protected:
    void SetUp() override {
        // In memory where the system has room for it: every door writes
        // and syncs SQLite files, thousands of times.
        char pattern[] = "/dev/shm/merrow-doors-XXXXXX";
        if (mkdtemp(pattern) != nullptr) {
            mFolder = pattern;
        } else {
            ScratchFolder::SetUp();
        }
        mTemporary.emplace("TMPDIR", mFolder.c_str());
    }
    void TearDown() override {
        mTemporary.reset();
        ScratchFolder::TearDown();
    }

    // The seeds from 1 to `cases` through the doors; the first few that
    // differ are reported.
    void Sweep(std::uint64_t cases) {
        int failures = 0;
        for (std::uint64_t seed = 1; seed <= cases && failures < 5; ++seed) {
            TestSupport::SeededOutlineChoices choices(seed);
            const TestSupport::GeneratedOutline outline = TestSupport::GenerateOutline(choices);
            const std::string differences =
                TestSupport::DoorsThatDiffer(outline, mFolder, "seed " + std::to_string(seed));
            if (!differences.empty()) {
                ++failures;
                ADD_FAILURE() << "seed " << seed << ": " << outline.Describe() << differences;
            }
        }
    }

    std::optional<ScopedEnvironment> mTemporary;
};

// Files the generator found, and a deep one: through every door each ends
// and brings every task, shown in the outline.
TEST_F(OutlineLinkDoorsTest, FoundFilesComeInWholeAtEveryDoor) {
    for (const TestSupport::NamedOutline& found : TestSupport::FoundOutlines()) {
        SCOPED_TRACE(found.mName);
        EXPECT_EQ(TestSupport::DoorsThatDiffer(found.mOutline, mFolder, found.mName), "");
    }
}

// The fuzz target's seeds and kept findings, each the generator's choices.
TEST_F(OutlineLinkDoorsTest, TheFuzzCorpusComesInWhole) {
    std::size_t count = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(TestDataPath("OutlineLinksCorpus"))) {
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
        TestSupport::ByteOutlineChoices choices(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                                bytes.size());
        const TestSupport::GeneratedOutline outline = TestSupport::GenerateOutline(choices);
        EXPECT_EQ(TestSupport::DoorsThatDiffer(outline, mFolder, entry.path().filename().string()),
                  "")
            << outline.Describe();
        ++count;
    }
    EXPECT_GT(count, 0u);
}

// Seeds 1 to 3,000 through every door; a sanitized build, several times
// slower, sweeps the first 1,000.
TEST_F(OutlineLinkDoorsTest, SweepEveryDoor) {
#if defined(__SANITIZE_ADDRESS__)
    Sweep(1000);
#else
    Sweep(3000);
#endif
}

} // namespace
