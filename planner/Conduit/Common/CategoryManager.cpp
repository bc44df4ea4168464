/*
 * Loads a database's application info block into memory, edits the category part in place and
 * sends the whole block back. ReadCategoriesFromPalm has to succeed first, because the other
 * methods work through a pointer into the loaded block and do little or nothing while it is null.
 * Edits set a changed flag and stay in memory until WriteCategoriesToPalm is called. Looking up a
 * name can itself change the block, since a missing name is given a slot.
 */
#include "Conduit/Common/CategoryManager.h"

#include "Conduit/Common/ConduitInterface.h"
#include "Conduit/Common/PalmDBHandle.h"
#include "Conduit/Common/PalmHotSyncDatabase.h"
#include "Conduit/Common/SyncErrorCodeException.h"
#include "Engine/StorableObject.h"
#include "Vantrell/HotSync/BestSyncManager.h"
#include "Vantrell/HotSync/SyncManagerProtocol.h"

#include <HotSync/SyncMgr.h>

#include <algorithm>
#include <cstring>

namespace Vantrell::HotSync {
namespace {

// Offsets into the block: the mask takes bytes 0 and 1, the names bytes 2 to 257 (16 x 16), the
// IDs bytes 258 to 273, and the last ID byte 274.
constexpr std::size_t kNamesOffset = 2;
constexpr std::size_t kNameSize = 16;
constexpr std::size_t kIDsOffset = 258;
constexpr std::size_t kLastIDOffset = 274;
constexpr std::uint8_t kIDLimit = 128;
// Large enough for any block the handheld keeps: it answers a smaller
// buffer with 0x4012 and no size.
constexpr std::uint32_t kBlockBufferSize = 0xFFFF;

// Has to run before an index is used for pointer arithmetic. StoreName and SetRenamed do not
// check, so their callers must pass a slot below 16.
void CheckIndex(unsigned short index) {
    if (index >= CategoryManager::kCategoryCount) {
        throw StorableObject::DataFormatError();
    }
}

} // namespace

CategoryManager::CategoryManager() = default;

void CategoryManager::ReadCategoriesFromPalm(PalmDBHandle& database) {
    // Cleared before the buffer is touched, so that a failed read leaves the object in its unread
    // state instead of with a pointer into old storage.
    mCategories = nullptr;
    mChanged = false;
    mBlock.assign(kBlockBufferSize, 0);
    CDbGenInfo info{};
    info.m_TotalBytes = kBlockBufferSize;
    info.m_pBytes = mBlock.data();
    ThrowIfSyncError(GetBestSyncManager().SyncReadDBAppInfoBlock(database.GetHandle(), info));
    if (info.m_BytesRead < kCategoryPartSize) {
        mBlock.clear();
        ThrowSyncErrorCodeException(kSyncErrBufferTooSmall);
    }
    mBlock.resize(info.m_BytesRead);
    mBlock.shrink_to_fit();
    // Taken last, because both assign and shrink_to_fit may move the block's storage.
    mCategories = mBlock.data();
}

void CategoryManager::WriteCategoriesToPalm(PalmDBHandle& database) {
    if (mCategories == nullptr || !mChanged) {
        return;
    }
    CDbGenInfo info{};
    info.m_TotalBytes = static_cast<std::uint32_t>(mBlock.size());
    info.m_BytesRead = info.m_TotalBytes;
    info.m_pBytes = mBlock.data();
    ThrowIfSyncError(GetBestSyncManager().SyncWriteDBAppInfoBlock(database.GetHandle(), info));
    // Reached only when the write did not throw, so after a failure the change is still pending
    // and a later call tries again.
    mChanged = false;
}

std::string CategoryManager::CategoryGetName(unsigned short index) const {
    CheckIndex(index);
    if (mCategories == nullptr) {
        return {};
    }
    const auto* name =
        reinterpret_cast<const char*>(mCategories + kNamesOffset + index * kNameSize);
    // The length is bounded because a name that fills all 16 bytes has no NUL. Slot 3, for
    // example, starts at byte 2 + 3 x 16 = 50.
    return {name, strnlen(name, kNameSize)};
}

void CategoryManager::CategorySetName(unsigned short index, std::string name) {
    CheckIndex(index);
    if (mCategories == nullptr) {
        return;
    }
    name = VantConduit::CutAtCharacter(name, kMaxNameBytes);
    if (name.empty()) {
        // Freeing a slot leaves its ID byte alone; the ID is replaced when the slot is next named.
        StoreName(index, name);
        SetRenamed(index, false);
    } else {
        // Tested before StoreName overwrites the old name. Renaming a slot in use keeps its ID, so
        // it still counts as the same category.
        if (CategoryGetName(index).empty()) {
            mCategories[kIDsOffset + index] = NewCategoryID();
        }
        StoreName(index, name);
        SetRenamed(index, true);
    }
    mChanged = true;
}

unsigned short CategoryManager::CategoryIndexForName(PalmDBHandle& database, std::string name) {
    if (mCategories == nullptr) {
        return kNoCategory;
    }
    // Cut first, so that a long name finds the slot it was stored in.
    name = VantConduit::CutAtCharacter(name, kMaxNameBytes);
    for (unsigned short index = 0; index < kCategoryCount; ++index) {
        if (CategoryGetName(index) == name) {
            return index;
        }
    }
    for (unsigned short index = 0; index < kCategoryCount; ++index) {
        if (CategoryGetName(index).empty()) {
            CategorySetName(index, name);
            return index;
        }
    }
    // Every slot is named: take over one whose category holds no records.
    // Slot 0 (the unfiled records) is never taken.
    SyncManagerProtocol& manager = GetBestSyncManager();
    std::vector<std::uint8_t> buffer(kPalmTransferBufferSize);
    for (unsigned short index = 1; index < kCategoryCount; ++index) {
        // The read below goes on from the database's current position, so each slot needs a reset
        // to search from the first record.
        ThrowIfSyncError(manager.SyncResetRecordIndex(database.GetHandle()));
        CRawRecordInfo record{};
        record.m_FileHandle = database.GetHandle();
        record.m_CatId = static_cast<SInt16>(index);
        record.m_pBytes = buffer.data();
        record.m_TotalBytes = kPalmTransferBufferSize;
        const std::int32_t result = manager.SyncReadNextRecInCategory(record);
        if (result == kSyncErrNotFound) {
            // CategorySetName would keep the old ID here because the slot still has a name. The
            // slot now stands for a different category, so it gets a new ID directly.
            mCategories[kIDsOffset + index] = NewCategoryID();
            StoreName(index, name);
            SetRenamed(index, true);
            mChanged = true;
            return index;
        }
        // A record too large for the buffer is still a record; any other
        // failure is the link's, not an answer.
        if (result != kSyncErrBufferTooSmall) {
            ThrowIfSyncError(result);
        }
    }
    return kNoCategory;
}

std::uint8_t CategoryManager::NewCategoryID() {
    const std::uint8_t last = mCategories[kLastIDOffset];
    // Counts on from the last ID and wraps at the limit: after 5 comes 6, or 7 if a slot has 6,
    // and after 127 comes 0.
    std::uint8_t candidate = last >= kIDLimit - 1 ? 0 : static_cast<std::uint8_t>(last + 1);
    // Sixteen slots cannot hold every one of the 128 values.
    for (;;) {
        bool taken = false;
        for (std::size_t slot = 0; slot < kCategoryCount; ++slot) {
            if (mCategories[kIDsOffset + slot] == candidate) {
                taken = true;
                break;
            }
        }
        if (!taken) {
            break;
        }
        candidate = candidate == kIDLimit - 1 ? 0 : static_cast<std::uint8_t>(candidate + 1);
    }
    mCategories[kLastIDOffset] = candidate;
    return candidate;
}

void CategoryManager::SetRenamed(unsigned short index, bool renamed) {
    // The mask is stored high byte first: slot 0 is bit 0 of byte 1, and slot 9 is bit 1 of byte
    // 0.
    auto mask = static_cast<std::uint16_t>((mCategories[0] << 8) | mCategories[1]);
    const auto bit = static_cast<std::uint16_t>(1U << index);
    mask =
        renamed ? static_cast<std::uint16_t>(mask | bit) : static_cast<std::uint16_t>(mask & ~bit);
    mCategories[0] = static_cast<std::uint8_t>(mask >> 8);
    mCategories[1] = static_cast<std::uint8_t>(mask & 0xFF);
}

void CategoryManager::StoreName(unsigned short index, const std::string& name) {
    std::uint8_t* slot = mCategories + kNamesOffset + index * kNameSize;
    // Clearing the whole slot removes the tail of a longer old name. As at most 15 bytes are
    // copied, the sixteenth stays zero and ends the name.
    std::fill_n(slot, kNameSize, std::uint8_t{0});
    std::copy_n(name.begin(), std::min(name.size(), kMaxNameBytes), slot);
}

} // namespace Vantrell::HotSync
