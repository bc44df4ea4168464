/*
 * Moves a layout between states that ask for different room: none while collapsed, the children's
 * while expanded, and a variable height during a change. Expand and Collapse set the state,
 * invalidate the geometry so that it is computed anew, resize the window and then reposition
 * everything from the root control. With no window the state still changes, but nothing is
 * resized.
 */
#include "Interface/CollapsibleLayout.h"

#include "Interface/RootControl.h"
#include "Interface/Window.h"

#include <Carbon/MacWindows.h>

namespace Vantrell::Interface {

CollapsibleLayout::CollapsibleLayout(MacFramework::Control& parent)
    : Layout(parent, 0) {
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

// Takes the window's height in the expanded state, since only then do the children count. The
// layout then goes hidden and variable in height while the window is resized, and returns to
// expanded afterwards.
void CollapsibleLayout::Expand() {
    mState = kExpanded;
    Show();
    InvalidateGeometry();
    const short height = IdealWindowHeight();
    mState = kExpanding;
    Hide();
    InvalidateGeometry();
    ResizeWindow(height);
    mState = kExpanded;
    InvalidateGeometry();
    Show();
    if (MacFramework::Window* window = GetWindow()) {
        window->GetRootControl().RepositionSubControls();
    }
}

void CollapsibleLayout::Collapse() {
    mState = kCollapsing;
    Hide();
    InvalidateGeometry();
    mState = kCollapsed;
    InvalidateGeometry();
    ResizeWindow(IdealWindowHeight());
    if (MacFramework::Window* window = GetWindow()) {
        window->GetRootControl().RepositionSubControls();
    }
}

void CollapsibleLayout::ResizeWindow(short height) {
    MacFramework::Window* window = GetWindow();
    if (window == nullptr) {
        return;
    }
    Rect content{};
    window->GetWindowBounds(kWindowContentRgn, &content);
    // The top edge stays put: top 100 and height 250 give bottom 350.
    content.bottom = static_cast<short>(content.top + height);
    window->SetWindowBounds(kWindowContentRgn, &content);
}

} // namespace Vantrell::Interface
