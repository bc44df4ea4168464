#include "Engine/SlabPool.h"

#include "Engine/RecordSlabs.h"

#include <algorithm>
#include <bit>
#include <new>
#include <sys/mman.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
// A slab in the pool is poisoned: a record used after its data set gave the
// slab back is reported as a use after free.
#define SLAB_POISON(address, size) ASAN_POISON_MEMORY_REGION(address, size)
#define SLAB_UNPOISON(address, size) ASAN_UNPOISON_MEMORY_REGION(address, size)
// The leak checker looks for pointers in the heap but not in mapped memory:
// the strings and other blocks of records still alive at exit would look
// leaked unless it searches the chunks too.
#define CHUNK_MAPPED(address, size) __lsan_register_root_region(address, size)
#define CHUNK_UNMAPPED(address, size) __lsan_unregister_root_region(address, size)
#else
#define SLAB_POISON(address, size) ((void)(address), (void)(size))
#define SLAB_UNPOISON(address, size) ((void)(address), (void)(size))
#define CHUNK_MAPPED(address, size) ((void)(address), (void)(size))
#define CHUNK_UNMAPPED(address, size) ((void)(address), (void)(size))
#endif

namespace {
constexpr std::size_t kSlabBytes = RecordSlabs::kSlabBytes;
constexpr std::size_t kSlabsPerChunk = SlabPool::kSlabsPerChunk;
static_assert(kSlabsPerChunk * kSlabBytes == SlabPool::kChunkBytes);
static_assert(kSlabsPerChunk == 64, "a chunk's free slabs are the bits of one word");
constexpr std::uint64_t kAllFree = ~std::uint64_t(0);

void Unmap(char* chunk) noexcept {
    CHUNK_UNMAPPED(chunk, SlabPool::kChunkBytes);
    SLAB_UNPOISON(chunk, SlabPool::kChunkBytes);
    munmap(chunk, SlabPool::kChunkBytes);
}
} // namespace

SlabPool& SlabPool::Get() {
    // Never destroyed: records may be freed by the destructors of statics.
    static SlabPool* const pool = new SlabPool;
    return *pool;
}

std::vector<SlabPool::Chunk>::iterator SlabPool::FindChunk(const char* address) {
    const auto found =
        std::upper_bound(mChunks.begin(), mChunks.end(), address,
                         [](const char* a, const Chunk& chunk) { return a < chunk.mBase; });
    if (found == mChunks.begin()) {
        return mChunks.end();
    }
    const auto chunk = found - 1;
    return address < chunk->mBase + kChunkBytes ? chunk : mChunks.end();
}

std::vector<SlabPool::Chunk>::iterator SlabPool::MapChunk(bool hugePages) {
    // Twice the size, then the unaligned ends cut off: mmap only promises
    // page alignment.
    void* mapped =
        mmap(nullptr, 2 * kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) {
        throw std::bad_alloc();
    }
    char* const start = static_cast<char*>(mapped);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    char* const base = start + ((kChunkBytes - address % kChunkBytes) % kChunkBytes);
    if (base > start) {
        munmap(start, static_cast<std::size_t>(base - start));
    }
    char* const end = start + 2 * kChunkBytes;
    if (end > base + kChunkBytes) {
        munmap(base + kChunkBytes, static_cast<std::size_t>(end - (base + kChunkBytes)));
    }
    // Where the system has no transparent huge pages this fails, and the
    // chunk's pages fault in one by one as they are touched.
    if (hugePages) {
        madvise(base, kChunkBytes, MADV_HUGEPAGE);
    }
    SLAB_POISON(base, kChunkBytes);
    CHUNK_MAPPED(base, kChunkBytes);
    const auto place =
        std::upper_bound(mChunks.begin(), mChunks.end(), base,
                         [](const char* a, const Chunk& chunk) { return a < chunk.mBase; });
    try {
        const auto chunk = mChunks.insert(place, Chunk{base, kAllFree});
        // Empty until Take takes its first slab.
        ++mEmptyChunks;
        return chunk;
    } catch (...) {
        Unmap(base);
        throw;
    }
}

std::vector<SlabPool::Chunk>::iterator SlabPool::ChooseChunk(bool large) {
    if (mCurrent != nullptr) {
        const auto current = FindChunk(mCurrent);
        if (current != mChunks.end() && current->mFree != 0) {
            return current;
        }
    }
    // The fullest chunk that has a free slab, so that the chunks with none
    // in use stay so and can be let go; a new one when all are full.
    auto chosen = mChunks.end();
    for (auto chunk = mChunks.begin(); chunk != mChunks.end(); ++chunk) {
        if (chunk->mFree != 0 && (chosen == mChunks.end() ||
                                  std::popcount(chunk->mFree) < std::popcount(chosen->mFree))) {
            chosen = chunk;
        }
    }
    if (chosen == mChunks.end()) {
        chosen = MapChunk(large);
    }
    mCurrent = chosen->mBase;
    return chosen;
}

void* SlabPool::Take(bool large) {
    const std::lock_guard lock(mMutex);
    const auto chunk = ChooseChunk(large);
    if (chunk->mFree == kAllFree) {
        --mEmptyChunks;
    }
    // The lowest free slab: a data set's slabs follow one another.
    const int index = std::countr_zero(chunk->mFree);
    chunk->mFree &= ~(std::uint64_t(1) << index);
    ++mSlabsInUse;
    char* const slab = chunk->mBase + std::size_t(index) * kSlabBytes;
    SLAB_UNPOISON(slab, kSlabBytes);
    return slab;
}

void SlabPool::Give(void* slab) noexcept {
    char* const address = static_cast<char*>(slab);
    SLAB_POISON(address, kSlabBytes);
    const std::lock_guard lock(mMutex);
    const auto chunk = FindChunk(address);
    chunk->mFree |= std::uint64_t(1) << ((address - chunk->mBase) / kSlabBytes);
    --mSlabsInUse;
    if (chunk->mFree != kAllFree) {
        return;
    }
    if (mEmptyChunks < kKeptChunks) {
        ++mEmptyChunks;
        return;
    }
    if (mCurrent == chunk->mBase) {
        mCurrent = nullptr;
    }
    Unmap(chunk->mBase);
    mChunks.erase(chunk);
}

std::size_t SlabPool::CountSlabsInUse() {
    const std::lock_guard lock(mMutex);
    return mSlabsInUse;
}

std::size_t SlabPool::CountChunks() {
    const std::lock_guard lock(mMutex);
    return mChunks.size();
}
