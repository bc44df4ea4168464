/*
 * Opens and closes a section of a window by animating the window's height. Expand and Collapse
 * record the end state, measure the height the window should reach and hand it to ResizeWindow,
 * whose timer calls ResizeStep until FinishResize settles the state and lays the controls out
 * again. The state decides what ComputeGeometry reports, so each change of state is followed by
 * InvalidateGeometry before the window is measured or laid out.
 */
#include "Interface/Layouts/CollapsibleLayout.h"

#include "Interface/Controls/RootControl.h"
#include "Interface/Windows/Window.h"

#include <Carbon/MacWindows.h>

#include <algorithm>
#include <cmath>

namespace Vantrell::Interface {

CollapsibleLayout::CollapsibleLayout(MacFramework::Control& parent)
    : Layout(parent, 0)
    , mResizeTimer(fastdelegate::FastDelegate0<void>(this, &CollapsibleLayout::ResizeStep)) {
    Hide();
}

CollapsibleLayout::~CollapsibleLayout() = default;

void CollapsibleLayout::ComputeGeometry() {
    mGeometry = MacFramework::Geometry();
    switch (mState) {
    case kCollapsed:
        break;
    case kExpanded:
        ComputeSubGeometry(mGeometry);
        break;
    case kExpanding:
    case kCollapsing:
        // During the animation the layout asks for no height but accepts any, so it neither holds
        // the window open nor resists its growth.
        mGeometry.MakeVariableHeight();
        break;
    }
}

short CollapsibleLayout::IdealWindowHeight() {
    MacFramework::Window* window = GetWindow();
    Point size{0, 0};
    if (window != nullptr) {
        window->GetWindowIdealSize(size);
    }
    return size.v;
}

void CollapsibleLayout::Expand() {
    // Takes the expanded state for a moment so that the window's ideal size counts the children.
    mState = kExpanded;
    Show();
    InvalidateGeometry();
    const short height = IdealWindowHeight();
    // While the window grows the layout stays hidden and takes what the
    // window gives it.
    mState = kExpanding;
    Hide();
    InvalidateGeometry();
    // Must be set before ResizeWindow, which may call FinishResize before it returns.
    mEndState = kExpanded;
    ResizeWindow(height);
}

void CollapsibleLayout::Collapse() {
    mState = kCollapsing;
    Hide();
    InvalidateGeometry();
    mEndState = kCollapsed;
    ResizeWindow(IdealWindowHeight());
}

void CollapsibleLayout::ResizeWindow(short height) {
    // Ends a resize already under way, so that its steps do not mix with the new one; the new one
    // starts from the window's present height.
    mResizeTimer.StopTimer();
    MacFramework::Window* window = GetWindow();
    if (window == nullptr) {
        FinishResize();
        return;
    }
    Rect content{};
    window->GetWindowBounds(kWindowContentRgn, &content);
    mFromHeight = static_cast<short>(content.bottom - content.top);
    mToHeight = height;
    mFrame = 0;
    if (mFromHeight == mToHeight) {
        FinishResize();
        return;
    }
    mResizeTimer.StartTimer(kResizeDuration / kResizeFrames, kResizeDuration / kResizeFrames);
}

void CollapsibleLayout::ResizeStep() {
    ++mFrame;
    const bool last = mFrame >= kResizeFrames;
    // Fast at first, slowing into place; every frame nearer than the last.
    const double done = 1.0 - std::pow(1.0 - static_cast<double>(mFrame) / kResizeFrames, 2);
    const short height =
        last ? mToHeight
             : static_cast<short>(std::lround(mFromHeight + (mToHeight - mFromHeight) * done));
    SetContentHeight(height);
    if (last) {
        mResizeTimer.StopTimer();
        FinishResize();
    }
}

void CollapsibleLayout::SetContentHeight(short height) {
    MacFramework::Window* window = GetWindow();
    if (window == nullptr) {
        return;
    }
    Rect content{};
    window->GetWindowBounds(kWindowContentRgn, &content);
    // The top edge stays fixed and the bottom edge moves.
    content.bottom = static_cast<short>(content.top + height);
    window->SetWindowBounds(kWindowContentRgn, &content);
    window->GetRootControl().RepositionSubControls();
}

void CollapsibleLayout::FinishResize() {
    mState = mEndState;
    InvalidateGeometry();
    // Collapse has already hidden the layout, so the collapsed state needs no call here.
    if (mState == kExpanded) {
        Show();
    }
    if (MacFramework::Window* window = GetWindow()) {
        window->GetRootControl().RepositionSubControls();
    }
}

} // namespace Vantrell::Interface
