/*
 * Wraps an HIScrollView around a content control and divides its area between content and scroll
 * bars. The option bits given at creation decide both the space taken from the content and the
 * size requested, with GetScrollBarWidth supplying the bar's thickness to both. The last control
 * embedded is the content; it is not owned, and it receives its frame in the view's own
 * coordinates after the view has received its own.
 */
#include "Interface/Controls/ScrollView.h"

#include "Interface/Events/CarbonEvent.h"
#include "Platform/DebugBlock.h"
#include "Platform/ThrowIfError.h"

#include <Carbon/HIScrollView.h>
#include <Carbon/HITheme.h>

namespace MacFramework {

ControlRef ScrollView::CreateScrollView(UInt32 options) {
    HIViewRef view = nullptr;
    ThrowIfError(HIScrollViewCreate(options, &view));
    return view;
}

ScrollView::ScrollView(Control& parent, UInt32 options)
    : Control(parent, CreateScrollView(options))
    , mOptions(options) {
    // HIScrollViewCreate returns a hidden view.
    Show();
}

void ScrollView::SetAutoHide(bool autoHide) {
    HIScrollViewSetScrollBarAutoHide(GetControlRef(), autoHide);
}

void ScrollView::SetMinimumSize(float width, float height) {
    mMinimumWidth = width;
    mMinimumHeight = height;
    // These sizes feed ComputeGeometry, so the old request has to be discarded.
    InvalidateGeometry();
}

void ScrollView::SetIdealSize(float width, float height) {
    mIdealWidth = width;
    mIdealHeight = height;
    InvalidateGeometry();
}

short ScrollView::GetScrollBarWidth() const {
    return static_cast<short>(UsingSmallVersion()
                                  ? GetMetric(kThemeMetricSmallScrollBarWidth, kSmallScrollBarWidth)
                                  : GetMetric(kThemeMetricScrollBarWidth, kScrollBarWidth));
}

// Space goes by the options alone, even if a bar is hidden at the moment. With both bars 15 thick,
// 200 x 150 leaves 185 x 135; the origin stays, as the bars lie at the right and bottom.
void ScrollView::GetContentBounds(CGRect& bounds) {
    GetSelfRelativeBounds(bounds);
    short w = GetScrollBarWidth();
    if (mOptions & kHIScrollViewOptionsVertScroll) {
        bounds.size.width -= w;
    }
    if (mOptions & kHIScrollViewOptionsHorizScroll) {
        bounds.size.height -= w;
    }
}

void ScrollView::EmbedControl(Control& child) {
    Control::EmbedControl(child);
    // A later child replaces an earlier one here, and only the latest gets frames.
    mContent = &child;
}

void ScrollView::SetHorizontalFrame(float min, float max) {
    // The view must be resized first, because GetContentBounds reads its current bounds.
    Control::SetHorizontalFrame(min, max);
    if (mContent) {
        CGRect content;
        GetContentBounds(content);
        mContent->SetHorizontalFrame(static_cast<float>(CGRectGetMinX(content)),
                                     static_cast<float>(CGRectGetMaxX(content)));
    }
}

void ScrollView::SetVerticalFrame(float min, float max) {
    Control::SetVerticalFrame(min, max);
    if (mContent) {
        CGRect content;
        GetContentBounds(content);
        mContent->SetVerticalFrame(static_cast<float>(CGRectGetMinY(content)),
                                   static_cast<float>(CGRectGetMaxY(content)));
        // The content's image may have changed with its frame.
        CarbonEvent changed(kEventClassScrollable, kEventScrollableInfoChanged);
        // Sent to the scroll view itself, which answers by bringing its scroll bars up to date.
        SendEventToEventTarget(changed, GetEventTarget());
    }
}

void ScrollView::ComputeGeometry() {
    DebugBlock block('Geom', "ScrollView::ComputeGeometry");
    Geometry g(mMinimumWidth, mMinimumHeight);
    g.GrowIdealSizeTo(mIdealWidth, mIdealHeight);
    float w = GetScrollBarWidth();
    bool vertical = (mOptions & kHIScrollViewOptionsVertScroll) != 0;
    bool horizontal = (mOptions & kHIScrollViewOptionsHorizScroll) != 0;
    if (mContent) {
        Geometry content = mContent->GetGeometry();
        // Works on a copy, so the content's own geometry keeps its margins.
        content.EraseAllMargins();
        g.GrowIdealSizeTo(content.mIdealWidth, content.mIdealHeight);
        // A direction that cannot scroll has to fit the content, plus the bar lying across it.
        // With only a vertical bar 15 thick, content 300 wide asks for 315, while its height may
        // be scrolled.
        if (!vertical) {
            Geometry tall = content;
            tall.IncreaseSize(0, horizontal ? w : 0);
            g.GrowHeight(tall);
        }
        if (!horizontal) {
            Geometry wide = content;
            wide.IncreaseSize(vertical ? w : 0, 0);
            g.GrowWidth(wide);
        }
    }
    // Least length along a scrolling direction; the other direction starts from 0. Allowing for a
    // grow box adds one bar's thickness to both: 60 and 0 become 75 and 15 with a bar of 15.
    float least = UsingSmallVersion() ? 48.0f : 60.0f;
    float minHeight = vertical ? least : 0;
    float minWidth = horizontal ? least : 0;
    if (mOptions & kHIScrollViewOptionsAllowGrow) {
        minHeight += w;
        minWidth += w;
    }
    g.GrowMinimumSizeTo(minWidth, minHeight);
    mGeometry = g;
}

} // namespace MacFramework
