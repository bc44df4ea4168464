// Vantrell::Interface::CollapsibleLayout: a layout that takes no room while
// collapsed and the room of its children (through its arrangements) while
// expanded; expanding or collapsing resizes its window to fit.
#pragma once

#include "Interface/Layout.h"

namespace Vantrell::Interface {

class CollapsibleLayout : public MacFramework::Layout {
public:
    enum State { kCollapsed = 0, kExpanding = 1, kExpanded = 2, kCollapsing = 3 };

    // Collapsed and hidden.
    explicit CollapsibleLayout(MacFramework::Control& parent);
    ~CollapsibleLayout() override;

    State GetState() const { return mState; }
    void Expand();
    void Collapse();
    // Gives the window's content the height; the toolbox resizes at once.
    void ResizeWindow(short height);

    void ComputeGeometry() override;

private:
    // The window's ideal content height for the current state.
    short IdealWindowHeight();

    State mState = kCollapsed;
};

} // namespace Vantrell::Interface
