// WishProxy: a small picture of a task that the user drags out to any view
// that takes tasks (the outline, the calendars), as if dragging the task's
// row. The task details show one for the selected task. Without a task it
// is disabled and cannot be dragged.
#pragma once

#include "Engine/Wish.h"
#include "Interface/Controls/PictureControl.h"
#include "Interface/Text/TextFontStyle.h"

namespace Vantrell::Merrow::Interface {

class WishProxy : public MacFramework::DraggablePictureControl {
public:
    // Room right of the picture for the task's name in the drag image.
    static constexpr float kNameSpace = 308;
    static constexpr float kNameWidth = 300;

    explicit WishProxy(MacFramework::Control& parent);

    // Shows the task; a null one disables the proxy.
    void SetWish(Wish wish);
    const Wish& GetWish() const { return mWish; }

    // The task as the one item's 'Wish' flavour, and the item's bounds on
    // the screen; a Drag Manager failure throws with its code.
    void AddDragFlavors(MacFramework::DragTask& task) override;
    void ComputeDragRegion(MacFramework::DragTask& task, Vantrell::MutableShape& region) override;
    // The picture, then the task's name beside it.
    bool DrawDragImage(CGContextRef context, MacFramework::DragTask& task,
                       const CGRect& bounds) override;

private:
    Wish mWish;
    MacFramework::TextFontStyle mNameFont;
};

} // namespace Vantrell::Merrow::Interface
