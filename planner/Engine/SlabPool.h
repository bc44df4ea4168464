// The process's supply of record slabs: 32 KiB slabs carved from 2 MiB
// chunks mapped straight from the system. A chunk mapped for a large data
// set is advised for huge pages, so that where the system has them its
// first touch faults in the whole chunk at once instead of 512 pages one by
// one; one for a small data set faults in only the pages its records use.
// Slabs that come back stay mapped for the next data set; only chunks
// beyond a bound of wholly unused ones are unmapped. Shared by every data
// set and thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class SlabPool {
public:
    // The one pool; it lives as long as the process, so that a record freed
    // during the program's exit still has its slab's pool.
    static SlabPool& Get();

    SlabPool(const SlabPool&) = delete;
    SlabPool& operator=(const SlabPool&) = delete;

    // A slab of RecordSlabs::kSlabBytes, aligned to its size; bad_alloc when
    // no memory can be mapped. A chunk mapped for it is advised for huge
    // pages when the caller will fill chunks.
    void* Take(bool large = true);
    // Gives back a slab that Take handed out.
    void Give(void* slab) noexcept;

    // For tests and measurements: the slabs handed out (to live data sets
    // and to abandoned ones still holding records), and the chunks mapped,
    // whether in use or kept for later.
    std::size_t CountSlabsInUse();
    std::size_t CountChunks();

    // The unit the pool maps: the size of a huge page.
    static constexpr std::size_t kChunkBytes = 2 * 1024 * 1024;
    static constexpr std::size_t kSlabsPerChunk = 64;
    // Chunks with no slab in use that the pool keeps mapped for the next
    // data set (64 MiB, the records of about 250,000 tasks); beyond them a
    // chunk whose last slab comes back is unmapped.
    static constexpr std::size_t kKeptChunks = 32;

private:
    struct Chunk {
        char* mBase;
        // Bit i set: slab i of the chunk is free.
        std::uint64_t mFree;
    };

    SlabPool() = default;
    ~SlabPool() = default;
    // The chunk holding the address, or the end.
    std::vector<Chunk>::iterator FindChunk(const char* address);
    std::vector<Chunk>::iterator MapChunk(bool hugePages);
    std::vector<Chunk>::iterator ChooseChunk(bool large);

    std::mutex mMutex;
    // Sorted by address.
    std::vector<Chunk> mChunks;
    // The chunk slabs are taken from while it has free ones: a data set's
    // slabs follow one another in memory.
    char* mCurrent = nullptr;
    // The chunks with every slab free.
    std::size_t mEmptyChunks = 0;
    std::size_t mSlabsInUse = 0;
};
