// MacFramework::Scrollable: what a scroll bar hands its arrow, page and
// thumb actions and the wheel over it to. A view that keeps its own scroll
// position derives from it as a second base.
#pragma once

#include <MacTypes.h>

namespace MacFramework {

class ScrollBar;

class Scrollable {
public:
    virtual ~Scrollable() = default;
    virtual void HandleScrollAction(ScrollBar& bar, short part) = 0;
    // Axis 0 horizontal, 1 vertical; delta in wheel steps.
    virtual void MouseWheelMoved(UInt16 axis, SInt32 delta) = 0;
};

} // namespace MacFramework
