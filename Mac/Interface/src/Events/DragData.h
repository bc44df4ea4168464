// MacFramework::DragData: a receiving view's look at an incoming drag: its
// items (counted from 0) and the flavours each offers. It does not own the
// drag, which lasts as long as the drag event.
#pragma once

#include <Carbon/Drag.h>

#include <cstdint>

namespace MacFramework {

class DragData {
public:
    explicit DragData(DragRef drag)
        : mDrag(drag) {}

    // These throw ErrorCodeException on failure.
    std::uint16_t CountItems() const;
    DragItemRef GetItemRef(std::uint16_t index) const;
    // False also when the item cannot be read.
    bool ItemHasFlavor(std::uint16_t index, FlavorType flavor) const;
    // Copies the item's flavour into the buffer when the item carries it
    // with exactly that many bytes; otherwise false, the buffer untouched.
    bool GetItem(std::uint16_t index, FlavorType flavor, void* buffer, Size size) const;
    // The item's file ('hfs ' flavour, exactly one HFSFlavor long), its path
    // cut to the buffer; false when the item has none or it cannot be read.
    bool GetFileFlavor(std::uint16_t index, HFSFlavor& file) const;

    DragRef Get() const { return mDrag; }

private:
    DragRef mDrag;
};

} // namespace MacFramework
