// MacFramework::FileSystemIterator: lists a folder's items in batches of
// ten. After each successful Next the current item is at mIndex in the
// public batch arrays.
#pragma once

#include <CoreServices/Files.h>

#include <cstdint>

namespace MacFramework {

class FileSystemIterator {
public:
    static constexpr std::uint32_t kBatchSize = 10;

    // Lists the folder's own items (flags 0); errors are thrown.
    FileSystemIterator(const FSRef* folder, std::uint32_t flags);
    ~FileSystemIterator();
    FileSystemIterator(const FileSystemIterator&) = delete;
    FileSystemIterator& operator=(const FileSystemIterator&) = delete;

    // Advances to the next item; false when there are no more.
    bool Next();
    // When the current item is an alias file, makes the current reference
    // name what it points to (following chains) and reads its catalog
    // information again. Returns the File Manager's result.
    OSErr ResolveAliasFile(std::uint32_t mountFlags);

    const FSRef& GetRef() const { return mRefs[mIndex]; }
    const FSCatalogInfo& GetCatalogInfo() const { return mCatalogInfos[mIndex]; }

    FSIterator mIterator = nullptr;
    FSRef mRefs[kBatchSize];
    FSCatalogInfo mCatalogInfos[kBatchSize];
    std::uint32_t mCount = 0;
    std::uint32_t mIndex = 0;
};

} // namespace MacFramework
