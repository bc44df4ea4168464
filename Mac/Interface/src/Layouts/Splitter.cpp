/*
 * Divides one axis between two panes according to mProportion and gives both the full extent of
 * the other axis. Resizing goes through PositionAlong, which reads the proportion; dragging goes
 * from TrackMouse to SetFirstPaneLength, which writes it. Both end in PlacePanes, where the
 * minimums are settled. The divider has no view of its own: its area is worked out from the panes'
 * current bounds whenever it is drawn or hit, so the tracking region has to be refreshed after the
 * panes move.
 */
#include "Interface/Layouts/Splitter.h"

#include <Carbon/HITheme.h>
#include <Carbon/ThemeCursors.h>

#include <algorithm>
#include <cmath>

namespace MacFramework {

namespace {

// These four helpers pick the x or y side of a rectangle or point, so the code below can be
// written once for both axes.
float Start(const CGRect& rect, Axis axis) {
    return static_cast<float>(axis == kHorizontalAxis ? CGRectGetMinX(rect) : CGRectGetMinY(rect));
}

float End(const CGRect& rect, Axis axis) {
    return static_cast<float>(axis == kHorizontalAxis ? CGRectGetMaxX(rect) : CGRectGetMaxY(rect));
}

float Length(const CGRect& rect, Axis axis) {
    return static_cast<float>(axis == kHorizontalAxis ? rect.size.width : rect.size.height);
}

float Coordinate(const CGPoint& point, Axis axis) {
    return static_cast<float>(axis == kHorizontalAxis ? point.x : point.y);
}

} // namespace

Splitter::Splitter(Control& parent, Axis axis, double proportion)
    : Layout(parent, 0)
    , mAxis(axis)
    , mProportion(proportion) {
    EnableMouseTracking();
}

Control* Splitter::GetFirstPane() const {
    return CountSubControls() > 0 ? GetSubControl(0) : nullptr;
}

Control* Splitter::GetSecondPane() const {
    UInt16 count = CountSubControls();
    // The last child, not child 1, so children in between are counted in the request but not
    // placed by the splitter.
    return count > 0 ? GetSubControl(static_cast<UInt16>(count - 1)) : nullptr;
}

void Splitter::SetProportion(double proportion) {
    proportion = std::clamp(proportion, 0.0, 1.0);
    // The comparison is made after clamping, so asking for 1.5 when the share is already 1 does
    // nothing.
    if (proportion == mProportion) {
        return;
    }
    mProportion = proportion;
    RepositionSubControls();
    Invalidate();
}

void Splitter::ComputeGeometry() {
    Geometry g;
    for (Control* child : Children()) {
        const Geometry& c = child->GetGeometry();
        if (mAxis == kHorizontalAxis) {
            g.GrowHeight(c);
            g.ExtendRight(c);
        } else {
            g.GrowWidth(c);
            g.ExtendDown(c, 0);
        }
    }
    mGeometry = g;
}

float Splitter::MinimumLength(Control& pane) const {
    const Geometry& g = pane.GetGeometry();
    return mAxis == kHorizontalAxis ? g.mMinWidth : g.mMinHeight;
}

float Splitter::Available(float length) const {
    // Both panes are used without a check; callers first make sure that there is a first pane.
    const Geometry& first = GetFirstPane()->GetGeometry();
    const Geometry& second = GetSecondPane()->GetGeometry();
    float gap = mAxis == kHorizontalAxis ? first.HorizontalGap(second, kMinimumGapSize)
                                         : first.VerticalGap(second, kMinimumGapSize);
    return length - gap;
}

void Splitter::PlaceAlong(Control& pane, float min, float max) {
    if (mAxis == kHorizontalAxis) {
        pane.SetHorizontalBoundsUsingAlignment(min, max);
    } else {
        pane.SetVerticalBoundsUsingAlignment(min, max, Geometry::kNoBaseline);
    }
}

void Splitter::PlacePanes(float min, float max, float first, float available) {
    Control* firstPane = GetFirstPane();
    Control* secondPane = GetSecondPane();
    // With 300 available, a wanted 250 and a second minimum of 100, the second pane is raised from
    // 50 to 100 and the first cut to 200.
    float second = available - first;
    // The second pane's minimum wins over the first pane's.
    if (second < MinimumLength(*secondPane)) {
        second = MinimumLength(*secondPane);
        first = available - second;
    }
    PlaceAlong(*firstPane, min, min + first);
    // Measured back from max, so the gap left between the panes is exactly what Available took off
    // the length.
    PlaceAlong(*secondPane, max - second, max);
}

void Splitter::PositionAlong(float min, float max) {
    Control* firstPane = GetFirstPane();
    if (!firstPane) {
        return;
    }
    float available = Available(max - min);
    // Rounding keeps the divider on a whole unit: 0.3 of 301 is 90.3, so 90. When a minimum wins
    // here mProportion is left alone, and the old share returns once there is room again.
    float first = std::max(MinimumLength(*firstPane),
                           std::round(available * static_cast<float>(mProportion)));
    PlacePanes(min, max, first, available);
    UpdateMouseTrackingRegion();
}

void Splitter::PositionAcross(float min, float max) {
    Control* firstPane = GetFirstPane();
    if (!firstPane) {
        return;
    }
    // With one child both entries are the same pane, which is just given the same bounds twice.
    for (Control* pane : {firstPane, GetSecondPane()}) {
        if (mAxis == kHorizontalAxis) {
            pane->SetVerticalBoundsUsingAlignment(min, max, Geometry::kNoBaseline);
        } else {
            pane->SetHorizontalBoundsUsingAlignment(min, max);
        }
    }
}

void Splitter::PositionSubControlsHorizontally(float min, float max) {
    if (mAxis == kHorizontalAxis) {
        PositionAlong(min, max);
    } else {
        PositionAcross(min, max);
    }
}

void Splitter::PositionSubControlsVertically(float min, float max) {
    if (mAxis == kVerticalAxis) {
        PositionAlong(min, max);
    } else {
        PositionAcross(min, max);
    }
}

void Splitter::SetFirstPaneLength(float length) {
    Control* firstPane = GetFirstPane();
    if (!firstPane) {
        return;
    }
    CGRect content;
    GetContentBounds(content);
    float available = Available(Length(content, mAxis));
    // The share is found by dividing by available further down, so zero must not get past this
    // point; the negated test also stops NaN.
    if (!(available > 0)) {
        return; // no room to share: the proportion stays
    }
    float first = std::max(MinimumLength(*firstPane), length);
    float second = available - first;
    if (second < MinimumLength(*GetSecondPane())) {
        second = MinimumLength(*GetSecondPane());
        first = available - second;
    }
    // Taken from the length after the minimums are applied, not the one asked for. With 400
    // available and a second minimum of 100, asking for 350 gives 300 and a share of 0.75.
    mProportion = static_cast<double>(first) / available;
    // The panes are placed at once from the lengths just found, without rounding the share again
    // as PositionAlong would.
    PlacePanes(Start(content, mAxis), End(content, mAxis), first, available);
    Invalidate();
    UpdateMouseTrackingRegion();
}

void Splitter::GetActiveArea(CGRect& area) {
    // Starts as the whole splitter; only the extent along the axis is replaced below, and without
    // panes the whole area is returned.
    GetSelfRelativeBounds(area);
    Control* firstPane = GetFirstPane();
    if (!firstPane) {
        return;
    }
    CGRect first, second;
    firstPane->GetLayoutBounds(first);
    // The pane's bounds are in its own coordinates and must be brought into the splitter's before
    // the two panes can be compared.
    firstPane->ViewToParentCoordinates(first);
    GetSecondPane()->GetLayoutBounds(second);
    GetSecondPane()->ViewToParentCoordinates(second);
    float start = End(first, mAxis);
    // A first pane ending at 120 and a second starting at 128 give a divider from 120 to 128.
    float length = Start(second, mAxis) - start;
    if (mAxis == kHorizontalAxis) {
        area.origin.x = start;
        area.size.width = length;
    } else {
        area.origin.y = start;
        area.size.height = length;
    }
}

void Splitter::GetGrabArea(CGRect& area) {
    GetActiveArea(area);
    // Without two distinct panes there is no divider to widen, so the area stays as GetActiveArea
    // left it.
    if (!GetFirstPane() || GetFirstPane() == GetSecondPane()) {
        return;
    }
    SInt32 thickness = 0;
    GetThemeMetric(kThemeMetricPaneSplitterHeight, &thickness);
    // A theme thickness of 10 around a gap of 4 adds 3 on each side. A gap already wider than the
    // theme's divider is not shrunk, and a thickness left at 0 adds nothing.
    float grow = std::max(0.0f, (static_cast<float>(thickness) - Length(area, mAxis)) / 2);
    CGRect whole;
    GetSelfRelativeBounds(whole);
    // A negative inset enlarges the rectangle; the intersection then cuts off whatever reaches
    // past the splitter's edge.
    area = CGRectIntersection(
        CGRectInset(area, mAxis == kHorizontalAxis ? -grow : 0, mAxis == kVerticalAxis ? -grow : 0),
        whole);
}

void Splitter::DrawCustomControl(const CGRect&, CGContextRef context, short, RedrawRegion&) {
    // A single pane is both first and last child, and there is nothing to divide.
    if (!GetFirstPane() || GetFirstPane() == GetSecondPane()) {
        return;
    }
    CGRect divider;
    GetActiveArea(divider);
    HIThemeSplitterDrawInfo info{};
    info.state = IsControlActive(GetControlRef()) ? kThemeStateActive : kThemeStateInactive;
    HIThemeDrawPaneSplitter(&divider, &info, context, kHIThemeOrientationNormal);
}

bool Splitter::GetMouseTrackingBounds(CGRect& bounds) {
    // With no panes there is no band to track, so the base class decides.
    if (CountSubControls() == 0) {
        return Layout::GetMouseTrackingBounds(bounds);
    }
    GetGrabArea(bounds);
    return true;
}

void Splitter::MouseEntered(const CGPoint& where, UInt32) {
    ControlRef view = GetControlRef();
    CGRect area;
    GetGrabArea(area);
    // The point is tested against the band as it lies now, and a hidden or inactive splitter
    // leaves the cursor alone.
    if (IsControlVisible(view) && IsControlActive(view) && CGRectContainsPoint(area, where)) {
        SetThemeCursor(mAxis == kHorizontalAxis ? kThemeResizeLeftRightCursor
                                                : kThemeResizeUpDownCursor);
    }
}

ControlPartCode Splitter::GetPartCodeAtLocation(Point where) {
    CGRect area;
    GetGrabArea(area);
    // Part 1 is the divider; 0 is the Control Manager's code for no part, so clicks elsewhere do
    // not start a drag.
    return CGRectContainsPoint(area, CGPointMake(where.h, where.v)) ? 1 : 0;
}

OSStatus Splitter::TrackMouse(const CGPoint& start, UInt32) {
    Control* firstPane = GetFirstPane();
    if (!firstPane) {
        return noErr;
    }
    CGRect first;
    firstPane->GetLayoutBounds(first);
    // The length at the press is kept, and every move is measured from the starting point, not
    // from the previous move. From 200, a pointer 30 further on asks for 230; if a minimum holds
    // the divider back, it stays put until the pointer returns to it.
    float length0 = Length(first, mAxis);
    CGPoint point = start;
    while (TrackMouseInView(point, kEventDurationForever) != kMouseTrackingMouseUp) {
        SetFirstPaneLength(length0 + Coordinate(point, mAxis) - Coordinate(start, mAxis));
        // The loop keeps control until the button is released, so the new positions are drawn from
        // here.
        UpdateNow();
    }
    return noErr;
}

} // namespace MacFramework
