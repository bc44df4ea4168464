/*
 * Reads items and file flavors from a drag. Callers count items from 0 while the Drag Manager
 * counts from 1, so each lookup adds one. Counting and GetItemRef() throw on failure; the two
 * flavor methods answer false instead.
 */
#include "Interface/DragData.h"

#include "Platform/ThrowIfError.h"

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
    // 0xFFFF plus one would wrap to 0 in 16 bits, which is no item number.
    if (index == 0xFFFF ||
        GetDragItemReferenceNumber(mDrag, static_cast<UInt16>(index + 1), &item) != noErr) {
        return false;
    }
    FlavorFlags flags = 0;
    return GetFlavorFlags(mDrag, item, flavor, &flags) == noErr;
}

bool DragData::GetFileFlavor(std::uint16_t index, HFSFlavor& file) const {
    DragItemRef item = 0;
    Size size = 0;
    if (index == 0xFFFF ||
        GetDragItemReferenceNumber(mDrag, static_cast<UInt16>(index + 1), &item) != noErr ||
        GetFlavorDataSize(mDrag, item, kDragFlavorTypeHFS, &size) != noErr ||
        size != static_cast<Size>(sizeof(HFSFlavor))) {
        return false;
    }
    // The call writes the actual size back, so a short delivery is refused too.
    if (GetFlavorData(mDrag, item, kDragFlavorTypeHFS, &file, &size, 0) != noErr ||
        size != static_cast<Size>(sizeof(HFSFlavor))) {
        return false;
    }
    // The sender filled the record: the path ends inside it whatever it sent.
    file.fileSpec.path[sizeof(file.fileSpec.path) - 1] = 0;
    return true;
}

} // namespace MacFramework
