/*
 * Reads items and flavours out of a drag through the Drag Manager. Callers count items from 0 and
 * the Drag Manager from 1, so each lookup adds one. GetFileFlavor builds on GetItem, which hands
 * over data only once it has been read in full.
 */
#include "Interface/Events/DragData.h"

#include "Platform/ThrowIfError.h"

#include <cstring>
#include <vector>

namespace MacFramework {

std::uint16_t DragData::CountItems() const {
    UInt16 count = 0;
    ThrowIfError(CountDragItems(mDrag, &count));
    return count;
}

DragItemRef DragData::GetItemRef(std::uint16_t index) const {
    DragItemRef item = 0;
    ThrowIfError(GetDragItemReferenceNumber(mDrag, static_cast<UInt16>(index + 1), &item));
    return item;
}

bool DragData::ItemHasFlavor(std::uint16_t index, FlavorType flavor) const {
    DragItemRef item = 0;
    // Index 0xFFFF plus one would wrap to 0 in 16 bits, which is no item number.
    if (index == 0xFFFF ||
        GetDragItemReferenceNumber(mDrag, static_cast<UInt16>(index + 1), &item) != noErr) {
        return false;
    }
    FlavorFlags flags = 0;
    // Only the success of the call matters: it fails when the item lacks the flavour, and the
    // flags go unused.
    return GetFlavorFlags(mDrag, item, flavor, &flags) == noErr;
}

bool DragData::GetItem(std::uint16_t index, FlavorType flavor, void* buffer, Size size) const {
    DragItemRef item = 0;
    Size available = 0;
    if (!buffer || size < 0 || index == 0xFFFF ||
        GetDragItemReferenceNumber(mDrag, static_cast<UInt16>(index + 1), &item) != noErr ||
        GetFlavorDataSize(mDrag, item, flavor, &available) != noErr || available != size) {
        return false;
    }
    // Read aside first, so a failed read leaves the caller's buffer as it was.
    std::vector<unsigned char> bytes(static_cast<std::size_t>(size));
    // GetFlavorData takes the room available and puts back the count it read, so a short read
    // shows up as a difference.
    Size read = size;
    if (GetFlavorData(mDrag, item, flavor, bytes.data(), &read, 0) != noErr || read != size) {
        return false;
    }
    // With a size of 0 the vector's data may be null, which memcpy must not be given.
    if (!bytes.empty()) {
        std::memcpy(buffer, bytes.data(), bytes.size());
    }
    return true;
}

// Works on a local record, so the caller's file changes only when the result is true.
bool DragData::GetFileFlavor(std::uint16_t index, HFSFlavor& file) const {
    HFSFlavor read{};
    if (!GetItem(index, kDragFlavorTypeHFS, &read, sizeof(read))) {
        return false;
    }
    // The sender filled the record: the path ends inside it whatever it sent.
    read.fileSpec.path[sizeof(read.fileSpec.path) - 1] = 0;
    file = read;
    return true;
}

} // namespace MacFramework
