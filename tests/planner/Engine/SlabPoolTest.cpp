// The process's slab pool: slabs are aligned to their size and distinct,
// slabs given back are handed out again before new memory is mapped, and
// only a bounded number of wholly unused chunks stays mapped.
#include "Engine/SlabPool.h"

#include "Engine/RecordSlabs.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace {

constexpr std::size_t kSlabsPerChunk = SlabPool::kChunkBytes / RecordSlabs::kSlabBytes;

TEST(SlabPoolTest, SlabsAreAlignedDistinctAndReusedBeforeNewChunks) {
    SlabPool& pool = SlabPool::Get();
    const std::size_t inUse = pool.CountSlabsInUse();
    std::vector<void*> slabs;
    std::set<void*> distinct;
    // Two chunks and a little more.
    for (std::size_t i = 0; i < 2 * kSlabsPerChunk + 3; ++i) {
        void* slab = pool.Take();
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slab) % RecordSlabs::kSlabBytes, 0u);
        // All of it is ours to write.
        std::memset(slab, 0xA5, RecordSlabs::kSlabBytes);
        slabs.push_back(slab);
        distinct.insert(slab);
    }
    EXPECT_EQ(distinct.size(), slabs.size());
    EXPECT_EQ(pool.CountSlabsInUse(), inUse + slabs.size());

    const std::size_t chunks = pool.CountChunks();
    for (void* slab : slabs) {
        pool.Give(slab);
    }
    EXPECT_EQ(pool.CountSlabsInUse(), inUse);
    // Taken again, the same number of slabs needs no new chunk.
    std::set<void*> again;
    for (std::size_t i = 0; i < slabs.size(); ++i) {
        again.insert(pool.Take());
    }
    EXPECT_EQ(pool.CountChunks(), chunks);
    EXPECT_EQ(again.size(), slabs.size());
    for (void* slab : again) {
        pool.Give(slab);
    }
}

TEST(SlabPoolTest, KeepsOnlyABoundedNumberOfUnusedChunks) {
    SlabPool& pool = SlabPool::Get();
    std::vector<void*> slabs;
    for (std::size_t i = 0; i < (SlabPool::kKeptChunks + 4) * kSlabsPerChunk; ++i) {
        slabs.push_back(pool.Take());
    }
    EXPECT_GE(pool.CountChunks(), SlabPool::kKeptChunks + 4);
    for (void* slab : slabs) {
        pool.Give(slab);
    }
    // The chunks of slabs other tests of this process still hold, and at
    // most the bound of unused ones beside them.
    EXPECT_LE(pool.CountChunks(), SlabPool::kKeptChunks + pool.CountSlabsInUse());
}

} // namespace
