/*
 * Divides a width between the first and the last child and lets the user drag the gap between
 * them. mProportion is the lasting state: layout turns it into a left width, and SetLeftPaneWidth
 * turns a width back into a proportion. Both routes end in PlacePanes, which sets the bounds. The
 * divider is not stored; GetActiveArea derives it from the panes' current bounds for cursor, hit
 * testing and tracking, so the tracking region is updated after the panes have moved.
 */
#include "Interface/LeftRightSplitter.h"

#include <Carbon/ThemeCursors.h>

#include <algorithm>
#include <cmath>

namespace MacFramework {

LeftRightSplitter::LeftRightSplitter(Control& parent, double proportion)
    : HorizontalLayout(parent)
    , mProportion(proportion) {
    EnableMouseTracking();
}

Control* LeftRightSplitter::GetLeftPane() const {
    return CountSubControls() > 0 ? GetSubControl(0) : nullptr;
}

// The last child, not child 1, so with a single child both getters return the same control.
Control* LeftRightSplitter::GetRightPane() const {
    UInt16 count = CountSubControls();
    return count > 0 ? GetSubControl(static_cast<UInt16>(count - 1)) : nullptr;
}

void LeftRightSplitter::SetProportion(double proportion) {
    proportion = std::clamp(proportion, 0.0, 1.0);
    // Compared after clamping, so asking for 1.5 when the proportion is already 1.0 causes no
    // layout or redraw.
    if (proportion == mProportion) {
        return;
    }
    mProportion = proportion;
    RepositionSubControls();
    Invalidate();
}

// Both panes must exist; the callers check this. The left pane is set from min and the right one
// from max, which leaves the gap between them. With available 300, left 250 and a right minimum of
// 80, right goes from 50 to 80 and left becomes 220.
void LeftRightSplitter::PlacePanes(float min, float max, float left, float available) {
    Control* leftPane = GetLeftPane();
    Control* rightPane = GetRightPane();
    float right = available - left;
    // The right pane's minimum wins over the left pane's.
    if (right < rightPane->GetGeometry().mMinWidth) {
        right = rightPane->GetGeometry().mMinWidth;
        left = available - right;
    }
    leftPane->SetHorizontalBoundsUsingAlignment(min, min + left);
    rightPane->SetHorizontalBoundsUsingAlignment(max - right, max);
}

void LeftRightSplitter::PositionSubControlsHorizontally(float min, float max) {
    Control* leftPane = GetLeftPane();
    Control* rightPane = GetRightPane();
    if (!leftPane || !rightPane) {
        return;
    }
    float gap = leftPane->GetGeometry().HorizontalGap(rightPane->GetGeometry(), kMinimumGapSize);
    // The gap is taken off before the share is worked out. For 0..304 with a gap of 4, 300 is
    // available; a proportion of 0.5 gives the left pane 0..150 and the right pane 154..304.
    float available = (max - min) - gap;
    float left = std::max(leftPane->GetGeometry().mMinWidth,
                          std::round(available * static_cast<float>(mProportion)));
    PlacePanes(min, max, left, available);
    UpdateMouseTrackingRegion();
}

void LeftRightSplitter::PositionSubControlsVertically(float min, float max) {
    Control* leftPane = GetLeftPane();
    Control* rightPane = GetRightPane();
    if (!leftPane || !rightPane) {
        return;
    }
    leftPane->SetVerticalBoundsUsingAlignment(min, max, Geometry::kNoBaseline);
    rightPane->SetVerticalBoundsUsingAlignment(min, max, Geometry::kNoBaseline);
}

void LeftRightSplitter::SetLeftPaneWidth(float width) {
    Control* leftPane = GetLeftPane();
    Control* rightPane = GetRightPane();
    if (!leftPane || !rightPane) {
        return;
    }
    CGRect content;
    GetContentBounds(content);
    float gap = leftPane->GetGeometry().HorizontalGap(rightPane->GetGeometry(), kMinimumGapSize);
    float available = static_cast<float>(content.size.width) - gap;
    // Keeps the division below from a zero or negative width.
    if (!(available > 0)) {
        return; // no room to share: the proportion stays
    }
    // The minimums are applied here as well as in PlacePanes because mProportion must record the
    // width really given. A wanted 250 of 300 with a right minimum of 80 is stored as 220 / 300,
    // not 250 / 300.
    float left = std::max(leftPane->GetGeometry().mMinWidth, width);
    float right = available - left;
    if (right < rightPane->GetGeometry().mMinWidth) {
        right = rightPane->GetGeometry().mMinWidth;
        left = available - right;
    }
    mProportion = static_cast<double>(left) / available;
    PlacePanes(static_cast<float>(CGRectGetMinX(content)),
               static_cast<float>(CGRectGetMaxX(content)), left, available);
    Invalidate();
    UpdateMouseTrackingRegion();
}

// Starts from the whole splitter and narrows only x and width, so the height stays. With no panes
// the area remains the whole splitter.
void LeftRightSplitter::GetActiveArea(CGRect& area) {
    GetSelfRelativeBounds(area);
    Control* leftPane = GetLeftPane();
    Control* rightPane = GetRightPane();
    if (!leftPane || !rightPane) {
        return;
    }
    CGRect left, right;
    leftPane->GetLayoutBounds(left);
    // Pane bounds come in the pane's own coordinates and must be in the splitter's before they are
    // compared with each other or with area.
    leftPane->ViewToParentCoordinates(left);
    rightPane->GetLayoutBounds(right);
    rightPane->ViewToParentCoordinates(right);
    area.origin.x = CGRectGetMaxX(left);
    area.size.width = CGRectGetMinX(right) - CGRectGetMaxX(left);
}

bool LeftRightSplitter::GetMouseTrackingBounds(CGRect& bounds) {
    if (CountSubControls() == 0) {
        return HorizontalLayout::GetMouseTrackingBounds(bounds);
    }
    GetActiveArea(bounds);
    return true;
}

void LeftRightSplitter::MouseEntered(const CGPoint& where, UInt32) {
    ControlRef view = GetControlRef();
    CGRect area;
    GetActiveArea(area);
    if (IsControlVisible(view) && IsControlActive(view) && CGRectContainsPoint(area, where)) {
        SetThemeCursor(kThemeResizeLeftRightCursor);
    }
}

// Part 1 is the divider; 0 means no part was hit.
ControlPartCode LeftRightSplitter::GetPartCodeAtLocation(Point where) {
    CGRect area;
    GetActiveArea(area);
    return CGRectContainsPoint(area, CGPointMake(where.h, where.v)) ? 1 : 0;
}

OSStatus LeftRightSplitter::TrackMouse(const CGPoint& start, UInt32) {
    Control* leftPane = GetLeftPane();
    if (!leftPane) {
        return noErr;
    }
    CGRect left;
    leftPane->GetLayoutBounds(left);
    // The width at the press stays fixed for the whole drag. Each step adds the total distance
    // from start, so movement beyond a pane's minimum does not pile up: from 150, a pointer 20
    // points to the right always gives 170.
    float w0 = static_cast<float>(left.size.width);
    CGPoint point = start;
    while (TrackMouseInView(point, kEventDurationForever) != kMouseTrackingMouseUp) {
        SetLeftPaneWidth(w0 + static_cast<float>(point.x - start.x));
        // The loop holds control until the button is released, so each step is drawn here instead
        // of waiting for the event loop.
        UpdateNow();
    }
    return noErr;
}

} // namespace MacFramework
