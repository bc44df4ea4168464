// The sanity checker's counts and the idler list with its global frequency.
#include "Engine/Idler.h"
#include "Engine/SanityChecker.h"

#include <gtest/gtest.h>

#include <vector>

// A wish problem counts in both totals: three problems in all, one of them a wish problem. The
// plain checker agrees to each repair, so none is left unrepaired.
TEST(SanityChecker, CountsProblemsAndWishProblems) {
    SanityChecker checker;
    checker.Stage("Checking");
    EXPECT_TRUE(checker.RepairProblem("one"));
    EXPECT_TRUE(checker.RepairWishProblem("two"));
    EXPECT_TRUE(checker.RepairProblem("three"));
    EXPECT_EQ(checker.GetProblemCount(), 3u);
    EXPECT_EQ(checker.GetWishProblemCount(), 1u);
    EXPECT_FALSE(checker.UnrepairedWishProblems());
    EXPECT_TRUE(checker.PerformRepairs());
}

namespace {
// Writes its name into a list shared by several recorders, which shows the order of their calls.
// It can also stop itself from inside its own task.
class Recorder : public Idler {
public:
    Recorder(std::int32_t frequency, std::vector<int>& calls, int name)
        : Idler(frequency)
        , mCalls(calls)
        , mName(name) {}
    bool mStopInTask = false;

protected:
    void PerformIdleTask() override {
        mCalls.push_back(mName);
        if (mStopInTask) {
            StopIdling();
        }
    }

private:
    std::vector<int>& mCalls;
    int mName;
};
} // namespace

// The global frequency is the smallest among the idlers now idling, and -1 when there are none.
// Leaving a scope destroys an idler and takes its value out.
TEST(Idler, GlobalFrequencyAndIdling) {
    EXPECT_EQ(Idler::GetGlobalFrequency(), -1);
    std::vector<int> calls;
    {
        Recorder slow(30, calls, 1);
        EXPECT_EQ(Idler::GetGlobalFrequency(), 30);
        {
            Recorder fast(10, calls, 2);
            EXPECT_EQ(Idler::GetGlobalFrequency(), 10);
            fast.mStopInTask = true;
            // The fast idler stops itself during this pass, and the slow one must still get its
            // turn.
            Idler::Idle();
            EXPECT_EQ(calls, (std::vector<int>{2, 1})); // newest first
            EXPECT_FALSE(fast.IsIdling());
            EXPECT_EQ(Idler::GetGlobalFrequency(), 30);
            fast.SetFrequency(5); // not idling: no effect on the global value
            EXPECT_EQ(Idler::GetGlobalFrequency(), 30);
            // The 5 set while stopped was remembered and counts from here on.
            fast.StartIdling();
            EXPECT_EQ(Idler::GetGlobalFrequency(), 5);
        }
        EXPECT_EQ(Idler::GetGlobalFrequency(), 30);
        slow.SetFrequency(40);
        EXPECT_EQ(Idler::GetGlobalFrequency(), 40);
    }
    EXPECT_EQ(Idler::GetGlobalFrequency(), -1);
}
