// MWDragData: a receiving view's look at a drag for a dragged task. The
// outline reads the task it is to move here, and the text views ask it so
// that they can refuse a task dragged over them. Like MacFramework::DragData
// it holds only the drag reference, which lasts as long as the drag event.
#pragma once

#include "Engine/Wish.h"

#include <Carbon/Drag.h>

class Context;

namespace Vantrell::Merrow::Interface {

class MWDragData {
public:
    explicit MWDragData(DragRef drag)
        : mDrag(drag) {}

    // True when the drag is of exactly one item and that item offers the
    // 'Wish' flavour, whatever the task it names.
    bool IsWish() const;
    // The task the first item names, still existing in its open data set.
    // Throws ErrorCodeException: dragNotAcceptedErr when the record is
    // misshapen or its data set or task has gone, the Drag Manager's code
    // when the drag cannot be read.
    Wish GetWish() const;
    // IsWish() and the task named is an existing task of this very data set.
    // A record that names nothing usable is simply not one.
    bool IsWishFromContext(const Context& context) const;

    DragRef Get() const { return mDrag; }

private:
    DragRef mDrag;
};

} // namespace Vantrell::Merrow::Interface
