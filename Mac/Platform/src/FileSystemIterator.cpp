/*
 * Reads a folder's catalog in batches and hands the entries out one by one. Next steps through the
 * loaded batch and asks the File Manager for more when it is used up; ResolveAliasFile overwrites
 * the current slot, so later reads of that slot see the alias's target.
 */
#include "Platform/FileSystemIterator.h"

#include "Platform/ThrowIfError.h"

#include <CoreServices/Aliases.h>

#include <cstring>

namespace MacFramework {

namespace {
constexpr FSCatalogInfoBitmap kWantedInfo = kFSCatInfoNodeFlags | kFSCatInfoFinderInfo;
}

FileSystemIterator::FileSystemIterator(const FSRef* folder, std::uint32_t flags) {
    ThrowIfError(FSOpenIterator(folder, flags, &mIterator));
}

FileSystemIterator::~FileSystemIterator() {
    if (mIterator != nullptr) {
        FSCloseIterator(mIterator);
    }
}

bool FileSystemIterator::Next() {
    // With three items loaded, mIndex goes 0, 1, 2; the next step makes it 3 and falls through to
    // a new fetch.
    if (mCount > 0 && ++mIndex < mCount) {
        return true;
    }
    mCount = 0;
    mIndex = 0;
    ItemCount count = 0;
    const OSErr result = FSGetCatalogInfoBulk(mIterator, kBatchSize, &count, nullptr, kWantedInfo,
                                              mCatalogInfos, mRefs, nullptr, nullptr);
    // The end-of-list code can arrive together with the last items, so count, not the result,
    // decides.
    if (result != noErr && result != errFSNoMoreItems) {
        ThrowIfError(result);
    }
    mCount = count;
    return mCount > 0;
}

OSErr FileSystemIterator::ResolveAliasFile(std::uint32_t mountFlags) {
    if (mIndex >= mCount) {
        return paramErr;
    }
    FInfo finder;
    std::memcpy(&finder, mCatalogInfos[mIndex].finderInfo, sizeof finder);
    if ((finder.fdFlags & kIsAlias) == 0) {
        return noErr;
    }
    // The work is done on copies, so a failed lookup leaves the slot as it was.
    FSRef ref = mRefs[mIndex];
    Boolean isFolder = false;
    Boolean wasAliased = false;
    if (OSErr result =
            FSResolveAliasFileWithMountFlags(&ref, true, &isFolder, &wasAliased, mountFlags);
        result != noErr) {
        return result;
    }
    FSCatalogInfo info;
    if (OSErr result = FSGetCatalogInfo(&ref, kWantedInfo, &info, nullptr, nullptr, nullptr);
        result != noErr) {
        return result;
    }
    mRefs[mIndex] = ref;
    mCatalogInfos[mIndex] = info;
    return noErr;
}

} // namespace MacFramework
