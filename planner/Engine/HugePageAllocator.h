// An allocator for large flat tables (a data set's ID index): a block of
// 2 MiB or more is aligned to 2 MiB and advised for huge pages, so that
// where the system has them its first touch faults in 2 MiB at once
// instead of 512 pages one by one. Smaller blocks come from the heap as
// usual. Stateless: a block's size alone says how it was allocated.
#pragma once

#include <cstddef>
#include <new>

void* AllocateHugePageBlock(std::size_t bytes);
void FreeHugePageBlock(void* block, std::size_t bytes) noexcept;

template <typename T>
class HugePageAllocator {
public:
    using value_type = T;

    HugePageAllocator() = default;
    template <typename U>
    HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(std::size_t count) {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) {
            throw std::bad_array_new_length();
        }
        return static_cast<T*>(AllocateHugePageBlock(count * sizeof(T)));
    }
    void deallocate(T* block, std::size_t count) noexcept {
        FreeHugePageBlock(block, count * sizeof(T));
    }

    template <typename U>
    bool operator==(const HugePageAllocator<U>&) const noexcept {
        return true;
    }
};
