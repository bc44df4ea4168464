/*
 * Tests a drag in stages: item count and flavour first, then the record is read and resolved to a
 * task, and last that task's data set is compared by address.
 */
#include "Mac/Interface/Outline/MWDragData.h"

#include "Engine/Context.h"
#include "Engine/WishRecord.h"
#include "Interface/Events/DragData.h"
#include "Mac/Interface/WishList/WishDragRecord.h"
#include "Platform/ErrorCodeException.h"

namespace Vantrell::Merrow::Interface {

bool MWDragData::IsWish() const {
    const MacFramework::DragData data(mDrag);
    UInt16 count = 0;
    if (CountDragItems(mDrag, &count) != noErr || count != 1) {
        return false;
    }
    return data.ItemHasFlavor(0, WishDragRecord::kFlavor);
}

Wish MWDragData::GetWish() const {
    const MacFramework::DragData data(mDrag);
    return WishDragRecord::ReadFromDrag(mDrag, data.GetItemRef(0)).FindWish();
}

bool MWDragData::IsWishFromContext(const Context& context) const {
    if (!IsWish()) {
        return false;
    }
    try {
        const Wish wish = GetWish();
        return &wish->GetContext() == &context;
    } catch (const ErrorCodeException&) {
        // Only ErrorCodeException counts as a no; other exceptions go on to the caller.
        return false;
    }
}

} // namespace Vantrell::Merrow::Interface
