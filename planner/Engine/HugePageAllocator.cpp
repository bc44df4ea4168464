#include "Engine/HugePageAllocator.h"

#include <cstdlib>
#include <sys/mman.h>

namespace {
constexpr std::size_t kHugePageBytes = 2 * 1024 * 1024;
} // namespace

void* AllocateHugePageBlock(std::size_t bytes) {
    if (bytes < kHugePageBytes) {
        return ::operator new(bytes);
    }
    const std::size_t rounded = (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes;
    void* const block = std::aligned_alloc(kHugePageBytes, rounded);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    // Where the system has no transparent huge pages this fails, and the
    // block's pages fault in one by one as they are touched.
    madvise(block, rounded, MADV_HUGEPAGE);
    return block;
}

void FreeHugePageBlock(void* block, std::size_t bytes) noexcept {
    if (bytes < kHugePageBytes) {
        ::operator delete(block);
    } else {
        std::free(block);
    }
}
