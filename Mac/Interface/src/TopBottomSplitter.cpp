/*
 * Stacks the first and last subcontrols as panes and divides the height left beside the gap
 * between them by a stored proportion. Layout turns the proportion into a top height, while a drag
 * turns a height back into a proportion; both then place the panes through PlacePanes. The strip
 * between the panes serves as the area for the cursor, hit testing and mouse tracking, so the
 * tracking region is refreshed whenever the panes are placed.
 */
#include "Interface/TopBottomSplitter.h"

#include <Carbon/ThemeCursors.h>

#include <algorithm>
#include <cmath>

namespace MacFramework {

TopBottomSplitter::TopBottomSplitter(Control& parent, double proportion)
    : VerticalLayout(parent, 0)
    , mProportion(proportion) {
    EnableMouseTracking();
}

Control* TopBottomSplitter::GetTopPane() const {
    return CountSubControls() > 0 ? GetSubControl(0) : nullptr;
}

Control* TopBottomSplitter::GetBottomPane() const {
    UInt16 count = CountSubControls();
    // With a single subcontrol this is the same control as the top pane.
    return count > 0 ? GetSubControl(static_cast<UInt16>(count - 1)) : nullptr;
}

void TopBottomSplitter::SetProportion(double proportion) {
    // Clamping comes before the comparison, so 1.4 on a splitter already at 1.0 causes no new
    // layout.
    proportion = std::clamp(proportion, 0.0, 1.0);
    if (proportion == mProportion) {
        return;
    }
    mProportion = proportion;
    RepositionSubControls();
    Invalidate();
}

// Both panes must exist, which the callers check. With 300 available, a top of 280 and a bottom
// minimum of 50, the bottom gets 50 and the top 250.
void TopBottomSplitter::PlacePanes(float min, float max, float top, float available) {
    Control* topPane = GetTopPane();
    Control* bottomPane = GetBottomPane();
    float bottom = available - top;
    // The bottom pane's minimum wins over the top pane's.
    if (bottom < bottomPane->GetGeometry().mMinHeight) {
        bottom = bottomPane->GetGeometry().mMinHeight;
        top = available - bottom;
    }
    topPane->SetVerticalBoundsUsingAlignment(min, min + top, Geometry::kNoBaseline);
    bottomPane->SetVerticalBoundsUsingAlignment(max - bottom, max, Geometry::kNoBaseline);
}

void TopBottomSplitter::PositionSubControlsVertically(float min, float max) {
    Control* topPane = GetTopPane();
    Control* bottomPane = GetBottomPane();
    if (!topPane || !bottomPane) {
        return;
    }
    float gap = topPane->GetGeometry().VerticalGap(bottomPane->GetGeometry(), kMinimumGapSize);
    float available = (max - min) - gap;
    // With 300 available and a proportion of 0.25 the top gets 75, or 100 if that is its minimum.
    // mProportion is not changed here, so the share comes back when the splitter grows.
    float top = std::max(topPane->GetGeometry().mMinHeight,
                         std::round(available * static_cast<float>(mProportion)));
    PlacePanes(min, max, top, available);
    UpdateMouseTrackingRegion();
}

void TopBottomSplitter::PositionSubControlsHorizontally(float min, float max) {
    Control* topPane = GetTopPane();
    Control* bottomPane = GetBottomPane();
    if (!topPane || !bottomPane) {
        return;
    }
    topPane->SetHorizontalBoundsUsingAlignment(min, max);
    bottomPane->SetHorizontalBoundsUsingAlignment(min, max);
}

void TopBottomSplitter::SetTopPaneHeight(float height) {
    Control* topPane = GetTopPane();
    Control* bottomPane = GetBottomPane();
    if (!topPane || !bottomPane) {
        return;
    }
    CGRect content;
    GetContentBounds(content);
    float gap = topPane->GetGeometry().VerticalGap(bottomPane->GetGeometry(), kMinimumGapSize);
    float available = static_cast<float>(content.size.height) - gap;
    // Written as a negation so that NaN is turned away as well; zero would otherwise be the
    // divisor below.
    if (!(available > 0)) {
        return; // no room to share: the proportion stays
    }
    float top = std::max(topPane->GetGeometry().mMinHeight, height);
    float bottom = available - top;
    // PlacePanes applies the same minimum, but the height has to be settled here already for the
    // stored proportion to match what is shown.
    if (bottom < bottomPane->GetGeometry().mMinHeight) {
        bottom = bottomPane->GetGeometry().mMinHeight;
        top = available - bottom;
    }
    // A top of 75 out of 300 is stored as 0.25.
    mProportion = static_cast<double>(top) / available;
    PlacePanes(static_cast<float>(CGRectGetMinY(content)),
               static_cast<float>(CGRectGetMaxY(content)), top, available);
    Invalidate();
    UpdateMouseTrackingRegion();
}

void TopBottomSplitter::GetActiveArea(CGRect& area) {
    GetSelfRelativeBounds(area);
    Control* topPane = GetTopPane();
    Control* bottomPane = GetBottomPane();
    if (!topPane || !bottomPane) {
        return;
    }
    CGRect top, bottom;
    topPane->GetLayoutBounds(top);
    // Each pane's bounds are converted to this view's coordinates so that the two edges can be
    // compared.
    topPane->ViewToParentCoordinates(top);
    bottomPane->GetLayoutBounds(bottom);
    bottomPane->ViewToParentCoordinates(bottom);
    // Only the vertical extent is replaced: a top pane ending at 100 and a bottom pane starting at
    // 104 give a strip 4 high across the full width.
    area.origin.y = CGRectGetMaxY(top);
    area.size.height = CGRectGetMinY(bottom) - CGRectGetMaxY(top);
}

bool TopBottomSplitter::GetMouseTrackingBounds(CGRect& bounds) {
    if (CountSubControls() == 0) {
        return VerticalLayout::GetMouseTrackingBounds(bounds);
    }
    GetActiveArea(bounds);
    return true;
}

void TopBottomSplitter::MouseEntered(const CGPoint& where, UInt32) {
    ControlRef view = GetControlRef();
    CGRect area;
    GetActiveArea(area);
    if (IsControlVisible(view) && IsControlActive(view) && CGRectContainsPoint(area, where)) {
        SetThemeCursor(kThemeResizeUpDownCursor);
    }
}

ControlPartCode TopBottomSplitter::GetPartCodeAtLocation(Point where) {
    CGRect area;
    GetActiveArea(area);
    return CGRectContainsPoint(area, CGPointMake(where.h, where.v)) ? 1 : 0;
}

OSStatus TopBottomSplitter::TrackMouse(const CGPoint& start, UInt32) {
    Control* topPane = GetTopPane();
    if (!topPane) {
        return noErr;
    }
    CGRect top;
    topPane->GetLayoutBounds(top);
    // Each step adds the pointer's whole distance from the start to this height, so movement past
    // a minimum does not build up an offset when the pointer comes back.
    float h0 = static_cast<float>(top.size.height);
    CGPoint point = start;
    while (TrackMouseInView(point, kEventDurationForever) != kMouseTrackingMouseUp) {
        SetTopPaneHeight(h0 + static_cast<float>(point.y - start.y));
        // The loop keeps control until the mouse button is released, so each new position is drawn
        // here.
        UpdateNow();
    }
    return noErr;
}

} // namespace MacFramework
