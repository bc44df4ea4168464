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
    if (index == 0xFFFF ||
        GetDragItemReferenceNumber(mDrag, static_cast<UInt16>(index + 1), &item) != noErr) {
        return false;
    }
    FlavorFlags flags = 0;
    return GetFlavorFlags(mDrag, item, flavor, &flags) == noErr;
}

} // namespace MacFramework
