// Debug blocks: nesting per thread, context messages and context lifetime.
#include "Platform/DebugBlock.h"
#include "Platform/DebugContext.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

using Vantrell::Debugging::DebugContext;

// Builds chains of scoped blocks and reads them back through static getters that look at the
// calling thread's chain. Constructing a block makes it current, leaving its scope makes the
// enclosing one current again, and the context message joins the titles from the outermost
// inwards. Each block has a reference-counted context that refers to its parent's, so a context
// someone holds still gives its message after the blocks have gone.
TEST(DebugBlock, NestedBlocksJoinTheirTitlesOutermostFirst) {
    EXPECT_EQ(DebugBlock::GetCurrentBlock(), nullptr);
    EXPECT_EQ(DebugBlock::GetCurrentDebugContext(), nullptr);
    EXPECT_EQ(DebugBlock::GetContextMessage(), "");
    {
        DebugBlock a('test', "A");
        {
            DebugBlock b('test', "B");
            {
                DebugBlock c('test', "C");
                EXPECT_EQ(DebugBlock::GetCurrentBlock(), &c);
                EXPECT_EQ(DebugBlock::GetContextMessage(), "A > B > C");
                EXPECT_EQ(b.GetBlockContextMessage(), "A > B");
            }
            EXPECT_EQ(DebugBlock::GetContextMessage(), "A > B");
        }
        // An empty title keeps its place in the join, so "A", "" and "D" give two separators with
        // nothing between them.
        DebugBlock empty('test', "");
        DebugBlock d('test', "D");
        EXPECT_EQ(DebugBlock::GetContextMessage(), "A >  > D");
    }
    EXPECT_EQ(DebugBlock::GetCurrentBlock(), nullptr);
    EXPECT_EQ(DebugBlock::GetContextMessage(), "");
}

TEST(DebugBlock, HeldContextOutlivesItsBlocks) {
    DebugContext* held = nullptr;
    {
        DebugBlock a('test', "A");
        DebugBlock b('test', "B");
        DebugBlock c('test', "C");
        held = DebugBlock::GetCurrentDebugContext();
        // The reference has to be taken while c is open, since c gives up its own at the closing
        // brace: the count is 2 here and 1 afterwards.
        held->AddReference();
        EXPECT_EQ(held->GetReferenceCount(), 2u);
        EXPECT_EQ(held->GetParent()->GetReferenceCount(), 2u); // B's block and C's context
    }
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->GetReferenceCount(), 1u);
    EXPECT_EQ(held->GetContextMessage(), "A > B > C");
    // Releasing the last reference frees the whole chain; the leak checker
    // of the sanitizer build fails the run if any of it stays.
    held->RemoveReference();
}

TEST(DebugBlock, ThreadsSeeOnlyTheirOwnChain) {
    DebugBlock outer('test', "main");
    std::string seenByWorker;
    // Starts as a non-null pointer, so the nullptr found later must have been stored by the
    // worker.
    DebugBlock* currentOfWorkerBeforeBlock = &outer;
    std::thread worker([&] {
        currentOfWorkerBeforeBlock = DebugBlock::GetCurrentBlock();
        DebugBlock inner('test', "worker");
        seenByWorker = DebugBlock::GetContextMessage();
    });
    worker.join();
    EXPECT_EQ(currentOfWorkerBeforeBlock, nullptr);
    EXPECT_EQ(seenByWorker, "worker");
    EXPECT_EQ(DebugBlock::GetContextMessage(), "main");
}
