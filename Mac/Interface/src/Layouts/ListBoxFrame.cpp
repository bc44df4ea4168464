/*
 * Reuses the row's size request but replaces its margins, and places the children itself so that
 * they fill the frame. The focus ring is not stored: a focus change only invalidates the view, and
 * DrawCustomControl asks again whether the focus is inside.
 */
#include "Interface/Layouts/ListBoxFrame.h"

#include "Platform/ThrowIfError.h"

#include <Carbon/HITheme.h>

#include <algorithm>

namespace MacFramework {

ListBoxFrame::ListBoxFrame(Control& parent, UInt32 frameKind)
    : HorizontalLayout(parent)
    , mFrameKind(frameKind) {}

ListBoxFrame::~ListBoxFrame() = default;

void ListBoxFrame::ComputeGeometry() {
    // Must run first: it assigns the whole of mGeometry, margins included.
    HorizontalLayout::ComputeGeometry();
    SInt32 outset = 2;
    if (GetThemeMetric(kThemeMetricListBoxFrameOutset, &outset) != noErr) {
        // Restores the default in case the failed call touched it. The focus metric below has no
        // such fallback and throws.
        outset = 2;
    }
    SInt32 focus = 3;
    ThrowIfError(GetThemeMetric(kThemeMetricFocusRectOutset, &focus));
    // The larger outset leaves room for both frame and ring: 2 and 3 give 3 on every side.
    auto draw = static_cast<float>(std::max(outset, focus));
    Geometry& g = mGeometry;
    g.mDrawLeft = g.mDrawTop = g.mDrawRight = g.mDrawBottom = draw;
    g.mFullLeft = g.mFullTop = g.mFullRight = g.mFullBottom = 12.0f;
}

void ListBoxFrame::PositionSubControlsHorizontally(float min, float max) {
    std::vector<Control*> children = Children();
    if (children.size() == 2) {
        // With a span of 0 to 200 and an ideal width of 15, the first child gets 185 to 200 and
        // the second 0 to 185.
        float ideal = children[0]->GetGeometry().mIdealWidth;
        children[0]->SetHorizontalFrame(max - ideal, max);
        children[1]->SetHorizontalBoundsUsingAlignment(min, max - ideal);
    } else if (!children.empty()) {
        children[0]->SetHorizontalFrame(min, max);
    }
}

void ListBoxFrame::PositionSubControlsVertically(float min, float max) {
    for (Control* child : Children()) {
        child->SetVerticalFrame(min, max);
    }
}

void ListBoxFrame::GainedKeyboardFocus(Control* focused) {
    Invalidate();
    HorizontalLayout::GainedKeyboardFocus(focused);
}

void ListBoxFrame::LostKeyboardFocus(Control* focused) {
    Invalidate();
    HorizontalLayout::LostKeyboardFocus(focused);
}

void ListBoxFrame::DrawCustomControl(const CGRect&, CGContextRef context, short, RedrawRegion&) {
    CGRect bounds;
    GetLayoutBounds(bounds);
    bool active = IsControlActive(GetControlRef());
    // The fill colour set below must not leak into later drawing in this context.
    CGContextSaveGState(context);
    CGContextSetRGBFillColor(context, 1, 1, 1, 1);
    CGContextFillRect(context, bounds);
    HIThemeFrameDrawInfo info{};
    info.version = 0;
    info.kind = mFrameKind;
    info.state = active ? kThemeStateActive : kThemeStateInactive;
    // An inactive control shows no ring even if it still contains the focus.
    info.isFocused = active && ContainsKeyboardFocus();
    HIThemeDrawFrame(&bounds, &info, context, kHIThemeOrientationNormal);
    CGContextRestoreGState(context);
}

} // namespace MacFramework
