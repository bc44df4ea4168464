// Replays both fuzz corpora of the pipe protocol (seeds and past findings).
#include "HotSyncFuzzTargets.h"
#include "Support/TestData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// The exercise functions return nothing and check nothing, so an input passes simply by coming
// back; a crash, a hang or an escaping exception is what fails here.
TEST(HotSyncFuzzCorpus, EveryInputEndsCleanly) {
    struct Corpus {
        const char* mFolder;
        void (*mExercise)(const std::uint8_t*, std::size_t);
    } corpora[] = {{"BridgeLoopCorpus", ExerciseBridgeLoop},
                   {"ReplyReaderCorpus", ExerciseReplyReader}};
    for (const Corpus& corpus : corpora) {
        std::size_t count = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(TestDataPath(corpus.mFolder))) {
            // Names the input file in a failure reported while it is being replayed.
            SCOPED_TRACE(entry.path().string());
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
            corpus.mExercise(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
            ++count;
        }
        // Without this, a corpus folder with no entries would pass having replayed nothing.
        EXPECT_GT(count, 0u) << corpus.mFolder;
    }
}
