// Vantrell::Interface::CollapsibleLayout: a layout that takes no room while
// collapsed and the room of its children (through its arrangements) while
// expanded; expanding or collapsing resizes its window to fit, in a short
// animation on the event loop's timer.
#pragma once

#include "Interface/Events/Timer.h"
#include "Interface/Layouts/Layout.h"

namespace Vantrell::Interface {

class CollapsibleLayout : public MacFramework::Layout {
public:
    enum State { kCollapsed = 0, kExpanding = 1, kExpanded = 2, kCollapsing = 3 };

    // How long the window takes to grow or shrink, and in how many frames.
    static constexpr double kResizeDuration = 0.2;
    static constexpr int kResizeFrames = 8;

    // Collapsed and hidden.
    explicit CollapsibleLayout(MacFramework::Control& parent);
    ~CollapsibleLayout() override;

    State GetState() const { return mState; }
    // Both start the window's resize and return; the layout shows its new
    // state once the window has reached its size. Either may come while the
    // other's resize runs: the window goes on from where it is.
    void Expand();
    void Collapse();
    // Resizes the window's content to the height, one frame at a time (at
    // once when it has that height), then takes the state the resize is
    // for.
    void ResizeWindow(short height);
    bool IsResizing() const { return mResizeTimer.IsRunning(); }

    void ComputeGeometry() override;

private:
    // The window's ideal content height for the current state.
    short IdealWindowHeight();
    void SetContentHeight(short height);
    void ResizeStep();
    void FinishResize();

    State mState = kCollapsed;
    // The state the running resize ends in.
    State mEndState = kCollapsed;
    short mFromHeight = 0;
    short mToHeight = 0;
    int mFrame = 0;
    MacFramework::Timer mResizeTimer;
};

} // namespace Vantrell::Interface
