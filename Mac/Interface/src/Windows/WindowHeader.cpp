/*
 * Creates a toolbox window header control and lays its subcontrols out in one row. ComputeGeometry
 * measures the children into mRow, and both frame setters place them from it. They therefore ask
 * for the geometry before they read mRow.
 */
#include "Interface/Windows/WindowHeader.h"

#include "Platform/ThrowIfError.h"

#include <Carbon/HIScrollView.h>

namespace MacFramework {

ControlRef WindowHeader::MakeControl(Control& parent) {
    // A Rect lists top, left, bottom, right, so this is 16 high and 200 wide.
    Rect bounds{0, 0, 16, 200};
    ControlRef header = nullptr;
    ThrowIfError(CreateWindowHeaderControl(parent.GetControlWindowRef(), &bounds, false, &header));
    return header;
}

WindowHeader::WindowHeader(Control& parent)
    : Control(parent, MakeControl(parent)) {}

void WindowHeader::ComputeGeometry() {
    Geometry row;
    for (UInt16 i = 0, n = CountSubControls(); i < n; ++i) {
        if (Control* child = GetSubControl(i)) {
            const Geometry& c = child->GetGeometry();
            row.GrowHeight(c);
            row.ExtendRight(c);
        }
    }
    // Kept before the margins are folded in, because the frame setters need the row's own insets.
    mRow = row;
    mGeometry = row;
    mGeometry.EncompassFullMargins();
    mGeometry.mMaxWidth = Geometry::kMaxCoord;
}

void WindowHeader::SetVerticalFrame(float top, float bottom) {
    Control::SetVerticalFrame(top, bottom);
    GetGeometry(); // the row
    float height = bottom - top;
    for (UInt16 i = 0, n = CountSubControls(); i < n; ++i) {
        if (Control* child = GetSubControl(i)) {
            // In header coordinates: with height 30, mFullTop 4 and mFullBottom 6, a child spans 4
            // to 24.
            child->SetVerticalBoundsUsingAlignment(mRow.mFullTop, height - mRow.mFullBottom,
                                                   Geometry::kNoBaseline);
        }
    }
}

void WindowHeader::SetHorizontalFrame(float left, float right) {
    Control::SetHorizontalFrame(left, right);
    GetGeometry();
    float x = mRow.mFullLeft;
    Control* previous = nullptr;
    for (UInt16 i = 0, n = CountSubControls(); i < n; ++i) {
        Control* child = GetSubControl(i);
        if (!child) {
            continue;
        }
        const Geometry& c = child->GetGeometry();
        if (previous) {
            x += previous->GetGeometry().HorizontalGap(c, 0.0f);
        }
        // With mFullLeft 8, widths 50 and 70 and a gap of 12, the children span 8 to 58 and 70 to
        // 140. Width left over stays at the right.
        child->SetHorizontalBoundsUsingAlignment(x, x + c.mIdealWidth);
        x += c.mIdealWidth;
        previous = child;
    }
}

} // namespace MacFramework
